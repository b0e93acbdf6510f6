// CWinApp: the application object, and AfxRunApplication, the run function main() calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/afx/CString.h"
#include "platform/win/WinUserTypes.h"

class CWnd;

// Exactly one application object exists (a static instance of a class
// derived from CWinApp); its constructor registers it.
class CWinApp {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program (after ExitInstance) at once; TRUE runs Run.
    virtual BOOL InitInstance();
    // Its result is the exit code of the process; the default returns 0.
    virtual int ExitInstance();
    // Serves the user interface while the main window exists, then returns ExitInstance().
    virtual int Run();

    // The icon resource `id` of the resource module in force; null when there is none.
    HICON LoadIcon(UINT id) const;

    CWnd* m_pMainWnd = nullptr;
    // The argument text of the command line: what follows the program name and its blanks.
    LPCSTR m_lpCmdLine = "";
    // The application's name, the caption of AfxMessageBox (default: the program's file name without extension).
    LPCSTR m_pszAppName = "";
    HINSTANCE m_hInstance = nullptr;

    // Sets m_lpCmdLine from a full command line as GetCommandLine gives it.
    void SetCommandLineText(const std::string& commandLine);

private:
    std::string m_cmdLine;
    std::string m_appName;
    bool m_appNameGiven = false;
    friend int AfxRunApplication(int argc, char** argv);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The whole life of the program, called by main(): sets the command line,
// takes the user-interface backend from the factory the linked chooser
// registered with the seam (UiBackendChooser; VELMORIX_UI), runs InitInstance (and Run
// when it returns TRUE), then ExitInstance, and returns the exit code. A
// backend that cannot start ends the program with a message on stderr and a
// non-zero code before anything is shown.
int AfxRunApplication(int argc, char** argv);

// A line that sums up the run (the setup's outcome), handed to the backend when the
// program ends, before its exit code: a record for unattended runs (the scripted
// backend writes it to its transcript); nothing the user sees. The last call counts.
void AfxSetRunSummary(LPCSTR summary);

// A message box owned by the main window, with the application's name as caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
