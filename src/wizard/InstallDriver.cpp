// The installation driver: pages, checks and the four phases in order, with the Back moves and the rollback points.
#include "src/wizard/InstallDriver.h"

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "platform/afx/CWinApp.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/Workspace.h"
#include "src/host/AcadRunning.h"
#include "src/host/AcadSelection.h"
#include "src/host/PreviousModules.h"
#include "src/host/CoreCheck.h"
#include "src/install/CDestinationDlg.h"
#include "src/install/CProgressDlg.h"
#include "src/install/CopyWorker.h"
#include "src/install/DirectoryScript.h"
#include "src/registry/CoreRegistry.h"
#include "src/registry/RegTreeScript.h"
#include "src/registry/RegistryFunctions.h"
#include "src/registry/RegistryWorker.h"
#include "src/uninstall/PriorState.h"
#include "src/uninstall/Rollback.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/CLanguageDlg.h"
#include "src/wizard/CResourceLibrary.h"
#include "src/wizard/CTextPageDlg.h"
#include "src/wizard/CUserInfoDlg.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallOutcome.h"

namespace {

// The steps of the sequence that Back can return to.
enum class Step { Language, Welcome, Copyright, Acad, Destination };

// The workspace path of `name` as a text of its own: the shared buffer of WorkspaceFilePath is
// overwritten by the next call, also by one inside the routine the path is handed to.
CString WorkspacePath(const char* name)
{
    return CString(WorkspaceFilePath(name));
}

// Extracts member `name`, decompressed, to the workspace file `fileName`; true on success.
bool Extract(const char* name, const char* fileName)
{
    return ExtractArchiveMember(PackageArchive, name, PackageFile, WorkspacePath(fileName), 1) == 0;
}

// Whether the last extraction failed on a member that does not match the package's checksum
// member: an optional member that is damaged ends the run, only a missing one is skipped.
bool MemberIsDamaged()
{
    return GetError(nullptr, nullptr, nullptr) == MemberDamagedCode;
}

// A language library named in "lng.dat" is a file of the workspace: a name that would lead
// out of it (a path, a drive) is neither extracted nor loaded.
bool IsPlainFileName(const CString& name)
{
    return !name.IsEmpty() && name.FindOneOf("\\/:") < 0 && name != "." && name != "..";
}

// Runs one worker phase in a progress dialog; true when the worker reached the end of its script.
// Otherwise the run's outcome is recorded: a confirmed Cancel leaves the dialog's Outcome at 1,
// a worker that stopped on a failure (or on an abort chosen in one of its questions) sets 2.
bool RunWorkerPhase(AFX_THREADPROC worker)
{
    auto dialog = std::make_unique<CProgressDlg>();
    dialog->SetWorker(worker, &WorkerStop);
    (void)dialog->DoModal();
    const int32_t outcome = dialog->Outcome.load();
    dialog.reset();
    if (outcome != 0)
        SetInstallOutcome(outcome == 1 ? InstallOutcome::Cancelled : InstallOutcome::RolledBack);
    return outcome == 0;
}

// The outcome of a page or step that ended the run: -35 is the user's cancel, anything else a failure.
void EndedBy(int result, InstallOutcome failure)
{
    SetInstallOutcome(result == -35 ? InstallOutcome::Cancelled : failure);
}

// A failure after the uninstall script exists: undone by the uninstaller.
void RollBack()
{
    SetInstallOutcome(InstallOutcome::RolledBack);
    (void)EndUninstallScript(1);
}

// The company and user name stored with the core, their use counts and the time of this installation.
// Each value is recorded before it is written (with the use count it had, and the keys the writes
// make), so that a run killed at any moment has recorded what it changed.
void WriteOwnerNames(std::unique_ptr<CUserInfoDlg> page)
{
    const CString main = DestRegPath + "\\" + CoreMainSubkey;
    const CString shared = SharedRegPath + "\\" + CoreMainSubkey;
    LogNewRegKeys(main);
    LogNewRegKeys(shared);
    (void)LogRegValue(main, OwnerNameValue, 1, {CountNote(shared, OwnerNameValue)});
    (void)LogRegValue(main, OwnerCompanyValue, 1, {CountNote(shared, OwnerCompanyValue)});
    (void)WriteRegValue(main, OwnerCompanyValue, page->Company, "STR");
    (void)IncrementRegCounter(shared, OwnerCompanyValue);
    (void)WriteRegValue(main, OwnerNameValue, page->UserName, "STR");
    (void)IncrementRegCounter(shared, OwnerNameValue);
    page.reset();
    CString now;
    now.Format("%d", static_cast<int>(std::time(nullptr)));
    (void)LogRegValue(main, UpdateMenuValue, 0);
    (void)WriteRegValue(main, UpdateMenuValue, now, "STR");
}

// Removes, deepest first, the directories `made` that are empty: what the destination step
// made for a run that ends before its uninstall script could record them.
void RemoveMadeDirectories(const std::vector<CString>& made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        (void)RemoveDirectory(*it);
}

// Steps 17 to 21, after the owner names: the four phases and the finish page. Every failure rolls back.
void InstallAndFinish()
{
    if (!Extract("Dirs.scr", "Dirs.scr")) {
        RollBack();
        ShowInstallError();
        return;
    }
    if (RunDirectoryScript(WorkspacePath("Dirs.scr")) != 0) {
        RollBack();
        return;
    }

    if (!Extract("Copy.scr", "Copy.scr")) {
        RollBack();
        ShowInstallError();
        return;
    }
    CopyScriptPath = WorkspacePath("Copy.scr");
    ScriptLineFlag = 0;
    if (!RunWorkerPhase(CopyWorker)) {
        (void)EndUninstallScript(1);  // the outcome is the phase's
        return;
    }

    if (!Extract("RegTree.scr", "RegTree.scr")) {
        RollBack();
        ShowInstallError();
        return;
    }
    if (RunRegTreeScript(WorkspacePath("RegTree.scr")) != 0) {
        RollBack();
        ShowInstallError();
        return;
    }

    if (!Extract("Reg.scr", "Reg.scr")) {
        RollBack();
        ShowInstallError();
        return;
    }
    RegScriptPath = WorkspacePath("Reg.scr");
    ScriptLineFlag = 0;
    if (!RunWorkerPhase(RegistryWorker)) {
        (void)EndUninstallScript(1);  // the outcome is the phase's
        return;
    }

    Sleep(100);
    if (Extract("Finish." + LanguageCode, "Finish.txt")) {
        CString caption;
        caption.LoadString(IDS_CAPTION_FINISHED);
        (void)ShowTextPage("Finish.txt", caption, 0, 0, 0);
        ClearError();
    }
    (void)EndUninstallScript(0);
    SetInstallOutcome(InstallOutcome::Installed);
}

// Steps 2 to 16 and then the phases; returns when the installation has ended in any way.
void RunSequence(std::unique_ptr<CResourceLibrary>& library)
{
    Step step = Step::Language;
    // Set once the uninstall script has been begun: from then on every way out rolls back,
    // also on a second pass through the destination step after Back on the user page.
    bool begun = false;
    // The directories of DestDir that this run made, recorded once the script exists.
    std::vector<CString> destinationMade;
    for (;;) {
        switch (step) {
        case Step::Language: {
            library.reset();
            const int chosen = ChooseLanguage(WorkspacePath("lng.dat"), LanguageLibrary, LanguageCode);
            if (chosen != 0) {
                EndedBy(chosen, InstallOutcome::Failed);
                return;
            }
            if (IsPlainFileName(LanguageLibrary)) {
                if (!Extract(LanguageLibrary, LanguageLibrary)) {
                    if (MemberIsDamaged()) {
                        SetInstallOutcome(InstallOutcome::Failed);
                        ShowInstallError();
                        return;
                    }
                    ClearError();
                }
                library = std::make_unique<CResourceLibrary>(WorkspacePath(LanguageLibrary));
            }
            while (IsAcadRunning() != 0) {
                if (AfxMessageBox(IDS_ACAD_RUNNING, MB_RETRYCANCEL | MB_ICONERROR, 0) == IDCANCEL) {
                    SetInstallOutcome(InstallOutcome::PrerequisiteMissing);
                    return;
                }
            }
            step = Step::Welcome;
            break;
        }
        case Step::Welcome: {
            if (!Extract("Welcome." + LanguageCode, "Welcome.txt")) {
                if (MemberIsDamaged()) {
                    SetInstallOutcome(InstallOutcome::Failed);
                    ShowInstallError();
                    return;
                }
                ClearError();
                step = Step::Copyright;
                break;
            }
            CString caption;
            caption.LoadString(IDS_CAPTION_WELCOME);
            const int result = ShowTextPage("Welcome.txt", caption, 1, 1, 0);
            if (result == 1) {
                step = Step::Language;
                break;
            }
            if (result != 0) {
                EndedBy(result, InstallOutcome::Failed);
                return;
            }
            step = Step::Copyright;
            break;
        }
        case Step::Copyright: {
            if (!Extract("Copyright." + LanguageCode, "Copyright.txt")) {
                if (MemberIsDamaged()) {
                    SetInstallOutcome(InstallOutcome::Failed);
                    ShowInstallError();
                    return;
                }
                ClearError();
                step = Step::Acad;
                break;
            }
            CString caption;
            caption.LoadString(IDS_CAPTION_COPYRIGHT);
            const int result = ShowTextPage("Copyright.txt", caption, 1, 1, 0);
            if (result == 1) {
                step = Step::Welcome;
                break;
            }
            if (result != 0) {
                EndedBy(result, InstallOutcome::Failed);
                return;
            }
            step = Step::Acad;
            break;
        }
        case Step::Acad: {
            if (!Extract("Acad.ver", "Acad.ver")) {
                SetInstallOutcome(InstallOutcome::Failed);
                ShowInstallError();
                return;
            }
            const int result = ChooseAcad(WorkspacePath("Acad.ver"));
            if (result == 1) {
                step = Step::Copyright;
                break;
            }
            if (result != 0) {
                // A missing host product has been recorded by the check as a prerequisite.
                if (result == -35 || GetInstallOutcome() != InstallOutcome::PrerequisiteMissing)
                    EndedBy(result, InstallOutcome::Failed);
                return;
            }
            SetInstallOutcome(InstallOutcome::Failed);
            if (!Extract("Core.ver", "Core.ver")) {
                ShowInstallError();
                return;
            }
            if (CheckCore(WorkspacePath("Core.ver")) == 0)
                return;  // Failed, or PrerequisiteMissing as recorded by the check
            SetInstallOutcome(InstallOutcome::Failed);
            if (!Extract("Module.ver", "Module.ver")) {
                ShowInstallError();
                return;
            }
            if (ReadModuleVer(WorkspacePath("Module.ver")) == 0)
                return;
            step = Step::Destination;
            break;
        }
        case Step::Destination: {
            if (DestDir.IsEmpty()) {
                const int result = RunDestinationPage();
                if (result == 1) {
                    step = Step::Acad;
                    break;
                }
                if (result != 0) {
                    EndedBy(result, InstallOutcome::Failed);
                    return;
                }
            }
            if (!begun) {
                for (const CString& made : TakeDestinationDirectoriesMade())
                    destinationMade.push_back(made);
                for (const CString& missing : MissingDirectories(DestDir))
                    destinationMade.push_back(missing);
            }
            (void)CreateDirectoryPath(DestDir);
            const int removed = RemovePreviousModules();
            if (removed != 0) {
                EndedBy(removed, begun ? InstallOutcome::RolledBack : InstallOutcome::Failed);
                if (begun)
                    (void)EndUninstallScript(1);
                else
                    RemoveMadeDirectories(destinationMade);
                return;
            }

            // From the uninstall script on, every way out either rolls back or finishes. The
            // uninstaller that rolls back is put into the workspace first: without it nothing
            // could be undone, so nothing is begun.
            if (!Extract("Uninstal.txt", "Uninstal.txt") || ExtractUninstaller() != 0) {
                if (begun) {
                    RollBack();
                } else {
                    SetInstallOutcome(InstallOutcome::Failed);
                    RemoveMadeDirectories(destinationMade);
                }
                ShowInstallError();
                return;
            }
            const int opened = begun ? ReopenUninstallScript(WorkspacePath("Uninstal.txt"))
                                     : OpenUninstallScript(WorkspacePath("Uninstal.txt"));
            begun = true;
            if (opened != 0) {
                RollBack();
                RemoveMadeDirectories(destinationMade);
                ShowInstallError();
                return;
            }
            for (const CString& directory : destinationMade)
                (void)LogDirectory(directory);
            destinationMade.clear();
            LogNewRegKeys(ModuleRegPath);
            if (WriteModuleVersion() != 0) {
                RollBack();
                return;
            }

            auto page = std::make_unique<CUserInfoDlg>();
            if (page->DoModal() != IDOK) {
                const int pageResult = page->PageResult;
                page.reset();
                if (pageResult == 2)
                    break;  // back to this step: no page any more, as DestDir is set
                SetInstallOutcome(pageResult == 1 ? InstallOutcome::Cancelled : InstallOutcome::RolledBack);
                (void)EndUninstallScript(1);
                return;
            }
            WriteOwnerNames(std::move(page));
            InstallAndFinish();
            return;
        }
        }
    }
}

}  // namespace

int RunInstallation()
{
    SetInstallOutcome(InstallOutcome::Failed);
    char systemDirectory[MAX_PATH];
    const UINT length = GetSystemDirectory(systemDirectory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !Extract("lng.dat", "lng.dat")) {
        ShowInstallError();
        return 0;
    }
    SystemDir = systemDirectory;

    // The language library stays in force until the sequence ends, whichever way it ends.
    std::unique_ptr<CResourceLibrary> library;
    RunSequence(library);
    library.reset();
    return 0;
}
