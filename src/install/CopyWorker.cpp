// The copy worker: installs the files that the copy script lists, on the progress dialog's worker thread.
#include "src/install/CopyWorker.h"

#include <chrono>
#include <cstring>

#include "platform/afx/AfxResource.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/ScriptReader.h"
#include "src/install/CProgressDlg.h"
#include "src/install/ComponentRegistration.h"
#include "src/install/OverwriteCheck.h"
#include "src/install/SharedCount.h"
#include "src/registry/MacroExpansion.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

// Script lines are read in pieces of at most 510 characters.
constexpr int kLineLength = 510;
constexpr UINT kCopyingFile = 36;
constexpr UINT kExtractFailed = 13;
constexpr UINT kErrorCaption = 8;

constexpr int kSharedBit = 1;
constexpr int kNoQuestionBit = 2;
constexpr int kMacroPathBit = 4;

bool StopRequested()
{
    return WorkerStop.load() != 0;
}

// The full target path of a line: with bit 2 the target with "$(ACAD)" and
// "$(WINDOWS)" replaced, else the target below DestDir.
CString LinePath(const char* target, int flags)
{
    if (flags & kMacroPathBit)
        return ExpandHostMacros(target);
    return DestFilePath(target);
}

void Finish(CProgressDlg* dialog, int outcome)
{
    dialog->FlushReports();
    dialog->Outcome.store(outcome);
    dialog->PostMessage(WM_CLOSE, 0, 0);
}

// Installs the lines of the open script; returns when the script ends or a stop is asked for.
void CopyLines(CProgressDlg* dialog, ScriptReader& script)
{
    for (;;) {
        if (StopRequested())
            return;
        const ScriptReader::Read read = script.Next();
        if (read != ScriptReader::Read::Line) {
            if (StopRequested())
                return;
            // A read error is no end of the script: the lines after it were never installed.
            if (read == ScriptReader::Read::Error) {
                dialog->FlushReports();
                ShowInstallError();
                Finish(dialog, 2);
            } else {
                Finish(dialog, 0);
            }
            return;
        }
        if (script.IsComment()) {
            if (StopRequested())
                return;
            dialog->ReportStep();
            continue;
        }
        const int flags = script.FlagValue();
        ScriptLineFlag.store(flags);
        char* separator = std::strrchr(script.Entry(), '=');
        if (separator == nullptr)
            continue;
        *separator = '\0';
        const char* member = script.Entry();
        const CString path = LinePath(separator + 1, flags);

        CString action;
        action.LoadString(kCopyingFile);
        dialog->ReportStatus(action, path);

        const int decision = CheckOverwrite(path, member, dialog, flags & kNoQuestionBit);
        if (decision == 0) {
            if (ExtractArchiveMember(PackageArchive, member, PackageFile, path, 1) != 0) {
                CString text;
                CString caption;
                // A target too long for a path has no full path: the box names it as the script composes it.
                CString shown = path;
                if (shown.IsEmpty())
                    shown = (flags & kMacroPathBit) ? CString(separator + 1) : DestDir + "\\" + (separator + 1);
                AfxFormatString1(text, kExtractFailed, shown);
                caption.LoadString(kErrorCaption);
                dialog->FlushReports();
                if (dialog->MessageBox(text, caption, MB_YESNO | MB_ICONERROR) != IDYES) {
                    Finish(dialog, 2);
                    return;
                }
            } else if (IsComponentFile(path) == 1) {
                (void)RegisterComponent(path);
            }
        } else if (StopRequested()) {
            return;
        }
        if (flags & kSharedBit)
            (void)IncrementSharedCount(path);
        (void)LogInstalledFile(path, ScriptLineFlag.load());
        if (StopRequested())
            return;
        dialog->ReportStep();
    }
}

}  // namespace

UINT CopyWorker(LPVOID param)
{
    auto* dialog = static_cast<CProgressDlg*>(param);
    // The work begins once the dialog that shows it is on the screen.
    dialog->WaitUntilShown(std::chrono::milliseconds(200));
    dialog->SetStatus("", "");
    dialog->PostMessage(WM_PROGRESS_UPDATE, 0, 0);

    ScriptReader script(kLineLength);
    if (!script.Open(CopyScriptPath)) {
        ShowInstallError();
        Finish(dialog, 2);
        return 0;
    }
    int lines = 0;
    // A script that cannot be read to its end is not run at all; after a good
    // count it is read again from its beginning.
    if (!script.CountLines(lines)) {
        script.Close();
        ShowInstallError();
        Finish(dialog, 2);
        return 0;
    }
    // The bar's 16-bit range holds scripts of up to 32768 lines; longer ones use the 32-bit range.
    if (lines - 1 <= 32767)
        dialog->Progress.SetRange(0, static_cast<short>(lines - 1));
    else
        dialog->Progress.SetRange32(0, lines - 1);
    dialog->Progress.SetStep(1);
    dialog->Progress.SetPos(0);

    CopyLines(dialog, script);
    script.Close();
    return 0;
}
