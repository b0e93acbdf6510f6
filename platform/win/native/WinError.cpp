// Native Win32: the last-error word, system message texts and local memory of kernel32.
#include "platform/win/WinError.h"

#include "platform/win/native/System.h"

DWORD GetLastError()
{
    return sys::GetLastError();
}

void SetLastError(DWORD code)
{
    sys::SetLastError(code);
}

DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                    void* arguments)
{
    return sys::FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}

HLOCAL LocalAlloc(UINT flags, size_t bytes)
{
    return sys::LocalAlloc(flags, bytes);
}

HLOCAL LocalFree(HLOCAL mem)
{
    return sys::LocalFree(mem);
}
