// The single instances of the installation state.
#include "src/wizard/InstallContext.h"

// Gives the shared state its one definition and its starting values: strings empty, file pointers
// null, both atomic words zero.
CString WorkDir;
crt::FILE* PackageFile = nullptr;
PackageArchiveIndex PackageArchive;
CString TargetAcadId;
CString SystemDir;

CString LanguageLibrary;
CString LanguageCode;

CString AcadRelease;
CString AcadRegisterId;
CString AcadRegPath;
CString AcadDir;

// While DestDir is empty the driver shows the destination page; once set, the page is skipped.
CString DestDir;
CString DestRegPath;
CString SharedRegPath;

CString ModuleName;
CString ModuleVersion;
CString ModuleRegPath;
CString ModuleSharedRegPath;
CStringArray ReplacedModuleRegPaths;

CString UninstallScriptPath;
crt::FILE* UninstallScriptFile = nullptr;

CString CopyScriptPath;
CString RegScriptPath;
std::atomic<int32_t> ScriptLineFlag{0};
std::atomic<int32_t> WorkerStop{0};
