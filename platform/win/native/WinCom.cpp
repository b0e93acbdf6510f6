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

}  // namespace

// Every successful call, including one that returns S_FALSE, leaves the thread one initialisation
// that it has to undo. OleCount does not include this one, since only OleInitialize is counted.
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
    // Starts null so that the caller gets a null object, not a stale pointer, if the system call
    // fails without storing anything. On success the caller owns a reference and must release it.
    void* found = nullptr;
    const HRESULT result = sys::GetActiveObject(&clsid, reserved, &found);
    *object = static_cast<IUnknown*>(found);
    return result;
}

// The value stored in registration is what RevokeActiveObject later takes to remove the entry, so
// the caller has to keep it.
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
    // S_FALSE (already initialised on this thread) passes this test too, as it also needs its own
    // OleUninitialize.
    if (SUCCEEDED(result))
        ++OleCount;
    return result;
}

// Undoes one counted OleInitialize of the calling thread. After two successes a third call finds
// OleCount at 0 and does nothing, so surplus calls never reach the system.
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

// TRUE does not prove that the privileges were granted: the caller must also check the last error
// for ERROR_NOT_ALL_ASSIGNED.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    return sys::AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState, returnLength);
}
