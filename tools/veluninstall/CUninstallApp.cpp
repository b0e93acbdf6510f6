// The uninstaller's application object: a user's removal, with its question and closing box through the user-interface backends.
#include "CUninstallApp.h"

#include <cstdio>

#include "platform/afx/UiBackendSlot.h"
#include "platform/afx/WinUser.h"
#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/WinNls.h"
#include "platform/win/WinFile.h"
#include "Uninstaller.h"
#include "UninstallScriptReader.h"

namespace {

constexpr const char* Caption = "Deinstallation";

// The uninstaller works from the drive root, so that no directory it removes is its current one.
// A relative script path is made full first, against the directory the uninstaller was started in.
void LeaveCurrentDirectory(std::string& scriptPath)
{
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathName(scriptPath.c_str(), sizeof buffer, buffer, nullptr);
    if (length >= 3 && length < sizeof buffer && buffer[1] == ':') {
        scriptPath.assign(buffer, length);
        buffer[3] = '\0';
        SetCurrentDirectory(buffer);
    }
}

// The one box that closes a user's removal, in the language of the machine's user interface:
// the module was removed, or what could not be removed is left and still named by the script.
void ClosingBox(const std::string& module, const std::string& scriptPath, bool removed)
{
    const bool german = PRIMARYLANGID(GetSystemDefaultUILanguage()) == LANG_GERMAN;
    std::string text;
    if (german)
        text = removed ? "Das Modul " + module + " wurde von Ihrem Computer entfernt."
                       : "Das Modul " + module + " wurde nicht vollst\xE4ndig entfernt. Was bleibt, nennt die "
                         "Deinstallationsdatei " + scriptPath + ".";
    else
        text = removed ? "The module " + module + " was removed from your computer."
                       : "The module " + module + " could not be removed completely. What is left is named in "
                         "the uninstall script " + scriptPath + ".";
    ::MessageBox(nullptr, text.c_str(), german ? Caption : "Uninstall",
                 MB_OK | (removed ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void Refusal(std::FILE* errors, const std::string& scriptPath, const std::string& error)
{
    std::fprintf(errors, "veluninstall: %s: %s; nothing was removed\n", win::Utf8FromAnsi(scriptPath).c_str(),
                 win::Utf8FromAnsi(error).c_str());
}

}  // namespace

int RunSilentRemoval(const UninstallCommandLine& commandLine)
{
    UninstallCommandLine request = commandLine;
    LeaveCurrentDirectory(request.scriptPath);
    UninstallScript script;
    std::string error;
    if (!UninstallScriptReader().ReadFile(request.scriptPath, script, error)) {
        Refusal(stderr, request.scriptPath, error);
        return UninstallRefused;
    }
    Uninstaller uninstaller(nullptr, stderr, request.scriptPath);
    uninstaller.SetRollback(request.mode == UninstallMode::Rollback);
    bool ok = uninstaller.Remove(script);
    if (request.mode == UninstallMode::Rollback) {
        // A rollback leaves nothing of the installation, the script and the directories
        // recorded for it included, unless something stays behind that the script still
        // has to name.
        if (ok)
            ok = uninstaller.RemoveScriptAndRecordedParents(request.scriptPath, script);
        else
            std::fprintf(stderr, "veluninstall: %s: kept, as it still names what could not be removed\n",
                         win::Utf8FromAnsi(request.scriptPath).c_str());
    }
    return ok ? UninstallDone : UninstallIncomplete;
}

CUninstallApp::CUninstallApp() : CWinApp("veluninstall") {}

void CUninstallApp::HoldOutputFromTerminal()
{
    const UiBackend* backend = CurrentUiBackend();
    const bool holdOut = backend != nullptr && backend->HoldsTerminalOf(fileno(stdout));
    const bool holdErr = backend != nullptr && backend->HoldsTerminalOf(fileno(stderr));
    if (!holdOut && !holdErr)
        return;
    // Without a temporary file the lines go where they always went: on the screen, but not lost.
    m_held = std::tmpfile();
    if (m_held == nullptr)
        return;
    // Both on the same terminal: one file keeps the errors among the progress lines, in order.
    m_heldFor = holdOut ? stdout : stderr;
    if (holdOut)
        m_out = m_held;
    if (holdErr)
        m_err = m_held;
}

void CUninstallApp::ReleaseHeldOutput()
{
    if (m_held == nullptr)
        return;
    std::fflush(m_held);
    std::rewind(m_held);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_held)) > 0) {
        if (std::fwrite(buffer, 1, n, m_heldFor) != n)
            break;
    }
    std::fflush(m_heldFor);
    std::fclose(m_held);
    m_held = nullptr;
    m_out = stdout;
    m_err = stderr;
}

BOOL CUninstallApp::InitInstance()
{
    HoldOutputFromTerminal();
    LeaveCurrentDirectory(m_request.scriptPath);
    UninstallScript script;
    std::string error;
    if (!UninstallScriptReader().ReadFile(m_request.scriptPath, script, error)) {
        Refusal(m_err, m_request.scriptPath, error);
        const std::string text = "Die Deinstallationsdatei " + m_request.scriptPath +
                                 " kann nicht verwendet werden:\n" + error + "\nEs wurde nichts entfernt.";
        ::MessageBox(nullptr, text.c_str(), Caption, MB_OK | MB_ICONERROR);
        m_exitCode = UninstallRefused;
        return FALSE;
    }
    const std::string name = script.moduleName.empty() ? m_request.scriptPath : script.moduleName;
    const std::string module = script.moduleVersion.empty() ? name : name + " ver. " + script.moduleVersion;
    const std::string question = "M\xF6" "chten Sie das Modul " + module + " von Ihrem Computer entfernen?";
    if (::MessageBox(nullptr, question.c_str(), Caption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        std::fprintf(m_out, "The removal of %s was cancelled; nothing was removed.\n", win::Utf8FromAnsi(name).c_str());
        m_exitCode = UninstallDeclined;
        return FALSE;
    }
    std::fprintf(m_out, "Removing %s (%zu items)\n", win::Utf8FromAnsi(name).c_str(), script.records.size());
    if (script.cutRecordIgnored)
        std::fprintf(m_out, "The last record of the script is incomplete (a setup that was ended) and is left out.\n");
    Uninstaller uninstaller(m_out, m_err, m_request.scriptPath);
    bool ok = uninstaller.Remove(script);
    // Once everything is gone the script has served: it goes too, with the recorded
    // directories it alone still kept. Otherwise it stays, naming what is left.
    if (ok)
        ok = uninstaller.RemoveScriptAndRecordedParents(m_request.scriptPath, script);
    std::fprintf(m_out, ok ? "Done.\n" : "Done; some items could not be removed (see above).\n");
    std::fflush(m_out);
    ClosingBox(module, m_request.scriptPath, ok);
    m_exitCode = ok ? UninstallDone : UninstallIncomplete;
    return FALSE;
}

int CUninstallApp::ExitInstance()
{
    return m_exitCode;
}
