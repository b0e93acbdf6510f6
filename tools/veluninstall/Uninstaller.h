// Removes what an uninstall script lists: files, counted shared files, values, counted shared values, empty directories and keys.
#pragma once

#include <cstdio>
#include <string>

#include "UninstallScriptReader.h"
#include "platform/win/WinReg.h"

// Removes the items of one script.
//
// Order: files and values first, in the reverse of the order they were
// installed; then directories and keys, the deeper ones first (ties in
// reverse order), so a parent always comes after what it holds, whatever the
// order of the records.
//
// Shared files (file records with flag 1) count down their value in
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs; the file and
// its count go only when the count reaches 0. Shared values (value records
// with a flag other than 0) count down the value of the same name under their
// key in the core's shared registry: the key with the module key of the
// header's code-5 line mapped onto the code-8 line (their common tail taken
// away, what is left of the one is replaced by what is left of the other;
// a key outside it keeps its own key, where the setup counts it too). The
// value and its count go only when the count reaches 0; a count key left
// empty goes only at or below the code-8 key itself (the module's own part of
// the core's shared registry; the core's keys outside it stay). A count that
// is missing stands for this installation alone (1).
//
// Every registry change of the run is one registry transaction, so that no
// count of another installer running at the same time is lost, and a run
// that is killed changes no count (running it again counts right).
//
// A record naming a drive root, a predefined registry root or a path that
// does not parse is reported and skipped, never acted on (the last line of a
// script cut short, such as "0 0@C:", is skipped without a report). A directory or key
// that is not empty stays, and is no failure.
class Uninstaller {
public:
    Uninstaller(std::FILE* progress, std::FILE* errors, std::string scriptName)
        : m_progress(progress), m_errors(errors), m_scriptName(std::move(scriptName))
    {
    }

    // A rollback (/f): the script's rollback notes count, so that every file that
    // was there before the installation stays or is put back, and every use count
    // the installation raised is set back to what it was.
    void SetRollback(bool rollback) { m_rollback = rollback; }

    // True when every item was removed, is gone already or stays on purpose
    // (still counted, or not empty); false when one could not be removed or
    // was skipped: each such item has one line on the error stream.
    bool Remove(const UninstallScript& script);

    // After a removal or rollback in which everything went: deletes the script itself and,
    // deepest first, those directories above it that the script records and that are
    // empty now (the script kept them from going). Nothing the script does not name goes:
    // a directory that was there before the installation stays.
    bool RemoveScriptAndRecordedParents(const std::string& scriptPath, const UninstallScript& script);

private:
    // Deletes the script file (gone already is fine); `full` gets its full path.
    bool DeleteScript(const std::string& scriptPath, std::string& full);
    void Progress(const std::string& text);
    void Failure(const UninstallRecord* record, const std::string& text);
    // A record that is not acted on; the unfinished last line of a cut script is left out quietly.
    void Skip(const UninstallRecord& record, const std::string& why);

    void RemoveFile(const UninstallRecord& record);
    void RemoveValue(const UninstallRecord& record, const UninstallScript& script);
    void RemoveDirectoryRecord(const UninstallRecord& record);
    void RemoveKey(const UninstallRecord& record);
    // A rollback's value that was there before the installation: put back with the type and data
    // its note gives; true when the record had such a note (the value is then handled).
    bool PutBackValue(const UninstallRecord& record, HKEY root, const std::string& subKey, const std::string& valueText);
    void RemoveValueItself(const UninstallRecord& record, HKEY root, const std::string& subKey,
                           const std::string& valueText);

    // Sets a use count back to what the notes say it was before the installation
    // (which raised it by one, or to 2 for a file there without a count); false
    // when the notes say nothing about it. `back` tells whether the count is back
    // at that value (no other installation raised it meanwhile).
    bool RestoreCount(const UninstallRecord& record, HKEY key, const std::string& name, bool& back);

    std::FILE* m_progress;  // null: silent
    std::FILE* m_errors;
    std::string m_scriptName;
    bool m_ok = true;
    bool m_rollback = false;
};
