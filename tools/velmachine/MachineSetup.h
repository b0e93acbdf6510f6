// Building blocks of velmachine: a fresh machine, installed host releases and cores, and what a machine holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinCom.h"

namespace velmachine {

// Every function works on the current machine root (win::MachineRoot) unless it
// takes one; texts are Windows-1252 as the registry keeps them. A false result
// comes with a one-line reason in `error`.

// Makes a fresh machine at host directory `root`: the drive C:, C:\WINDOWS\SYSTEM32,
// C:\WINDOWS\TEMP, C:\Program Files, the registry keys a fresh machine has
// ("ProgramFilesDir", "CommonFilesDir", the system root, the shared-file list)
// and TEMP/TMP = C:\WINDOWS\TEMP in the machine's environment (for programs
// started without them). `root` becomes the machine root. On an existing
// machine nothing changes and `existed` is set. A failure removes what it made.
// `language` (four hex digits, "0407" German) is the language of the system's
// own user interface, "InstallLanguage" below HKLM\SYSTEM\...\Nls\Language;
// empty: none is written, and the system's texts are English.
bool InitMachine(const std::string& root, const std::string& language, bool& existed, std::string& error);
// A machine without a language of its own (English).
bool InitMachine(const std::string& root, bool& existed, std::string& error);
// Whether `root` holds a machine (its drive C: or its registry).
bool IsMachine(const std::string& root);

// An installed host product: the product key below
// HKLM\Software\Autodesk\AutoCAD\<release>, and the release's automation ProgIDs.
struct HostSpec {
    std::string release;                     // "R15.0"
    std::string id;                          // the product key's name (register id)
    std::string location;                    // "AcadLocation", a Windows path; the directory is created
    std::string product;                     // "ProductName"
    std::optional<std::string> language;     // "Language"; none: the value is not written
    std::optional<std::string> releaseValue; // "Release"; none: the value is not written
    bool current = false;                    // the release key's "CurVer" names this product
};
// The default "Release" value of a release key: its text without the leading "R" ("15.0").
std::string DefaultReleaseValue(const std::string& release);
// Writes the product key (replacing values of an earlier one of the same name)
// and registers the ProgIDs "AutoCAD.Application" and "AutoCAD.Application.<major>"
// with the class id ClassIdOfProgId gives, in one registry transaction.
bool AddHost(const HostSpec& host, std::string& error);
// The ProgIDs a host of `release` registers: the version-independent one and
// the one of its major release number ("R15.0" -> "AutoCAD.Application.15").
std::vector<std::string> HostProgIds(const std::string& release);
// A class id made from the ProgID's text, the same on every machine.
GUID ClassIdOfProgId(const std::string& progId);

// An installed core for one host product: HKLM\Software\Velmorix\<release>\<id>
// with "VelmorixLocation", DEFAULT_SET\MAIN with "Version", an empty
// DEFAULT_SET\Applications and the shared registry key of that product.
struct CoreSpec {
    std::string release;
    std::string id;
    std::string location;  // a Windows path; the directory is created
    std::string version;   // three decimal integers separated by blanks, "4 7 0"
};
bool AddCore(const CoreSpec& core, std::string& error);
// Whether `version` is three decimal integers (each fitting 32 bits) separated by white space.
bool IsCoreVersion(const std::string& version);

// What is installed on the machine, as UTF-8 lines: hosts, cores with their
// modules (version and uninstall command), and the running-object entries.
// A registry that cannot be read (a damaged database, say) gives `error` the
// registry's reason and makes the lines incomplete: the caller must fail.
std::vector<std::string> DescribeMachine(std::string& error);

// Checks of arguments: a key name (not empty, no backslash, at most 255
// characters) and an absolute Windows path on a mapped drive (at most 259 characters).
bool IsKeyName(const std::string& name);
bool IsAbsoluteWindowsPath(const std::string& path);

}  // namespace velmachine
