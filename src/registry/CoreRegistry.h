// The keys and values of the core product's registry tree that the installer reads and writes.
#pragma once

#include "platform/afx/CString.h"

// All keys lie below HKEY_LOCAL_MACHINE.
constexpr const char* CoreRootName = "HKEY_LOCAL_MACHINE";

// The core's settings per AutoCAD: CoreSettingsKey \ release \ register id
// (DestRegPath, "$(DEST_REG)"). The shared registry with the use counts:
// CoreSharedKey \ release \ register id (SharedRegPath). The key word is
// written "Software" in one and "SOFTWARE" in the other; both name the same
// branch since key names do not depend on case.
constexpr const char* CoreSettingsKey = "Software\\Velmorix";
constexpr const char* CoreSharedKey = "SOFTWARE\\Velmorix\\SharedReg";

// Subkeys of the settings key (and of the shared key).
constexpr const char* CoreMainSubkey = "DEFAULT_SET\\MAIN";
constexpr const char* CoreApplicationsSubkey = "DEFAULT_SET\\Applications";

// Values of the settings key: the core's installation directory (string).
constexpr const char* CoreLocationValue = "VelmorixLocation";
// Values of the main subkey: the core's version "major minor release" (string),
// company and user name (strings), time of the last module installation ("%d").
constexpr const char* CoreVersionValue = "Version";
constexpr const char* OwnerCompanyValue = "Owner_Company";
constexpr const char* OwnerNameValue = "Owner_Name";
constexpr const char* UpdateMenuValue = "Update_menu";

// Values of a module's own key (ModuleRegPath): its version line and its uninstaller's command line.
constexpr const char* ModuleVersionValue = "version";
constexpr const char* ModuleUninstallValue = "uninstall";

// "Software\Velmorix\<release>\<register id>", relative to HKEY_LOCAL_MACHINE.
CString CoreSettingsSubkey(const char* release, const char* registerId);
// The full path "HKEY_LOCAL_MACHINE\Software\Velmorix\<release>\<register id>" (DestRegPath).
CString CoreSettingsPath(const char* release, const char* registerId);
// The full path "HKEY_LOCAL_MACHINE\SOFTWARE\Velmorix\SharedReg\<release>\<register id>" (SharedRegPath).
CString CoreSharedPath(const char* release, const char* registerId);
