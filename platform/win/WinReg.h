// The Win32 registry API over the machine's registry store (ANSI names and texts, Win32 status codes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

// An open registry key: a predefined root or a handle returned by RegOpenKeyEx,
// RegCreateKeyEx or RegConnectRegistry. Handles belong to the process.
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_DESCRIPTOR = void*;

// Predefined roots. HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006u));

// Registry access masks.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_WRITE = (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                   KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) & ~SYNCHRONIZE;

// Value types. Any other DWORD is stored and returned as well.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
constexpr DWORD REG_QWORD = 11;

// RegCreateKeyEx options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// RegNotifyChangeKeyValue filters and RegRestoreKey flags.
constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;
constexpr DWORD REG_WHOLE_HIVE_VOLATILE = 0x1;
constexpr DWORD REG_REFRESH_HIVE = 0x2;
constexpr DWORD REG_NO_LAZY_FLUSH = 0x4;
constexpr DWORD REG_FORCE_RESTORE = 0x8;

// Limits of names: a key name component and a value name, in characters.
constexpr DWORD REG_MAX_KEY_NAME = 255;
constexpr DWORD REG_MAX_VALUE_NAME = 16383;
// Deepest level of a key below its root.
constexpr DWORD REG_MAX_KEY_DEPTH = 512;

// Every function returns ERROR_SUCCESS or a Win32 status. Beyond the usual
// statuses (2 missing key or value, 5 access denied or key not writable,
// 6 bad handle, 87 bad argument, 234 buffer too small, 259 end of an
// enumeration, 1018 key deleted behind an open handle), a registry database
// that is damaged or not ours makes every call fail with ERROR_BADDB or
// ERROR_REGISTRY_CORRUPT, and a store that cannot be read or written with
// ERROR_REGISTRY_IO_FAILED; RegStoreMessage says why.

// Local machine only: a computer name other than none, "" or this computer's
// name (with or without leading "\\") fails with ERROR_BAD_NETPATH.
LONG RegConnectRegistry(LPCSTR machineName, HKEY key, PHKEY result);
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Creates every missing key along the path. `securityAttributes` is accepted and ignored.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM desired,
                    void* securityAttributes, PHKEY result, DWORD* disposition);
// Only the tests call RegCreateKey (to build a machine's keys the short way); the program uses RegCreateKeyEx.
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
// Closing a predefined root succeeds and does nothing.
LONG RegCloseKey(HKEY key);
// Lengths are in characters without the terminating zero, value sizes in bytes.
// Any open handle may be asked, whatever rights it was opened with (a key
// opened with KEY_WRITE alone still reports its counts). The key's security
// descriptor is not kept: its size is reported as 0.
LONG RegQueryInfoKey(HKEY key, LPSTR className, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);
// Subkeys come in the order of their names compared without regard to case.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR className,
                  DWORD* classLength, FILETIME* lastWriteTime);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameLength);
// Values come in the order they were first written.
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// Fails with ERROR_ACCESS_DENIED when the key still has subkeys.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Deletes a subkey with all its subkeys and values; with no subkey (null or
// ""), the subkeys and values of the key itself, which stays. Nothing is
// deleted when any key of the tree is not writable (ERROR_ACCESS_DENIED).
LONG RegDeleteTree(HKEY key, LPCSTR subKey);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);
LONG RegFlushKey(HKEY key);

// Hive files, change notification and key security are not offered by this
// machine: they check their handle and then fail with ERROR_CALL_NOT_IMPLEMENTED.
LONG RegSaveKey(HKEY key, LPCSTR file, void* securityAttributes);
LONG RegRestoreKey(HKEY key, LPCSTR file, DWORD flags);
LONG RegLoadKey(HKEY key, LPCSTR subKey, LPCSTR file);
LONG RegUnLoadKey(HKEY key, LPCSTR subKey);
LONG RegReplaceKey(HKEY key, LPCSTR subKey, LPCSTR newFile, LPCSTR oldFile);
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);
LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor, DWORD* size);
LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor);

// The computer's name: the host name up to its first dot, in upper case, at
// most 15 characters. `size` is the buffer size in characters; on success it
// receives the length, on ERROR_BUFFER_OVERFLOW (last error) the needed size.
BOOL GetComputerName(LPSTR buffer, DWORD* size);

// Extensions of this machine (no Win32 counterpart).

// Runs every registry call of this thread up to the matching RegEndTransaction
// in one store transaction that holds the machine's write lock, so that a
// read-modify-write sequence cannot lose an update of another process. Other
// threads of the process wait meanwhile. Transactions nest; the outermost end
// commits, or rolls back everything when any level asked for it.
LONG RegBeginTransaction();
LONG RegEndTransaction(BOOL commit);
// How many explicit transactions the calling thread holds (nesting; 0: none).
// While it holds one, other threads that touch the registry wait for it, so
// it must not wait for another thread itself.
int RegTransactionDepth();

// Marks a key with its whole subtree not writable (or writable again). Opening
// such a key with write access, writing or deleting a value, creating a
// subkey below it or deleting it then fails with ERROR_ACCESS_DENIED.
LONG RegSetKeyWritable(HKEY key, LPCSTR subKey, BOOL writable);

// Why the last call of this thread that failed in the store itself failed
// (damaged database, I/O error), with the database's path; empty otherwise.
std::string RegStoreMessage();
