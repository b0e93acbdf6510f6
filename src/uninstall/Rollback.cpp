// The end of an installation: the uninstall script closed and kept, or handed to the uninstaller for a rollback.
#include "src/uninstall/Rollback.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "src/INSTOOL.h"
#include "src/Workspace.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr const char* UninstallerMember = "uninstall.exe";

// The files saved before the copy phase replaced them: target path -> copy in the workspace.
std::map<std::string, std::string>& SavedFiles()
{
    static std::map<std::string, std::string> saved;
    return saved;
}

bool CopyTimes(const char* from, const char* to)
{
    HANDLE source = CreateFile(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    FILETIME created{};
    FILETIME accessed{};
    FILETIME written{};
    const bool read = GetFileTime(source, &created, &accessed, &written) != FALSE;
    CloseHandle(source);
    if (!read)
        return false;
    HANDLE target = CreateFile(to, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return false;
    const bool set = SetFileTime(target, &created, &accessed, &written) != FALSE;
    CloseHandle(target);
    return set;
}

// Moves the copy back over `path`; true when it is there again.
bool PutBack(const std::string& path, const std::string& saved)
{
    if (GetFileAttributes(saved.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFile(path.c_str()))
        return false;
    return MoveFile(saved.c_str(), path.c_str()) != FALSE;
}

}  // namespace

static void RunRollbackUninstaller();

bool SaveFileBeforeReplacing(const char* path, CString& saved)
{
    const DWORD error = GetLastError();
    const std::string target(path);
    CString name;
    name.Format("~saved%u.sav", static_cast<unsigned>(SavedFiles().size() + 1));
    saved = WorkspaceFilePath(name);
    // A copy whose times cannot be set (the host keeps no creation time) still holds the contents.
    const bool ok = !saved.IsEmpty() && CopyFile(path, saved, FALSE) != FALSE;
    if (ok) {
        (void)CopyTimes(path, saved);
        SavedFiles()[target] = saved.str();
    }
    SetLastError(error);
    return ok;
}

bool PutBackSavedFile(const char* path)
{
    auto saved = SavedFiles().find(path);
    if (saved == SavedFiles().end())
        return false;
    const bool ok = PutBack(saved->first, saved->second);
    if (ok)
        SavedFiles().erase(saved);
    return ok;
}

int ExtractUninstaller()
{
    char target[MAX_PATH];
    std::strncpy(target, WorkspaceFilePath(UninstallerMember), sizeof target - 1);
    target[sizeof target - 1] = '\0';
    if (target[0] == '\0')
        return -1;  // the workspace path is too long; the last error says so
    return ExtractArchiveMember(PackageArchive, UninstallerMember, PackageFile, target, 1) == 0 ? 0 : -1;
}

int EndUninstallScript(int rollback)
{
    if (UninstallScriptFile != nullptr) {
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
    }
    if (rollback == 0) {
        (void)RemoveRollbackNotes();
        for (const auto& [path, saved] : SavedFiles())
            (void)DeleteFile(saved.c_str());
        SavedFiles().clear();
        return 0;
    }
    RunRollbackUninstaller();
    // The uninstaller puts saved files back as the script's notes say; one that does not
    // know them leaves that to the setup.
    for (const auto& [path, saved] : SavedFiles()) {
        if (!PutBack(path, saved))
            (void)DeleteFile(saved.c_str());
    }
    SavedFiles().clear();
    return 0;
}

// Runs the workspace's uninstaller on the closed script with "/f" and waits for it.
static void RunRollbackUninstaller()
{

    // Two paths of at most 259 characters, two blanks and "/f".
    char program[MAX_PATH];
    std::strncpy(program, WorkspaceFilePath(UninstallerMember), sizeof program - 1);
    program[sizeof program - 1] = '\0';
    char commandLine[2 * MAX_PATH + 8];
    const int length = std::snprintf(commandLine, sizeof commandLine, "%s %s /f", program,
                                     static_cast<const char*>(UninstallScriptPath));
    if (program[0] == '\0' || length < 0 || static_cast<size_t>(length) >= sizeof commandLine)
        return;

    STARTUPINFO startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    startup.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (CreateProcess(program, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hProcess);
    }
}
