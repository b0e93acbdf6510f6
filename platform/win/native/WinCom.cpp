// Native Win32: COM of ole32/oleaut32 (class ids, ProgIDs of the system's registry, the running-object table),
// OLE initialisation, the error mode, the user's language and access tokens.
#include "platform/win/WinCom.h"

#include <cstdio>
#include <string>

#include "platform/win/WinNls.h"
#include "platform/win/WinSecurity.h"
#include "platform/win/native/System.h"

namespace {

// OLE initialisations of this thread that are not yet undone (the system does not tell).
thread_local int OleCount = 0;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace win {

bool GuidFromText(const std::string& text, GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    unsigned char bytes[16];
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (text[at] != '-')
                return false;
            ++at;
        }
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
        at += 2;
    }
    if (at != 37)
        return false;
    guid.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::string TextFromGuid(const GUID& guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

}  // namespace win

HRESULT CoInitialize(void* reserved)
{
    return sys::CoInitialize(reserved);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid)
{
    if (progId == nullptr || clsid == nullptr)
        return E_INVALIDARG;
    return sys::CLSIDFromProgID(progId, clsid);
}


HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    void* found = nullptr;
    const HRESULT result = sys::GetActiveObject(&clsid, reserved, &found);
    *object = static_cast<IUnknown*>(found);
    return result;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* registration)
{
    if (object == nullptr || registration == nullptr)
        return E_INVALIDARG;
    return sys::RegisterActiveObject(object, &clsid, flags, registration);
}

HRESULT RevokeActiveObject(DWORD registration, void* reserved)
{
    return sys::RevokeActiveObject(registration, reserved);
}

HRESULT OleInitialize(LPVOID allocator)
{
    const HRESULT result = sys::OleInitialize(allocator);
    if (SUCCEEDED(result))
        ++OleCount;
    return result;
}

void OleUninitialize()
{
    if (OleCount > 0) {
        --OleCount;
        sys::OleUninitialize();
    }
}

int OleInitializeCount()
{
    return OleCount;
}

UINT SetErrorMode(UINT mode)
{
    return sys::SetErrorMode(mode);
}

LANGID GetUserDefaultLangID()
{
    return sys::GetUserDefaultLangID();
}

LANGID GetSystemDefaultUILanguage()
{
    return sys::GetSystemDefaultUILanguage();
}

HANDLE GetCurrentProcess()
{
    return sys::GetCurrentProcess();
}

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token)
{
    return sys::OpenProcessToken(process, access, token);
}

BOOL LookupPrivilegeValue(LPCSTR systemName, LPCSTR name, LUID* luid)
{
    return sys::LookupPrivilegeValueA(systemName, name, luid);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    return sys::AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState, returnLength);
}
