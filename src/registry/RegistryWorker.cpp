// The registry value phase: expansion, write, record and shared count of every line of "Reg.scr".
#include "src/registry/RegistryWorker.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CString.h"
#include "platform/win/WinReg.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/ScriptReader.h"
#include "src/install/CProgressDlg.h"
#include "src/registry/MacroExpansion.h"
#include "src/registry/RegistryFunctions.h"
#include "src/uninstall/PriorState.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

// A line holds at most 510 characters; a longer one is read as several lines.
constexpr int kLineLength = 510;
// The bar's range is a pair of 16-bit words; a longer script is shown within it.
constexpr int kLargestRangeEnd = 0x7FFF;

// Values written in one registry transaction. One transaction per value costs a commit (a write of
// the database's journal) each; a batch shares it. The uninstall records of a batch reach the disk
// before its commit, so that whatever a kill leaves in the registry is recorded.
constexpr size_t kValuesPerTransaction = 100;

// One value line of the script, split into its fields (still unexpanded).
struct ValueLine {
    int flag = 0;
    CString key;
    CString name;
    CString data;
    CString type;
};

void ReplaceHashBySemicolon(CString& text)
{
    std::string bytes = text.str();
    for (char& c : bytes) {
        if (c == '#')
            c = ';';
    }
    text = CString(bytes);
}

// Splits the line just read (not a comment) into its fields; false for a
// line that is skipped without a message (no "=", or no ";" after the last "=").
bool SplitValueLine(ScriptReader& script, ValueLine& out)
{
    out.flag = script.FlagValue();
    // The key begins behind the flag, so the flag itself is never taken as the "=".
    char* equals = std::strrchr(script.Entry(), '=');
    if (!equals)
        return false;
    *equals = '\0';
    char* name = equals + 1;
    char* semicolon = std::strchr(name, ';');
    if (!semicolon)
        return false;
    *semicolon = '\0';
    char* data = semicolon + 1;
    const char* type = "STR";
    if (char* second = std::strchr(data, ';')) {
        *second = '\0';
        type = second + 1;
    }
    out.key = script.Entry();
    out.name = name;
    out.data = data;
    out.type = type;
    ReplaceHashBySemicolon(out.name);
    ReplaceHashBySemicolon(out.data);
    return true;
}

// Expands the registry value script's macros, each over key, name and data
// before the next one; "$(DEST_REG)" stands for `destRegValue`.
void ExpandValueLine(CString& key, CString& name, CString& data, const CString& destRegValue)
{
    const struct {
        const char* macro;
        const CString& value;
    } macros[] = {
        {MacroDest, DestDir},
        {MacroDestReg, destRegValue},
        {MacroAcadReg, AcadRegPath},
        {MacroLanguage, LanguageCode},
    };
    for (const auto& m : macros) {
        ExpandMacro(key, m.macro, m.value);
        ExpandMacro(name, m.macro, m.value);
        ExpandMacro(data, m.macro, m.value);
    }
    ExpandTime(key);
    ExpandTime(name);
    ExpandTime(data);
}

// The use count's key: the unexpanded key once more, with "$(DEST_REG)" as SharedRegPath.
CString SharedKeyOf(const CString& unexpandedKey)
{
    CString key = unexpandedKey;
    ExpandMacro(key, MacroDest, DestDir);
    ExpandMacro(key, MacroDestReg, SharedRegPath);
    ExpandMacro(key, MacroAcadReg, AcadRegPath);
    ExpandMacro(key, MacroLanguage, LanguageCode);
    ExpandTime(key);
    return key;
}

// Ends the phase: the outcome first, so that the dialog closes without asking.
void Finish(CProgressDlg* dialog, int32_t outcome)
{
    dialog->FlushReports();
    dialog->Outcome.store(outcome);
    dialog->PostMessage(WM_CLOSE, 0, 0);
}

// String 15 for the value that could not be written, owned by the progress dialog.
void ShowWriteFailure(CProgressDlg* dialog, const CString& key, const CString& name)
{
    CString text;
    CString caption;
    AfxFormatString2(text, IDS_REGISTRY_VALUE_FAILED, key, name);
    AfxLoadString(IDS_CAPTION_ERROR, caption);
    dialog->MessageBox(text, caption, MB_ICONERROR);
}

bool StopRequested()
{
    return WorkerStop.load() != 0;
}

// A value line, expanded, waiting for its batch.
struct PendingValue {
    int flag = 0;
    CString unexpandedKey;
    CString key;
    CString name;
    CString data;
    CString type;
};

// Writes the values of a batch in one registry transaction, with their records and shared counts;
// returns how many were written: all of them, or those before the one that failed. No
// user-interface call happens in the transaction: while it is open, every other thread that
// touches the registry waits for it, the user-interface thread included.
size_t WriteBatch(const std::vector<PendingValue>& batch)
{
    const bool inTransaction = RegBeginTransaction() == 0;
    size_t written = 0;
    for (const PendingValue& value : batch) {
        // Every value is recorded (with the keys its write makes) before it is written: its
        // record notes what the value was (none, or its type and data, which a rollback puts back)
        // and, for a shared value, the use count it had. With the records on the disk before the
        // commit, a run killed at any moment has recorded what it changed.
        const CString sharedKey = value.flag != 0 ? SharedKeyOf(value.unexpandedKey) : CString();
        RollbackNotes notes;
        if (value.flag != 0)
            notes.push_back(CountNote(sharedKey, value.name));
        LogNewRegKeys(value.key);
        if (value.flag != 0)
            LogNewRegKeys(sharedKey);
        LogRegValue(value.key, value.name, value.flag, notes);
        if (WriteRegValue(value.key, value.name, value.data, value.type) != 0)
            break;
        if (value.flag != 0)
            IncrementRegCounter(sharedKey, value.name);
        ++written;
    }
    // A commit that fails takes every value of the batch back: then none of them was written.
    if (inTransaction && RegEndTransaction(TRUE) != 0)
        written = 0;
    return written;
}

// The batch's values once more for the user: the status and a step of the bar for each, as they
// were written, then the failure of the one that could not be written. False when the phase ends
// here (a failure, or a cancel asked for meanwhile).
bool ShowBatch(CProgressDlg* dialog, const std::vector<PendingValue>& batch, size_t written, const CString& action)
{
    // Handed over as one: a dialog that shows windows shows the batch's last value.
    struct Group {
        CProgressDlg* dialog;
        explicit Group(CProgressDlg* d) : dialog(d) { dialog->BeginReportGroup(); }
        ~Group() { dialog->EndReportGroup(); }
    } group(dialog);
    for (size_t i = 0; i < batch.size(); ++i) {
        const PendingValue& value = batch[i];
        CString shown;
        shown.Format("%s\\%s", static_cast<const char*>(value.key), static_cast<const char*>(value.name));
        dialog->ReportStatus(action, shown);
        if (i == written) {
            dialog->FlushReports();
            ShowWriteFailure(dialog, value.key, value.name);
            Finish(dialog, 2);
            return false;
        }
        dialog->ReportStep();
        if (StopRequested())
            return false;
    }
    return true;
}

}  // namespace

UINT RegistryWorker(LPVOID param)
{
    auto* dialog = static_cast<CProgressDlg*>(param);
    // The work begins once the dialog that shows it is on the screen.
    dialog->WaitUntilShown(std::chrono::milliseconds(200));
    dialog->SetStatus("", "");
    dialog->PostMessage(WM_PROGRESS_UPDATE, 0, 0);

    ScriptReader script(kLineLength);
    if (!script.Open(RegScriptPath)) {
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
    dialog->Progress.SetRange(0, static_cast<short>(lines - 1 > kLargestRangeEnd ? kLargestRangeEnd : lines - 1));
    dialog->Progress.SetStep(1);
    dialog->Progress.SetPos(0);
    if (StopRequested()) {
        script.Close();
        return 0;
    }

    CString action;
    AfxLoadString(IDS_REGISTRY_UPDATE, action);
    std::vector<PendingValue> batch;
    batch.reserve(kValuesPerTransaction);
    // Writes the values gathered so far and shows them; false when the phase ends there.
    auto flush = [&]() {
        if (batch.empty())
            return true;
        const size_t written = WriteBatch(batch);
        const bool goOn = ShowBatch(dialog, batch, written, action);
        batch.clear();
        return goOn;
    };
    for (;;) {
        const ScriptReader::Read read = script.Next();
        if (read != ScriptReader::Read::Line) {
            const bool goOn = flush();
            script.Close();
            if (!goOn)
                return 0;
            // A read error is no end of the script: the lines after it were never written.
            const bool readFailed = read == ScriptReader::Read::Error;
            if (readFailed) {
                dialog->FlushReports();
                ShowInstallError();
            }
            Finish(dialog, readFailed ? 2 : 0);
            return 0;
        }
        if (!script.IsComment()) {
            ScriptLineFlag.store(script.FlagValue());
            ValueLine value;
            if (SplitValueLine(script, value)) {
                PendingValue pending;
                pending.flag = value.flag;
                pending.unexpandedKey = value.key;
                ExpandValueLine(value.key, value.name, value.data, DestRegPath);
                pending.key = value.key;
                pending.name = value.name;
                pending.data = value.data;
                pending.type = value.type;
                batch.push_back(std::move(pending));
                if (batch.size() == kValuesPerTransaction && !flush()) {
                    script.Close();
                    return 0;
                }
            }
        }
        // A cancel stops before the values gathered but not yet written.
        if (StopRequested()) {
            script.Close();
            return 0;
        }
    }
}
