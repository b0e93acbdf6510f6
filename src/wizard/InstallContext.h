// The process-wide installation state that the driver, the pages and the workers share.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/afx/CString.h"
#include "platform/win/Crt.h"
#include "src/INSTOOL.h"

// Workspace and package.
extern CString WorkDir;
extern crt::FILE* PackageFile;
extern PackageArchiveIndex PackageArchive;
extern CString TargetAcadId;
extern CString SystemDir;

// Language.
extern CString LanguageLibrary;
extern CString LanguageCode;

// AutoCAD host.
extern CString AcadRelease;
extern CString AcadRegisterId;
extern CString AcadRegPath;
extern CString AcadDir;

// Destination and core product.
extern CString DestDir;
extern CString DestRegPath;
extern CString SharedRegPath;

// Module being installed.
extern CString ModuleName;
extern CString ModuleVersion;
extern CString ModuleRegPath;
extern CString ModuleSharedRegPath;
extern CStringArray ReplacedModuleRegPaths;

// Uninstall script.
extern CString UninstallScriptPath;
extern crt::FILE* UninstallScriptFile;

// Script execution: the two words that a worker thread and the user-interface thread share.
extern CString CopyScriptPath;
extern CString RegScriptPath;
extern std::atomic<int32_t> ScriptLineFlag;
extern std::atomic<int32_t> WorkerStop;
