// The end of an installation: the uninstall script closed and kept, or handed to the uninstaller for a rollback.
#include "src/uninstall/Rollback.h"

#include <cstdio>
#include <cstring>

#include "platform/win/Crt.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "src/INSTOOL.h"
#include "src/Workspace.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr const char* UninstallerMember = "uninstall.exe";

}  // namespace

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
    if (rollback == 0)
        return 0;

    // Two paths of at most 259 characters, two blanks and "/f".
    char program[MAX_PATH];
    std::strncpy(program, WorkspaceFilePath(UninstallerMember), sizeof program - 1);
    program[sizeof program - 1] = '\0';
    char commandLine[2 * MAX_PATH + 8];
    const int length = std::snprintf(commandLine, sizeof commandLine, "%s %s /f", program,
                                     static_cast<const char*>(UninstallScriptPath));
    if (program[0] == '\0' || length < 0 || static_cast<size_t>(length) >= sizeof commandLine)
        return 0;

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
    return 0;
}
