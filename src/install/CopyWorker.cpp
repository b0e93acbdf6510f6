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
#include "platform/win/WinFile.h"
#include "src/uninstall/PriorState.h"
#include "src/uninstall/Rollback.h"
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
            dialog->ReportStep(false);  // the next line's status, or the end, takes it along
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
        // A Cancel confirmed while the worker waited for the answer stops it before this file.
        if (StopRequested())
            return;

        // A damaged package installs nothing more: no question, the installation is rolled back.
        if (CheckMemberEntry(PackageArchive, member) != 0) {
            dialog->FlushReports();
            ShowInstallError();
            Finish(dialog, 2);
            return;
        }
        const int decision = CheckOverwrite(path, member, dialog, flags & kNoQuestionBit);
        // A file left as it is (a question ended by Cancel among them) stops a cancelled run here.
        if (decision != 0 && StopRequested())
            return;
        // What the target was before: a file that stays is noted as kept, one that is
        // replaced is saved first. The record (with these notes, and the directories the
        // extraction will make) goes to the disk before the file is touched, so that a
        // rollback at any moment finds every file as it was.
        const DWORD attributes = GetFileAttributes(path);
        const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
        RollbackNotes notes;
        bool saved = false;
        bool extractFailed = false;
        if (decision == 0 && existed) {
            // A read-only file cannot be written over, so it stays as it is: the extraction
            // below fails on it as before.
            CString copy;
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                notes.push_back("kept");
            } else if (SaveFileBeforeReplacing(path, copy)) {
                notes.push_back("saved " + copy.str());
                saved = true;
            } else {
                notes.push_back("kept");
                extractFailed = true;  // not replaced without a copy to put back
            }
        } else if (existed) {
            notes.push_back("kept");
        }
        const CString countName = NormalisedPath(path);
        if (flags & kSharedBit) {
            CString counts = CString("HKEY_LOCAL_MACHINE\\") + SharedDllsKey;
            const std::string count = CountNote(counts, countName);
            // A count stands in the notes when the rollback needs it to set the count back:
            // without a count and a file before, the uninstaller's own rule removes both.
            if (count != "count none" || existed)
                notes.push_back(count);
        }
        if (decision == 0 && !existed)
            LogNewDirectories(ParentPath(path));
        (void)LogInstalledFile(path, ScriptLineFlag.load(), notes);

        if (decision == 0) {
            const int extracted =
                extractFailed ? -3 : ExtractArchiveMember(PackageArchive, member, PackageFile, path, 1);
            if (extracted != 0 && saved)
                (void)PutBackSavedFile(path);  // a replacement that failed leaves the file that was there
            if (extracted == MemberDamagedCode) {
                // A damaged package installs nothing more: no question, the installation is rolled back.
                dialog->FlushReports();
                ShowInstallError();
                Finish(dialog, 2);
                return;
            }
            if (extracted != 0) {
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
        }
        if (flags & kSharedBit)
            (void)IncrementSharedCount(countName, existed);
        if (StopRequested())
            return;
        dialog->ReportStep(false);  // the next line's status, or the end, takes it along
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
