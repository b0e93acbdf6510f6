// The application object: the switch "/t=", the modal main window and the removal of the workspace.
#include "src/InstallApp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/CString.h"
#include "platform/ui/seam/UiFatalExit.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"
#include "src/InstallDlg.h"
#include "src/Workspace.h"
#include "src/install/CProgressDlg.h"
#include "src/uninstall/Rollback.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallOutcome.h"

namespace {

// How long a run that ends at once waits for its worker to stop at its next line.
constexpr DWORD kWorkerStopLimitMs = 20000;

// The last words of a run its user interface ends at once (an unattended run whose answers no
// longer fit, a terminal that hung up). Once the uninstall script has been begun, the
// installation is rolled back first, as every other way out of it does: the worker is stopped
// (so that no registry transaction is open and nothing more is installed meanwhile), then the
// workspace's uninstaller undoes the records. The workspace goes last: it holds the
// uninstaller and the copies of replaced files.
void EndAtOnce()
{
    if (UninstallScriptFile != nullptr) {
        if (CProgressDlg::StopWorkerForExit(kWorkerStopLimitMs)) {
            SetInstallOutcome(InstallOutcome::RolledBack);
            (void)EndUninstallScript(1);
        } else {
            // A worker that does not stop may still be changing the machine: the script stays,
            // for veluninstall SCRIPT /f.
            std::fprintf(stderr, "velsetup: the installation could not be rolled back; run veluninstall %s /f\n",
                         static_cast<const char*>(UninstallScriptPath));
            return;
        }
    }
    // The run ends here: a stream still open on a workspace file (the script a worker was reading)
    // would keep that file where an open file cannot be deleted, so every stream is closed first.
    (void)crt::_fcloseall();
    DiscardWorkspaceFiles();
}

}  // namespace

CInstallApp::CInstallApp() : CWinApp(nullptr)
{
    PackageArchive = PackageArchiveIndex{};
}

BOOL CInstallApp::InitInstance()
{
    // A run that its user interface has to end at once (an unattended run whose answers no
    // longer fit) rolls back what it began and takes its workspace along: the extracted
    // members must not stay in TEMP.
    SetUiFatalExitHook(EndAtOnce);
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
