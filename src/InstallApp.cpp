// The application object: the switch "/t=", the modal main window and the removal of the workspace.
#include "src/InstallApp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/CString.h"
#include "platform/ui/seam/UiFatalExit.h"
#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"
#include "src/InstallDlg.h"
#include "src/Workspace.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallOutcome.h"

CInstallApp::CInstallApp() : CWinApp(nullptr)
{
    PackageArchive = PackageArchiveIndex{};
}

BOOL CInstallApp::InitInstance()
{
    // A run that its user interface has to end at once (an unattended run whose answers no
    // longer fit) takes its workspace along: the extracted members must not stay in TEMP.
    SetUiFatalExitHook(DiscardWorkspaceFiles);
    // A machine root that is no machine (VELMORIX_MACHINE naming a file, a missing path or an
    // empty directory) holds no host and no registry: the run ends before it looks for or
    // makes anything there, and says why.
    std::string problem;
    if (!win::CheckMachineRoot(problem)) {
        std::fprintf(stderr, "velsetup: %s\n", problem.c_str());
        SetInstallOutcome(InstallOutcome::StartUpFailed);
        return FALSE;
    }
    TargetAcadId.Empty();
    if (m_lpCmdLine && *m_lpCmdLine) {
        const char* target = std::strstr(m_lpCmdLine, "/t=");
        if (target)
            TargetAcadId = target + 3;
    }

    CInstallDlg* dialog = new CInstallDlg(nullptr);
    m_pMainWnd = dialog;
    (void)dialog->DoModal();

    if (PackageFile) {
        crt::fclose(PackageFile);
        PackageFile = nullptr;
    }
    DeleteWorkspace();
    m_pMainWnd = nullptr;
    delete dialog;
    return FALSE;
}

// The process exit code tells how the run ended, and the record of an unattended run closes
// with the same in words ("outcome 0 installed").
int CInstallApp::ExitInstance()
{
    (void)RemoveDirectory(WorkDir);
    (void)CWinApp::ExitInstance();
    const InstallOutcome outcome = GetInstallOutcome();
    CString summary;
    summary.Format("outcome %d %s", InstallExitCode(outcome), InstallOutcomeName(outcome));
    AfxSetRunSummary(summary);
    return InstallExitCode(outcome);
}
