// Entry of veluninstall: reads the exact command line and removes the items of one uninstall script.
#include <cstdio>

#include "CUninstallApp.h"
#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"

CUninstallApp theApp;

int main(int argc, char** argv)
{
    win::SetCommandLineFromArgs(argc, argv);
    std::string problem;
    if (!win::CheckMachineRoot(problem)) {
        std::fprintf(stderr, "veluninstall: %s\n", problem.c_str());
        return UninstallRefused;
    }
    UninstallCommandLine request;
    std::string error;
    if (!ParseUninstallCommandLine(GetCommandLine(), request, error)) {
        std::fprintf(stderr, "veluninstall: %s\n", win::Utf8FromAnsi(error).c_str());
        return UninstallRefused;
    }
    if (request.mode != UninstallMode::User)
        return RunSilentRemoval(request);
    theApp.SetRequest(request);
    const int code = AfxRunApplication(argc, argv);
    // The user interface has given the terminal back: what the removal said comes now.
    theApp.ReleaseHeldOutput();
    // A user interface that cannot start removes nothing: that is no removal.
    return code == UninstallDone || code == UninstallIncomplete || code == UninstallDeclined ? code
                                                                                             : (code | 1);
}
