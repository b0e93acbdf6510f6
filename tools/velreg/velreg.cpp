// velreg: reads and writes a machine's registry (import/export of .reg files, query, set, delete, deny-write).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/RegFile.h"
#include "platform/win/RegFileWriter.h"
#include "platform/win/RegistryPath.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/StatusText.h"
#include "platform/win/WinReg.h"

namespace {

// Status 1 means a well-formed command could not be carried out; status 2 means the command line
// itself was wrong, so a script can tell the two apart. Commands return these through Fail and
// UsageFail, and main passes them on as the exit status.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage =
    "usage: velreg [--machine ROOT] COMMAND ...\n"
    "  import FILE.reg                 import a registry file (all of it or nothing)\n"
    "  export [KEY] [FILE] [--text]    export KEY (default: everything) as a .reg file, or as UTF-8 text\n"
    "  query KEY [NAME]                show the values and subkeys of KEY, or one value\n"
    "  set KEY NAME TYPE DATA          write a value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY)\n"
    "  delete KEY [NAME]               delete KEY with its subtree, or one value\n"
    "  deny-write KEY | allow-write KEY  mark KEY and its subtree not writable, or writable again\n"
    "KEY is a full path such as HKEY_LOCAL_MACHINE\\Software\\X (or HKLM\\...); NAME \"\" is the default value.\n"
    "The machine is ROOT, else $VELMORIX_MACHINE, else ~/.local/share/velmorix/machine.\n";

// Returns the exit status as well as printing, so that a command can end with "return Fail(...)"
// in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "velreg: %s\n", message.c_str());
    return ExitFailure;
}

// A command given the wrong arguments: its message and the exit code of a usage error.
int UsageFail(const std::string& message)
{
    std::fprintf(stderr, "velreg: %s\n", message.c_str());
    return ExitUsage;
}

// Joins the system's text for a registry status with whatever detail RegStoreMessage holds, in
// parentheses; with no detail the status text stands alone.
std::string Failure(LONG status)
{
    std::string text = win::StatusText(status);
    const std::string store = RegStoreMessage();
    if (!store.empty())
        text += " (" + store + ")";
    return text;
}

// A KEY argument: UTF-8 on the command line, Windows-1252 in the registry.
bool ParseKeyArgument(const std::string& argument, HKEY& root, std::string& subkey, std::string& error)
{
    std::string ansi;
    // The strict conversion refuses a character that Windows-1252 lacks. The path is split only
    // after converting, so the subkey handed back is already in the registry's code page.
    if (!win::AnsiFromUtf8Strict(argument, ansi)) {
        error = argument + ": has characters the registry's code page cannot hold";
        return false;
    }
    if (!win::SplitRegistryKeyPath(ansi, root, subkey)) {
        error = argument + ": not a registry key path (HKEY_LOCAL_MACHINE\\..., HKLM\\...)";
        return false;
    }
    return true;
}

// Whether an argument is meant as a key: it has a backslash (no file name on this host has
// one in practice) or begins like a root name ("HKEY_...", "HKLM"), so that a mistyped root is
// refused instead of being taken as the name of a file.
bool LooksLikeKey(const std::string& argument)
{
    if (argument.find('\\') != std::string::npos)
        return true;
    // The two letters are tested in either case. Together with the next test, "HKLX" counts as a
    // key and gets a key error, while "hkcu.reg" or "hk/out" has a dot or slash and stays a file
    // name.
    const bool hk = argument.size() >= 2 && (argument[0] == 'H' || argument[0] == 'h') &&
                    (argument[1] == 'K' || argument[1] == 'k');
    return hk && argument.find_first_of("./") == std::string::npos;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// Reads a whole regular file; false with a message naming it and the system's reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    // A pipe or device is refused before it is opened: opening a pipe waits for a writer that may
    // never come.
    struct stat st;
    // A failing stat is deliberately let through: fopen below then fails too and supplies the
    // reason for the message.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": cannot be read: " + (S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
        return false;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = path + ": cannot be read: " + SystemReason(errno);
        return false;
    }
    // The checks are repeated on the open file, because the path may have come to name something
    // else since the stat above. The size used below is therefore that of the file actually being
    // read.
    if (fstat(fileno(in), &st) != 0) {
        // errno is saved first, since fclose may overwrite it.
        const int reason = errno;
        std::fclose(in);
        error = path + ": cannot be read: " + SystemReason(reason);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fclose(in);
        error = path + ": cannot be read: " + (S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file");
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    // An empty file skips the read, leaving `got` at 0; that is a success with empty bytes, not an
    // error.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), in);
    const bool failed = std::ferror(in) != 0;
    const int reason = errno;
    std::fclose(in);
    if (failed) {
        error = path + ": cannot be read: " + SystemReason(reason);
        return false;
    }
    // Cuts the buffer to what was really read, so a file that shrank after fstat leaves no
    // trailing zero bytes. Anything appended after fstat is not read.
    bytes.resize(got);
    return true;
}

// Writes `bytes` to a temporary file beside `path` and renames it into place, so that a failure
// (a full disk) leaves an existing file as it was and no partial one; false with the reason.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    // The renamed file would take the place of a pipe or device (of /dev/null, run as root).
    struct stat existing;
    // A directory passes this test on purpose: the rename at the end fails on it and gives the
    // system's own reason.
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        error = path + ": cannot be written: not a regular file";
        return false;
    }
    // The temporary name extends the full target path, which keeps both in one directory and so on
    // one file system, as rename requires. mkstemp replaces the six X characters in place, so
    // afterwards `temporary` holds the real name.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = path + ": cannot be written: " + SystemReason(errno);
        return false;
    }
    size_t done = 0;
    int reason = 0;
    // write may accept only part of the data, so the loop continues from `done` until everything
    // is out. An interrupted call is repeated. A result of 0 sets no errno, so it is reported as a
    // full disk instead of looping forever.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The file gets the permissions a newly created file would have.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, hence the set to 0 and the immediate restore.
    // mkstemp made the file accessible to its owner alone; with a mask of 022 the fchmod below
    // gives 0666 & ~022 = 0644.
    umask(mask);
    if (reason == 0 && fchmod(fd, 0666 & ~mask) != 0)
        reason = errno;
    // The data are forced to disk before the rename, so that the final name does not come to stand
    // for contents not yet written. EINVAL is tolerated because it means the file does not support
    // syncing, not that data were lost.
    if (reason == 0 && fsync(fd) != 0 && errno != EINVAL)
        reason = errno;
    // The descriptor is closed whatever happened before, but a close error counts only when there
    // was no earlier one: `reason` keeps the first failure, which is the one worth reporting.
    if (close(fd) != 0 && reason == 0)
        reason = errno;
    // Reached with `reason` 0 only if every step above succeeded, so an incomplete file never
    // takes the final name.
    if (reason == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        reason = errno;
    if (reason != 0) {
        unlink(temporary.c_str());
        error = path + ": cannot be written: " + SystemReason(reason);
        return false;
    }
    return true;
}

// Used for value names and string data. Refusing an unmappable character keeps a changed name or
// text from being stored without notice.
bool ToAnsi(const std::string& utf8, std::string& ansi, std::string& error)
{
    if (win::AnsiFromUtf8Strict(utf8, ansi))
        return true;
    error = "\"" + utf8 + "\" has characters the registry's code page cannot hold";
    return false;
}

// Returns null for a type it does not know; ValueLine then prints the number instead.
const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
        return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
        return "REG_LINK";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_RESOURCE_LIST:
        return "REG_RESOURCE_LIST";
    case REG_FULL_RESOURCE_DESCRIPTOR:
        return "REG_FULL_RESOURCE_DESCRIPTOR";
    case REG_RESOURCE_REQUIREMENTS_LIST:
        return "REG_RESOURCE_REQUIREMENTS_LIST";
    case REG_QWORD:
        return "REG_QWORD";
    default:
        return nullptr;
    }
}

// The data of a value as the command-line tools of the system show them.
std::string ShowData(DWORD type, const std::vector<BYTE>& data)
{
    const std::string bytes(data.begin(), data.end());
    char number[32];
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // The text ends at the first NUL, so the stored terminator is not shown. Data without a
        // NUL are shown whole, since substr accepts npos as its length.
        return win::Utf8FromAnsi(bytes.substr(0, bytes.find('\0')));
    case REG_MULTI_SZ: {
        std::string shown;
        size_t at = 0;
        // Walks the NUL-terminated strings up to the empty one that closes the list. The bytes
        // "a", NUL, "b", NUL, NUL show as a\0b, the same notation that ParseData takes apart.
        while (at < bytes.size() && bytes[at] != '\0') {
            // A last string without its NUL ends at the end of the data; `at` then moves past the
            // size and the loop stops.
            const size_t end = std::min(bytes.find('\0', at), bytes.size());
            if (!shown.empty())
                shown += "\\0";
            shown += win::Utf8FromAnsi(bytes.substr(at, end - at));
            at = end + 1;
        }
        return shown;
    }
    case REG_DWORD:
        // Only data of exactly four bytes are shown as a number; another length falls through to
        // the hex dump, so nothing is hidden. The low byte comes first: 10 00 00 00 shows as 0x10.
        // The top byte is made unsigned before its shift to keep it out of the sign bit of an int.
        if (data.size() == 4) {
            std::snprintf(number, sizeof number, "0x%x",
                          static_cast<unsigned>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                                (static_cast<unsigned>(data[3]) << 24)));
            return number;
        }
        break;
    case REG_QWORD:
        if (data.size() == 8) {
            unsigned long long value = 0;
            // Starts with the last byte, the most significant one, and shifts it up as the lower
            // bytes follow.
            for (int i = 7; i >= 0; --i)
                value = (value << 8) | data[static_cast<size_t>(i)];
            std::snprintf(number, sizeof number, "0x%llx", value);
            return number;
        }
        break;
    default:
        break;
    }
    // Fallback for binary data, other types and numbers of unexpected length: two digits per byte
    // without separators, the form `set` accepts for REG_BINARY. Empty data give an empty string.
    std::string hex;
    for (BYTE b : data) {
        std::snprintf(number, sizeof number, "%02X", b);
        hex += number;
    }
    return hex;
}

std::string ValueLine(const std::string& name, DWORD type, const std::vector<BYTE>& data)
{
    const char* typeName = TypeName(type);
    char unknown[24];
    if (!typeName) {
        // `typeName` may point into this local buffer because the returned string copies the text
        // before the function ends.
        std::snprintf(unknown, sizeof unknown, "0x%x", static_cast<unsigned>(type));
        typeName = unknown;
    }
    return "    " + (name.empty() ? std::string("(Default)") : win::Utf8FromAnsi(name)) + "    " + typeName +
           "    " + ShowData(type, data);
}

// Shows one value or the whole key. Output is collected in `out` and printed only once everything
// has succeeded, so a failure midway leaves no partial listing on standard output.
int Query(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return UsageFail("query needs KEY [NAME]");
    HKEY root = nullptr;
    std::string subkey;
    std::string error;
    if (!ParseKeyArgument(args[0], root, subkey, error))
        return Fail(error);
    HKEY key = nullptr;
    LONG status = RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key);
    if (status != 0)
        return Fail(args[0] + ": " + Failure(status));
    DWORD maxName = 0;
    DWORD maxData = 0;
    status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                             nullptr, nullptr);
    // The reported longest name does not count its terminator, hence the extra character. The
    // extra data byte keeps that buffer non-empty even when no value has data. If the info call
    // failed, both loops below are skipped.
    std::vector<char> name(static_cast<size_t>(maxName) + 1);
    std::vector<BYTE> data(static_cast<size_t>(maxData) + 1);
    std::string out;
    if (status == 0 && args.size() == 2) {
        std::string valueName;
        if (!ToAnsi(args[1], valueName, error)) {
            RegCloseKey(key);
            return Fail(error);
        }
        // Found by enumeration, so that the name shows as the registry keeps it.
        const std::string wanted = win::RegFoldName(valueName);
        for (DWORD i = 0; status == 0; ++i) {
            // RegEnumValue takes the capacities in these variables and overwrites them with the
            // actual lengths, so they must be reset on each pass; otherwise a short value would
            // make the next longer one fail.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = 0;
            status = RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
            const std::string found(name.data(), status == 0 ? nameLength : 0);
            if (status == 0 && win::RegFoldName(found) == wanted) {
                out = ValueLine(found, type, std::vector<BYTE>(data.begin(), data.begin() + size)) + "\n";
                break;
            }
        }
        // Running out of values here means the name is not there, so the status becomes "not
        // found", which suits the message better than "no more items".
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            status = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        if (status != 0)
            error = args[0] + " " + args[1] + ": " + Failure(status);
    } else if (status == 0) {
        out = args[0] + "\n";
        for (DWORD i = 0; status == 0; ++i) {
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = 0;
            status = RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
            if (status == 0)
                out += ValueLine(std::string(name.data(), nameLength), type,
                                 std::vector<BYTE>(data.begin(), data.begin() + size)) +
                       "\n";
        }
        // The end of the enumeration is the normal way out of the loop, so it is turned back into
        // success; another status stays set and also skips the subkey loop.
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            status = 0;
        char child[REG_MAX_KEY_NAME + 1];
        std::string subkeys;
        for (DWORD i = 0; status == 0; ++i) {
            status = RegEnumKey(key, i, child, sizeof child);
            if (status == 0)
                subkeys += args[0] + "\\" + win::Utf8FromAnsi(child) + "\n";
        }
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            status = 0;
        // A blank line separates the values from the subkeys and is left out when there are none.
        if (!subkeys.empty())
            out += "\n" + subkeys;
        if (status != 0)
            error = args[0] + ": " + Failure(status);
    } else {
        error = args[0] + ": " + Failure(status);
    }
    RegCloseKey(key);
    if (status != 0)
        return Fail(error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// DATA of `set` in the form TYPE asks for.
bool ParseData(const std::string& type, const std::string& text, DWORD& regType, std::vector<BYTE>& data,
               std::string& error)
{
    data.clear();
    std::string ansi;
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
        if (!ToAnsi(text, ansi, error))
            return false;
        regType = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        data.assign(ansi.begin(), ansi.end());
        // The terminating NUL is part of the stored data: "abc" becomes four bytes, and an empty
        // text becomes one.
        data.push_back(0);
        return true;
    }
    if (type == "REG_MULTI_SZ") {
        if (!ToAnsi(text, ansi, error))
            return false;
        regType = REG_MULTI_SZ;
        // Items are separated by the two characters \0.
        size_t start = 0;
        // For a\0b the loop stores "a", NUL, "b", NUL, and the NUL after the loop closes the list,
        // five bytes in all. An empty text skips the loop and stores just that closing NUL.
        while (!ansi.empty()) {
            const size_t end = ansi.find("\\0", start);
            const std::string item = ansi.substr(start, end == std::string::npos ? std::string::npos : end - start);
            data.insert(data.end(), item.begin(), item.end());
            data.push_back(0);
            if (end == std::string::npos)
                break;
            // Steps over the backslash and the zero. After a trailing separator `start` equals the
            // size, which substr accepts, giving an empty item.
            start = end + 2;
        }
        data.push_back(0);
        return true;
    }
    if (type == "REG_DWORD") {
        regType = REG_DWORD;
        // More than two characters are required, so a bare "0x" is treated as decimal and refused
        // for its x.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::string digits = hex ? text.substr(2) : text;
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        // Checked before strtoull, which would itself accept leading blanks and a sign and would
        // turn "-1" into a huge number.
        if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) {
            error = "REG_DWORD data must be a decimal number or 0x and hex digits";
            return false;
        }
        // The base is explicit, so "010" is ten and not octal eight. On overflow strtoull returns
        // its largest value, which the 32-bit test below refuses as well.
        const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
        if (value > 0xFFFFFFFFull || digits.size() > 20) {
            error = "REG_DWORD data must fit in 32 bits";
            return false;
        }
        // Stores the low byte first: 258 is 0x102 and becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<BYTE>(value >> (8 * i)));
        return true;
    }
    if (type == "REG_BINARY") {
        regType = REG_BINARY;
        static const std::string digits = "0123456789abcdefABCDEF";
        // An empty text passes both tests and gives a value with no data. "0A1f" gives the two
        // bytes 0A and 1F.
        if (text.size() % 2 != 0 || text.find_first_not_of(digits) != std::string::npos) {
            error = "REG_BINARY data must be pairs of hex digits";
            return false;
        }
        for (size_t i = 0; i < text.size(); i += 2)
            data.push_back(static_cast<BYTE>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
        return true;
    }
    error = "unknown type " + type + " (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY)";
    return false;
}

int Set(const std::vector<std::string>& args)
{
    if (args.size() != 4)
        return UsageFail("set needs KEY NAME TYPE DATA");
    HKEY root = nullptr;
    std::string subkey;
    std::string error;
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    // Everything is parsed before the registry is touched, so a bad name, type or number does not
    // leave a newly created key behind.
    if (!ParseKeyArgument(args[0], root, subkey, error) || !ToAnsi(args[1], name, error) ||
        !ParseData(args[2], args[3], type, data, error))
        return Fail(error);
    HKEY key = nullptr;
    // Opens the key when it exists and creates it otherwise, so `set` needs no separate step to
    // make a key.
    LONG status = RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (status != 0)
        return Fail(args[0] + ": " + Failure(status));
    status = RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (status != 0)
        return Fail(args[0] + " " + args[1] + ": " + Failure(status));
    return 0;
}

// The number of arguments decides what goes: KEY alone removes the whole subtree, while KEY with
// an empty NAME removes only the default value.
int Delete(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return UsageFail("delete needs KEY [NAME]");
    HKEY root = nullptr;
    std::string subkey;
    std::string error;
    if (!ParseKeyArgument(args[0], root, subkey, error))
        return Fail(error);
    if (args.size() == 1) {
        // Catches "HKLM" as well as "HKLM\", whose subkey is empty or only backslashes. Without
        // this test RegDeleteTree would be called on a root with no subkey to limit it.
        if (subkey.find_first_not_of('\\') == std::string::npos)
            return Fail(args[0] + ": a root key cannot be deleted");
        const LONG status = RegDeleteTree(root, subkey.c_str());
        return status == 0 ? 0 : Fail(args[0] + ": " + Failure(status));
    }
    std::string name;
    if (!ToAnsi(args[1], name, error))
        return Fail(error);
    HKEY key = nullptr;
    // Opened and not created, so deleting a value from a missing key reports an error instead of
    // making the key. KEY_SET_VALUE is the access that deleting a value needs.
    LONG status = RegOpenKeyEx(root, subkey.c_str(), 0, KEY_SET_VALUE, &key);
    if (status == 0) {
        status = RegDeleteValue(key, name.c_str());
        RegCloseKey(key);
    }
    return status == 0 ? 0 : Fail(args[0] + " " + args[1] + ": " + Failure(status));
}

// Serves both deny-write and allow-write; `writable` selects the direction and the command name in
// the usage message.
int Mark(const std::vector<std::string>& args, bool writable)
{
    if (args.size() != 1)
        return UsageFail(std::string(writable ? "allow-write" : "deny-write") + " needs KEY");
    HKEY root = nullptr;
    std::string subkey;
    std::string error;
    if (!ParseKeyArgument(args[0], root, subkey, error))
        return Fail(error);
    const LONG status = RegSetKeyWritable(root, subkey.c_str(), writable ? TRUE : FALSE);
    return status == 0 ? 0 : Fail(args[0] + ": " + Failure(status));
}

int Import(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageFail("import needs FILE.reg");
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(args[0], bytes, error))
        return Fail(error);
    // The raw bytes are passed on undecoded. Its messages get the file name added here, whereas
    // those of ReadWholeFile already carry it.
    if (!win::ImportRegFile(bytes, error))
        return Fail(args[0] + ": " + error);
    return 0;
}

int Export(const std::vector<std::string>& args)
{
    bool text = false;
    std::vector<std::string> positional;
    // --text is recognised at any position; what remains is read in order as KEY, then FILE.
    for (const std::string& a : args) {
        if (a == "--text")
            text = true;
        else
            positional.push_back(a);
    }
    std::string key;
    std::string file;
    HKEY root = nullptr;
    std::string subkey;
    size_t next = 0;
    // The first argument is tried as a key before it is taken as a file: "HKLM out.reg" exports
    // one root, "out.reg" alone exports everything to that file, and a mistyped root such as
    // "HKLX" ends in an error. Without a key, `key` stays empty, which stands for everything.
    if (next < positional.size() && win::SplitRegistryKeyPath(positional[next], root, subkey)) {
        key = positional[next++];
    } else if (next < positional.size() && LooksLikeKey(positional[next])) {
        std::string error;
        if (!ParseKeyArgument(positional[next], root, subkey, error))
            return Fail(error);
    }
    if (next < positional.size())
        file = positional[next++];
    // Refuses a leftover third argument, and a FILE together with --text, which goes to standard
    // output only.
    if (next < positional.size() || (text && !file.empty()))
        return UsageFail("export needs [KEY] [FILE] or [KEY] --text");
    std::string ansiKey;
    std::string error;
    if (!ToAnsi(key, ansiKey, error))
        return Fail(error);
    std::string lines;
    if (!win::ExportRegText(ansiKey, lines, error))
        return Fail(error);
    const std::string bytes = text ? lines : win::EncodeRegFile(lines);
    if (file.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        // Output to a pipe or redirected file may still sit in the buffer, so flushing is what
        // brings a write error to light before success is reported.
        return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
    }
    return WriteFileWhole(file, bytes, error) ? 0 : Fail(error);
}

// Declared ahead so that main can call it; the unnamed namespace reopened below is the same one
// within this source file.
int Run(std::vector<std::string> args);

}  // namespace

int main(int argc, char** argv)
{
    // Every failure is a message: one that the commands do not foresee (memory running out, say)
    // is reported here instead of ending the process with an uncaught exception.
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which it derives, to give a plain message instead of
        // the library's what() text.
        return Fail("not enough memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

namespace {

int Run(std::vector<std::string> args)
{
    // The option counts only in first place and with a value. The root is set before a command
    // runs, so that all its registry calls concern the chosen machine.
    if (args.size() >= 2 && args[0] == "--machine") {
        win::SetMachineRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Requested help is a success and goes to standard output; a missing command, also after
        // --machine ROOT, is a usage error, so the same text goes to standard error with status 2.
        std::fputs(Usage, args.empty() ? stderr : stdout);
        return args.empty() ? ExitUsage : 0;
    }
    const std::string command = args[0];
    // Drops the command name, so each command sees its own arguments from index 0 and checks their
    // number itself.
    args.erase(args.begin());
    if (command == "import")
        return Import(args);
    if (command == "export")
        return Export(args);
    if (command == "query")
        return Query(args);
    if (command == "set")
        return Set(args);
    if (command == "delete")
        return Delete(args);
    if (command == "deny-write")
        return Mark(args, false);
    if (command == "allow-write")
        return Mark(args, true);
    std::fprintf(stderr, "velreg: unknown command %s\n%s", command.c_str(), Usage);
    return ExitUsage;
}

}  // namespace
