// The core product the module needs ("Core.ver") and the module's own description ("Module.ver").
#include "src/host/CoreCheck.h"

#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/MainWindowMessages.h"
#include "src/host/VersionFile.h"
#include "src/registry/CRegistry.h"
#include "src/registry/CoreRegistry.h"
#include "src/registry/MacroExpansion.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallOutcome.h"

namespace {

// Closes the version file on every way out.
class OpenTextFile {
public:
    // A failed open leaves m_file null, so File() must be tested before anything is read.
    explicit OpenTextFile(const char* path) : m_file(crt::fopen(path, "r")) {}
    ~OpenTextFile()
    {
        if (m_file)
            crt::fclose(m_file);
    }
    // A copy would hold the same stream, and the second destructor would close it again.
    OpenTextFile(const OpenTextFile&) = delete;
    OpenTextFile& operator=(const OpenTextFile&) = delete;

    crt::FILE* File() const { return m_file; }

private:
    crt::FILE* m_file;
};

// The installation error box and the result of a check that stops.
int Stop()
{
    // The 0 is also the stop value of CheckCore and ReadModuleVer, so their failure paths return
    // this call directly.
    ShowInstallError();
    return 0;
}

// Whether `installed` is at least `required`, as signed numbers, major first.
bool Accepted(const int installed[3], const int required[3])
{
    // The first number that differs decides: installed 5 0 0 passes for required 4 9 7, while 4 1
    // 9 fails for 4 2 0 at the second number. Equal versions reach the last comparison, where >=
    // accepts them.
    if (installed[0] != required[0])
        return installed[0] > required[0];
    if (installed[1] != required[1])
        return installed[1] > required[1];
    return installed[2] >= required[2];
}

// The next data line of "Module.ver": comments (empty or beginning with ";") are skipped.
LineRead NextDataLine(crt::FILE* file, CString& line)
{
    for (;;) {
        const LineRead read = ReadVersionLine(file, line, ModuleLineLimit);
        if (read != LineRead::Read)
            return read;
        // The empty test comes first so that line[0] exists when it is read. A line with a blank
        // before the ";" counts as data.
        if (!line.IsEmpty() && line[0] != ';')
            return LineRead::Read;
    }
}

// $(DEST), $(DEST_REG) as `destReg`, $(ACAD_REG) and $(TIME), in this order.
CString ExpandModulePath(const CString& line, const char* destReg)
{
    // Working on a copy leaves the raw line intact, so ReadModuleVer can expand it a second time
    // with another `destReg`.
    CString text = line;
    ExpandMacro(text, MacroDest, DestDir);
    ExpandMacro(text, MacroDestReg, destReg);
    ExpandMacro(text, MacroAcadReg, AcadRegPath);
    ExpandTime(text);
    return text;
}

}  // namespace

void SetCoreRegPaths()
{
    // Both paths follow the global AcadRelease, not the `release` handed to FindCore, so the host
    // product must be settled before this runs.
    DestRegPath = CoreSettingsPath(AcadRelease, AcadRegisterId);
    SharedRegPath = CoreSharedPath(AcadRelease, AcadRegisterId);
}

int FindCore(const char* release, CString& coreDir, int& major, int& minor, int& releaseNumber)
{
    const CString key = CoreSettingsSubkey(release, AcadRegisterId);
    {
        CRegistry core;
        if (!core.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !core.OpenKey(key, KEY_READ))
            return -1;
        if (!core.Read(CoreLocationValue, coreDir))
            return -1;
    }
    CString version;
    {
        CRegistry main;
        if (!main.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !main.OpenKey(key + "\\" + CoreMainSubkey, KEY_READ))
            return -1;
        if (!main.Read(CoreVersionValue, version))
            return -1;
    }
    // "%d%d%d": the scan must reach the first number; numbers beyond it that are missing count as 0.
    if (ScanVersionNumbers(version, major, minor, releaseNumber) <= 0)
        return -1;
    SetCoreRegPaths();
    return 0;
}

int CheckCore(const char* path)
{
    OpenTextFile coreVer(path);
    if (!coreVer.File())
        return Stop();
    CString need;
    if (ReadVersionLine(coreVer.File(), need, VersionLineLimit) != LineRead::Read)
        return Stop();

    if (need.CompareNoCase("NONE") == 0) {
        DestDir.Empty();
        CString release;
        // The end of the file is accepted here: "NONE" may stand alone, and then no core is looked
        // up.
        const LineRead read = ReadVersionLine(coreVer.File(), release, VersionLineLimit);
        if (read == LineRead::TooLong || read == LineRead::Failed)
            return Stop();
        if (read == LineRead::Read) {
            int installed[3];
            // FindCore fills DestDir before it reads the version, so a failure there can leave a
            // directory behind. Emptying it keeps DestDir set only for a core that was fully
            // found.
            if (FindCore(release, DestDir, installed[0], installed[1], installed[2]) != 0)
                DestDir.Empty();
        }
        // FindCore composes the paths only on success; this call provides them when the optional
        // core is absent too.
        SetCoreRegPaths();
        return 1;
    }

    CString release;
    if (ReadVersionLine(coreVer.File(), release, VersionLineLimit) != LineRead::Read)
        return Stop();
    CString versionLine;
    if (ReadVersionLine(coreVer.File(), versionLine, VersionLineLimit) != LineRead::Read)
        return Stop();
    int required[3];
    // A line without a leading number gives 0 and an oversized number gives -1; both stop. A line
    // "4 2" passes and requires 4, 2, 0.
    if (ScanVersionNumbers(versionLine, required[0], required[1], required[2]) <= 0)
        return Stop();

    int installed[3] = {0, 0, 0};
    if (FindCore(release, DestDir, installed[0], installed[1], installed[2]) != 0) {
        // A registry held by another process says nothing about what is installed.
        if (RegistryInUse()) {
            ShowRegistryError();
            return 0;
        }
        SetInstallOutcome(InstallOutcome::PrerequisiteMissing);
        ShowMainWindowError(FormatResourceString(IDS_CORE_NOT_FOUND, static_cast<const char*>(release)));
        return 0;
    }
    if (Accepted(installed, required))
        return 1;
    SetInstallOutcome(InstallOutcome::PrerequisiteMissing);
    ShowMainWindowError(FormatResourceString(IDS_CORE_TOO_OLD, installed[0], installed[1], installed[2], required[0], required[1],
                                   required[2]));
    return 0;
}

int ReadModuleVer(const char* path)
{
    OpenTextFile moduleVer(path);
    if (!moduleVer.File())
        return Stop();
    // Emptied before the first read, so that a file without any data line does not leave an
    // earlier name in place.
    ModuleName.Empty();
    CString name;
    CString version;
    CString regPath;
    if (NextDataLine(moduleVer.File(), name) != LineRead::Read)
        return Stop();
    ModuleName = name;
    if (NextDataLine(moduleVer.File(), version) != LineRead::Read)
        return Stop();
    ModuleVersion = version;
    if (NextDataLine(moduleVer.File(), regPath) != LineRead::Read)
        return Stop();

    // The list is global and is appended to below; without this a second reading would add to the
    // first.
    ReplacedModuleRegPaths.RemoveAll();
    for (;;) {
        CString line;
        const LineRead read = NextDataLine(moduleVer.File(), line);
        // Only after the three mandatory data lines is the end of the file a normal finish; a
        // module that replaces nothing leaves the list empty.
        if (read == LineRead::End)
            break;
        if (read != LineRead::Read)
            return Stop();
        // Expansion uses DestDir, DestRegPath and AcadRegPath as they are now, so ChooseAcad and
        // CheckCore must have set them first.
        ReplacedModuleRegPaths.Add(ExpandModulePath(line, DestRegPath));
    }
    // One line yields both paths: $(DEST_REG) becomes the core's settings path in the first and
    // its shared path in the second.
    ModuleRegPath = ExpandModulePath(regPath, DestRegPath);
    ModuleSharedRegPath = ExpandModulePath(regPath, SharedRegPath);
    return 1;
}
