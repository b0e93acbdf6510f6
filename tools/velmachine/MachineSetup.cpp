// Building blocks of velmachine: a fresh machine, installed host releases and cores, and what a machine holds.
#include "tools/velmachine/MachineSetup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string_view>

#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/RegistryPath.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/RunningObjectTable.h"
#include "platform/win/StatusText.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinReg.h"

namespace velmachine {

namespace {

constexpr const char* HostRootKey = "Software\\Autodesk\\AutoCAD";
constexpr const char* CoreRootKey = "Software\\Velmorix";
// Lies beneath CoreRootKey, since registry names ignore case. A walk over the releases under
// CoreRootKey therefore meets this key too, and DescribeMachine has to skip it.
constexpr const char* CoreSharedRootKey = "SOFTWARE\\Velmorix\\SharedReg";
constexpr const char* ProgIdBase = "AutoCAD.Application";

// The store's own message is fetched at the time of the call, so call this right after the
// failure, before another registry call can change that message.
std::string RegFailure(const std::string& what, LONG status)
{
    std::string text = what + ": " + win::StatusText(status);
    const std::string store = RegStoreMessage();
    if (!store.empty())
        text += " (" + store + ")";
    return text;
}

// Registry writes of one command; the first failure is kept and later calls do nothing.
class RegistryWriter {
public:
    // Turns false at the first failed write and stays false; InOneTransaction reads it to choose
    // between commit and rollback.
    bool Ok() const { return m_status == ERROR_SUCCESS; }
    const std::string& Error() const { return m_error; }

    // Makes sure the key exists, without giving it a value. An existing key keeps its content.
    void Key(HKEY root, const std::string& subkey)
    {
        HKEY key = Open(root, subkey);
        if (key != nullptr)
            RegCloseKey(key);
    }
    void String(HKEY root, const std::string& subkey, const std::string& name, const std::string& value)
    {
        HKEY key = Open(root, subkey);
        if (key == nullptr)
            return;
        // REG_SZ data includes the terminating null, hence size() + 1: "R15.0" is written as 6
        // bytes.
        const LONG status = RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
        Check(status, std::string(win::RegistryRootName(root)) + "\\" + subkey + " value \"" + name + "\"");
    }
    // Removes a value so that it is certainly absent afterwards; a value that was not there counts
    // as success.
    void Delete(HKEY root, const std::string& subkey, const std::string& name)
    {
        if (!Ok())
            return;
        // Opens the key instead of going through Open(), which would create it just to delete a
        // value from it.
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, subkey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        const LONG status = RegDeleteValue(key, name.c_str());
        RegCloseKey(key);
        if (status != ERROR_FILE_NOT_FOUND)
            Check(status, std::string(win::RegistryRootName(root)) + "\\" + subkey + " value \"" + name + "\"");
    }

private:
    // Creates or opens the key for writing. Returns null if this call or an earlier one failed;
    // otherwise the caller owns the handle and must close it.
    HKEY Open(HKEY root, const std::string& subkey)
    {
        if (!Ok())
            return nullptr;
        HKEY key = nullptr;
        const LONG status =
            RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        Check(status, std::string(win::RegistryRootName(root)) + "\\" + subkey);
        return Ok() ? key : nullptr;
    }
    // Keeps the status and text of the first failure only, because that is the one that explains
    // why the command stopped.
    void Check(LONG status, const std::string& what)
    {
        if (status != ERROR_SUCCESS && Ok()) {
            m_status = status;
            m_error = RegFailure(what, status);
        }
    }

    LONG m_status = ERROR_SUCCESS;
    std::string m_error;
};

// Runs `body` (writing through a RegistryWriter) in one registry transaction: all of it or nothing.
template <typename Body>
bool InOneTransaction(std::string& error, Body&& body)
{
    // If the transaction cannot be started, the body is not run at all, so nothing is written
    // outside a transaction.
    const LONG begun = RegBeginTransaction();
    if (begun != ERROR_SUCCESS) {
        error = RegFailure("registry", begun);
        return false;
    }
    RegistryWriter writer;
    body(writer);
    // The transaction is ended on both paths, TRUE to commit and FALSE to roll back, before any
    // return; leaving early would keep it open.
    const LONG ended = RegEndTransaction(writer.Ok() ? TRUE : FALSE);
    // The writer's error goes first because it names the key or value that failed; the status of
    // ending a rolled-back transaction is not reported.
    if (!writer.Ok()) {
        error = writer.Error();
        return false;
    }
    // A commit can fail even though each write succeeded, so success is reported only after it.
    if (ended != ERROR_SUCCESS) {
        error = RegFailure("registry", ended);
        return false;
    }
    return true;
}

// Creates a directory of the machine with its missing parents.
bool MakeWindowsDirectory(const std::string& path, std::string& error)
{
    std::string host;
    DWORD status = 0;
    // Translates the Windows path into a path of the host's file system below the current machine
    // root, so SetMachineRoot must have been called before.
    if (!win::HostPathFromWindows(path, host, status)) {
        error = win::Utf8FromAnsi(path) + ": " + win::StatusText(static_cast<LONG>(status));
        return false;
    }
    // The host's / behind Z: is no place of the machine: nothing is made there.
    if (!win::IsOnMachineDrive(host)) {
        error = win::Utf8FromAnsi(path) + ": " + win::StatusText(static_cast<LONG>(ERROR_ACCESS_DENIED));
        return false;
    }
    // The error_code overload reports failures without throwing. A directory that already exists
    // is no error, which lets the same host or core be added again.
    std::error_code code;
    std::filesystem::create_directories(host, code);
    if (code) {
        error = win::Utf8FromAnsi(path) + ": " + code.message();
        return false;
    }
    return true;
}

// The first failure of the registry itself met by the readers below (a missing key or value is
// none), so that a listing of a registry that cannot be read fails instead of showing nothing.
LONG g_readFailure = ERROR_SUCCESS;

// Passes the status through unchanged, so it can wrap a call inside a condition. The four statuses
// tested here are ordinary outcomes: success, nothing there, end of an enumeration, and data
// larger than the buffer. The first other one is kept in g_readFailure until DescribeMachine
// resets it.
LONG NoteRead(LONG status)
{
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_NO_MORE_ITEMS &&
        status != ERROR_MORE_DATA && g_readFailure == ERROR_SUCCESS)
        g_readFailure = status;
    return status;
}

// Reads one string value; an empty name means the key's default value. Returns false, leaving
// `value` as it was, if the key or value is missing, is not a string type, or holds more than 4095
// bytes.
bool ReadString(HKEY root, const std::string& subkey, const std::string& name, std::string& value)
{
    HKEY key = nullptr;
    if (NoteRead(RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS)
        return false;
    std::string buffer(4096, '\0');
    DWORD size = static_cast<DWORD>(buffer.size() - 1);
    DWORD type = 0;
    const LONG status =
        NoteRead(RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // `size` now holds the number of bytes stored, usually with the terminator. "R15.0" comes back
    // as 6 bytes and is cut at the null to 5 characters; data stored without a terminator is kept
    // whole.
    buffer.resize(size);
    value = buffer.substr(0, buffer.find('\0'));
    return true;
}

// Names of the direct subkeys in enumeration order. A key that cannot be opened gives an empty
// list, and NoteRead records the reason if it was more than a missing key.
std::vector<std::string> Subkeys(HKEY root, const std::string& subkey)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (NoteRead(RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        // The call takes the buffer size in `length` and returns the name's length in it, so both
        // are set up afresh for each index.
        char name[REG_MAX_KEY_NAME + 1] = {};
        DWORD length = sizeof name;
        if (NoteRead(RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// The string values of a key, name and data, in enumeration order.
std::vector<std::pair<std::string, std::string>> StringValues(HKEY root, const std::string& subkey)
{
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key = nullptr;
    if (NoteRead(RegOpenKeyEx(root, subkey.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        // Name and data sizes are in-out parameters as well; reusing them from the last round
        // would shrink the room to the size of the previous value.
        std::string name(REG_MAX_VALUE_NAME + 1, '\0');
        DWORD nameLength = static_cast<DWORD>(name.size());
        std::string data(4096, '\0');
        DWORD size = static_cast<DWORD>(data.size() - 1);
        DWORD type = 0;
        const LONG status = NoteRead(RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type,
                                                  reinterpret_cast<BYTE*>(data.data()), &size));
        // A value too large for the buffers is left out, and the enumeration goes on with the next
        // index instead of ending here.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        // Cuts the data at its first null, or at the stored size if it has none: "Demo" stored as
        // 5 bytes gives min(4, 5) = 4 characters.
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            values.emplace_back(name.substr(0, nameLength), data.substr(0, std::min<size_t>(data.find('\0'), size)));
    }
    RegCloseKey(key);
    return values;
}

// Joins texts; used instead of chains of + on temporaries, which GCC 12 at -O3
// misreads as overlapping copies.
std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

// Registry text is in the ANSI code page, while listings and messages are UTF-8. Convert once
// only, at the point of output.
std::string Show(const std::string& ansi)
{
    return win::Utf8FromAnsi(ansi);
}

// Quotes inside the text are not escaped; the result is for reading, not for parsing back.
std::string Quoted(const std::string& ansi)
{
    std::string quoted;
    quoted += '"';
    quoted += Show(ansi);
    quoted += '"';
    return quoted;
}

// 64-bit FNV-1a of a text, with a seed folded in first.
uint64_t Fnv(const std::string& text, uint64_t seed)
{
    // The seed changes the starting value, so one text yields different hashes for different
    // seeds; ClassIdOfProgId uses two of them to fill 128 bits.
    uint64_t hash = 0xcbf29ce484222325ull ^ seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for the negative values that bytes
    // from 0x80 up have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Either of the two is enough. The error_code overloads turn an unreadable or missing path into
// false instead of an exception.
bool IsMachine(const std::string& root)
{
    std::error_code code;
    return std::filesystem::is_directory(root + "/drive_c", code) ||
           std::filesystem::exists(root + "/registry.db", code);
}

// Ends in one of three ways: an existing machine is selected and left as it is, a path holding
// something else is refused, and a missing or empty directory becomes a new machine. `existed`
// tells the first case from the last.
bool InitMachine(const std::string& root, const std::string& language, bool& existed, std::string& error)
{
    existed = false;
    std::error_code code;
    // Nothing is written to an existing machine, so `language` has no effect on it.
    if (IsMachine(root)) {
        existed = true;
        win::SetMachineRoot(root);
        return true;
    }
    // An empty directory is accepted as a place for a new machine. The answer is also needed at
    // the end, to decide how much a failed run removes.
    const bool rootExists = std::filesystem::exists(root, code);
    if (rootExists && (!std::filesystem::is_directory(root, code) || !std::filesystem::is_empty(root, code))) {
        error = root + ": exists and is not a machine (neither drive_c nor registry.db in it)";
        return false;
    }
    std::filesystem::create_directories(root + "/drive_c", code);
    if (code) {
        error = root + ": " + code.message();
        return false;
    }
    // Has to come before the directory and registry steps below: neither takes a root, both work
    // on the machine selected here.
    win::SetMachineRoot(root);
    SetCurrentDirectory("C:\\");

    bool ok = true;
    // After a failure the remaining directories are skipped, so `error` keeps the text of the
    // first one.
    for (const char* directory : {"C:\\WINDOWS\\SYSTEM32", "C:\\WINDOWS\\TEMP", "C:\\Program Files\\Common Files"}) {
        if (ok)
            ok = MakeWindowsDirectory(directory, error);
    }
    if (ok) {
        ok = InOneTransaction(error, [&language](RegistryWriter& w) {
            // Without a language neither value is written, and the machine has no language entry
            // rather than an empty one.
            if (!language.empty()) {
                const std::string nls = "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language";
                w.String(HKEY_LOCAL_MACHINE, nls, "InstallLanguage", language);
                w.String(HKEY_LOCAL_MACHINE, nls, "Default", language);
            }
            const std::string current = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
            w.String(HKEY_LOCAL_MACHINE, current, "ProgramFilesDir", "C:\\Program Files");
            w.String(HKEY_LOCAL_MACHINE, current, "CommonFilesDir", "C:\\Program Files\\Common Files");
            w.Key(HKEY_LOCAL_MACHINE, current + "\\SharedDLLs");
            w.Key(HKEY_LOCAL_MACHINE, current + "\\Uninstall");
            w.String(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\WINDOWS");
            w.Key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes");
            const std::string system = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
            w.String(HKEY_LOCAL_MACHINE, system, "TEMP", "C:\\WINDOWS\\TEMP");
            w.String(HKEY_LOCAL_MACHINE, system, "TMP", "C:\\WINDOWS\\TEMP");
            // The temporary directory is set for the user as well as for the system, both naming
            // the directory made above.
            w.String(HKEY_CURRENT_USER, "Environment", "TEMP", "C:\\WINDOWS\\TEMP");
            w.String(HKEY_CURRENT_USER, "Environment", "TMP", "C:\\WINDOWS\\TEMP");
        });
    }
    if (!ok) {
        // Leave nothing of a half-made machine behind.
        std::error_code ignored;
        // A directory that was there before is emptied but kept. It was checked to be empty at the
        // start, so whatever it holds now comes from this run. A root created by this run is
        // removed itself.
        if (rootExists) {
            for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
                std::filesystem::remove_all(entry.path(), ignored);
        } else {
            std::filesystem::remove_all(root, ignored);
        }
    }
    return ok;
}

bool InitMachine(const std::string& root, bool& existed, std::string& error)
{
    return InitMachine(root, "", existed, error);
}

// Drops one leading R of either case: "R15.0" gives "15.0", while "15.0" and an empty text come
// back unchanged.
std::string DefaultReleaseValue(const std::string& release)
{
    return !release.empty() && (release[0] == 'R' || release[0] == 'r') ? release.substr(1) : release;
}

// The version-independent ProgID comes first and the versioned one, if any, last; AddHost relies
// on that order. "R15.0" gives "AutoCAD.Application" and "AutoCAD.Application.15". A release
// without digits after the optional R gives only the first.
std::vector<std::string> HostProgIds(const std::string& release)
{
    std::vector<std::string> ids{ProgIdBase};
    std::string major;
    for (size_t i = !release.empty() && (release[0] == 'R' || release[0] == 'r') ? 1 : 0; i < release.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(release[i])))
            break;
        major += release[i];
    }
    if (!major.empty())
        ids.push_back(std::string(ProgIdBase) + "." + major);
    return ids;
}

// Derives the class id from the name alone, so adding a host again, or on another machine, gives
// the same id. Changing the hash or the seeds would change the ids and no longer match those
// already in existing registries. Upper-casing first makes the case of the ProgID irrelevant.
GUID ClassIdOfProgId(const std::string& progId)
{
    const std::string name = Upper(progId);
    const uint64_t a = Fnv(name, 0x76656c6d);
    const uint64_t b = Fnv(name, 0x616368696e65);
    GUID guid{};
    guid.Data1 = static_cast<DWORD>(a >> 32);
    // Keeps the 16 bits below those used for Data1; the cast drops the rest.
    guid.Data2 = static_cast<WORD>(a >> 16);
    guid.Data3 = static_cast<WORD>((a & 0x0FFF) | 0x4000);  // marked as a version 4 (made-up) id
    // The low 12 bits of the hash are kept and the top digit becomes 4: 0xABCD turns into 0x4BCD.
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(b >> (8 * (7 - i)));
    // Sets the top two bits to binary 10, the standard GUID variant: 0xC5 becomes 0x85.
    guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);
    return guid;
}

bool AddHost(const HostSpec& host, std::string& error)
{
    // The directory is made before the transaction and is not part of it: if the registry writes
    // are rolled back, it stays.
    if (!MakeWindowsDirectory(host.location, error))
        return false;
    return InOneTransaction(error, [&](RegistryWriter& w) {
        const std::string releaseKey = std::string(HostRootKey) + "\\" + host.release;
        const std::string productKey = releaseKey + "\\" + host.id;
        w.String(HKEY_LOCAL_MACHINE, productKey, "AcadLocation", host.location);
        w.String(HKEY_LOCAL_MACHINE, productKey, "ProductName", host.product);
        // An unset optional deletes the value instead of leaving it alone, so adding the same host
        // again does not keep a release from the earlier call. Language is handled the same way.
        if (host.releaseValue)
            w.String(HKEY_LOCAL_MACHINE, productKey, "Release", *host.releaseValue);
        else
            w.Delete(HKEY_LOCAL_MACHINE, productKey, "Release");
        if (host.language)
            w.String(HKEY_LOCAL_MACHINE, productKey, "Language", *host.language);
        else
            w.Delete(HKEY_LOCAL_MACHINE, productKey, "Language");
        // A host that is not current leaves an existing CurVer untouched, so it does not displace
        // the product chosen earlier.
        if (host.current)
            w.String(HKEY_LOCAL_MACHINE, releaseKey, "CurVer", host.id);

        // The versioned ProgID has its own class; the version-independent one
        // names the same class and points at the versioned one with "CurVer".
        const std::vector<std::string> progIds = HostProgIds(host.release);
        // For a release without digits this is the version-independent ProgID itself. Releases
        // with the same major number share a class: R15.0 and R15.6 both lead to
        // "AutoCAD.Application.15", and the host added last sets its product name.
        const std::string& versioned = progIds.back();
        const std::string classId = win::TextFromGuid(ClassIdOfProgId(versioned));
        for (const std::string& progId : progIds) {
            w.String(HKEY_CLASSES_ROOT, progId, "", host.product);
            w.String(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", classId);
        }
        // With a single ProgID there is no versioned one, and CurVer would point at its own key.
        if (progIds.size() > 1)
            w.String(HKEY_CLASSES_ROOT, std::string(ProgIdBase) + "\\CurVer", "", versioned);
        w.String(HKEY_CLASSES_ROOT, "CLSID\\" + classId, "", host.product);
        w.String(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\ProgID", "", versioned);
        w.String(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\VersionIndependentProgID", "", ProgIdBase);
    });
}

// Accepts exactly three non-negative whole numbers separated by white space, with white space also
// allowed at both ends. "4 7 0" passes; "4 7" fails for lack of a third number, and "4.7.0" at the
// first dot.
bool IsCoreVersion(const std::string& version)
{
    const char* at = version.c_str();
    for (int i = 0; i < 3; ++i) {
        while (std::isspace(static_cast<unsigned char>(*at)))
            ++at;
        // strtol would accept a sign, so the first character must be a digit; this also refuses a
        // text that ends too early.
        if (!std::isdigit(static_cast<unsigned char>(*at)))
            return false;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        // Where long has 64 bits, ERANGE comes too late for a 32-bit limit; the comparison is what
        // refuses 2147483648.
        if (errno == ERANGE || value > INT32_MAX)
            return false;
        at = end;
        // Only the first two numbers need white space after them; what follows the third is
        // checked after the loop.
        if (i < 2 && !std::isspace(static_cast<unsigned char>(*at)))
            return false;
    }
    while (std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    return *at == '\0';
}

bool AddCore(const CoreSpec& core, std::string& error)
{
    if (!MakeWindowsDirectory(core.location, error))
        return false;
    return InOneTransaction(error, [&](RegistryWriter& w) {
        const std::string key = std::string(CoreRootKey) + "\\" + core.release + "\\" + core.id;
        w.String(HKEY_LOCAL_MACHINE, key, "VelmorixLocation", core.location);
        w.String(HKEY_LOCAL_MACHINE, key + "\\DEFAULT_SET\\MAIN", "Version", core.version);
        // The list of installed modules starts empty; DescribeMachine reads its values as module
        // names with their display texts.
        w.Key(HKEY_LOCAL_MACHINE, key + "\\DEFAULT_SET\\Applications");
        w.Key(HKEY_LOCAL_MACHINE,
              std::string(CoreSharedRootKey) + "\\" + core.release + "\\" + core.id + "\\DEFAULT_SET\\MAIN");
    });
}

// Builds the listing from the registry and the running object table. Lines are returned even when
// reading failed, so the caller must look at `error`, which is set only on a failure and not
// cleared on success.
std::vector<std::string> DescribeMachine(std::string& error)
{
    // The failure is kept in a global, so one left by an earlier listing has to be cleared first.
    g_readFailure = ERROR_SUCCESS;
    std::vector<std::string> lines;
    lines.push_back("hosts:");
    size_t hosts = 0;
    for (const std::string& release : Subkeys(HKEY_LOCAL_MACHINE, HostRootKey)) {
        const std::string releaseKey = std::string(HostRootKey) + "\\" + release;
        std::string current;
        const bool hasCurrent = ReadString(HKEY_LOCAL_MACHINE, releaseKey, "CurVer", current);
        for (const std::string& id : Subkeys(HKEY_LOCAL_MACHINE, releaseKey)) {
            const std::string key = releaseKey + "\\" + id;
            std::string line = Cat({"  ", Show(release), " ", Show(id)});
            // Both names are folded, since CurVer may spell the product key in another case than
            // the key itself.
            if (hasCurrent && win::RegFoldName(current) == win::RegFoldName(id))
                line += " (current)";
            for (const char* name : {"ProductName", "Release", "Language", "AcadLocation"}) {
                std::string value;
                line += std::string(" ") + name + "=";
                line += ReadString(HKEY_LOCAL_MACHINE, key, name, value) ? Quoted(value) : "(none)";
            }
            lines.push_back(line);
            ++hosts;
        }
        // An empty CurVer matches no product key, so no line above is marked as current; this line
        // tells it apart from a missing CurVer.
        if (hasCurrent && current.empty())
            lines.push_back(Cat({"  ", Show(release), " CurVer is empty"}));
    }
    if (hosts == 0)
        lines.push_back("  (none)");

    lines.push_back("cores:");
    size_t cores = 0;
    for (const std::string& release : Subkeys(HKEY_LOCAL_MACHINE, CoreRootKey)) {
        if (win::RegFoldName(release) == "SHAREDREG")
            continue;
        const std::string releaseKey = std::string(CoreRootKey) + "\\" + release;
        for (const std::string& id : Subkeys(HKEY_LOCAL_MACHINE, releaseKey)) {
            const std::string key = releaseKey + "\\" + id;
            std::string location;
            std::string version;
            const bool hasLocation = ReadString(HKEY_LOCAL_MACHINE, key, "VelmorixLocation", location);
            const bool hasVersion = ReadString(HKEY_LOCAL_MACHINE, key + "\\DEFAULT_SET\\MAIN", "Version", version);
            lines.push_back("  " + Show(release) + " " + Show(id) + " version=" +
                            (hasVersion ? Quoted(version) : "(none)") +
                            " VelmorixLocation=" + (hasLocation ? Quoted(location) : "(none)"));
            ++cores;
            // Modules: the core's list of installed modules, and the module keys beside MAIN.
            const std::string set = key + "\\DEFAULT_SET";
            std::set<std::string> listed;
            // `display` is null for a module that has a key but no entry in the core's list; the
            // line then has no display text.
            auto describe = [&](const std::string& name, const std::string* display) {
                std::string moduleVersion;
                std::string uninstall;
                const std::string moduleKey = set + "\\" + name;
                std::string line = Cat({"    module ", Show(name)});
                if (display)
                    line += Cat({" ", Quoted(*display)});
                line += " version=";
                line += ReadString(HKEY_LOCAL_MACHINE, moduleKey, "version", moduleVersion) ? Quoted(moduleVersion)
                                                                                              : "(none)";
                line += " uninstall=";
                line += ReadString(HKEY_LOCAL_MACHINE, moduleKey, "uninstall", uninstall) ? Quoted(uninstall)
                                                                                          : "(none)";
                lines.push_back(line);
            };
            // Entries of the list are shown even if the module's key is missing; version and
            // uninstall then read "(none)".
            for (const auto& [name, display] : StringValues(HKEY_LOCAL_MACHINE, set + "\\Applications")) {
                listed.insert(win::RegFoldName(name));
                describe(name, &display);
            }
            for (const std::string& name : Subkeys(HKEY_LOCAL_MACHINE, set)) {
                const std::string folded = win::RegFoldName(name);
                std::string moduleVersion;
                // Folded names are compared, so a module listed as "TestMod" with a key "TESTMOD"
                // appears once. A key without a readable string "version" is not taken for a
                // module.
                if (folded == "MAIN" || folded == "APPLICATIONS" || listed.count(folded) != 0 ||
                    !ReadString(HKEY_LOCAL_MACHINE, set + "\\" + name, "version", moduleVersion))
                    continue;
                describe(name, nullptr);
            }
        }
    }
    if (cores == 0)
        lines.push_back("  (none)");

    lines.push_back("running objects:");
    const std::vector<win::RunningObjectTable::Entry> entries = win::RunningObjectTable::Entries();
    for (const win::RunningObjectTable::Entry& entry : entries) {
        std::string progId;
        // Reads the default value of the class's ProgID key, as written by AddHost. If it is
        // missing, progId stays empty and the line shows the class id alone.
        ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + entry.classId + "\\ProgID", "", progId);
        const std::string shownProgId = progId.empty() ? std::string() : Cat({" ", Show(progId)});
        lines.push_back(Cat({"  ", entry.classId, shownProgId, " process ", std::to_string(entry.processId),
                             entry.live ? " running" : " ended (stale entry)"}));
    }
    if (entries.empty())
        lines.push_back("  (none)");
    // Missing keys never get here, so an empty machine lists "(none)" without an error, while a
    // locked registry yields one.
    if (g_readFailure != ERROR_SUCCESS)
        error = RegFailure("registry", g_readFailure);
    return lines;
}

// A backslash would split the name into nested keys, and the listing would then look for its
// values one level too high.
bool IsKeyName(const std::string& name)
{
    return !name.empty() && name.size() <= REG_MAX_KEY_NAME && name.find('\\') == std::string::npos;
}

bool IsAbsoluteWindowsPath(const std::string& path)
{
    // The length test comes first, so the three characters can be indexed. "C:\Demo" passes; "C:"
    // is too short and "C:Demo" is relative to the drive's current directory. A path of MAX_PATH
    // characters is refused because the limit counts the terminating null.
    if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/') || path.size() >= MAX_PATH)
        return false;
    std::string host;
    DWORD status = 0;
    // The path must also translate and land on a drive of the machine, the same test
    // MakeWindowsDirectory applies, so a path on Z: is refused here already.
    return win::HostPathFromWindows(path, host, status) && win::IsOnMachineDrive(host);
}

}  // namespace velmachine
