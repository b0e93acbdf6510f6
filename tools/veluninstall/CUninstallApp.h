// The uninstaller's application object: a user's removal, with its one question through the user-interface backends.
#pragma once

#include <cstdio>

#include "platform/afx/CWinApp.h"
#include "UninstallCommandLine.h"

// Exit codes of veluninstall. Even means removed (the setup's rule).
enum UninstallExit {
    UninstallDone = 0,          // every item removed, gone already, or kept on purpose
    UninstallIncomplete = 1,    // an item could not be removed or was skipped (one line each on stderr)
    UninstallRefused = 3,       // bad command line, or a script that is unreadable, damaged or none: nothing removed
    UninstallDeclined = 5,      // the user answered No: nothing removed
};

// Runs a removal without any window: the switches "/f" and "/a". It reads
// nothing of the user-interface settings, so it neither takes the setup's
// answers nor touches its transcript.
int RunSilentRemoval(const UninstallCommandLine& commandLine);

class CUninstallApp : public CWinApp {
public:
    CUninstallApp();
    void SetRequest(const UninstallCommandLine& commandLine) { m_request = commandLine; }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Writes what was held back while the user interface had the terminal (once it has given it back).
    void ReleaseHeldOutput();

private:
    // Output for a terminal that the user interface has taken goes into a temporary file instead.
    void HoldOutputFromTerminal();

    UninstallCommandLine m_request;
    int m_exitCode = UninstallRefused;
    std::FILE* m_out = stdout;  // the progress lines
    std::FILE* m_err = stderr;  // what could not be done
    std::FILE* m_held = nullptr;
    std::FILE* m_heldFor = nullptr;  // where the held output belongs
};
