// Earlier installations of the module and of the modules it replaces: asked about, removed with their own uninstallers.
#include "src/host/PreviousModules.h"

#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/WinUser.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/MainWindowMessages.h"
#include "src/registry/CoreRegistry.h"
#include "src/registry/RegistryFunctions.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

// The switch that tells an uninstaller a newer installation removes its module.
constexpr const char* ReplaceSwitch = " /a";

// Runs `command` + " /a" and waits for it without a time limit. True when it
// started and ended with an even exit code.
bool RunUninstaller(const CString& command)
{
    const CString line = command + ReplaceSwitch;
    std::vector<char> commandLine(line.str().begin(), line.str().end());
    commandLine.push_back('\0');
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    startup.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                       &startup, &process))
        return false;
    // A wait or an exit code that cannot be had is no sure success.
    DWORD exitCode = 1;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0;
    const bool known = ended && GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known && (exitCode & 1) == 0;
}

// Message 6 with `captionId` and the error icon; the result of a declined replacement.
int Declined(UINT captionId)
{
    CString text;
    AfxLoadString(IDS_USER_ABORT, text);
    ShowMainWindowMessage(text, captionId, MB_ICONERROR);
    return -35;
}

}  // namespace

int RemovePreviousModules()
{
    const int count = ReplacedModuleRegPaths.GetSize();
    for (int step = 0; step <= count; ++step) {
        const CString path = step == 0 ? ModuleRegPath : ReplacedModuleRegPaths[step - 1];
        CString installedVersion;
        if (ReadRegValue(path, ModuleVersionValue, installedVersion, "STR") != 0) {
            ClearError();
            continue;
        }
        CString command;
        if (ReadRegValue(path, ModuleUninstallValue, command, "STR") != 0) {
            ClearError();
            command.Empty();
        }
        CString name;
        if (step == 0) {
            name = ModuleName;
        } else {
            const CString id = path.Mid(path.ReverseFind('\\') + 1);
            if (ReadRegValue(DestRegPath + "\\" + CoreApplicationsSubkey, id, name, "STR") != 0) {
                // A module the core does not list is not uninstalled.
                ClearError();
                command.Empty();
            }
        }
        const CString question = FormatResourceString(IDS_REINSTALL_MODULE, static_cast<const char*>(name),
                                                  static_cast<const char*>(installedVersion),
                                                  static_cast<const char*>(ModuleVersion));
        if (ShowMainWindowMessage(question, IDS_CAPTION_QUESTION, MB_ICONQUESTION | MB_YESNO) != IDYES)
            return Declined(IDS_CAPTION_QUESTION);
        if (command.IsEmpty())
            continue;
        if (RunUninstaller(command))
            continue;
        const CString unsure = FormatResourceString(IDS_UNINSTALL_UNSURE, static_cast<const char*>(name),
                                                static_cast<const char*>(installedVersion));
        if (ShowMainWindowMessage(unsure, IDS_CAPTION_QUESTION, MB_ICONQUESTION | MB_YESNO) != IDYES)
            return Declined(IDS_CAPTION_MESSAGE);
    }
    return 0;
}

int WriteModuleVersion()
{
    // Without its record the value would outlive the module's removal; recorded
    // first, so that a run killed during the write has it recorded too.
    if (LogRegValue(ModuleRegPath, ModuleVersionValue, 0) != 0) {
        ShowInstallError();
        return -1;
    }
    if (WriteRegValue(ModuleRegPath, ModuleVersionValue, ModuleVersion, "STR") != 0) {
        ShowRegistryError();
        return -1;
    }
    return 0;
}
