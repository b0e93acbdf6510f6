// Reads an uninstall script into its header entries and records, refusing a file that is damaged or not one.
#include "UninstallScriptReader.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

namespace {

// Turns the bytes of an uninstall script into the module's names and registry paths and a list of
// records, or refuses it with a reason. ReadFile loads the file behind a Windows path within a
// size limit and hands the bytes to Parse, which takes them line by line through five states that
// only move forward. Record lines go through ParseRecord, and rollback notes wait until the next
// record takes them along. A last line without a line break may come from a cut file, so several
// states accept there what they refuse in the middle.
constexpr const char* Signature = ";Velmorix Uninstall Script File";
constexpr const char* StartedLine = "; Installation started ";

// A text shorter than the prefix simply compares unequal, so no length test is needed before the
// call.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The reverse of StartsWith: here the text may be the shorter one, which is how a fixed line that
// was cut in the middle is recognised. ";Velm" passes against the signature.
bool IsPrefixOf(const std::string& text, const char* whole)
{
    return text.size() <= std::strlen(whole) && std::strncmp(text.c_str(), whole, text.size()) == 0;
}

// A decimal number with an optional sign at `pos`; false when there is none or it is too long.
bool ReadNumber(const std::string& text, size_t& pos, int& value)
{
    // Kept so that a refusal leaves pos where the caller had it.
    const size_t start = pos;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const size_t digits = pos;
    long long number = 0;
    // At most ten digits are taken, so the sum stays far inside a long long; an eleventh digit,
    // even after leading zeros, makes the test below refuse the number. The largest magnitude
    // accepted is 2147483647, with or without the sign.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - digits < 10) {
        number = number * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == digits || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') || number > 0x7FFFFFFF) {
        pos = start;
        return false;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
}

// One record line; false with `why` when it is none.
bool ParseRecord(const std::string& line, UninstallRecord& record, std::string& why)
{
    size_t pos = 0;
    // For example, "1 0@HKEY_USERS\A=B=Name" gives code 1, flag 0, key "HKEY_USERS\A=B" and value
    // name "Name". A refusal may leave code and flag already set, so the caller has to drop the
    // record.
    if (!ReadNumber(line, pos, record.code) || pos >= line.size() || line[pos] != ' ') {
        why = "expected a record \"CODE FLAG@TEXT\"";
        return false;
    }
    ++pos;
    if (!ReadNumber(line, pos, record.flag) || pos >= line.size() || line[pos] != '@') {
        why = "expected a record \"CODE FLAG@TEXT\"";
        return false;
    }
    const std::string text = line.substr(pos + 1);
    switch (record.code) {
    case UninstallRecord::File:
    case UninstallRecord::Directory:
    case UninstallRecord::RegKey:
        record.path = text;
        return true;
    case UninstallRecord::RegValue: {
        // The value name never holds "=" (the setup splits its script lines at the last one); the key may.
        const size_t equals = text.rfind('=');
        if (equals == std::string::npos) {
            why = "registry value record without \"=\" between key and value name";
            return false;
        }
        record.path = text.substr(0, equals);
        record.valueName = text.substr(equals + 1);
        return true;
    }
    default:
        why = "unknown record code " + std::to_string(record.code);
        return false;
    }
}

}  // namespace

bool UninstallScriptReader::ReadFile(const std::string& windowsPath, UninstallScript& script, std::string& error)
{
    // A pipe or device is no script, and opening a pipe would wait for a writer that may never
    // come (directories are refused by the open below).
    std::string host;
    DWORD mapError = 0;
    struct stat st;
    // A path that does not map and a failing stat are not reported here; they are left to the open
    // below.
    if (win::HostPathFromWindows(windowsPath, host, mapError) && stat(host.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        error = "it is not a regular file: no uninstall script";
        return false;
    }
    HANDLE file = CreateFile(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Has to run before CloseHandle or another system call, which could replace the last error it
    // reads. FormatMessage allocates the text, so it is released with LocalFree, which accepts the
    // null of a failed call.
    const auto reason = [] {
        char* text = nullptr;
        const DWORD code = GetLastError();
        std::string out = "error " + std::to_string(code);
        if (FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                          LANG_NEUTRAL_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr) != 0 &&
            text != nullptr) {
            out = text;
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
                out.pop_back();
        }
        LocalFree(text);
        return out;
    };
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open it: " + reason();
        return false;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        // The leading "::" picks the Windows function; a plain ReadFile would mean the member of
        // this class.
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error = "cannot read it: " + reason();
            CloseHandle(file);
            return false;
        }
        if (got == 0)
            break;
        // Tested before the append, so the string stays within the limit: 67108864 bytes are
        // accepted, one more is not.
        if (bytes.size() + got > MaxScriptSize) {
            error = "it is larger than " + std::to_string(MaxScriptSize >> 20) + " MiB: no uninstall script";
            CloseHandle(file);
            return false;
        }
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return Parse(bytes, script, error);
}

bool UninstallScriptReader::Parse(const std::string& bytes, UninstallScript& script, std::string& error)
{
    // Drops what an earlier call left. After a failure the script may hold the entries read before
    // the damaged line, so callers must go by the return value.
    script = UninstallScript{};
    // Paths and names are later passed on as C strings, which would end at a NUL and name
    // something shorter than the record does. The strchr test in the header state counts on this
    // check too.
    if (bytes.find('\0') != std::string::npos) {
        error = "it holds a NUL byte: no uninstall script";
        return false;
    }
    enum class State { Signature, Format, Copied, Header, Records } state = State::Signature;
    std::vector<std::string> notes;  // rollback notes for the next record
    size_t pos = 0;
    int number = 0;
    // An empty file does not enter the loop and is a valid script without records.
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = terminated ? end + 1 : end;
        ++number;
        // A file cut between CR and LF has a complete last line here, but that line still counts
        // as unterminated.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto damaged = [&](const std::string& why) {
            error = "damaged at line " + std::to_string(number) + ": " + why;
            return false;
        };

        switch (state) {
        case State::Signature:
            if (line == Signature) {
                state = State::Format;
                continue;
            }
            if (!terminated && IsPrefixOf(line, Signature))
                return true;  // cut inside the first line
            error = "not an uninstall script (its first line is not \"" + std::string(Signature) + "\")";
            return false;
        case State::Format:
            if (line == "@1" || StartsWith(line, "@1 ")) {
                state = State::Copied;
                continue;
            }
            // "@1" was accepted above, so this is for a file that ends right after the "@".
            if (!terminated && IsPrefixOf(line, "@1 0 0"))
                return true;
            if (StartsWith(line, "@"))
                return damaged("format \"" + line + "\" is not one this uninstaller reads (\"@1 0 0\")");
            return damaged("expected the format line \"@1 0 0\"");
        case State::Copied:
            // Lines of the package's own text come first; the setup gives them no meaning.
            if (StartsWith(line, StartedLine))
                state = State::Header;
            continue;
        case State::Header: {
            if (line.empty() || line[0] == ';')
                continue;
            // Entries 3, 4 and 5 may come in any order or be absent, and a repeated one replaces
            // the earlier. "8@" alone opens the record state, so a record line before it is
            // damage.
            if (line.size() >= 2 && line[1] == '@' && std::strchr("3458", line[0]) != nullptr) {
                std::string value = line.substr(2);
                switch (line[0]) {
                case '3': script.moduleName = value; break;
                case '4': script.moduleVersion = value; break;
                case '5': script.moduleRegPath = value; break;
                default:
                    script.moduleSharedRegPath = value;
                    state = State::Records;
                    break;
                }
                continue;
            }
            if (!terminated)
                return true;  // cut inside a header entry
            return damaged("expected a header entry \"3@\", \"4@\", \"5@\" or \"8@\"");
        }
        case State::Records: {
            // A note without its line break may be cut inside a path or number, so it falls
            // through to the comment test below and is dropped.
            if (terminated && StartsWith(line, RollbackNote)) {
                const std::string note = line.substr(std::strlen(RollbackNote));
                // What a line that keeps its item after a removal made: an item of a rollback alone.
                for (const auto& [prefix, code] : {std::pair<const char*, UninstallRecord::Code>{"made directory ",
                                                                                               UninstallRecord::Directory},
                                                   {"made key ", UninstallRecord::RegKey}}) {
                    // ";rollback made directory C:\App\Data" becomes a directory record of its own
                    // for "C:\App\Data". It takes no waiting notes; those stay for the next
                    // ordinary record.
                    if (StartsWith(note, prefix) && note.size() > std::strlen(prefix)) {
                        UninstallRecord made;
                        made.code = code;
                        made.path = note.substr(std::strlen(prefix));
                        made.line = number;
                        made.rollbackOnly = true;
                        script.records.push_back(std::move(made));
                    }
                }
                if (!StartsWith(note, "made "))
                    notes.push_back(note);
                continue;
            }
            if (line.empty() || line[0] == ';')
                continue;
            UninstallRecord record;
            std::string why;
            if (!ParseRecord(line, record, why)) {
                if (!terminated) {
                    script.cutRecordIgnored = true;
                    return true;
                }
                return damaged(why);
            }
            record.line = number;
            // A cut line can still parse: "0 0@C:\App\read" may be the start of a longer name. The
            // mark lets the uninstaller tell a cut path from a wrong one.
            record.unterminated = !terminated;
            record.notes = std::move(notes);
            // A moved-from vector has no guaranteed content, so it is emptied before it collects
            // notes for the next record.
            notes.clear();
            script.records.push_back(std::move(record));
            continue;
        }
        }
    }
    return true;
}
