// Removes what an uninstall script lists: files, counted shared files, values, counted shared values, empty directories and keys.
#include "Uninstaller.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/ProgramFile.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinReg.h"

namespace {

// Undoes an installation from its parsed records, as a plain removal or as a rollback towards the
// state the notes describe. Remove takes files and values first, then directories and keys from
// the deepest up, so that containers can be empty when their turn comes. Shared items go through a
// use count, which RestoreCount sets back from the notes or the ordinary path lowers by one. A
// failure is reported and kept in m_ok while the work goes on with the next record.
// RemoveScriptAndRecordedParents belongs after Remove, because the script itself can keep its
// directories from being empty.
constexpr const char* SharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Takes the code as an argument, so a caller can save it before other calls change the last error.
// Without a system text the result is "error N". Trailing line ends and blanks are cut because the
// text goes inside a one-line message.
std::string SystemReason(DWORD code)
{
    char* text = nullptr;
    std::string out = "error " + std::to_string(code);
    if (FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_NEUTRAL_DEFAULT,
                      reinterpret_cast<LPSTR>(&text), 0, nullptr) != 0 &&
        text != nullptr) {
        out = text;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
            out.pop_back();
    }
    LocalFree(text);
    return out;
}

// Folds ASCII letters alone, whatever the locale: "App" matches "APP", but an accented capital
// does not match its small letter.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test comes first because std::equal reads as many characters from b as a has.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Empty parts are kept: a doubled backslash gives an empty part between its neighbours, and an
// empty path gives one empty part. ParseKeyPath relies on this to refuse empty key names.
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t cut = path.find('\\', start);
        parts.push_back(path.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            return parts;
        start = cut + 1;
    }
}

// Joins the first count parts again; a count of 0 gives an empty string, which SharedPrefixes
// treats as no prefix.
std::string Joined(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? "\\" : "") + parts[i];
    return out;
}

// A file-system record's path: a full path "X:\..." below a drive root. False with `why` otherwise.
bool CheckFilePath(const std::string& path, std::string& full, std::string& why)
{
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (!drive) {
        why = "the path \"" + path + "\" is no full path of a drive";
        return false;
    }
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathName(path.c_str(), sizeof buffer, buffer, nullptr);
    // On success the length leaves out the terminating zero; for a buffer that is too small it is
    // the size needed. A length of 261 or more therefore means that the name did not fit.
    if (length == 0 || length >= sizeof buffer) {
        why = "the path \"" + path + "\" does not parse: " + SystemReason(length == 0 ? GetLastError()
                                                                                        : ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    full.assign(buffer, length);
    // Measured after normalising, so "C:\App\.." is caught too: it becomes "C:\", which has three
    // characters.
    if (full.size() <= 3) {
        why = "the path \"" + path + "\" names a drive root";
        return false;
    }
    std::string host;
    DWORD error = 0;
    // The host path itself is not used; the call shows whether the full path can be mapped at all,
    // before a caller acts on it.
    if (!win::HostPathFromWindows(full, host, error)) {
        why = "the path \"" + path + "\" does not parse: " + SystemReason(error);
        return false;
    }
    return true;
}

// A registry record's key: one of the four roots the setup writes below, and a subkey path.
bool ParseKeyPath(const std::string& path, HKEY& root, std::string& subKey, std::string& why)
{
    static const struct {
        const char* name;
        HKEY key;
    } roots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {"HKEY_USERS", HKEY_USERS}};
    static const char* const otherRoots[] = {"HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    const size_t cut = path.find('\\');
    const std::string rootName = path.substr(0, cut);
    std::string rest = cut == std::string::npos ? std::string() : path.substr(cut + 1);
    // Done before the tests below, so a root followed by nothing but backslashes is refused as a
    // bare root and "HKEY_USERS\A\" means the key "A".
    while (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    root = nullptr;
    for (const auto& r : roots) {
        if (EqualNoCase(rootName, r.name))
            root = r.key;
    }
    // Only chooses between two messages: a known root that is not accepted, or a name that is no
    // root at all. The record is refused either way.
    bool predefined = root != nullptr;
    for (const char* other : otherRoots)
        predefined = predefined || EqualNoCase(rootName, other);
    if (root == nullptr) {
        why = predefined ? "the key \"" + path + "\" lies below a root the setup never writes"
                         : "the key \"" + path + "\" does not parse (no registry root)";
        return false;
    }
    if (rest.empty()) {
        why = "the key \"" + path + "\" names a predefined registry root";
        return false;
    }
    for (const std::string& part : Components(rest)) {
        if (part.empty() || part.size() > REG_MAX_KEY_NAME) {
            why = "the key \"" + path + "\" does not parse (an empty or too long key name)";
            return false;
        }
    }
    // Set only after each part has passed, while root may already be set when the call fails;
    // callers use neither after false.
    subKey = rest;
    return true;
}

// A use count as the setup reads it: the stored bytes as a little-endian number when at most four, else 0.
bool ReadCount(HKEY key, const std::string& name, DWORD& count, LONG& status)
{
    BYTE data[4] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    status = RegQueryValueEx(key, name.c_str(), nullptr, &type, data, &size);
    // More than four bytes count as 0 but still as present, so the result is true. The value's
    // type is not looked at.
    if (status == ERROR_MORE_DATA) {
        count = 0;
        status = 0;
        return true;
    }
    if (status != 0)
        return false;
    // Built from the highest stored byte down: the two bytes 02 01 give 1 * 256 + 2 = 258, and a
    // value without data gives 0. After a failed read count keeps what the caller put there.
    count = 0;
    for (DWORD i = size; i > 0; --i)
        count = (count << 8) | data[i - 1];
    return true;
}

// Callers take both codes as "nothing there", which is a normal outcome, and other codes as a
// failure.
bool IsMissing(LONG status)
{
    return status == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || status == static_cast<LONG>(ERROR_PATH_NOT_FOUND);
}

// The prefixes of the module key (code 5) and of its shared twin (code 8), without their common tail.
bool SharedPrefixes(const UninstallScript& script, std::string& own, std::string& shared)
{
    std::vector<std::string> a = Components(script.moduleRegPath);
    std::vector<std::string> b = Components(script.moduleSharedRegPath);
    size_t na = a.size();
    size_t nb = b.size();
    // For "HKEY_CURRENT_USER\Core\User\Mod" and "HKEY_LOCAL_MACHINE\Core\Shared\Mod" the common
    // tail "Mod" goes, leaving "HKEY_CURRENT_USER\Core\User" and "HKEY_LOCAL_MACHINE\Core\Shared".
    // If the two paths are equal or one is empty, a prefix ends up empty and the result is false.
    while (na > 0 && nb > 0 && EqualNoCase(a[na - 1], b[nb - 1])) {
        --na;
        --nb;
    }
    own = Joined(a, na);
    shared = Joined(b, nb);
    return !own.empty() && !shared.empty() && !EqualNoCase(own, shared);
}

// The prefix must end at a component border: "C:\App\x" lies below "C:\App", but "C:\App2" does
// not.
bool IsAtOrBelow(const std::string& path, const std::string& prefix)
{
    return path.size() >= prefix.size() && EqualNoCase(path.substr(0, prefix.size()), prefix) &&
           (path.size() == prefix.size() || path[prefix.size()] == '\\');
}

// Serves as a sort key: "C:\App\Data" gives 2 and is handled before "C:\App" with 1. Both
// separators count, because a record may spell its path with either.
int Depth(const UninstallRecord& record)
{
    return static_cast<int>(std::count(record.path.begin(), record.path.end(), '\\') +
                            std::count(record.path.begin(), record.path.end(), '/'));
}

// What a record's rollback notes say about the item before the installation.
struct PriorNotes {
    bool kept = false;        // the file was there and was left as it was
    std::string saved;        // the file was there; its copy, to be put back
    bool counted = false;     // a note on the use count stands
    bool countMissing = true; // ... and says there was none
    DWORD count = 0;
    bool valueNoted = false;  // a note on the value before the installation wrote it stands
    bool valueExisted = false;  // ... and says it was there, with this type and data
    DWORD valueType = 0;
    std::vector<BYTE> valueData;
    bool Existed() const { return kept || !saved.empty(); }
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "value TYPE HEX": false for a note that does not read so (it is then no note on the value).
bool ReadValueNote(const std::string& text, DWORD& type, std::vector<BYTE>& data)
{
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // "1 4142" gives type 1 and the two bytes 0x41 and 0x42. Nothing after the blank stands for a
    // value with empty data, while an odd number of digits is refused.
    if (end == text.c_str() || *end != ' ' || number > 0xFFFFFFFFul)
        return false;
    const std::string hex = end + 1;
    if (hex.size() % 2 != 0)
        return false;
    data.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        data.push_back(static_cast<BYTE>(high * 16 + low));
    }
    type = static_cast<DWORD>(number);
    return true;
}

PriorNotes ReadNotes(const UninstallRecord& record)
{
    PriorNotes notes;
    for (const std::string& note : record.notes) {
        // "value none" and "count none" are matched whole before the prefixes they share with the
        // longer notes, whose number parsing would reject them. A note that fits no form is passed
        // over.
        if (note == "kept") {
            notes.kept = true;
        } else if (note.rfind("saved ", 0) == 0) {
            notes.saved = note.substr(6);
        } else if (note == "value none") {
            notes.valueNoted = true;
            notes.valueExisted = false;
        } else if (note.rfind("value ", 0) == 0) {
            if (ReadValueNote(note.substr(6), notes.valueType, notes.valueData)) {
                notes.valueNoted = true;
                notes.valueExisted = true;
            }
        } else if (note == "count none") {
            // countMissing starts out true, so setting counted is enough to record that there was
            // no count.
            notes.counted = true;
        } else if (note.rfind("count ", 0) == 0) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(note.c_str() + 6, &end, 10);
            if (end != nullptr && *end == '\0' && value <= 0xFFFFFFFFul) {
                notes.counted = true;
                notes.countMissing = false;
                notes.count = static_cast<DWORD>(value);
            }
        }
    }
    return notes;
}

}  // namespace

// False means that there is nothing to restore by, in a plain removal or without a note on the
// count or the earlier file, and the caller then lowers the count itself. True means that the
// count has been dealt with, even when a write failed, so it must not be lowered again. back turns
// false when the count shows further users beyond this installation.
bool Uninstaller::RestoreCount(const UninstallRecord& record, HKEY key, const std::string& name, bool& back)
{
    const PriorNotes notes = ReadNotes(record);
    back = true;
    if (!m_rollback || (!notes.counted && !notes.Existed()))
        return false;
    DWORD current = 0;
    LONG status = 0;
    // A null key, from a caller whose open failed, is treated like a missing count.
    const bool counted = key != nullptr && ReadCount(key, name, current, status);
    const DWORD before = notes.countMissing ? 0 : notes.count;
    // The installation raised the count by one; a file it found there without a count it counted as 2.
    const DWORD raised = notes.countMissing && notes.Existed() ? 2 : before + 1;
    // Presence and number must both match. After the note "count none" a stored 0 does not count
    // as unchanged and is removed below.
    if (counted == !notes.countMissing && (counted ? current : 0) == before) {
        Progress("use count of " + name + " unchanged");  // the installation ended before it raised it
        return true;
    }
    DWORD target = before;
    bool remove = notes.countMissing;
    // With a noted count of 1 the installation left 2; a current 3 means one more user, so 3 - (2
    // - 1) = 2 is written. For a file found without a count, raised is 2 and before is 0, so a
    // current 3 becomes 1.
    if (counted && current > raised) {
        // Another installation counted the file meanwhile: only this installation's part goes.
        target = current - (raised - before);
        remove = false;
        back = false;
    }
    // A null key gets this far only when the notes give an earlier number; with none noted, the
    // comparison above has already returned.
    if (key == nullptr) {
        Failure(&record, "cannot open the shared file counts for " + name);
        return true;
    }
    if (remove)
        status = RegDeleteValue(key, name.c_str());
    else
        status = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&target), sizeof target);
    // A count to be removed that is already missing is the wanted state, not a failure.
    if (status != 0 && !(remove && IsMissing(status)))
        Failure(&record, "cannot set back the use count of " + name + ": " + SystemReason(static_cast<DWORD>(status)));
    else if (remove)
        Progress("removed the use count of " + name + " (none before the installation)");
    else
        Progress("set back the use count of " + name + " to " + std::to_string(target));
    return true;
}

// A null m_progress makes the run silent. Paths and names are held in the ANSI code page and are
// converted to UTF-8 just for output.
void Uninstaller::Progress(const std::string& text)
{
    if (m_progress != nullptr)
        std::fprintf(m_progress, "%s\n", win::Utf8FromAnsi(text).c_str());
}

// Clears m_ok and returns, so one failed item does not end the run by itself. Without a record the
// message names the script alone.
void Uninstaller::Failure(const UninstallRecord* record, const std::string& text)
{
    m_ok = false;
    const std::string where = record != nullptr ? m_scriptName + " line " + std::to_string(record->line) : m_scriptName;
    std::fprintf(m_errors, "veluninstall: %s: %s\n", win::Utf8FromAnsi(where).c_str(), win::Utf8FromAnsi(text).c_str());
}

// An unusable path in a last record without a line break is put down to the cut and leaves m_ok
// alone; in another record it counts as a failure.
void Uninstaller::Skip(const UninstallRecord& record, const std::string& why)
{
    if (record.unterminated)
        Progress("left out: the incomplete last record (" + why + ")");
    else
        Failure(&record, "skipped: " + why);
}

bool Uninstaller::Remove(const UninstallScript& script)
{
    m_ok = true;
    std::vector<const UninstallRecord*> leaves;
    std::vector<const UninstallRecord*> containers;
    // Goes backwards, so within each group what was recorded last is handled first. The lists
    // point into script.records, which must therefore stay unchanged during the call.
    for (auto it = script.records.rbegin(); it != script.records.rend(); ++it) {
        if (it->rollbackOnly && !m_rollback)
            continue;
        if (it->code == UninstallRecord::File || it->code == UninstallRecord::RegValue)
            leaves.push_back(&*it);
        else
            containers.push_back(&*it);
    }
    // Parents must come after their children, or they would still be found not empty. The sort is
    // stable, so items of equal depth keep the backward order.
    std::stable_sort(containers.begin(), containers.end(),
                     [](const UninstallRecord* a, const UninstallRecord* b) { return Depth(*a) > Depth(*b); });

    // A failed start is reported but does not stop the run: files and directories are still
    // handled. RegEndTransaction is called below only if this call succeeded.
    const LONG begun = RegBeginTransaction();
    if (begun != 0)
        Failure(nullptr, "the registry cannot be opened: " + SystemReason(static_cast<DWORD>(begun)));
    for (const UninstallRecord* record : leaves) {
        if (record->code == UninstallRecord::File)
            RemoveFile(*record);
        else
            RemoveValue(*record, script);
    }
    // A directory or key recorded twice (made on the way to another item, and named by its
    // own script line as well) is handled once.
    std::vector<std::pair<int, std::string>> handled;
    for (const UninstallRecord* record : containers) {
        // Compared by record code and by name with ASCII case folded, so "C:\App" and "c:\app" are
        // one directory, while a directory and a key cannot be mistaken for each other. The
        // deepest-first order stays as it is.
        std::string name = record->path;
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        const std::pair<int, std::string> item{record->code, name};
        if (std::find(handled.begin(), handled.end(), item) != handled.end())
            continue;
        handled.push_back(item);
        if (record->code == UninstallRecord::Directory)
            RemoveDirectoryRecord(*record);
        else
            RemoveKey(*record);
    }
    // Comes after the keys, so that the changes to values, counts and keys are all made before the
    // end, whose failure also makes the result false.
    if (begun == 0) {
        const LONG ended = RegEndTransaction(TRUE);
        if (ended != 0)
            Failure(nullptr, "the registry changes could not be saved: " + SystemReason(static_cast<DWORD>(ended)));
    }
    return m_ok;
}

// Checks the path, settles the use count of a shared file, then keeps or puts back an earlier file
// in a rollback, and otherwise deletes. In the ordinary counting a failure returns before the file
// is touched, so a file whose users are not known stays on disk.
void Uninstaller::RemoveFile(const UninstallRecord& record)
{
    std::string full;
    std::string why;
    if (!CheckFilePath(record.path, full, why)) {
        Skip(record, why);
        return;
    }
    const PriorNotes notes = ReadNotes(record);
    // Only the lowest bit marks a shared file, unlike value records, where a flag other than 0
    // means shared.
    if (record.flag & 1) {
        HKEY key = nullptr;
        LONG status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, SharedDllsKey, 0, KEY_READ | KEY_SET_VALUE, &key);
        // The count stands under the file's full, normalised path; a setup of an earlier
        // version counted it under the path as its script spelled it.
        std::string countName = full;
        if (status == 0) {
            DWORD probe = 0;
            LONG probeStatus = 0;
            // The normalised path wins when both spellings have a count. When neither has one,
            // countName stays the full path, and a count that RestoreCount has to write goes
            // there.
            if (!ReadCount(key, full, probe, probeStatus) && ReadCount(key, record.path, probe, probeStatus))
                countName = record.path;
        }
        bool back = true;
        // If others still use a file that was not there before the installation, it stays. A file
        // noted as kept or saved goes on to the rollback steps below, whatever back says.
        if (RestoreCount(record, status == 0 ? key : nullptr, countName, back)) {
            if (key != nullptr)
                RegCloseKey(key);
            if (!back && !notes.Existed()) {
                Progress("kept shared file " + full + " (used by another installation)");
                return;
            }
        } else {
            DWORD count = 1;  // no count: this installation alone
            bool counted = false;
            if (status == 0) {
                // A missing value is normal and means one user. Another error ends the work here,
                // because deleting on an unread count could take a file that others need.
                counted = ReadCount(key, countName, count, status);
                if (!counted && !IsMissing(status)) {
                    RegCloseKey(key);
                    Failure(&record, "cannot read the use count of the shared file " + record.path + ": " +
                                         SystemReason(static_cast<DWORD>(status)));
                    return;
                }
                if (!counted)
                    count = 1;
            } else if (!IsMissing(status)) {
                Failure(&record, "cannot open the shared file counts for " + record.path + ": " +
                                     SystemReason(static_cast<DWORD>(status)));
                return;
            }
            // A count of 3 becomes 2 and the file stays; 1, 0 or no count leads on to the
            // deletion. A number above 1 can only have been read from the key, so key is open
            // here.
            if (count > 1) {
                const DWORD lowered = count - 1;
                status = RegSetValueEx(key, countName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lowered),
                                       sizeof lowered);
                RegCloseKey(key);
                if (status != 0)
                    Failure(&record, "cannot lower the use count of the shared file " + record.path + ": " +
                                         SystemReason(static_cast<DWORD>(status)));
                else
                    Progress("kept shared file " + record.path + " (still used by " + std::to_string(lowered) + ")");
                return;
            }
            // The count goes before the file. If it cannot be removed, the file stays, so that
            // both can be tried again.
            if (counted) {
                status = RegDeleteValue(key, countName.c_str());
                if (status != 0 && !IsMissing(status)) {
                    RegCloseKey(key);
                    Failure(&record, "cannot remove the use count of the shared file " + record.path + ": " +
                                         SystemReason(static_cast<DWORD>(status)));
                    return;
                }
            }
            if (key != nullptr)
                RegCloseKey(key);
        }
    }
    // A rollback leaves a file that was there before as it was, or puts its copy back.
    if (m_rollback && notes.kept) {
        Progress("kept file " + full + " (there before the installation)");
        return;
    }
    if (m_rollback && !notes.saved.empty()) {
        std::string saved;
        std::string savedWhy;
        // The path of the copy comes from a note in the script and has to pass the same checks as
        // a record's own path.
        if (!CheckFilePath(notes.saved, saved, savedWhy)) {
            Skip(record, "the copy of " + full + ": " + savedWhy);
            return;
        }
        // Has to come before the deletion below: without the copy, the file at the full path may
        // be the earlier one already put back, and deleting it would lose it.
        if (GetFileAttributes(saved.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // Put back already (by the setup, or by an earlier run of this rollback).
            Progress("kept file " + full + " (there before the installation)");
            return;
        }
        // MoveFile does not replace an existing file, so the installed one has to go first. If it
        // is already missing, the copy can be moved at once.
        if (!DeleteFile(full.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
            Failure(&record, "cannot put back the file " + full + ": " + SystemReason(GetLastError()));
            return;
        }
        if (!MoveFile(saved.c_str(), full.c_str())) {
            Failure(&record, "cannot put back the file " + full + " from " + saved + ": " + SystemReason(GetLastError()));
            return;
        }
        Progress("put back file " + full);
        return;
    }
    if (DeleteFile(full.c_str())) {
        Progress("removed file " + full);
        return;
    }
    // Saved at once, because the calls below may change the last error that explains the failed
    // deletion.
    DWORD error = GetLastError();
    // The uninstaller's own file (its script lists it) goes as well, though Windows keeps it open while it runs.
    if (win::IsRunningProgramFile(full)) {
        if (win::RemoveRunningProgramFile(full)) {
            Progress("removed file " + full);
            return;
        }
        error = GetLastError();
    }
    // Used to choose the report: a directory found under a file record is skipped as a wrong
    // record, not described as a file that could not be deleted.
    const DWORD attributes = GetFileAttributes(full.c_str());
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        Progress("already gone: file " + full);
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Skip(record, "the file record names the directory " + full);
    else
        Failure(&record, "cannot remove the file " + full + ": " + SystemReason(error));
}

// For a shared value it first finds and settles the count, which may lie under another key than
// the value; only when no other user is left does it go on to RemoveValueItself. An unshared value
// goes there directly.
void Uninstaller::RemoveValue(const UninstallRecord& record, const UninstallScript& script)
{
    HKEY root = nullptr;
    std::string subKey;
    std::string why;
    if (!ParseKeyPath(record.path, root, subKey, why)) {
        Skip(record, why);
        return;
    }
    const std::string valueText = record.path + "\\" + record.valueName;
    if (record.flag != 0) {
        std::string own;
        std::string shared;
        std::string countPath = record.path;
        // With the prefixes "HKEY_CURRENT_USER\Core\User" and "HKEY_LOCAL_MACHINE\Core\Shared", a
        // value in "HKEY_CURRENT_USER\Core\User\Mod\Set" is counted in
        // "HKEY_LOCAL_MACHINE\Core\Shared\Mod\Set". A key outside the first prefix keeps its own
        // path for the count.
        const bool mapped = SharedPrefixes(script, own, shared) && IsAtOrBelow(record.path, own);
        if (mapped)
            countPath = shared + record.path.substr(own.size());
        HKEY countRoot = nullptr;
        std::string countSub;
        if (!ParseKeyPath(countPath, countRoot, countSub, why)) {
            Skip(record, "the use count of " + valueText + ": " + why);
            return;
        }
        // When no mapping applies, the value is its own count: it is lowered in place, and at the
        // end it goes through RemoveValueItself. RestoreCount is left out then, since count and
        // value are one and the same.
        const bool sameValue = countRoot == root && EqualNoCase(countSub, subKey);
        HKEY key = nullptr;
        LONG status = RegOpenKeyEx(countRoot, countSub.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key);
        bool back = true;
        if (!sameValue && RestoreCount(record, status == 0 ? key : nullptr, record.valueName, back)) {
            if (key != nullptr)
                RegCloseKey(key);
            const PriorNotes notes = ReadNotes(record);
            // The value had users before the installation, or has others now, so it must stay. Its
            // earlier data is still put back where a note holds it; PutBackValue then reports the
            // outcome itself.
            if (!back || (!notes.countMissing && notes.count > 0)) {
                if (!PutBackValue(record, root, subKey, valueText))
                    Progress("kept shared value " + valueText + " (used by another installation)");
                return;
            }
            RemoveValueItself(record, root, subKey, valueText);
            return;
        }
        DWORD count = 1;
        bool counted = false;
        if (status == 0) {
            // As for files, a missing count means one user, while an error that leaves the count
            // unknown ends the work with the value untouched.
            counted = ReadCount(key, record.valueName, count, status);
            if (!counted && !IsMissing(status)) {
                RegCloseKey(key);
                Failure(&record, "cannot read the use count of " + valueText + ": " +
                                     SystemReason(static_cast<DWORD>(status)));
                return;
            }
            if (!counted)
                count = 1;
        } else if (!IsMissing(status)) {
            Failure(&record, "cannot open the use count of " + valueText + ": " +
                                 SystemReason(static_cast<DWORD>(status)));
            return;
        }
        // A count of 2 is stored as 1 and the value stays. Where the value is its own count, this
        // write changes the value itself.
        if (count > 1) {
            const DWORD lowered = count - 1;
            status = RegSetValueEx(key, record.valueName.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&lowered), sizeof lowered);
            RegCloseKey(key);
            if (status != 0)
                Failure(&record, "cannot lower the use count of " + valueText + ": " +
                                     SystemReason(static_cast<DWORD>(status)));
            else
                Progress("kept shared value " + valueText + " (still used by " + std::to_string(lowered) + ")");
            return;
        }
        if (key != nullptr)
            RegCloseKey(key);
        // A value that is its own count is left to RemoveValueItself. A separate count is removed
        // first, and if that fails the value stays.
        if (counted && !sameValue) {
            status = RegOpenKeyEx(countRoot, countSub.c_str(), 0, KEY_SET_VALUE, &key);
            if (status == 0) {
                status = RegDeleteValue(key, record.valueName.c_str());
                RegCloseKey(key);
            }
            if (status != 0 && !IsMissing(status)) {
                Failure(&record, "cannot remove the use count of " + valueText + ": " +
                                     SystemReason(static_cast<DWORD>(status)));
                return;
            }
            // A count key left empty goes only where it is the module's own: its key in the core's
            // shared registry (line 8) and the keys below it. Shared keys outside it (the core's
            // DEFAULT_SET\MAIN, say) belong to the core or to other modules and may have been
            // there before this installation, which recorded nothing of them.
            if (mapped && IsAtOrBelow(countPath, script.moduleSharedRegPath)) {
                const std::vector<std::string> parts = Components(countSub);
                // For the shared path "HKEY_LOCAL_MACHINE\Core\Shared\Mod" this is 4 - 1 = 3. A
                // count in "Core\Shared\Mod\Set" lets the loop try four parts, then three, and
                // stop before "Core\Shared". The test n > 0 keeps the unsigned counter from
                // wrapping when the depth is 0.
                const size_t moduleDepth = Components(script.moduleSharedRegPath).size() - 1;  // without the root
                for (size_t n = parts.size(); n >= moduleDepth && n > 0; --n) {
                    const std::string path = Joined(parts, n);
                    HKEY probe = nullptr;
                    if (RegOpenKeyEx(countRoot, path.c_str(), 0, KEY_READ, &probe) != 0)
                        break;
                    DWORD subKeys = 0;
                    DWORD values = 0;
                    const LONG info = RegQueryInfoKey(probe, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                                      &values, nullptr, nullptr, nullptr, nullptr);
                    RegCloseKey(probe);
                    // Ends at the first key that still holds something, since the keys above it
                    // then have at least that subkey. Trouble in this tidying is not reported and
                    // does not affect the removal of the value.
                    if (info != 0 || subKeys != 0 || values != 0 || RegDeleteKey(countRoot, path.c_str()) != 0)
                        break;
                }
            }
        }
    }
    RemoveValueItself(record, root, subKey, valueText);
}

// True means that a rollback note held earlier data and the write was tried, even if it failed;
// the caller must not delete the value then. A plain removal, no usable note, or "value none"
// gives false.
bool Uninstaller::PutBackValue(const UninstallRecord& record, HKEY root, const std::string& subKey,
                               const std::string& valueText)
{
    if (!m_rollback)
        return false;
    const PriorNotes notes = ReadNotes(record);
    if (!notes.valueNoted || !notes.valueExisted)
        return false;
    // The key held the value before the installation, so it is there still (keys go after values);
    // made again should something have taken it meanwhile.
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise, so one call serves both cases.
    LONG status = RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == 0) {
        // Type and bytes are written just as the note gives them, without reading them as text or
        // number. Empty data is passed as a null pointer with size 0.
        status = RegSetValueEx(key, record.valueName.c_str(), 0, notes.valueType,
                               notes.valueData.empty() ? nullptr : notes.valueData.data(),
                               static_cast<DWORD>(notes.valueData.size()));
        RegCloseKey(key);
    }
    if (status == 0)
        Progress("put back value " + valueText + " (there before the installation)");
    else
        Failure(&record, "cannot put back the value " + valueText + ": " + SystemReason(static_cast<DWORD>(status)));
    return true;
}

void Uninstaller::RemoveValueItself(const UninstallRecord& record, HKEY root, const std::string& subKey,
                                    const std::string& valueText)
{
    // A rollback puts back a value the installation overwrote; a removal takes it.
    if (PutBackValue(record, root, subKey, valueText))
        return;
    HKEY key = nullptr;
    // Asks for write access alone, which is enough for the deletion, so a key that can be written
    // but not read still works.
    LONG status = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_SET_VALUE, &key);
    if (status == 0) {
        status = RegDeleteValue(key, record.valueName.c_str());
        RegCloseKey(key);
    } else if (!IsMissing(status) && RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key) == 0) {
        // A key that cannot be written may still lack the value: a setup records some values
        // whether or not their write succeeded, and a value that is not there is gone already.
        const LONG query = RegQueryValueEx(key, record.valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        // Only a missing value replaces the status. If the value is there, or the query fails
        // otherwise, the error of the first open is the one reported.
        if (IsMissing(query))
            status = query;
    }
    // A value or key that is already missing counts as done, so a second run over the same script
    // does not fail on it.
    if (status == 0)
        Progress("removed value " + valueText);
    else if (IsMissing(status))
        Progress("already gone: value " + valueText);
    else
        Failure(&record, "cannot remove the value " + valueText + ": " + SystemReason(static_cast<DWORD>(status)));
}

// Deletes no contents: RemoveDirectory takes an empty directory only, so files the user added keep
// their directory in place.
void Uninstaller::RemoveDirectoryRecord(const UninstallRecord& record)
{
    std::string full;
    std::string why;
    if (!CheckFilePath(record.path, full, why)) {
        Skip(record, why);
        return;
    }
    if (RemoveDirectory(full.c_str())) {
        Progress("removed directory " + full);
        return;
    }
    const DWORD error = GetLastError();
    // A directory that still holds something is a normal result and leaves m_ok alone. In a
    // rollback it may be the script that holds it, and RemoveScriptAndRecordedParents then tries
    // again.
    if (error == ERROR_DIR_NOT_EMPTY)
        Progress("kept directory " + full + " (not empty)");
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        Progress("already gone: directory " + full);
    else
        Failure(&record, "cannot remove the directory " + full + ": " + SystemReason(error));
}

// A key goes only when it has neither values nor subkeys; one still in use is kept and reported as
// progress, not as a failure.
void Uninstaller::RemoveKey(const UninstallRecord& record)
{
    HKEY root = nullptr;
    std::string subKey;
    std::string why;
    if (!ParseKeyPath(record.path, root, subKey, why)) {
        Skip(record, why);
        return;
    }
    HKEY key = nullptr;
    LONG status = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key);
    // Tested before the query, so that a missing key is not taken for an error. Another failed
    // open keeps its status, passes by the steps below and is reported at the end.
    if (IsMissing(status)) {
        Progress("already gone: key " + record.path);
        return;
    }
    DWORD subKeys = 0;
    DWORD values = 0;
    if (status == 0) {
        status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr);
        RegCloseKey(key);
    }
    // RegDeleteKey would remove a key together with its values, so values left by others have to
    // be looked for here.
    if (status == 0 && (subKeys != 0 || values != 0)) {
        Progress("kept key " + record.path + " (not empty)");
        return;
    }
    if (status == 0)
        status = RegDeleteKey(root, subKey.c_str());
    // The key may have disappeared between the query and the deletion, so a missing key is
    // accepted here as well.
    if (status == 0)
        Progress("removed key " + record.path);
    else if (IsMissing(status))
        Progress("already gone: key " + record.path);
    else
        Failure(&record, "cannot remove the key " + record.path + ": " + SystemReason(static_cast<DWORD>(status)));
}

// Hands back the normalised path in full, which the caller needs to find the directories above the
// script. False means that the path could not be built or the script could not be deleted.
bool Uninstaller::DeleteScript(const std::string& scriptPath, std::string& full)
{
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathName(scriptPath.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer)
        return false;
    full.assign(buffer, length);
    if (!DeleteFile(full.c_str())) {
        const DWORD error = GetLastError();
        // A script that is already gone counts as deleted, so the directories above it can still
        // be handled.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            Failure(nullptr, "cannot remove the uninstall script itself: " + SystemReason(error));
            return false;
        }
    }
    return true;
}

// Deletes the script and then tries the recorded directories above it, which could not be empty
// while it was there. If the script cannot be deleted, the directories are left alone.
bool Uninstaller::RemoveScriptAndRecordedParents(const std::string& scriptPath, const UninstallScript& script)
{
    std::string full;
    if (!DeleteScript(scriptPath, full))
        return false;
    std::vector<const UninstallRecord*> parents;
    for (const UninstallRecord& record : script.records) {
        // Takes only directories strictly above the script, and those a rollback note made just in
        // a rollback. An unterminated record is left out, because a path cut short can name a
        // different directory higher up.
        if (record.code == UninstallRecord::Directory && !record.unterminated && (m_rollback || !record.rollbackOnly) &&
            IsAtOrBelow(full, record.path) &&
            full.size() > record.path.size())
            parents.push_back(&record);
    }
    // Deepest first again: "C:\App\Data" has to go before "C:\App" can be empty.
    std::stable_sort(parents.begin(), parents.end(),
                     [](const UninstallRecord* a, const UninstallRecord* b) { return Depth(*a) > Depth(*b); });
    std::vector<std::string> handled;
    for (const UninstallRecord* record : parents) {
        std::string name = record->path;
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        // The same directory may be recorded twice, in different case as well; one attempt is
        // enough and gives one message.
        if (std::find(handled.begin(), handled.end(), name) != handled.end())
            continue;
        handled.push_back(name);
        RemoveDirectoryRecord(*record);
    }
    // m_ok is not reset in this method, so a failure in an earlier Remove on the same object also
    // makes this result false.
    return m_ok;
}
