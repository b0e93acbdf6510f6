// The calls of the real system that the native platform layer makes, in plain C++ types.
//
// One translation unit (System.cpp) includes <windows.h> and implements these by calling
// kernel32, advapi32 and ole32; every other native file includes our own platform headers
// and reaches the system only through here, so the two sets of declarations never meet in
// one file. Types: DWORD and LONG are uint32_t and int32_t, handles and keys void*, and a
// structure is passed by pointer to our own type of the same layout (the sizes are checked
// in System.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

using U32 = uint32_t;

// Errors and memory.
U32 GetLastError();
void SetLastError(U32 code);
U32 FormatMessageA(U32 flags, const void* source, U32 id, U32 language, char* buffer, U32 size, void* arguments);
void* LocalAlloc(unsigned flags, size_t bytes);
void* LocalFree(void* memory);

// Files and directories.
int CreateDirectoryA(const char* path, void* security);
int RemoveDirectoryA(const char* path);
int DeleteFileA(const char* path);
int CopyFileA(const char* existing, const char* target, int failIfExists);
int MoveFileA(const char* existing, const char* target);
U32 GetFileAttributesA(const char* path);
int SetFileAttributesA(const char* path, U32 attributes);
void* CreateFileA(const char* path, U32 access, U32 share, void* security, U32 disposition, U32 flags, void* templ);
int ReadFile(void* file, void* buffer, U32 toRead, U32* read, void* overlapped);
int WriteFile(void* file, const void* buffer, U32 toWrite, U32* written, void* overlapped);
U32 SetFilePointer(void* file, int32_t distance, int32_t* high, U32 method);
U32 GetFileSize(void* file, U32* high);
int GetFileTime(void* file, void* creation, void* access, void* write);
int SetFileTime(void* file, const void* creation, const void* access, const void* write);
int CloseHandle(void* handle);
void* FindFirstFileA(const char* pattern, void* data);
int FindNextFileA(void* find, void* data);
int FindClose(void* find);
U32 GetCurrentDirectoryA(U32 size, char* buffer);
int SetCurrentDirectoryA(const char* path);
unsigned GetSystemDirectoryA(char* buffer, unsigned size);
unsigned GetWindowsDirectoryA(char* buffer, unsigned size);
U32 GetFullPathNameA(const char* path, U32 size, char* buffer, char** filePart);
int MoveFileExA(const char* existing, const char* target, U32 flags);
// MoveFileEx flags (MOVEFILE_REPLACE_EXISTING, MOVEFILE_DELAY_UNTIL_REBOOT).
constexpr U32 MoveReplaceExisting = 0x1;
constexpr U32 MoveDelayUntilReboot = 0x4;
U32 GetTempPathA(U32 size, char* buffer);
unsigned GetTempFileNameA(const char* directory, const char* prefix, unsigned unique, char* name);
U32 GetModuleFileNameA(void* module, char* buffer, U32 size);
// The volume serial number and file index of an open file (identity of a file on Windows).
int FileIdentity(void* file, U32* volume, U32* indexHigh, U32* indexLow);

// Times (FILETIME and SYSTEMTIME as our types).
int FileTimeToLocalFileTime(const void* utc, void* local);
int LocalFileTimeToFileTime(const void* local, void* utc);
int FileTimeToSystemTime(const void* time, void* system);
int SystemTimeToFileTime(const void* system, void* time);
void GetLocalTime(void* time);
int32_t CompareFileTime(const void* a, const void* b);

// Registry (keys as void*, the predefined roots have their Win32 values).
int32_t RegConnectRegistryA(const char* machine, void* key, void** result);
int32_t RegOpenKeyExA(void* key, const char* subKey, U32 options, U32 desired, void** result);
int32_t RegCreateKeyExA(void* key, const char* subKey, U32 reserved, char* className, U32 options, U32 desired,
                        void* security, void** result, U32* disposition);
int32_t RegCloseKey(void* key);
int32_t RegQueryInfoKeyA(void* key, char* className, U32* classLength, U32* reserved, U32* subKeys,
                         U32* maxSubKeyLength, U32* maxClassLength, U32* values, U32* maxValueNameLength,
                         U32* maxValueLength, U32* securityDescriptorSize, void* lastWriteTime);
int32_t RegEnumKeyExA(void* key, U32 index, char* name, U32* nameLength, U32* reserved, char* className,
                      U32* classLength, void* lastWriteTime);
int32_t RegEnumValueA(void* key, U32 index, char* name, U32* nameLength, U32* reserved, U32* type, uint8_t* data,
                      U32* dataSize);
int32_t RegQueryValueExA(void* key, const char* name, U32* reserved, U32* type, uint8_t* data, U32* dataSize);
int32_t RegSetValueExA(void* key, const char* name, U32 reserved, U32 type, const uint8_t* data, U32 dataSize);
int32_t RegDeleteKeyA(void* key, const char* subKey);
int32_t RegDeleteTreeA(void* key, const char* subKey);
int32_t RegDeleteValueA(void* key, const char* name);
int32_t RegFlushKey(void* key);
int32_t RegSaveKeyA(void* key, const char* file, void* security);
int32_t RegRestoreKeyA(void* key, const char* file, U32 flags);
int32_t RegLoadKeyA(void* key, const char* subKey, const char* file);
int32_t RegUnLoadKeyA(void* key, const char* subKey);
int32_t RegReplaceKeyA(void* key, const char* subKey, const char* newFile, const char* oldFile);
int32_t RegNotifyChangeKeyValue(void* key, int watchSubtree, U32 filter, void* event, int asynchronous);
int32_t RegGetKeySecurity(void* key, U32 information, void* descriptor, U32* size);
int32_t RegSetKeySecurity(void* key, U32 information, void* descriptor);
int GetComputerNameA(char* buffer, U32* size);

// Synchronisation: a named mutex of the session, taken and given back.
void* CreateMutexA(const char* name);
// WAIT_OBJECT_0 or WAIT_ABANDONED (the holder ended without giving it back) count as taken.
bool TakeMutex(void* mutex);
void ReleaseMutex(void* mutex);

// Processes (STARTUPINFO and PROCESS_INFORMATION as our types).
int CreateProcessA(const char* application, char* commandLine, void* processAttributes, void* threadAttributes,
                   int inheritHandles, U32 flags, void* environment, const char* directory, void* startupInfo,
                   void* processInformation);
U32 WaitForSingleObject(void* handle, U32 ms);
int GetExitCodeProcess(void* process, U32* code);
int GetExitCodeThread(void* thread, U32* code);
void Sleep(U32 ms);
char* GetCommandLineA();
void* GetCurrentProcess();
int OpenProcessToken(void* process, U32 access, void** token);
int LookupPrivilegeValueA(const char* system, const char* name, void* luid);
int AdjustTokenPrivileges(void* token, int disableAll, void* newState, U32 length, void* previous, U32* returned);
unsigned SetErrorMode(unsigned mode);
uint16_t GetUserDefaultLangID();
uint16_t GetSystemDefaultUILanguage();

// Code modules.
void* LoadLibraryExA(const char* path, U32 flags);
void* GetProcAddress(void* module, const char* name);
int FreeLibrary(void* module);

// Text conversions through UTF-16 (code page numbers as Win32 has them).
int MultiByteToWideChar(unsigned codePage, U32 flags, const char* text, int length, char16_t* wide, int wideLength);
int WideCharToMultiByte(unsigned codePage, U32 flags, const char16_t* wide, int wideLength, char* text, int length,
                        const char* defaultChar, int* usedDefault);

// COM (GUIDs as our type, interfaces as void*: our IUnknown has the system's layout and calling convention).
int32_t CoInitialize(void* reserved);
int32_t OleInitialize(void* allocator);
void OleUninitialize();
int32_t CLSIDFromProgID(const char16_t* progId, void* clsid);
int32_t GetActiveObject(const void* clsid, void* reserved, void** object);
int32_t RegisterActiveObject(void* object, const void* clsid, U32 flags, U32* registration);
int32_t RevokeActiveObject(U32 registration, void* reserved);

}  // namespace sys
