// The application object of the setup program: command line, main window and final clean-up.
#pragma once

#include "platform/afx/CWinApp.h"

class CInstallApp : public CWinApp {
public:
    CInstallApp();

    // Reads "/t=" from the command line and runs the main window; always FALSE,
    // so the process ends when the main window has closed.
    BOOL InitInstance() override;
    // Removes the workspace directory; returns the run's outcome as the exit code (InstallOutcome.h).
    int ExitInstance() override;
};
