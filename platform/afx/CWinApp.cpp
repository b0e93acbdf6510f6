// CWinApp, AfxRunApplication and AfxMessageBox.
#include "platform/afx/CWinApp.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "platform/afx/AfxAppName.h"
#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxUiBackend.h"
#include "platform/afx/AfxVerify.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/UiThread.h"
#include "platform/afx/WinUser.h"
#include "platform/ui/seam/UiDriver.h"
#include "platform/win/Machine.h"

namespace {

// Runs the program around one application object, which registers itself in g_app while it is
// constructed. AfxRunApplication then sets the command line and name, installs the user-interface
// backend, and calls InitInstance and, if that succeeds, Run. The run summary is kept aside until
// the end, when it goes to the backend ahead of the exit code. The message box functions take
// their owner and caption from the same application object.
CWinApp* g_app = nullptr;

// The summary line of AfxSetRunSummary (user-interface thread only).
std::string& RunSummary()
{
    static std::string summary;
    return summary;
}

// The argument text: behind the program name (quoted or up to the first blank) and the blanks after it.
std::string ArgumentText(const std::string& commandLine)
{
    size_t i = 0;
    // A quoted program name may contain blanks: "C:\my app\x.exe" /s gives /s. Without a closing
    // quote the whole line counts as the name and no arguments remain.
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t close = commandLine.find('"', 1);
        i = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t')
            ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t'))
        ++i;
    return commandLine.substr(i);
}

// The program's file name without directory and extension.
std::string BaseName(const char* path)
{
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    if (slash != std::string::npos)
        p = p.substr(slash + 1);
    const size_t dot = p.rfind('.');
    // Only the last extension goes, so /opt/tool.v2.exe gives tool.v2; a name whose only dot is
    // its first character stays whole.
    if (dot != std::string::npos && dot > 0)
        p = p.substr(0, dot);
    return p;
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    // Checked before g_app is overwritten, as everything below relies on a single object.
    AFX_VERIFY(!g_app, "a second application object");
    g_app = this;
    if (appName) {
        m_appName = appName;
        m_appNameGiven = true;
    }
    // Points into m_appName, so it must be set again whenever that string changes.
    m_pszAppName = m_appName.c_str();
    // Passes the address of the pointer rather than the text, because AfxRunApplication may still
    // replace the name.
    AfxSetAppNameSource(&m_pszAppName);
}

CWinApp::~CWinApp()
{
    // Only the registered object withdraws itself, along with the name source that points into it.
    if (g_app == this) {
        g_app = nullptr;
        AfxSetAppNameSource(nullptr);
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    UiThread& ui = UiThread::Get();
    // The window is looked up anew before each step, since a step may destroy it. With no main
    // window the loop does not run and the program goes straight to ExitInstance.
    while (m_pMainWnd && LookupWindow(m_pMainWnd->m_hWnd))
        ui.PumpOnce();
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const
{
    // The group is read only to learn whether the icon exists; its bytes are not used.
    const CResourceModule* module = AfxResourceModule(AfxGetResourceHandle());
    std::vector<uint8_t> group;
    if (!module || !module->FindIconGroup(static_cast<int>(id), group))
        return nullptr;
    // An icon is known by its resource id.
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(id));
}

void CWinApp::SetCommandLineText(const std::string& commandLine)
{
    m_cmdLine = ArgumentText(commandLine);
    // Taken after the assignment, which may have moved the characters.
    m_lpCmdLine = m_cmdLine.c_str();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void AfxSetRunSummary(LPCSTR summary)
{
    RunSummary() = summary ? summary : "";
}

int AfxRunApplication(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "velmorix: no application object\n");
        return 1;
    }
    // Must come before GetCommandLine, which is read on the next line to fill the application's
    // argument text.
    win::SetCommandLineFromArgs(argc, argv);
    app->SetCommandLineText(GetCommandLine());
    // A name given to the constructor wins over the program's file name.
    if (!app->m_appNameGiven) {
        app->m_appName = BaseName(argc > 0 ? argv[0] : nullptr);
        app->m_pszAppName = app->m_appName.c_str();
    }
    app->m_hInstance = AfxGetInstanceHandle();

    std::string error;
    // The result when no factory is registered, or when a failing factory leaves the code as it
    // is.
    int exitCode = 2;
    UiBackendFactory factory = UiBackendChooser();
    std::unique_ptr<UiBackend> backend;
    if (factory)
        backend = factory(error, exitCode);
    else
        error = "velmorix: no user interface is linked into this program";
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return exitCode;
    }
    // The backend has to be in place before InitInstance, which may already open windows.
    InstallUiBackend(std::move(backend));
    if (app->InitInstance())
        exitCode = app->Run();
    else
        exitCode = app->ExitInstance();
    // The summary goes out while the backend is still installed and before Finish, which may
    // change the exit code.
    if (!RunSummary().empty())
        CurrentUiBackend()->Summary(RunSummary());
    exitCode = CurrentUiBackend()->Finish(exitCode);
    InstallUiBackend(nullptr);
    return exitCode;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/)
{
    CWnd* main = AfxGetMainWnd();
    CWinApp* app = AfxGetApp();
    return ::MessageBox(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : "", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString text;
    AfxLoadString(promptId, text);
    // Without a help id of its own the box uses the prompt's id. The CString turns into a plain
    // pointer here, which selects the other overload.
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}
