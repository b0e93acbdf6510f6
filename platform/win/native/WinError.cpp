// Native Win32: the last-error word, system message texts and local memory of kernel32.
#include "platform/win/WinError.h"

#include <string>

#include "platform/win/RegFile.h"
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

namespace win {

// The system's text of a status without its line break, and its number.
std::string StatusText(LONG status)
{
    char buffer[512] = {};
    const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<DWORD>(status), 0, buffer, sizeof buffer, nullptr);
    std::string text = length > 0 ? std::string(buffer, length) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        return "status " + std::to_string(status);
    return text + " (status " + std::to_string(status) + ")";
}

}  // namespace win
