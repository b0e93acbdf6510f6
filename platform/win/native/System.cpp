// The one translation unit of the native platform layer that includes <windows.h>: the system calls of System.h.
#include "platform/win/native/System.h"

// The whole system header: COM's headers need its user-interface types. No name of ours meets it here.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <ole2.h>

namespace {

// Our platform types have the layout of the system's (checked against the sizes Win32 documents for i686).
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2);
// The callers' structures arrive as void* and are used as the system's types, so a wrong size
// would make the system read or write past them. The build stops instead.
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16 && sizeof(GUID) == 16);
// 44 bytes of attributes, times, sizes and reserved fields, then names of 260 and 14 characters:
// 318, padded to 320.
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
// These two contain pointers or handles, so their sizes are checked only where a pointer has 4
// bytes; elsewhere the first operand makes the check true.
static_assert(sizeof(void*) != 4 || (sizeof(STARTUPINFOA) == 68 && sizeof(PROCESS_INFORMATION) == 16));
// A count of 4 bytes and one entry of 12 (a LUID of 8, attributes of 4) give 16.
static_assert(sizeof(LUID) == 8 && sizeof(TOKEN_PRIVILEGES) == 16);

// DWORD is unsigned long and U32 is uint32_t: equal in width but distinct types, so pointers need
// a cast where values convert by themselves. Null stays null, which keeps optional outputs
// optional.
DWORD* D(sys::U32* p) { return reinterpret_cast<DWORD*>(p); }
LONG* L(int32_t* p) { return reinterpret_cast<LONG*>(p); }
HKEY K(void* key) { return static_cast<HKEY>(key); }
// Casts the address of the caller's void* slot, so the system stores the opened key straight into
// it.
PHKEY PK(void** key) { return reinterpret_cast<PHKEY>(key); }
FILETIME* FT(void* t) { return static_cast<FILETIME*>(t); }
const FILETIME* CFT(const void* t) { return static_cast<const FILETIME*>(t); }
LPSECURITY_ATTRIBUTES SA(void* s) { return static_cast<LPSECURITY_ATTRIBUTES>(s); }
// Unlike the pointer casts above, this one dereferences, so the GUID must not be null.
const CLSID& ID(const void* g) { return *static_cast<const CLSID*>(g); }

}  // namespace

namespace sys {

// Throughout this namespace the leading :: names the system's function; without it the wrapper
// would find its own name and call itself.
U32 GetLastError() { return ::GetLastError(); }
void SetLastError(U32 code) { ::SetLastError(code); }
U32 FormatMessageA(U32 flags, const void* source, U32 id, U32 language, char* buffer, U32 size, void* arguments)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really the address of a pointer that receives
    // a block to be released with LocalFree.
    return ::FormatMessageA(flags, source, id, language, buffer, size, static_cast<va_list*>(arguments));
}
void* LocalAlloc(unsigned flags, size_t bytes) { return ::LocalAlloc(flags, bytes); }
// Returns null on success and the same handle on failure.
void* LocalFree(void* memory) { return ::LocalFree(memory); }

// The int results of these wrappers are the system's BOOL: zero is failure, with the reason in
// GetLastError.
int CreateDirectoryA(const char* path, void* security) { return ::CreateDirectoryA(path, SA(security)); }
int RemoveDirectoryA(const char* path) { return ::RemoveDirectoryA(path); }
int DeleteFileA(const char* path) { return ::DeleteFileA(path); }
int CopyFileA(const char* existing, const char* target, int failIfExists)
{
    return ::CopyFileA(existing, target, failIfExists);
}
// Fails when the target exists; MoveFileExA with MoveReplaceExisting is the call that replaces a
// file.
int MoveFileA(const char* existing, const char* target) { return ::MoveFileA(existing, target); }
// Failure is INVALID_FILE_ATTRIBUTES (all bits set), not zero.
U32 GetFileAttributesA(const char* path) { return ::GetFileAttributesA(path); }
int SetFileAttributesA(const char* path, U32 attributes) { return ::SetFileAttributesA(path, attributes); }
// Failure is INVALID_HANDLE_VALUE, not null, so a null test does not catch it.
void* CreateFileA(const char* path, U32 access, U32 share, void* security, U32 disposition, U32 flags, void* templ)
{
    return ::CreateFileA(path, access, share, SA(security), disposition, flags, templ);
}
int ReadFile(void* file, void* buffer, U32 toRead, U32* read, void* overlapped)
{
    // At the end of a file a synchronous read succeeds with a count of zero, so the loop of a
    // reader must look at the count too.
    return ::ReadFile(file, buffer, toRead, D(read), static_cast<LPOVERLAPPED>(overlapped));
}
int WriteFile(void* file, const void* buffer, U32 toWrite, U32* written, void* overlapped)
{
    return ::WriteFile(file, buffer, toWrite, D(written), static_cast<LPOVERLAPPED>(overlapped));
}
U32 SetFilePointer(void* file, int32_t distance, int32_t* high, U32 method)
{
    // With a high part the distance is a 64-bit value in two halves. Then 0xFFFFFFFF may be a
    // valid low half, and only GetLastError tells it from a failure.
    return ::SetFilePointer(file, distance, L(high), method);
}
U32 GetFileSize(void* file, U32* high) { return ::GetFileSize(file, D(high)); }
int GetFileTime(void* file, void* creation, void* access, void* write)
{
    // Any of the three times may be null when the caller does not want it.
    return ::GetFileTime(file, FT(creation), FT(access), FT(write));
}
int SetFileTime(void* file, const void* creation, const void* access, const void* write)
{
    return ::SetFileTime(file, CFT(creation), CFT(access), CFT(write));
}
int CloseHandle(void* handle) { return ::CloseHandle(handle); }
void* FindFirstFileA(const char* pattern, void* data)
{
    // The search handle is closed with FindClose, not CloseHandle; failure is
    // INVALID_HANDLE_VALUE.
    return ::FindFirstFileA(pattern, static_cast<WIN32_FIND_DATAA*>(data));
}
// Zero also ends a normal search; the last error is then ERROR_NO_MORE_FILES.
int FindNextFileA(void* find, void* data) { return ::FindNextFileA(find, static_cast<WIN32_FIND_DATAA*>(data)); }
int FindClose(void* find) { return ::FindClose(find); }
// The result has two meanings. For "C:\Temp", a buffer of 8 gives 7, the length without the
// terminator; a buffer of 4 gives 8, the size needed with it.
U32 GetCurrentDirectoryA(U32 size, char* buffer) { return ::GetCurrentDirectoryA(size, buffer); }
int SetCurrentDirectoryA(const char* path) { return ::SetCurrentDirectoryA(path); }
unsigned GetSystemDirectoryA(char* buffer, unsigned size) { return ::GetSystemDirectoryA(buffer, size); }
unsigned GetWindowsDirectoryA(char* buffer, unsigned size) { return ::GetWindowsDirectoryA(buffer, size); }
U32 GetFullPathNameA(const char* path, U32 size, char* buffer, char** filePart)
{
    // The file part points into the caller's buffer, so it lives as long as that does. The path
    // need not exist.
    return ::GetFullPathNameA(path, size, buffer, filePart);
}
int MoveFileExA(const char* existing, const char* target, U32 flags)
{
    // System.h spells these flags as plain numbers because it cannot see the system's header; here
    // they are held to the real values.
    static_assert(MoveReplaceExisting == MOVEFILE_REPLACE_EXISTING && MoveDelayUntilReboot == MOVEFILE_DELAY_UNTIL_REBOOT);
    // A null target together with MoveDelayUntilReboot asks for deletion at the next start.
    return ::MoveFileExA(existing, target, flags);
}
U32 GetTempPathA(U32 size, char* buffer) { return ::GetTempPathA(size, buffer); }
unsigned GetTempFileNameA(const char* directory, const char* prefix, unsigned unique, char* name)
{
    // With unique 0 the system picks a free name and creates an empty file under it, so a later
    // move onto that name must be allowed to replace. The name buffer needs MAX_PATH bytes.
    return ::GetTempFileNameA(directory, prefix, unique, name);
}
U32 GetModuleFileNameA(void* module, char* buffer, U32 size)
{
    // A null module means the running program. A path that does not fit is cut and the result
    // equals size, so only a smaller result is a whole path.
    return ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
}
int FileIdentity(void* file, U32* volume, U32* indexHigh, U32* indexLow)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // On failure the three outputs stay untouched. The index is unique only within a volume, so
    // all three values must be compared.
    if (!::GetFileInformationByHandle(file, &info))
        return FALSE;
    *volume = info.dwVolumeSerialNumber;
    *indexHigh = info.nFileIndexHigh;
    *indexLow = info.nFileIndexLow;
    return TRUE;
}

// Uses the zone's present daylight-saving state, not the one in force at the converted time.
int FileTimeToLocalFileTime(const void* utc, void* local) { return ::FileTimeToLocalFileTime(CFT(utc), FT(local)); }
int LocalFileTimeToFileTime(const void* local, void* utc) { return ::LocalFileTimeToFileTime(CFT(local), FT(utc)); }
int FileTimeToSystemTime(const void* time, void* system)
{
    return ::FileTimeToSystemTime(CFT(time), static_cast<SYSTEMTIME*>(system));
}
int SystemTimeToFileTime(const void* system, void* time)
{
    return ::SystemTimeToFileTime(static_cast<const SYSTEMTIME*>(system), FT(time));
}
void GetLocalTime(void* time) { ::GetLocalTime(static_cast<SYSTEMTIME*>(time)); }
// Gives -1, 0 or 1 as the first time is earlier, equal or later.
int32_t CompareFileTime(const void* a, const void* b) { return ::CompareFileTime(CFT(a), CFT(b)); }

int32_t RegConnectRegistryA(const char* machine, void* key, void** result)
{
    // The registry calls return their error code directly, with zero for success; they do not
    // report through GetLastError.
    return ::RegConnectRegistryA(machine, K(key), PK(result));
}
int32_t RegOpenKeyExA(void* key, const char* subKey, U32 options, U32 desired, void** result)
{
    return ::RegOpenKeyExA(K(key), subKey, options, desired, PK(result));
}
int32_t RegCreateKeyExA(void* key, const char* subKey, U32 reserved, char* className, U32 options, U32 desired,
                        void* security, void** result, U32* disposition)
{
    // The disposition tells whether the key was created or only opened; it may be null.
    return ::RegCreateKeyExA(K(key), subKey, reserved, className, options, desired, SA(security), PK(result),
                             D(disposition));
}
int32_t RegCloseKey(void* key) { return ::RegCloseKey(K(key)); }
int32_t RegQueryInfoKeyA(void* key, char* className, U32* classLength, U32* reserved, U32* subKeys,
                         U32* maxSubKeyLength, U32* maxClassLength, U32* values, U32* maxValueNameLength,
                         U32* maxValueLength, U32* securityDescriptorSize, void* lastWriteTime)
{
    // Outputs that are not wanted may be null. The longest name lengths leave out the terminator,
    // so a buffer sized from them needs one more character.
    return ::RegQueryInfoKeyA(K(key), className, D(classLength), D(reserved), D(subKeys), D(maxSubKeyLength),
                              D(maxClassLength), D(values), D(maxValueNameLength), D(maxValueLength),
                              D(securityDescriptorSize), FT(lastWriteTime));
}
int32_t RegEnumKeyExA(void* key, U32 index, char* name, U32* nameLength, U32* reserved, char* className,
                      U32* classLength, void* lastWriteTime)
{
    // The name length goes in as the buffer size and comes out as the length without terminator,
    // so it must be set again before each call of an enumeration.
    return ::RegEnumKeyExA(K(key), index, name, D(nameLength), D(reserved), className, D(classLength),
                           FT(lastWriteTime));
}
int32_t RegEnumValueA(void* key, U32 index, char* name, U32* nameLength, U32* reserved, U32* type, uint8_t* data,
                      U32* dataSize)
{
    // Both the name length and the data size are overwritten here and need resetting for each
    // index.
    return ::RegEnumValueA(K(key), index, name, D(nameLength), D(reserved), D(type), data, D(dataSize));
}
int32_t RegQueryValueExA(void* key, const char* name, U32* reserved, U32* type, uint8_t* data, U32* dataSize)
{
    // Null data with a size pointer asks only for the size. Stored text may lack its terminator,
    // so a reader must not count on one.
    return ::RegQueryValueExA(K(key), name, D(reserved), D(type), data, D(dataSize));
}
int32_t RegSetValueExA(void* key, const char* name, U32 reserved, U32 type, const uint8_t* data, U32 dataSize)
{
    // For text the size includes the terminator.
    return ::RegSetValueExA(K(key), name, reserved, type, data, dataSize);
}
// Refuses a key that still has subkeys; RegDeleteTreeA below removes them too.
int32_t RegDeleteKeyA(void* key, const char* subKey) { return ::RegDeleteKeyA(K(key), subKey); }
int32_t RegDeleteTreeA(void* key, const char* subKey) { return ::RegDeleteTreeA(K(key), subKey); }
int32_t RegDeleteValueA(void* key, const char* name) { return ::RegDeleteValueA(K(key), name); }
int32_t RegFlushKey(void* key) { return ::RegFlushKey(K(key)); }
// Saving needs the backup privilege enabled in the process token, and restoring, loading and
// unloading need the restore privilege; AdjustTokenPrivileges below enables them.
int32_t RegSaveKeyA(void* key, const char* file, void* security) { return ::RegSaveKeyA(K(key), file, SA(security)); }
int32_t RegRestoreKeyA(void* key, const char* file, U32 flags) { return ::RegRestoreKeyA(K(key), file, flags); }
int32_t RegLoadKeyA(void* key, const char* subKey, const char* file) { return ::RegLoadKeyA(K(key), subKey, file); }
int32_t RegUnLoadKeyA(void* key, const char* subKey) { return ::RegUnLoadKeyA(K(key), subKey); }
int32_t RegReplaceKeyA(void* key, const char* subKey, const char* newFile, const char* oldFile)
{
    return ::RegReplaceKeyA(K(key), subKey, newFile, oldFile);
}
int32_t RegNotifyChangeKeyValue(void* key, int watchSubtree, U32 filter, void* event, int asynchronous)
{
    // Without the asynchronous flag the call blocks until a change; with it the event is
    // signalled. Each call reports one change, so a watcher must call again.
    return ::RegNotifyChangeKeyValue(K(key), watchSubtree, filter, event, asynchronous);
}
int32_t RegGetKeySecurity(void* key, U32 information, void* descriptor, U32* size)
{
    return ::RegGetKeySecurity(K(key), information, descriptor, D(size));
}
int32_t RegSetKeySecurity(void* key, U32 information, void* descriptor)
{
    return ::RegSetKeySecurity(K(key), information, descriptor);
}
int GetComputerNameA(char* buffer, U32* size) { return ::GetComputerNameA(buffer, D(size)); }

// The mutex is created unowned, and an existing one of that name is opened instead, so creator and
// opener alike must still call TakeMutex.
void* CreateMutexA(const char* name) { return ::CreateMutexA(nullptr, FALSE, name); }
bool TakeMutex(void* mutex)
{
    const DWORD result = ::WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex does belong to the waiter, so reporting it as a failure would leave it
    // held with nobody to release it. A failed wait, as on a bad handle, gives false.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}
// Must be called by the thread that took the mutex, once for each successful take.
void ReleaseMutex(void* mutex) { ::ReleaseMutex(mutex); }

int CreateProcessA(const char* application, char* commandLine, void* processAttributes, void* threadAttributes,
                   int inheritHandles, U32 flags, void* environment, const char* directory, void* startupInfo,
                   void* processInformation)
{
    // The command line must be writable memory. On success the caller owns the process and thread
    // handles in the result and closes both.
    return ::CreateProcessA(application, commandLine, SA(processAttributes), SA(threadAttributes), inheritHandles,
                            flags, environment, directory, static_cast<STARTUPINFOA*>(startupInfo),
                            static_cast<PROCESS_INFORMATION*>(processInformation));
}
U32 WaitForSingleObject(void* handle, U32 ms) { return ::WaitForSingleObject(handle, ms); }
// While the process runs, the call succeeds and the code is STILL_ACTIVE, so wait for the end
// first.
int GetExitCodeProcess(void* process, U32* code) { return ::GetExitCodeProcess(process, D(code)); }
int GetExitCodeThread(void* thread, U32* code) { return ::GetExitCodeThread(thread, D(code)); }
void Sleep(U32 ms) { ::Sleep(ms); }
char* GetCommandLineA() { return ::GetCommandLineA(); }
// A pseudo handle that needs no closing, unlike the token that OpenProcessToken gives.
void* GetCurrentProcess() { return ::GetCurrentProcess(); }
int OpenProcessToken(void* process, U32 access, void** token) { return ::OpenProcessToken(process, access, token); }
int LookupPrivilegeValueA(const char* system, const char* name, void* luid)
{
    return ::LookupPrivilegeValueA(system, name, static_cast<LUID*>(luid));
}
int AdjustTokenPrivileges(void* token, int disableAll, void* newState, U32 length, void* previous, U32* returned)
{
    // Succeeds even when some privileges were not granted; GetLastError then holds
    // ERROR_NOT_ALL_ASSIGNED and must be checked too.
    return ::AdjustTokenPrivileges(token, disableAll, static_cast<TOKEN_PRIVILEGES*>(newState), length,
                                   static_cast<TOKEN_PRIVILEGES*>(previous), D(returned));
}
// Returns the previous mode, so a caller can put it back.
unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }
uint16_t GetUserDefaultLangID() { return ::GetUserDefaultLangID(); }
uint16_t GetSystemDefaultUILanguage() { return ::GetSystemDefaultUILanguage(); }

// The middle argument is reserved and must be null, so it is not offered to callers.
void* LoadLibraryExA(const char* path, U32 flags) { return ::LoadLibraryExA(path, nullptr, flags); }
void* GetProcAddress(void* module, const char* name)
{
    // A function address leaves as void*; the caller must cast it back to the exact signature and
    // calling convention. Null means the name was not found.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}
int FreeLibrary(void* module) { return ::FreeLibrary(static_cast<HMODULE>(module)); }

int MultiByteToWideChar(unsigned codePage, U32 flags, const char* text, int length, char16_t* wide, int wideLength)
{
    // A length of -1 means terminated text, and the terminator is counted: "Ab" gives 3. A wide
    // length of 0 only asks for the size needed.
    return ::MultiByteToWideChar(codePage, flags, text, length, reinterpret_cast<LPWSTR>(wide), wideLength);
}
int WideCharToMultiByte(unsigned codePage, U32 flags, const char16_t* wide, int wideLength, char* text, int length,
                        const char* defaultChar, int* usedDefault)
{
    // For UTF-8 both the default character and the used-default flag must be null, or the call
    // fails.
    return ::WideCharToMultiByte(codePage, flags, reinterpret_cast<LPCWSTR>(wide), wideLength, text, length,
                                 defaultChar, usedDefault);
}

// COM results are failures when negative; S_FALSE, for a thread already initialised, is a success.
int32_t CoInitialize(void* reserved) { return ::CoInitialize(reserved); }
int32_t OleInitialize(void* allocator) { return ::OleInitialize(allocator); }
// Balances one successful OleInitialize on the same thread.
void OleUninitialize() { ::OleUninitialize(); }
int32_t CLSIDFromProgID(const char16_t* progId, void* clsid)
{
    return ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId), static_cast<CLSID*>(clsid));
}
int32_t GetActiveObject(const void* clsid, void* reserved, void** object)
{
    // The object comes with a reference of its own, which the caller must release.
    return ::GetActiveObject(ID(clsid), reserved, reinterpret_cast<IUnknown**>(object));
}
int32_t RegisterActiveObject(void* object, const void* clsid, U32 flags, U32* registration)
{
    // The registration number received here is what RevokeActiveObject needs to take the object
    // out of the table again.
    return ::RegisterActiveObject(static_cast<IUnknown*>(object), ID(clsid), flags, D(registration));
}
int32_t RevokeActiveObject(U32 registration, void* reserved) { return ::RevokeActiveObject(registration, reserved); }

}  // namespace sys
