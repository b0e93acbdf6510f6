// The COM stand-in of the machine: class ids, ProgIDs read from HKEY_CLASSES_ROOT, and active objects.
#include "platform/win/WinCom.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/win/RunningObjectTable.h"
#include "platform/win/WinReg.h"

namespace {

// How often COM was initialised on this thread and not yet uninitialised.
thread_local int ComInitCount = 0;

bool ComInitialized()
{
    return ComInitCount > 0 || OleInitializeCount() > 0;
}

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

// The ASCII text of a wide string; false for any character beyond ASCII.
bool AsciiFromWide(LPCOLESTR text, std::string& ascii)
{
    ascii.clear();
    for (; *text != 0; ++text) {
        if (*text > 0x7F)
            return false;
        ascii += static_cast<char>(*text);
    }
    return true;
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

HRESULT CoInitialize(void*)
{
    return ++ComInitCount == 1 ? S_OK : S_FALSE;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid)
{
    if (progId == nullptr || clsid == nullptr)
        return E_INVALIDARG;
    std::string name;
    if (!AsciiFromWide(progId, name) || name.empty())
        return CO_E_CLASSSTRING;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, (name + "\\CLSID").c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    char text[64] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CO_E_CLASSSTRING;
    text[std::min<DWORD>(size, sizeof text - 1)] = '\0';
    return win::GuidFromText(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (!ComInitialized())
        return CO_E_NOTINITIALIZED;
    return win::RunningObjectTable::Find(clsid, object);
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD, DWORD* registration)
{
    if (object == nullptr || registration == nullptr)
        return E_INVALIDARG;
    if (!ComInitialized())
        return CO_E_NOTINITIALIZED;
    return win::RunningObjectTable::Register(object, clsid, *registration);
}

HRESULT RevokeActiveObject(DWORD registration, void*)
{
    return win::RunningObjectTable::Revoke(registration);
}
