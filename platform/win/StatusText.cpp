// The system's words for a status code, from FormatMessage; shared by the simulated and the native layer.
#include "platform/win/StatusText.h"

#include "platform/win/WinError.h"

namespace win {

std::string StatusText(LONG status)
{
    char buffer[512] = {};
    const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<DWORD>(status), 0, buffer, sizeof buffer, nullptr);
    std::string text = length > 0 ? std::string(buffer, length) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "status " + std::to_string(status);
    else
        text += " (status " + std::to_string(status) + ")";
    return text;
}

}  // namespace win
