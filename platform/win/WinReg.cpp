// The Win32 registry API: handles, paths, access rights and size rules over the registry store.
#include "platform/win/WinReg.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win/RegistryStore.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

using win::RegistryStore;
using win::RegKeyCounts;
using win::RegKeyId;
using win::RegKeyRecord;
using win::RegRoot;
using win::RegValueRecord;

namespace {

// GrantAccess refuses or strips these rights on a key marked denyWrite. The read rights are not
// among them, so such a key can still be opened with KEY_READ.
constexpr REGSAM WriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Relative to the LocalMachine root and without a leading backslash, which SplitPath would refuse;
// its callers here do not look at SplitPath's result.
constexpr const char* ClassesPrefix = "SOFTWARE\\Classes";

LONG Status(DWORD code)
{
    return static_cast<LONG>(code);
}

RegistryStore& Store()
{
    return RegistryStore::Instance();
}

// The handles this process has open. Guarded by its own mutex; a handle
// remembers the store generation it was made in.
struct HandleEntry {
    RegKeyId key = 0;
    REGSAM access = 0;
    uint64_t generation = 0;
};

// Guards both the handle table and NextHandle.
std::mutex HandleMutex;
// The caller must hold HandleMutex, since nothing is locked here. The map is allocated once and
// never destroyed, so code that runs while the process exits can still close its handles.
std::unordered_map<uintptr_t, HandleEntry>& Handles()
{
    static auto* handles = new std::unordered_map<uintptr_t, HandleEntry>();
    return *handles;
}
uintptr_t NextHandle = 0x1000;

// Each call makes a new handle, even for a key that is already open, so two handles on one key can
// carry different rights and are closed separately.
HKEY NewHandle(RegKeyId key, REGSAM access)
{
    std::lock_guard<std::mutex> lock(HandleMutex);
    NextHandle += 4;
    // The step of 4 would reach the predefined range exactly: 0x7FFFFFFC + 4 is 0x80000000, which
    // becomes 0x80000100 instead. Without the jump, IsPredefined would take an ordinary handle for
    // a root.
    if (NextHandle >= 0x80000000u && NextHandle <= 0x80000010u)
        NextHandle = 0x80000100u;  // never a predefined root's value
    Handles()[NextHandle] = HandleEntry{key, access, Store().Generation()};
    return reinterpret_cast<HKEY>(NextHandle);
}

// False for an unknown handle and also for one made in an earlier store generation. In the second
// case `entry` is filled in all the same, so it may be used only after a true result. A stale
// entry stays in the table until RegCloseKey removes it.
bool FindHandle(HKEY key, HandleEntry& entry)
{
    std::lock_guard<std::mutex> lock(HandleMutex);
    auto found = Handles().find(reinterpret_cast<uintptr_t>(key));
    if (found == Handles().end())
        return false;
    entry = found->second;
    return entry.generation == Store().Generation();
}

bool IsPredefined(HKEY key)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000006u;
}

// Meant for handles that passed IsPredefined; whatever matches none of the comparisons comes out
// as LocalMachine.
RegRoot RootOf(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return RegRoot::CurrentUser;
    if (key == HKEY_USERS)
        return RegRoot::Users;
    if (key == HKEY_CURRENT_CONFIG)
        return RegRoot::CurrentConfig;
    if (key == HKEY_PERFORMANCE_DATA)
        return RegRoot::PerformanceData;
    if (key == HKEY_DYN_DATA)
        return RegRoot::DynData;
    return RegRoot::LocalMachine;  // also the base of HKEY_CLASSES_ROOT
}

// Turns generic rights into the specific registry rights that KeyOfHandle compares bit by bit. The
// two WOW64 bits are dropped, so they select no separate view. MAXIMUM_ALLOWED becomes
// KEY_ALL_ACCESS here, and GrantAccess cuts it down afterwards.
REGSAM Normalize(REGSAM desired)
{
    REGSAM access = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED |
                                KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (desired & GENERIC_READ)
        access |= KEY_READ;
    if (desired & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (desired & GENERIC_EXECUTE)
        access |= KEY_EXECUTE;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        access |= KEY_ALL_ACCESS;
    return access;
}

// The rights a handle gets on a key, or ERROR_ACCESS_DENIED when write
// rights are asked of a key that is not writable.
LONG GrantAccess(const RegKeyRecord& key, REGSAM desired, REGSAM& granted)
{
    granted = Normalize(desired);
    if (key.denyWrite && (granted & WriteRights)) {
        // The test needs the caller's own `desired`, because Normalize has already removed
        // MAXIMUM_ALLOWED from `granted`. On a denyWrite key, KEY_SET_VALUE alone is refused,
        // while MAXIMUM_ALLOWED succeeds with KEY_ALL_ACCESS less the write rights.
        if (!(desired & MAXIMUM_ALLOWED))
            return Status(ERROR_ACCESS_DENIED);
        granted &= ~WriteRights;
    }
    return 0;
}

// Splits a subkey path into its names. Empty names (backslashes in a row, a
// trailing backslash) are passed over; a leading backslash is refused.
LONG SplitPath(const char* path, std::vector<std::string_view>& parts)
{
    // No path gives no names, so the walk that follows stays on the starting key.
    if (!path)
        return 0;
    const std::string_view text(path);
    if (!text.empty() && text.front() == '\\')
        return Status(ERROR_BAD_PATHNAME);
    size_t start = 0;
    // With "A\B\" (size 4) the rounds start at 0, 2 and 4: they yield "A", then "B", then an empty
    // name that is passed over, and start becomes 5, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (end - start > REG_MAX_KEY_NAME)
                return Status(ERROR_INVALID_PARAMETER);
            // The parts are views into the caller's text, which must outlive them. They are
            // appended and nothing is cleared, which lets PathBelow put the classes names in front
            // of the subkey's.
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return 0;
}

// The key a handle stands for, checked for the rights a call needs.
// HKEY_CLASSES_ROOT stands for HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
LONG KeyOfHandle(HKEY handle, REGSAM needed, RegKeyRecord& key)
{
    // Callers run this inside Store().Run. A predefined root is not tested against `needed`, so
    // functions that write must check the record's denyWrite themselves.
    RegistryStore& store = Store();
    if (IsPredefined(handle)) {
        if (LONG status = store.GetKey(store.RootId(RootOf(handle)), key))
            return status;
        if (handle != HKEY_CLASSES_ROOT)
            return 0;
        std::vector<std::string_view> parts;
        SplitPath(ClassesPrefix, parts);
        // Descends one name at a time, with `key` as the parent of the next lookup; if a name is
        // missing, the call fails with FindChild's status.
        for (std::string_view part : parts) {
            RegKeyRecord child;
            if (LONG status = store.FindChild(key.id, part, child))
                return status;
            key = std::move(child);
        }
        return 0;
    }
    HandleEntry entry;
    if (!handle || !FindHandle(handle, entry))
        return Status(ERROR_INVALID_HANDLE);
    // All the needed bits must be present. With `needed` 0 the test passes for each valid handle,
    // which RegQueryInfoKey, RegFlushKey and NotImplemented use.
    if ((entry.access & needed) != needed)
        return Status(ERROR_ACCESS_DENIED);
    // The handle remembers only the key's id and rights; the record is fetched again on each call.
    return store.GetKey(entry.key, key);
}

// Where a path below a handle starts: the handle's key and the names to walk.
LONG PathBelow(HKEY handle, const char* subKey, RegKeyRecord& base, std::vector<std::string_view>& parts,
               REGSAM& handleAccess)
{
    // Unlike KeyOfHandle, this does not walk the classes path but leaves it in `parts`:
    // HKEY_CLASSES_ROOT with ".txt" gives SOFTWARE, Classes, .txt below LocalMachine.
    // RegCreateKeyEx can thus create those keys when they are missing. The rights are handed back
    // in `handleAccess` without being checked.
    if (IsPredefined(handle)) {
        handleAccess = KEY_ALL_ACCESS;
        if (LONG status = Store().GetKey(Store().RootId(RootOf(handle)), base))
            return status;
        if (handle == HKEY_CLASSES_ROOT)
            SplitPath(ClassesPrefix, parts);
    } else {
        HandleEntry entry;
        if (!handle || !FindHandle(handle, entry))
            return Status(ERROR_INVALID_HANDLE);
        handleAccess = entry.access;
        if (LONG status = Store().GetKey(entry.key, base))
            return status;
    }
    return SplitPath(subKey, parts);
}

// Walks as far as the path exists; `walked` is how many names were found.
LONG Walk(RegKeyRecord& key, const std::vector<std::string_view>& parts, size_t& walked)
{
    // A missing name is not an error here. For A\B\C where only A exists, the result is 0,
    // `walked` is 1 and `key` is A, which is the parent RegCreateKeyEx goes on from. Callers must
    // compare `walked` with the number of parts.
    walked = 0;
    for (std::string_view part : parts) {
        RegKeyRecord child;
        const LONG status = Store().FindChild(key.id, part, child);
        if (status == Status(ERROR_FILE_NOT_FOUND))
            return 0;
        if (status != 0)
            return status;
        key = std::move(child);
        ++walked;
    }
    return 0;
}

// Opens a path that must exist in full; a null or empty path gives the handle's own key. The
// rights of the starting handle are read but not used, so callers rely on GrantAccess or on the
// record's flags.
LONG OpenPath(HKEY handle, const char* subKey, RegKeyRecord& key)
{
    std::vector<std::string_view> parts;
    REGSAM access = 0;
    if (LONG status = PathBelow(handle, subKey, key, parts, access))
        return status;
    size_t walked = 0;
    if (LONG status = Walk(key, parts, walked))
        return status;
    return walked == parts.size() ? 0 : Status(ERROR_FILE_NOT_FOUND);
}

// Copies a name into a caller's buffer of `capacity` characters (with its zero).
LONG CopyName(const std::string& name, LPSTR buffer, DWORD* length)
{
    // "Run" needs a capacity of 4 and reports a length of 3. When the buffer is too small, neither
    // it nor `length` is changed, so a caller that wants to report the needed size must set it
    // itself.
    if (static_cast<uint64_t>(name.size()) + 1 > *length)
        return Status(ERROR_MORE_DATA);
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *length = static_cast<DWORD>(name.size());
    return 0;
}

// The size rules of a value's data: no buffer asks for the size, a buffer
// too small fails with ERROR_MORE_DATA and the size needed.
LONG CopyData(const std::vector<BYTE>& data, BYTE* buffer, DWORD* size)
{
    // Without a size the caller wants no data; the API functions have already refused a buffer
    // that comes without one.
    if (!size)
        return 0;
    const DWORD needed = static_cast<DWORD>(data.size());
    if (!buffer) {
        *size = needed;
        return 0;
    }
    // Nothing is copied in part: the buffer stays as it was and only the size is updated, so the
    // caller can enlarge the buffer and ask again.
    if (needed > *size) {
        *size = needed;
        return Status(ERROR_MORE_DATA);
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (needed > 0)
        std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return 0;
}

// Splits the 64-bit time into halves: 0x0000000100000002 gives a low part of 2 and a high part of
// 1.
void ToFileTime(uint64_t time, FILETIME* out)
{
    if (!out)
        return;
    out->dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(time >> 32);
}

// The functions this machine does not offer still check their handle.
LONG NotImplemented(HKEY key)
{
    // Asks for no particular right, so a bad handle gives ERROR_INVALID_HANDLE and a usable one
    // ERROR_CALL_NOT_IMPLEMENTED.
    return Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG status = KeyOfHandle(key, 0, record))
            return status;
        return Status(ERROR_CALL_NOT_IMPLEMENTED);
    });
}

std::string HostComputerName()
{
    // The last byte is kept out of gethostname's reach and stays zero, because a truncated name
    // need not be terminated.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::strcpy(host, "VELMORIX");
    std::string name(host);
    // Keeps the part before the first dot, at most 15 characters, in capitals:
    // "workstation-number7.lan" becomes "WORKSTATION-NUM". A name without a dot is kept whole up
    // to that limit.
    name = name.substr(0, name.find('.'));
    if (name.size() > 15)
        name.resize(15);
    // Changes only the letters a to z, independent of the locale.
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// The host's name does not change while the program runs.
const std::string& LocalComputerName()
{
    // Built on the first call; C++ makes that initialisation happen once even when several threads
    // arrive together.
    static const std::string name = HostComputerName();
    return name;
}

}  // namespace

// A null or empty machine name means this machine, and any other must match LocalComputerName. The
// result is the predefined root itself, not a new handle, so closing it with RegCloseKey has no
// effect.
LONG RegConnectRegistry(LPCSTR machineName, HKEY key, PHKEY result)
{
    if (!result)
        return Status(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (machineName && *machineName) {
        std::string_view name(machineName);
        // The two leading backslashes are optional and are removed only when a name follows them.
        if (name.size() > 2 && name[0] == '\\' && name[1] == '\\')
            name.remove_prefix(2);
        if (win::RegFoldName(name) != LocalComputerName())
            return Status(ERROR_BAD_NETPATH);
    }
    if (!IsPredefined(key))
        return Status(ERROR_INVALID_HANDLE);
    // Connecting makes sure the store can be used, so a damaged registry is reported here already.
    const LONG status = Store().Check();
    if (status == 0)
        *result = key;
    return status;
}

// The id and the granted rights are carried out of the lambda, and the handle is made only after
// Run has reported success. On failure `result` is null and the table holds no new entry.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    (void)options;
    if (!result)
        return Status(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    RegKeyId opened = 0;
    REGSAM granted = 0;
    const LONG status = Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = OpenPath(key, subKey, record))
            return s;
        opened = record.id;
        return GrantAccess(record, desired, granted);
    });
    if (status == 0)
        *result = NewHandle(opened, granted);
    return status;
}

// Opens the path if it exists, otherwise creates the missing names below the deepest key found.
// The steps from lookup to creation share one Run call, whose first argument is true in the
// functions that change the store and false in those that only read.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM desired,
                    void* securityAttributes, PHKEY result, DWORD* disposition)
{
    (void)reserved;
    (void)securityAttributes;
    if (!result)
        return Status(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (!subKey)
        return Status(ERROR_INVALID_PARAMETER);
    RegKeyId opened = 0;
    REGSAM granted = 0;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    const LONG status = Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        std::vector<std::string_view> parts;
        REGSAM handleAccess = 0;
        if (LONG s = PathBelow(key, subKey, record, parts, handleAccess))
            return s;
        size_t walked = 0;
        if (LONG s = Walk(record, parts, walked))
            return s;
        if (walked < parts.size()) {
            // Rights matter only when something has to be created: the starting handle needs
            // KEY_CREATE_SUB_KEY, and the deepest existing key must be writable. Opening an
            // existing path skips both tests.
            if (!(handleAccess & KEY_CREATE_SUB_KEY) || record.denyWrite)
                return Status(ERROR_ACCESS_DENIED);
            // Checked for the whole remainder before the first key is created. A record at depth 3
            // with two names missing would reach depth 5.
            if (record.depth + (parts.size() - walked) > REG_MAX_KEY_DEPTH)
                return Status(ERROR_INVALID_PARAMETER);
            for (size_t i = walked; i < parts.size(); ++i) {
                RegKeyRecord child;
                const bool last = i + 1 == parts.size();
                // The class name goes to the last key only, and keys created on the way get an
                // empty one. The volatile option applies to each key created here.
                if (LONG s = Store().CreateChild(record, parts[i], last && className ? className : "",
                                                 (options & REG_OPTION_VOLATILE) != 0, child))
                    return s;
                // The new key becomes the parent of the next name, and after the loop `record` is
                // the key the handle is made for.
                record = child;
            }
            outcome = REG_CREATED_NEW_KEY;
        }
        opened = record.id;
        return GrantAccess(record, desired, granted);
    });
    if (status == 0) {
        *result = NewHandle(opened, granted);
        if (disposition)
            *disposition = outcome;
    }
    return status;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    // A null subkey is turned into "", which opens the key itself, since RegCreateKeyEx refuses
    // null. MAXIMUM_ALLOWED lets the call succeed on an existing key marked denyWrite, with a
    // handle that lacks the write rights.
    return RegCreateKeyEx(key, subKey ? subKey : "", 0, nullptr, 0, MAXIMUM_ALLOWED, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    // Predefined roots have no table entry, so closing one succeeds and changes nothing.
    if (IsPredefined(key))
        return 0;
    std::lock_guard<std::mutex> lock(HandleMutex);
    // The generation is not looked at, so a stale handle can still be closed. Closing the same
    // handle twice gives ERROR_INVALID_HANDLE the second time.
    return Handles().erase(reinterpret_cast<uintptr_t>(key)) ? 0 : Status(ERROR_INVALID_HANDLE);
}

LONG RegQueryInfoKey(HKEY key, LPSTR className, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    (void)reserved;
    if (className && !classLength)
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, 0, record))
            return s;
        RegKeyCounts counts;
        if (LONG s = Store().Counts(record.id, counts))
            return s;
        if (className) {
            // CopyName leaves the length alone on failure, so the class length (without its zero)
            // is set here. The counts and the time are not written in that case.
            if (LONG s = CopyName(record.className, className, classLength)) {
                *classLength = static_cast<DWORD>(record.className.size());
                return s;
            }
        } else if (classLength) {
            *classLength = static_cast<DWORD>(record.className.size());
        }
        if (subKeys)
            *subKeys = counts.subkeys;
        if (maxSubKeyLength)
            *maxSubKeyLength = counts.maxSubkeyLength;
        if (maxClassLength)
            *maxClassLength = counts.maxClassLength;
        if (values)
            *values = counts.values;
        if (maxValueNameLength)
            *maxValueNameLength = counts.maxValueNameLength;
        if (maxValueLength)
            *maxValueLength = counts.maxValueLength;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        ToFileTime(record.writeTime, lastWriteTime);
        return 0;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR className,
                  DWORD* classLength, FILETIME* lastWriteTime)
{
    (void)reserved;
    if (!name || !nameLength || (className && !classLength))
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, KEY_ENUMERATE_SUB_KEYS, record))
            return s;
        RegKeyRecord child;
        if (LONG s = Store().SubkeyAt(record.id, index, child))
            return s;
        // Both buffers are measured before either is written, so a failure leaves name, class and
        // lengths untouched. This is also why the results of the CopyName calls below need no
        // check.
        if (static_cast<uint64_t>(child.name.size()) + 1 > *nameLength)
            return Status(ERROR_MORE_DATA);
        if (className && static_cast<uint64_t>(child.className.size()) + 1 > *classLength)
            return Status(ERROR_MORE_DATA);
        CopyName(child.name, name, nameLength);
        if (className)
            CopyName(child.className, className, classLength);
        ToFileTime(child.writeTime, lastWriteTime);
        return 0;
    });
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameLength)
{
    // RegEnumKeyEx writes the resulting length back, so it gets a local copy; the caller has to
    // rely on the terminating zero.
    DWORD length = nameLength;
    return RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize)
{
    (void)reserved;
    if (!valueName || !valueNameLength || (data && !dataSize))
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, KEY_QUERY_VALUE, record))
            return s;
        RegValueRecord value;
        if (LONG s = Store().ValueAt(record.id, index, value))
            return s;
        // The name comes before the data. If only the data buffer is too small, name, name length
        // and type are already filled in, and `dataSize` holds the size needed.
        if (LONG s = CopyName(value.name, valueName, valueNameLength))
            return s;
        if (type)
            *type = value.type;
        return CopyData(value.data, data, dataSize);
    });
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    (void)reserved;
    if (data && !dataSize)
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, KEY_QUERY_VALUE, record))
            return s;
        RegValueRecord value;
        // A null value name asks for the value with the empty name, as in RegSetValueEx and
        // RegDeleteValue.
        if (LONG s = Store().GetValue(record.id, valueName ? valueName : "", value))
            return s;
        // Set before the data is copied, so the type is known even when the call only asks for the
        // size or ends with ERROR_MORE_DATA.
        if (type)
            *type = value.type;
        return CopyData(value.data, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    (void)reserved;
    // Null data is accepted with size 0, which stores an empty value.
    if (!data && dataSize != 0)
        return Status(ERROR_INVALID_PARAMETER);
    const std::string_view name = valueName ? valueName : "";
    if (name.size() > REG_MAX_VALUE_NAME)
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, KEY_SET_VALUE, record))
            return s;
        // Needed besides the handle's rights: a predefined root passes KeyOfHandle without a
        // rights check, and a handle may have been opened before RegSetKeyWritable protected the
        // key.
        if (record.denyWrite)
            return Status(ERROR_ACCESS_DENIED);
        return Store().SetValue(record.id, name, type, data, dataSize);
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    // Null is refused, but an empty string is a valid path and means the handle's own key.
    if (!subKey)
        return Status(ERROR_INVALID_PARAMETER);
    return Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = OpenPath(key, subKey, record))
            return s;
        // A parent of 0 marks a root, which cannot be deleted. The starting handle's rights are
        // not consulted, only the key's own flag.
        if (record.parent == 0 || record.denyWrite)
            return Status(ERROR_ACCESS_DENIED);
        bool hasSubkeys = false;
        if (LONG s = Store().HasSubkeys(record.id, hasSubkeys))
            return s;
        // Only a key without subkeys is deleted here; RegDeleteTree removes whole branches.
        if (hasSubkeys)
            return Status(ERROR_ACCESS_DENIED);
        return Store().DeleteKey(record);
    });
}

LONG RegDeleteTree(HKEY key, LPCSTR subKey)
{
    // Without a subkey name the handle's key is emptied but stays. A root can therefore be emptied
    // this way, while a path that would delete the root itself is refused below.
    const bool keepKey = !subKey || !*subKey;
    return Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = OpenPath(key, subKey, record))
            return s;
        if (!keepKey && record.parent == 0)
            return Status(ERROR_ACCESS_DENIED);
        // The whole branch is checked before anything is deleted, so one protected key in it
        // refuses the call and leaves the branch complete.
        bool denied = false;
        if (LONG s = Store().SubtreeDenied(record.id, denied))
            return s;
        if (denied)
            return Status(ERROR_ACCESS_DENIED);
        return Store().DeleteSubtree(record, keepKey);
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    return Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = KeyOfHandle(key, KEY_SET_VALUE, record))
            return s;
        if (record.denyWrite)
            return Status(ERROR_ACCESS_DENIED);
        return Store().DeleteValue(record.id, valueName ? valueName : "");
    });
}

LONG RegFlushKey(HKEY key)
{
    const LONG status = Store().Run(false, [&]() -> LONG {
        RegKeyRecord record;
        return KeyOfHandle(key, 0, record);
    });
    // The lambda only validates the handle; the checkpoint follows after Run has returned and
    // concerns the store, not this key alone. Its outcome does not show in the returned status.
    if (status == 0)
        Store().Checkpoint();
    return status;
}

// This function and those down to RegSetKeySecurity first refuse missing required pointers, where
// they have any, and then leave the rest to NotImplemented. A missing pointer is therefore
// reported before a bad handle.
LONG RegSaveKey(HKEY key, LPCSTR file, void* securityAttributes)
{
    (void)securityAttributes;
    if (!file)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

LONG RegRestoreKey(HKEY key, LPCSTR file, DWORD flags)
{
    (void)flags;
    if (!file)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

LONG RegLoadKey(HKEY key, LPCSTR subKey, LPCSTR file)
{
    if (!subKey || !file)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

LONG RegUnLoadKey(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

LONG RegReplaceKey(HKEY key, LPCSTR subKey, LPCSTR newFile, LPCSTR oldFile)
{
    if (!newFile || !oldFile)
        return Status(ERROR_INVALID_PARAMETER);
    (void)subKey;
    return NotImplemented(key);
}

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous)
{
    (void)watchSubtree;
    (void)filter;
    (void)event;
    (void)asynchronous;
    // Returns at once even for a synchronous request, and the event is left untouched.
    return NotImplemented(key);
}

LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor, DWORD* size)
{
    (void)information;
    (void)descriptor;
    if (!size)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor)
{
    (void)information;
    if (!descriptor)
        return Status(ERROR_INVALID_PARAMETER);
    return NotImplemented(key);
}

BOOL GetComputerName(LPSTR buffer, DWORD* size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& name = LocalComputerName();
    // A null buffer works as a size query. For "VELMORIX" the failing call reports 9, which
    // includes the zero, while a successful one reports 8, which does not.
    if (!buffer || static_cast<uint64_t>(name.size()) + 1 > *size) {
        *size = static_cast<DWORD>(name.size()) + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

namespace {

// Counts the transactions this thread has begun and not yet ended; being per thread, it needs no
// lock.
thread_local int t_transactionDepth = 0;

}  // namespace

LONG RegBeginTransaction()
{
    const LONG status = Store().BeginTransaction();
    if (status == 0)
        ++t_transactionDepth;
    return status;
}

LONG RegEndTransaction(BOOL commit)
{
    // Refused before the store is reached, so a thread cannot end a transaction that only another
    // thread has begun.
    if (t_transactionDepth == 0)
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);  // this thread holds none
    // Lowered before the store answers, so a failed commit uses up its level too and must not be
    // ended again.
    --t_transactionDepth;
    return Store().EndTransaction(commit != FALSE);
}

int RegTransactionDepth()
{
    return t_transactionDepth;
}

// Checks neither the handle's rights nor the present denyWrite flag, since otherwise a protected
// key could not be made writable again. Handles already open keep their rights, but the writing
// functions test the flag on each call.
LONG RegSetKeyWritable(HKEY key, LPCSTR subKey, BOOL writable)
{
    return Store().Run(true, [&]() -> LONG {
        RegKeyRecord record;
        if (LONG s = OpenPath(key, subKey, record))
            return s;
        return Store().SetDenyWrite(record.id, writable == FALSE);
    });
}

std::string RegStoreMessage()
{
    return RegistryStore::ThreadMessage();
}
