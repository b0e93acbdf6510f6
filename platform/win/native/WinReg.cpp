// Native Win32: the registry API of advapi32 on the system's registry, and our transaction lock across processes.
#include "platform/win/WinReg.h"

#include "platform/win/native/System.h"

namespace {

void* Key(HKEY key)
{
    return static_cast<void*>(key);
}

void** KeyOut(PHKEY result)
{
    return reinterpret_cast<void**>(result);
}

// The machine-wide lock of our registry transactions: a named mutex of the session, which
// every process of the product family takes around a read-modify-write of shared values
// (counts of shared files and values). A process that ends while holding it gives it up
// (the next taker sees it abandoned and goes on).
void* TransactionMutex()
{
    static void* const mutex = sys::CreateMutexA("Local\\Velmorix.Registry.Transaction");
    return mutex;
}

thread_local int TransactionDepth = 0;

}  // namespace

LONG RegConnectRegistry(LPCSTR machineName, HKEY key, PHKEY result)
{
    return sys::RegConnectRegistryA(machineName, Key(key), KeyOut(result));
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    return sys::RegOpenKeyExA(Key(key), subKey, options, desired, KeyOut(result));
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegOpenKeyEx(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM desired,
                    void* securityAttributes, PHKEY result, DWORD* disposition)
{
    return sys::RegCreateKeyExA(Key(key), subKey, reserved, className, options, desired, securityAttributes,
                                KeyOut(result), disposition);
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegCreateKeyEx(key, subKey ? subKey : "", 0, nullptr, 0, MAXIMUM_ALLOWED, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    return sys::RegCloseKey(Key(key));
}

LONG RegQueryInfoKey(HKEY key, LPSTR className, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    return sys::RegQueryInfoKeyA(Key(key), className, classLength, reserved, subKeys, maxSubKeyLength,
                                 maxClassLength, values, maxValueNameLength, maxValueLength, securityDescriptorSize,
                                 lastWriteTime);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR className,
                  DWORD* classLength, FILETIME* lastWriteTime)
{
    return sys::RegEnumKeyExA(Key(key), index, name, nameLength, reserved, className, classLength, lastWriteTime);
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameLength)
{
    DWORD length = nameLength;
    return RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize)
{
    return sys::RegEnumValueA(Key(key), index, valueName, valueNameLength, reserved, type, data, dataSize);
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    return sys::RegQueryValueExA(Key(key), valueName, reserved, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    return sys::RegSetValueExA(Key(key), valueName, reserved, type, data, dataSize);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    return sys::RegDeleteKeyA(Key(key), subKey);
}

LONG RegDeleteTree(HKEY key, LPCSTR subKey)
{
    return sys::RegDeleteTreeA(Key(key), subKey && *subKey ? subKey : nullptr);
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    return sys::RegDeleteValueA(Key(key), valueName);
}

LONG RegFlushKey(HKEY key)
{
    return sys::RegFlushKey(Key(key));
}

LONG RegSaveKey(HKEY key, LPCSTR file, void* securityAttributes)
{
    return sys::RegSaveKeyA(Key(key), file, securityAttributes);
}

LONG RegRestoreKey(HKEY key, LPCSTR file, DWORD flags)
{
    return sys::RegRestoreKeyA(Key(key), file, flags);
}

LONG RegLoadKey(HKEY key, LPCSTR subKey, LPCSTR file)
{
    return sys::RegLoadKeyA(Key(key), subKey, file);
}

LONG RegUnLoadKey(HKEY key, LPCSTR subKey)
{
    return sys::RegUnLoadKeyA(Key(key), subKey);
}

LONG RegReplaceKey(HKEY key, LPCSTR subKey, LPCSTR newFile, LPCSTR oldFile)
{
    return sys::RegReplaceKeyA(Key(key), subKey, newFile, oldFile);
}

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous)
{
    return sys::RegNotifyChangeKeyValue(Key(key), watchSubtree, filter, event, asynchronous);
}

LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor, DWORD* size)
{
    return sys::RegGetKeySecurity(Key(key), information, descriptor, size);
}

LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor)
{
    return sys::RegSetKeySecurity(Key(key), information, descriptor);
}

BOOL GetComputerName(LPSTR buffer, DWORD* size)
{
    return sys::GetComputerNameA(buffer, size);
}

// The system's registry writes every call at once and has no rollback of its own, so a
// transaction here is the lock alone: it keeps two processes' read-modify-write sequences
// apart, and ending it, committed or not, gives the lock back.
LONG RegBeginTransaction()
{
    void* mutex = TransactionMutex();
    if (mutex == nullptr)
        return static_cast<LONG>(sys::GetLastError());
    if (TransactionDepth == 0 && !sys::TakeMutex(mutex))
        return static_cast<LONG>(sys::GetLastError());
    ++TransactionDepth;
    return ERROR_SUCCESS;
}

LONG RegEndTransaction(BOOL /*commit*/)
{
    if (TransactionDepth == 0)
        return ERROR_INVALID_FUNCTION;
    if (--TransactionDepth == 0)
        sys::ReleaseMutex(TransactionMutex());
    return ERROR_SUCCESS;
}

int RegTransactionDepth()
{
    return TransactionDepth;
}

// Access rights of a real machine are the system's; the simulated machine's marks are not offered.
LONG RegSetKeyWritable(HKEY key, LPCSTR /*subKey*/, BOOL /*writable*/)
{
    return key == nullptr ? ERROR_INVALID_HANDLE : ERROR_CALL_NOT_IMPLEMENTED;
}

std::string RegStoreMessage()
{
    return std::string();
}
