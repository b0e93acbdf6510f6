// CRegistry: one open registry key below one connected root, with the status of its last call.
#pragma once

#include <cstdint>

#include "platform/afx/CObject.h"
#include "platform/afx/CString.h"
#include "platform/win/WinReg.h"
#include "platform/win/WinTypes.h"

// Splits a full registry path ("HKEY_LOCAL_MACHINE\Software\...") at its first
// backslash into one of the four roots the installer uses (root name compared
// without regard to case) and the subkey path, passed on unchanged. False for
// a path without a backslash or with any other root name.
bool ParseRegistryPath(const char* path, HKEY& root, CString& subkey);

// Every failing operation returns FALSE, keeps the Win32 status in `Status`
// and, where the failure came from a registry call or a missing argument,
// also stores it in RegLastError. The operations are virtual, in the order
// of the class's table of operations.
class CRegistry : public CObject {
public:
    CRegistry();
    // Run-time class "CRegistry": its name only, no dynamic creation, no serialization.
    const CRuntimeClass* GetRuntimeClass() const override;
    ~CRegistry() override;

    static const CRuntimeClass classCRegistry;

    virtual BOOL CloseKey();
    virtual BOOL ConnectRoot(HKEY root, const char* computerName);
    virtual BOOL CreateKey(const char* subkey, const char* className, DWORD options, REGSAM access,
                           void* securityAttributes, DWORD* disposition);
    virtual BOOL DeleteKeyTree(const char* name);
    virtual BOOL DeleteValue(const char* name);
    virtual BOOL EnumSubkey(DWORD index, CString& name, CString& className);
    virtual BOOL EnumValue(DWORD index, CString& name, DWORD& type, BYTE* data, DWORD& size);
    virtual BOOL FlushKey();
    virtual BOOL ReadBytes(const char* name, CByteArray& bytes);
    virtual BOOL KeyClass(CString& text);
    virtual BOOL MachineName(CString& text);
    virtual BOOL ReadDword(const char* name, DWORD& value);
    virtual LONG LastStatus();
    virtual BOOL KeyPath(CString& text);
    virtual DWORD SubkeyCount();
    virtual DWORD ValueCount();
    virtual BOOL RootName(CString& text);
    virtual BOOL ReadKeySecurity(SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor, DWORD& size);
    virtual BOOL ReadString(const char* name, CString& text);
    virtual BOOL ReadMultiString(const char* name, CStringList& list);
    virtual BOOL Read(const char* name, CStringList& list);
    virtual BOOL Read(const char* name, CString& text);
    virtual BOOL Read(const char* name, DWORD& value);
    virtual BOOL Read(const char* name, CByteArray& bytes);
    virtual BOOL LoadHive(const char* subkey, const char* fileName);
    virtual BOOL WatchKey(HANDLE event, DWORD filter, BOOL watchSubtree, BOOL asynchronous);
    virtual BOOL OpenKey(const char* subkey, REGSAM access);
    virtual BOOL QueryKeyInfo();
    virtual BOOL ReadRaw(const char* name, DWORD* type, BYTE* data, DWORD* size);
    virtual BOOL ReplaceHive(const char* subkey, const char* newFile, const char* backupFile);
    virtual BOOL RestoreKey(const char* fileName, DWORD flags);
    virtual BOOL SaveKey(const char* fileName, void* securityAttributes);
    virtual BOOL WriteBytes(const char* name, const CByteArray& bytes);
    virtual BOOL WriteDword(const char* name, DWORD value);
    virtual BOOL WriteKeySecurity(SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor);
    virtual BOOL WriteString(const char* name, const char* text);
    virtual BOOL WriteMultiString(const char* name, const CStringList& list);
    virtual BOOL Write(const char* name, DWORD type, const BYTE* data, DWORD size);
    virtual BOOL Write(const char* name, const char* text);
    virtual BOOL Write(const char* name, const CStringList& list);
    virtual BOOL Write(const char* name, DWORD value);
    virtual BOOL Write(const char* name, const CByteArray& bytes);
    virtual BOOL UnloadHive(const char* subkey);

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

protected:
    HKEY KeyHandle = nullptr;
    HKEY RootHandle = nullptr;
    LONG Status = 0;
    CString ClassText;
    CString Machine;
    CString OpenedKey;
    CString RootText;
    DWORD Subkeys = 0;
    DWORD Values = 0;
    DWORD MaxSubkeyLen = 0;
    DWORD MaxClassLen = 0;
    DWORD MaxValueNameLen = 0;
    DWORD MaxValueLen = 0;
    DWORD SecurityLen = 0;
    FILETIME LastWriteTime = {0, 0};
    // The counts above belong to the open key: queried at the first SubkeyCount or ValueCount
    // after OpenKey, then kept until the next OpenKey.
    bool InfoQueried = true;

private:
    void Reset();
    void QueryInfoOnce();
    BOOL Failed(LONG status);
    BOOL MissingArgument();
    LONG DeleteTree(HKEY parent, const char* name);
};
