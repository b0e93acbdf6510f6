// The uninstall script: its creation from "Uninstal.txt" and the four record writers.
#include "src/uninstall/UninstallScript.h"

#include <cstring>
#include <set>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "src/INSTOOL.h"
#include "src/uninstall/PriorState.h"
#include "src/wizard/InstallContext.h"

namespace {

// Lines of "Uninstal.txt" are read in pieces of at most 510 characters.
constexpr int LineBufferSize = 511;

// The records written since the script was created, as written: a second pass (Back from the
// user page) creates the script anew, and what the first pass installed must stay recorded in it.
std::string& RecordsOfThisRun()
{
    static std::string records;
    return records;
}

// Records carried from the first pass that the second has not written again yet: written
// again, they are in the file already and not repeated.
std::multiset<std::string>& CarriedRecords()
{
    static std::multiset<std::string> records;
    return records;
}

void CutAtLineFeed(char* line)
{
    if (char* lf = std::strchr(line, '\n'))
        *lf = '\0';
}

// Appends one record at the end of the script and hands it to the disk at
// once; `name` is the value name of a registry value record, else null. The
// record's rollback notes go before it in the same write.
int WriteRecord(int code, int flag, const char* text, const char* name, const RollbackNotes& notes = {})
{
    if (UninstallScriptFile == nullptr)
        return -1;
    std::string record;
    for (const std::string& note : notes)
        record += "\n" + std::string(RollbackNotePrefix) + note;
    record += "\n" + std::to_string(code) + " " + std::to_string(flag) + "@" + text;
    if (name != nullptr)
        record += std::string("=") + name;
    // A record carried from the first pass stands there with the notes of the machine before
    // that pass; the second pass's notes (what the first pass wrote) must not replace them.
    const std::string bare = record.substr(record.rfind('\n'));
    if (auto carried = CarriedRecords().find(bare); carried != CarriedRecords().end()) {
        CarriedRecords().erase(carried);
        return 0;
    }
    crt::fseek(UninstallScriptFile, 0, crt::SEEK_END_);
    crt::fputs(record.c_str(), UninstallScriptFile);
    crt::fflush(UninstallScriptFile);
    RecordsOfThisRun() += record;
    return 0;
}

// Creates the script and its header, followed by the records `carried` from an earlier pass.
int CreateScript(const char* uninstalTxtPath, std::string carried)
{
    // A second pass (Back from the user page) starts a new file: whatever the
    // first stream still buffers must not land in it later.
    if (UninstallScriptFile != nullptr) {
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
    }
    RecordsOfThisRun().clear();
    CarriedRecords().clear();

    crt::FILE* source = crt::fopen(uninstalTxtPath, "r");
    if (source == nullptr)
        return -1;
    char line[LineBufferSize];
    if (crt::fgets(line, LineBufferSize, source) == nullptr) {
        crt::fclose(source);
        return -1;
    }
    CutAtLineFeed(line);

    char directory[MAX_PATH];
    std::strncpy(directory, DestFilePath(line), sizeof(directory) - 1);
    directory[sizeof(directory) - 1] = '\0';
    if (directory[0] == '\0') {
        crt::fclose(source);
        return -1;
    }
    // The directories made for the script are the run's own: recorded as soon as the
    // script can hold them, so that a rollback removes them and nothing that was there.
    std::vector<CString> made;
    if (char* backslash = std::strrchr(directory, '\\')) {
        *backslash = '\0';
        made = MissingDirectories(directory);
        if (CreateDirectoryPath(directory) != 0) {
            crt::fclose(source);
            return -1;
        }
    }

    UninstallScriptPath = DestFilePath(line);
    UninstallScriptFile = crt::fopen(UninstallScriptPath, "w");
    if (UninstallScriptFile == nullptr) {
        crt::fclose(source);
        return -1;
    }

    crt::FILE* script = UninstallScriptFile;
    crt::fprintf(script, ";Velmorix Uninstall Script File\n@1 0 0\n");
    while (crt::fgets(line, LineBufferSize, source) != nullptr) {
        CutAtLineFeed(line);
        crt::fprintf(script, "%s\n", line);
    }
    crt::fclose(source);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    crt::fprintf(script, ";\n; Installation started %d.%d.%d at %d:%d:%d\n;", now.wDay, now.wMonth, now.wYear,
                 now.wHour, now.wMinute, now.wSecond);
    crt::fprintf(script, "; Application name (code 3)\n3@%s\n", static_cast<const char*>(ModuleName));
    crt::fprintf(script, "; Version - must be same as in the registry (code 4)\n4@%s\n",
                 static_cast<const char*>(ModuleVersion));
    crt::fprintf(script, "; Location in the registry (code 5)\n5@%s\n", static_cast<const char*>(ModuleRegPath));
    crt::fprintf(script, "; Location in the shared registry (code 8)\n8@%s\n;\n",
                 static_cast<const char*>(ModuleSharedRegPath));
    std::string directories;
    for (const CString& path : made)
        directories += "\n6 0@" + path.str();
    if (!carried.empty() || !directories.empty()) {
        crt::fputs((carried + directories).c_str(), script);
        RecordsOfThisRun() = carried + directories;
        for (size_t start = 0; start < carried.size();) {
            const size_t next = carried.find('\n', start + 1);
            // Only value records are written again by the second pass (the module's version);
            // directories and keys it finds made already.
            const std::string record = carried.substr(start, next == std::string::npos ? std::string::npos : next - start);
            if (record.rfind("\n1 ", 0) == 0)
                CarriedRecords().insert(record);
            start = next == std::string::npos ? carried.size() : next;
        }
    }
    // The header goes to the disk now too: a setup killed before its first
    // record leaves a script the uninstaller still recognises. A header that
    // did not get there (a full disk) is no script: nothing may be begun that
    // could not be undone.
    if (crt::fflush(script) != 0 || crt::ferror(script) != 0) {
        crt::fclose(script);
        UninstallScriptFile = nullptr;
        return -1;
    }
    return 0;
}

}  // namespace

int OpenUninstallScript(const char* uninstalTxtPath)
{
    return CreateScript(uninstalTxtPath, std::string());
}

int ReopenUninstallScript(const char* uninstalTxtPath)
{
    return CreateScript(uninstalTxtPath, RecordsOfThisRun());
}

int LogInstalledFile(const char* path, int flag)
{
    return WriteRecord(0, flag & 1, path, nullptr);
}

int LogInstalledFile(const char* path, int flag, const RollbackNotes& notes)
{
    return WriteRecord(0, flag & 1, path, nullptr, notes);
}

int LogRegValue(const char* keyPath, const char* valueName, int flag)
{
    return LogRegValue(keyPath, valueName, flag, RollbackNotes());
}

int LogRegValue(const char* keyPath, const char* valueName, int flag, const RollbackNotes& notes)
{
    if (UninstallScriptFile == nullptr)
        return -1;
    // What the value was before, read now: the record comes before the write.
    RollbackNotes all = notes;
    all.push_back(ValueNote(keyPath, valueName));
    return WriteRecord(1, flag, keyPath, valueName, all);
}

int LogRollbackNote(const std::string& note)
{
    if (UninstallScriptFile == nullptr)
        return -1;
    const std::string line = "\n" + std::string(RollbackNotePrefix) + note;
    crt::fseek(UninstallScriptFile, 0, crt::SEEK_END_);
    crt::fputs(line.c_str(), UninstallScriptFile);
    crt::fflush(UninstallScriptFile);
    RecordsOfThisRun() += line;
    return 0;
}

int RemoveRollbackNotes()
{
    if (UninstallScriptPath.IsEmpty())
        return -1;
    crt::FILE* in = crt::fopen(UninstallScriptPath, "rb");
    if (in == nullptr)
        return -1;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = crt::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, n);
    const bool readFailed = crt::ferror(in) != 0;
    crt::fclose(in);
    if (readFailed)
        return -1;
    // Notes stand only in the record section, after the header's code-8 entry.
    const size_t header = bytes.find("\r\n8@");
    if (header == std::string::npos)
        return 0;
    const std::string mark = std::string("\r\n") + RollbackNotePrefix;
    std::string kept = bytes.substr(0, header);
    size_t at = header;
    for (size_t note; (note = bytes.find(mark, at)) != std::string::npos;) {
        kept.append(bytes, at, note - at);
        const size_t end = bytes.find("\r\n", note + 2);
        at = end == std::string::npos ? bytes.size() : end;
    }
    kept.append(bytes, at, std::string::npos);
    if (kept.size() == bytes.size())
        return 0;
    // The script without its notes is written beside it and then put in its place in one step, so
    // that a setup killed meanwhile leaves the whole script, with or without its notes.
    const std::string temporary = std::string(static_cast<const char*>(UninstallScriptPath)) + "~";
    crt::FILE* out = crt::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return -1;
    const bool written = crt::fwrite(kept.data(), 1, kept.size(), out) == kept.size();
    const bool closed = crt::fclose(out) == 0;
    if (!written || !closed || !MoveFileEx(temporary.c_str(), UninstallScriptPath, MOVEFILE_REPLACE_EXISTING)) {
        (void)DeleteFile(temporary.c_str());
        return -1;
    }
    return 0;
}

int LogDirectory(const char* path)
{
    return WriteRecord(6, 0, path, nullptr);
}

int LogRegKey(const char* keyPath)
{
    return WriteRecord(7, 0, keyPath, nullptr);
}
