// CRegistry: the installer's one way into the registry, keeping each failure in the object and in RegLastError.
#include "src/registry/CRegistry.h"

#include <cstring>
#include <new>

#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinSecurity.h"
#include "src/registry/RegLastError.h"

namespace {

// Buffer sizes the class uses for names, classes and texts.
constexpr DWORD NameBufferSize = 2048;
// Also the longest data ReadString can take; a longer value makes it fail.
constexpr DWORD TextBufferSize = 2048;
constexpr DWORD ComputerNameSize = 260;
// Registry key names have at most 255 characters, so a name and its zero fit.
constexpr DWORD TreeNameSize = 260;

// Length of a text that ends at its first zero byte or after `limit` bytes.
DWORD BoundedLength(const char* text, DWORD limit)
{
    // The bytes "ab", zero, "c" with limit 4 give 2; "abcd" without a zero gives 4.
    const void* zero = std::memchr(text, 0, limit);
    return zero ? static_cast<DWORD>(static_cast<const char*>(zero) - text) : limit;
}

// Expects the predefined root the caller named, not the handle a connection returned, which may
// have another value.
const char* RootNameOf(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS)
        return "HKEY_USERS";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (root == HKEY_PERFORMANCE_DATA)
        return "HKEY_PERFORMANCE_DATA";
    if (root == HKEY_CURRENT_CONFIG)
        return "HKEY_CURRENT_CONFIG";
    if (root == HKEY_DYN_DATA)
        return "HKEY_DYN_DATA";
    return "Unknown";
}

}  // namespace

// `root` and `subkey` are set only on success. "HKEY_USERS\.DEFAULT\Software" gives HKEY_USERS and
// ".DEFAULT\Software"; short forms such as "HKLM" are refused.
bool ParseRegistryPath(const char* path, HKEY& root, CString& subkey)
{
    if (!path)
        return false;
    const char* slash = std::strchr(path, '\\');
    if (!slash)
        return false;
    const CString name(path, static_cast<int>(slash - path));
    const struct {
        const char* name;
        HKEY key;
    } roots[] = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_USERS", HKEY_USERS},
    };
    for (const auto& candidate : roots) {
        if (name.CompareNoCase(candidate.name) == 0) {
            root = candidate.key;
            // A path that ends at its first backslash yields an empty subkey and still succeeds.
            subkey = slash + 1;
            return true;
        }
    }
    return false;
}

const CRuntimeClass CRegistry::classCRegistry = {"CRegistry", sizeof(CRegistry), 0xFFFF, nullptr,
                                                 &CObject::classCObject};

CRegistry::CRegistry() = default;

const CRuntimeClass* CRegistry::GetRuntimeClass() const
{
    return &classCRegistry;
}

CRegistry::~CRegistry()
{
    // In a destructor this virtual call runs CRegistry's own CloseKey, whatever a derived class
    // overrides.
    if (RootHandle)
        CloseKey();
    // CloseKey has already released the key if a root was connected; this covers a key held
    // without a root.
    if (KeyHandle)
        RegCloseKey(KeyHandle);
    RootHandle = nullptr;
    Reset();
}

// Forgets the key without closing it, so KeyHandle must have been closed before. RootHandle is
// left alone and has to be cleared by the caller.
void CRegistry::Reset()
{
    KeyHandle = nullptr;
    Status = 0;
    ClassText.Empty();
    Machine.Empty();
    OpenedKey.Empty();
    RootText.Empty();
    Subkeys = 0;
    Values = 0;
    MaxSubkeyLen = 0;
    MaxClassLen = 0;
    MaxValueNameLen = 0;
    MaxValueLen = 0;
    SecurityLen = 0;
    LastWriteTime = {0, 0};
}

// The common exit for failures: it records the status in the object and in RegLastError and
// returns FALSE, so that callers can return its result directly.
BOOL CRegistry::Failed(LONG status)
{
    Status = status;
    NoteRegistryFailure(status);
    return FALSE;
}

BOOL CRegistry::MissingArgument()
{
    return Failed(static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

// Closes the key before the root it was opened from. With no root connected it succeeds and leaves
// Status and the texts as they are.
BOOL CRegistry::CloseKey()
{
    if (KeyHandle) {
        RegCloseKey(KeyHandle);
        KeyHandle = nullptr;
    }
    if (!RootHandle)
        return TRUE;
    Status = RegCloseKey(RootHandle);
    // If the root cannot be closed, its handle and the texts stay, so the call can be repeated.
    if (Status != 0) {
        NoteRegistryFailure(Status);
        return FALSE;
    }
    RootHandle = nullptr;
    Reset();
    return TRUE;
}

// Overwrites RootHandle without closing it, so an earlier connection has to be ended with CloseKey
// first, as IncrementSharedCount does between its read and its write.
BOOL CRegistry::ConnectRoot(HKEY root, const char* computerName)
{
    try {
        if (root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER) {
            // These two exist on the local computer only.
            if (computerName)
                return Failed(static_cast<LONG>(ERROR_INVALID_HANDLE));
            RootHandle = root;
            Status = 0;
        } else {
            // A null computer name means the local computer.
            Status = RegConnectRegistry(computerName, root, &RootHandle);
        }
        if (Status != 0)
            return Failed(Status);
        if (computerName) {
            Machine = computerName;
        } else {
            char name[ComputerNameSize] = {};
            DWORD size = ComputerNameSize;
            // Not knowing the local name does not fail the connection; the name is then just
            // empty.
            Machine = GetComputerName(name, &size) ? name : "";
        }
        RootText = RootNameOf(root);
        return TRUE;
    } catch (...) {
        // Copying the texts can throw, for instance when memory runs out. The exception becomes a
        // status, so callers need to look at the return value only.
        return Failed(static_cast<LONG>(ERROR_EXCEPTION_IN_SERVICE));
    }
}

// Creates the key below the connected root, or opens it if it exists, and leaves it open as the
// current key. `disposition` may be null and is written only on success.
BOOL CRegistry::CreateKey(const char* subkey, const char* className, DWORD options, REGSAM access,
                          void* securityAttributes, DWORD* disposition)
{
    try {
        if (!subkey)
            return MissingArgument();
        const char* keyClass = className ? className : "";
        // The former key is closed before the attempt, so after a failure no key is open at all.
        if (KeyHandle) {
            RegCloseKey(KeyHandle);
            KeyHandle = nullptr;
        }
        DWORD outcome = 0;
        Status = RegCreateKeyEx(RootHandle, subkey, 0, const_cast<LPSTR>(keyClass), options, access,
                                securityAttributes, &KeyHandle, &outcome);
        if (Status != 0) {
            KeyHandle = nullptr;
            return Failed(Status);
        }
        if (disposition)
            *disposition = outcome;
        OpenedKey = subkey;
        return TRUE;
    } catch (...) {
        return Failed(static_cast<LONG>(ERROR_EXCEPTION_IN_SERVICE));
    }
}

// Deletes depth first, because RegDeleteKey refuses a key that still has subkeys: for A with B and
// C it removes B, then C, then A. It returns the plain status and records nothing, so that
// DeleteKeyTree notes a failure once and not at each level.
LONG CRegistry::DeleteTree(HKEY parent, const char* name)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key);
    if (opened != 0)
        return opened;
    // Each level of the recursion needs its own name buffer; on the heap it does not add to the
    // stack used by deep trees.
    char* subkey = new (std::nothrow) char[TreeNameSize];
    if (!subkey) {
        RegCloseKey(key);
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Always the first subkey, since each one is gone once deleted. A subkey
    // that cannot be deleted ends the whole operation with its status, for
    // asking again would return the same subkey for ever.
    while (RegEnumKey(key, 0, subkey, TreeNameSize) == 0) {
        const LONG deleted = DeleteTree(key, subkey);
        if (deleted != 0) {
            delete[] subkey;
            RegCloseKey(key);
            return deleted;
        }
    }
    delete[] subkey;
    // The handle is closed before the deletion, since Windows keeps a deleted key until its last
    // handle is closed.
    RegCloseKey(key);
    return RegDeleteKey(parent, name);
}

// A name without a backslash is a subkey of the open key; a name with one is a path from the
// connected root. "Software\Foo\Bar" opens "Software\Foo" and deletes "Bar" there, and
// "Software\Foo" remains the open key afterwards.
BOOL CRegistry::DeleteKeyTree(const char* name)
{
    try {
        if (!name)
            return MissingArgument();
        HKEY parent = KeyHandle;
        CString leaf(name);
        const char* slash = std::strrchr(name, '\\');
        if (slash) {
            const CString remembered = OpenedKey;
            if (!OpenKey(CString(name, static_cast<int>(slash - name)), KEY_ALL_ACCESS)) {
                OpenedKey = remembered;
                return FALSE;
            }
            parent = KeyHandle;
            leaf = slash + 1;
        }
        // A success is not written to Status, so the return value is what tells the outcome.
        const LONG result = DeleteTree(parent, leaf);
        if (result == 0)
            return TRUE;
        return Failed(result);
    } catch (...) {
        return Failed(static_cast<LONG>(ERROR_EXCEPTION_IN_SERVICE));
    }
}

BOOL CRegistry::DeleteValue(const char* name)
{
    if (!name)
        return MissingArgument();
    Status = RegDeleteValue(KeyHandle, name);
    return Status == 0 ? TRUE : Failed(Status);
}

// Call with index 0, 1, 2 and so on until it returns FALSE. The end of the list is a failure like
// the others and reaches RegLastError too; LastStatus then holds ERROR_NO_MORE_ITEMS.
BOOL CRegistry::EnumSubkey(DWORD index, CString& name, CString& className)
{
    char nameBuffer[NameBufferSize] = {};
    char classBuffer[NameBufferSize] = {};
    // One less than the buffer, so that a zero is left at its end in any case.
    DWORD nameLength = NameBufferSize - 1;
    DWORD classLength = NameBufferSize - 1;
    // LastWriteTime now holds the time of the listed subkey, no longer that of the open key.
    Status = RegEnumKeyEx(KeyHandle, index, nameBuffer, &nameLength, nullptr, classBuffer, &classLength,
                          &LastWriteTime);
    if (Status != 0)
        return Failed(Status);
    name = nameBuffer;
    className = classBuffer;
    return TRUE;
}

// `size` is the room in `data` on entry and the number of bytes stored on return, so it must be
// set again before each call. `name` changes only on success.
BOOL CRegistry::EnumValue(DWORD index, CString& name, DWORD& type, BYTE* data, DWORD& size)
{
    try {
        char nameBuffer[NameBufferSize] = {};
        DWORD nameLength = NameBufferSize;
        Status = RegEnumValue(KeyHandle, index, nameBuffer, &nameLength, nullptr, &type, data, &size);
        if (Status != 0)
            return Failed(Status);
        name = nameBuffer;
        return TRUE;
    } catch (...) {
        return Failed(static_cast<LONG>(ERROR_EXCEPTION_IN_SERVICE));
    }
}

// Waits until the changes are on disk; Windows otherwise writes them later by itself, so ordinary
// writes do not need this.
BOOL CRegistry::FlushKey()
{
    Status = RegFlushKey(KeyHandle);
    return Status == 0 ? TRUE : Failed(Status);
}

BOOL CRegistry::ReadBytes(const char* name, CByteArray& bytes)
{
    // Asked anew each time, as a value written since the key was opened may be longer than the
    // maximum known so far.
    QueryKeyInfo();
    const DWORD capacity = MaxValueLen;
    // Room for the longest value of the key, so one read is enough. A key whose values are all
    // empty still gets one byte.
    BYTE* buffer = new (std::nothrow) BYTE[capacity > 0 ? capacity : 1];
    if (!buffer) {
        Status = static_cast<LONG>(GetLastError());
        return FALSE;
    }
    DWORD type = 0;
    DWORD size = capacity;
    const BOOL read = ReadRaw(name, &type, buffer, &size);
    if (read) {
        // `size` is now the length of this value: with a longest value of 40 bytes and 12 read,
        // the array gets 12. On failure the caller's array keeps its contents.
        bytes.SetSize(static_cast<int>(size));
        if (size > 0)
            std::memcpy(bytes.GetData(), buffer, size);
    }
    delete[] buffer;
    return read;
}

// The class is known only after QueryKeyInfo has run; opening a key does not fetch it.
BOOL CRegistry::KeyClass(CString& text)
{
    text = ClassText;
    return TRUE;
}

BOOL CRegistry::MachineName(CString& text)
{
    text = Machine;
    return TRUE;
}

BOOL CRegistry::ReadDword(const char* name, DWORD& value)
{
    DWORD type = REG_DWORD;
    // Longer data do not fit and make the read fail with ERROR_MORE_DATA instead of overrunning
    // `value`.
    DWORD size = sizeof(DWORD);
    return ReadRaw(name, &type, reinterpret_cast<BYTE*>(&value), &size);
}

// Status also returns to 0 when a later call succeeds, so read it right after the call in
// question.
LONG CRegistry::LastStatus()
{
    return Status;
}

BOOL CRegistry::KeyPath(CString& text)
{
    text = OpenedKey;
    return TRUE;
}

// The count is kept, so subkeys added later show up only after the next OpenKey or after a call
// that runs QueryKeyInfo, as ReadBytes and ReadMultiString do.
DWORD CRegistry::SubkeyCount()
{
    QueryInfoOnce();
    return Subkeys;
}

DWORD CRegistry::ValueCount()
{
    QueryInfoOnce();
    return Values;
}

void CRegistry::QueryInfoOnce()
{
    if (!InfoQueried && KeyHandle) {
        // Set before the query, so a query that fails is not repeated at each call.
        InfoQueried = true;
        QueryKeyInfo();  // a failure leaves the counts of before, as at the open
    }
}

BOOL CRegistry::RootName(CString& text)
{
    text = RootText;
    return TRUE;
}

// `size` goes in as the room at `descriptor`. If that is too small, the call fails with
// ERROR_INSUFFICIENT_BUFFER and `size` holds the bytes needed.
BOOL CRegistry::ReadKeySecurity(SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor, DWORD& size)
{
    if (!descriptor)
        return MissingArgument();
    Status = RegGetKeySecurity(KeyHandle, information, descriptor, &size);
    return Status == 0 ? TRUE : Failed(Status);
}

// Data of more than 2048 bytes fail with ERROR_MORE_DATA, and a failed read empties `text`.
// Variables in a REG_EXPAND_SZ value are returned unexpanded.
BOOL CRegistry::ReadString(const char* name, CString& text)
{
    if (!name)
        return MissingArgument();
    // Zeroed, because stored text may lack its final zero; the text then ends where the data end.
    char buffer[TextBufferSize] = {};
    DWORD type = REG_SZ;
    DWORD size = TextBufferSize;
    if (!ReadRaw(name, &type, reinterpret_cast<BYTE*>(buffer), &size)) {
        text.Empty();
        return FALSE;
    }
    // The text ends at the first zero byte, or at the end of the buffer when data fill it.
    text = CString(buffer, static_cast<int>(BoundedLength(buffer, TextBufferSize)));
    return TRUE;
}

BOOL CRegistry::ReadMultiString(const char* name, CStringList& list)
{
    QueryKeyInfo();
    const DWORD capacity = MaxValueLen;
    // The extra byte keeps the allocation from being empty when the longest value has no data.
    char* buffer = new (std::nothrow) char[static_cast<size_t>(capacity) + 1];
    if (!buffer) {
        Status = static_cast<LONG>(GetLastError());
        return FALSE;
    }
    DWORD type = 0;
    DWORD size = capacity;
    const BOOL read = ReadRaw(name, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (read) {
        // The list is emptied only now, so a failed read leaves the caller's entries in place.
        list.RemoveAll();
        // Each text ends at its zero byte; data that lack the final zeros end at their size.
        DWORD at = 0;
        // For "a", zero, "bc", zero, zero (6 bytes) `at` goes 0, 2, 5 and stops at the empty text.
        // For "ab" without zeros it goes from 0 to 3, past the size of 2, and stops as well.
        while (at < size && buffer[at] != '\0') {
            const DWORD length = BoundedLength(buffer + at, size - at);
            list.AddTail(CString(buffer + at, static_cast<int>(length)));
            at += length + 1;
        }
    }
    delete[] buffer;
    return read;
}

// The type of the second argument selects the form of the read. Windows takes a null name for the
// key's default value, but the Read overloads refuse it; an empty name reaches that value.
BOOL CRegistry::Read(const char* name, CStringList& list)
{
    if (!name)
        return MissingArgument();
    return ReadMultiString(name, list);
}

BOOL CRegistry::Read(const char* name, CString& text)
{
    if (!name)
        return MissingArgument();
    return ReadString(name, text);
}

BOOL CRegistry::Read(const char* name, DWORD& value)
{
    if (!name)
        return MissingArgument();
    return ReadDword(name, value);
}

BOOL CRegistry::Read(const char* name, CByteArray& bytes)
{
    if (!name)
        return MissingArgument();
    return ReadBytes(name, bytes);
}

// Mounts the file as a subkey of the connected root, which Windows allows only below
// HKEY_LOCAL_MACHINE and HKEY_USERS. The process needs the backup and restore privileges already
// enabled, as nothing here enables them.
BOOL CRegistry::LoadHive(const char* subkey, const char* fileName)
{
    if (!subkey || !fileName)
        return MissingArgument();
    Status = RegLoadKey(RootHandle, subkey, fileName);
    return Status == 0 ? TRUE : Failed(Status);
}

// One call reports one change, so a caller that goes on watching must call again. With
// `asynchronous` FALSE the thread blocks here until a change happens; with TRUE the call returns
// at once and `event` is signalled later.
BOOL CRegistry::WatchKey(HANDLE event, DWORD filter, BOOL watchSubtree, BOOL asynchronous)
{
    Status = RegNotifyChangeKeyValue(KeyHandle, watchSubtree, filter, event, asynchronous);
    return Status == 0 ? TRUE : Failed(Status);
}

// On failure no key is open, since the former one is closed first, while OpenedKey keeps its text.
BOOL CRegistry::OpenKey(const char* subkey, REGSAM access)
{
    try {
        if (KeyHandle) {
            RegCloseKey(KeyHandle);
            KeyHandle = nullptr;
        }
        // Always relative to the connected root, never to the key open before.
        Status = RegOpenKeyEx(RootHandle, subkey, 0, access, &KeyHandle);
        if (Status != 0) {
            KeyHandle = nullptr;
            return Failed(Status);
        }
        // The key's counts are queried when they are asked for (SubkeyCount, ValueCount): counting
        // costs a scan of the key, which a write of one value has no use for.
        InfoQueried = false;
        OpenedKey = subkey;
        return TRUE;
    } catch (...) {
        return Failed(static_cast<LONG>(ERROR_EXCEPTION_IN_SERVICE));
    }
}

// Refreshes the counts, maxima, class and write time of the open key together. MaxValueLen is in
// bytes, which is why the read methods can size their buffers by it.
BOOL CRegistry::QueryKeyInfo()
{
    char classBuffer[TextBufferSize] = {};
    DWORD classLength = TextBufferSize - 1;
    Status = RegQueryInfoKey(KeyHandle, classBuffer, &classLength, nullptr, &Subkeys, &MaxSubkeyLen, &MaxClassLen,
                             &Values, &MaxValueNameLen, &MaxValueLen, &SecurityLen, &LastWriteTime);
    if (Status != 0)
        return Failed(Status);
    ClassText = classBuffer;
    return TRUE;
}

// The typed reads all end here. `size` is the capacity on entry and the length of the data on
// return. A value that does not exist is a failure too, so merely probing for one changes
// RegLastError.
BOOL CRegistry::ReadRaw(const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    Status = RegQueryValueEx(KeyHandle, name, nullptr, type, data, size);
    return Status == 0 ? TRUE : Failed(Status);
}

// Windows puts the new file in place at the next system start and keeps the old hive under
// `backupFile`; until then the key reads as before.
BOOL CRegistry::ReplaceHive(const char* subkey, const char* newFile, const char* backupFile)
{
    if (!subkey || !newFile || !backupFile)
        return MissingArgument();
    Status = RegReplaceKey(KeyHandle, subkey, newFile, backupFile);
    return Status == 0 ? TRUE : Failed(Status);
}

// Replaces the contents of the open key, subkeys included, with those saved in the file.
BOOL CRegistry::RestoreKey(const char* fileName, DWORD flags)
{
    if (!fileName)
        return MissingArgument();
    Status = RegRestoreKey(KeyHandle, fileName, flags);
    if (Status == 0)
        return TRUE;
    // Once more with the restore privilege enabled; without a way to enable
    // it the first attempt's status stands and RegLastError is not touched.
    const LONG first = Status;
    // Starts as null and is closed on each path after the open succeeds.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        Status = first;
        return FALSE;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges also reports success when the account does not hold the privilege; the
    // second attempt then fails and its status is the one kept.
    if (!LookupPrivilegeValue(nullptr, "SeRestorePrivilege", &privileges.Privileges[0].Luid) ||
        !AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
        CloseHandle(token);
        Status = first;
        return FALSE;
    }
    // From here the second status counts, and a failure goes to RegLastError. The privilege stays
    // enabled for the process.
    Status = RegRestoreKey(KeyHandle, fileName, flags);
    CloseHandle(token);
    return Status == 0 ? TRUE : Failed(Status);
}

// The file must not exist yet, and the backup privilege must already be enabled; unlike
// RestoreKey, this makes no second attempt.
BOOL CRegistry::SaveKey(const char* fileName, void* securityAttributes)
{
    if (!fileName)
        return MissingArgument();
    Status = RegSaveKey(KeyHandle, fileName, securityAttributes);
    return Status == 0 ? TRUE : Failed(Status);
}

BOOL CRegistry::WriteBytes(const char* name, const CByteArray& bytes)
{
    const DWORD size = static_cast<DWORD>(bytes.GetSize());
    // At least one byte, as Write refuses a null pointer; an empty array is thus stored as a value
    // of length 0.
    BYTE* buffer = new (std::nothrow) BYTE[size > 0 ? size : 1];
    if (!buffer) {
        Status = static_cast<LONG>(GetLastError());
        return FALSE;
    }
    if (size > 0)
        std::memcpy(buffer, bytes.GetData(), size);
    const BOOL written = Write(name, REG_BINARY, buffer, size);
    delete[] buffer;
    return written;
}

BOOL CRegistry::WriteDword(const char* name, DWORD value)
{
    return Write(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(DWORD));
}

BOOL CRegistry::WriteKeySecurity(SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor)
{
    if (!descriptor)
        return MissingArgument();
    Status = RegSetKeySecurity(KeyHandle, information, descriptor);
    return Status == 0 ? TRUE : Failed(Status);
}

// "abc" is stored as 4 bytes and an empty text as 1. A null text reaches Write as null data and is
// refused there.
BOOL CRegistry::WriteString(const char* name, const char* text)
{
    // The terminating zero is part of the data.
    const DWORD size = text ? static_cast<DWORD>(std::strlen(text) + 1) : 0;
    return Write(name, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

BOOL CRegistry::WriteMultiString(const char* name, const CStringList& list)
{
    // One closing zero plus each text with its own: "a" and "bc" need 1 + 2 + 3 = 6 bytes, an
    // empty list 1.
    size_t total = 1;
    for (const CString& item : list.Items())
        total += static_cast<size_t>(item.GetLength()) + 1;
    // The registry takes the size as a DWORD, so a larger total would be cut off by the cast
    // below.
    if (total > 0xFFFFFFFFu)
        return MissingArgument();
    char* buffer = new (std::nothrow) char[total];
    if (!buffer) {
        Status = static_cast<LONG>(GetLastError());
        return FALSE;
    }
    size_t at = 0;
    for (const CString& item : list.Items()) {
        std::memcpy(buffer + at, item.str().data(), item.str().size());
        at += item.str().size();
        buffer[at++] = '\0';
    }
    // `at` is now total - 1, the last byte of the buffer. This second zero in a row marks the end
    // of the list.
    buffer[at] = '\0';
    const BOOL written = Write(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(buffer), static_cast<DWORD>(total));
    delete[] buffer;
    return written;
}

// The typed writes all end here. Null data are refused even with size 0, so a value without data
// needs a pointer that is not null.
BOOL CRegistry::Write(const char* name, DWORD type, const BYTE* data, DWORD size)
{
    if (!name || !data)
        return MissingArgument();
    Status = RegSetValueEx(KeyHandle, name, 0, type, data, size);
    return Status == 0 ? TRUE : Failed(Status);
}

// The argument's type decides the stored type: text becomes REG_SZ, a list REG_MULTI_SZ, a DWORD
// REG_DWORD and a byte array REG_BINARY.
BOOL CRegistry::Write(const char* name, const char* text)
{
    if (!name)
        return MissingArgument();
    return WriteString(name, text);
}

BOOL CRegistry::Write(const char* name, const CStringList& list)
{
    if (!name)
        return MissingArgument();
    return WriteMultiString(name, list);
}

BOOL CRegistry::Write(const char* name, DWORD value)
{
    if (!name)
        return MissingArgument();
    return WriteDword(name, value);
}

BOOL CRegistry::Write(const char* name, const CByteArray& bytes)
{
    if (!name)
        return MissingArgument();
    return WriteBytes(name, bytes);
}

// Windows refuses this while a key inside the hive is still open, so close such keys first. It
// needs the same privileges as loading.
BOOL CRegistry::UnloadHive(const char* subkey)
{
    if (!subkey)
        return MissingArgument();
    Status = RegUnLoadKey(KeyHandle, subkey);
    return Status == 0 ? TRUE : Failed(Status);
}
