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

// Either count is enough. Nothing in this file lowers ComInitCount, so a thread that has called
// CoInitialize once passes this check until it ends.
bool ComInitialized()
{
    return ComInitCount > 0 || OleInitializeCount() > 0;
}

// The ASCII text of a wide string; false for any character beyond ASCII.
bool AsciiFromWide(LPCOLESTR text, std::string& ascii)
{
    ascii.clear();
    for (; *text != 0; ++text) {
        // Surrogate halves lie above 0x7F too, so a character outside the basic plane is refused
        // like any accented letter. On false, `ascii` keeps the part read so far.
        if (*text > 0x7F)
            return false;
        ascii += static_cast<char>(*text);
    }
    return true;
}

}  // namespace

HRESULT CoInitialize(void*)
{
    // The second and later calls give S_FALSE, which SUCCEEDED still accepts, so callers must not
    // compare with S_OK alone.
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
    // One byte is held back for the terminator written below: 63 of the 64 are offered, and a
    // class id in braces needs 38.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // A value too long for the buffer fails the query and so ends here as well. REG_EXPAND_SZ text
    // is taken as stored, without expansion.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CO_E_CLASSSTRING;
    // Registry strings may be stored without a final NUL. For 38 characters stored bare, `size` is
    // 38 and text[38] becomes the terminator; stored with their NUL, `size` is 39 and the extra
    // one does no harm.
    text[std::min<DWORD>(size, sizeof text - 1)] = '\0';
    return win::GuidFromText(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    // Checked after `*object` is cleared, so the caller finds null there on this failure too.
    if (!ComInitialized())
        return CO_E_NOTINITIALIZED;
    return win::RunningObjectTable::Find(clsid, object);
}

// The flags are not looked at: a weak registration holds a reference to the object just as a
// strong one does.
HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD, DWORD* registration)
{
    if (object == nullptr || registration == nullptr)
        return E_INVALIDARG;
    if (!ComInitialized())
        return CO_E_NOTINITIALIZED;
    return win::RunningObjectTable::Register(object, clsid, *registration);
}

// Needs no COM initialisation on the calling thread. Registrations are kept per process, so
// another thread than the registering one may revoke.
HRESULT RevokeActiveObject(DWORD registration, void*)
{
    return win::RunningObjectTable::Revoke(registration);
}
