// The COM stand-in of the machine: class ids, ProgIDs read from HKEY_CLASSES_ROOT, and active objects.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinOle.h"
#include "platform/win/WinTypes.h"

// HRESULT, S_OK, S_FALSE and E_INVALIDARG come with the OLE initialisation (WinOle.h).
using WCHAR = char16_t;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3u);  // no active object of that class
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);  // ProgID not registered, bad class id text

inline bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline bool FAILED(HRESULT result) { return result < 0; }

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
using LPCLSID = CLSID*;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The base interface of every COM object: reference counted, asked for further interfaces.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

// Flags of RegisterActiveObject.
constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;

// Initialises COM for the calling thread: S_OK the first time, S_FALSE when it
// already was. OleInitialize initialises COM as well. There is no
// CoUninitialize: the program and the tools keep COM until the thread ends.
HRESULT CoInitialize(void* reserved);

// The class id registered for a ProgID: the default value of
// HKEY_CLASSES_ROOT\<ProgID>\CLSID, in the form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// CO_E_CLASSSTRING when the ProgID is not registered or its class id text is
// malformed; E_INVALIDARG for a missing argument.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

// The running-object table of the machine (shared by every process that uses
// the machine root). GetActiveObject hands out an object of that class when a
// live process holds an entry for it: S_OK with an interface to release, else
// MK_E_UNAVAILABLE; CO_E_NOTINITIALIZED when COM is not initialised on this thread.
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);
// Publishes `object` as the active object of `clsid` until RevokeActiveObject
// or the end of the process (a killed process's entry no longer counts).
// The table keeps a reference to the object until the entry is revoked.
HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* registration);
HRESULT RevokeActiveObject(DWORD registration, void* reserved);

namespace win {

// The same conversions in the program's 8-bit texts (ProgIDs and class ids are ASCII).
bool GuidFromText(const std::string& text, GUID& guid);
std::string TextFromGuid(const GUID& guid);

}  // namespace win
