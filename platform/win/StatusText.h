// The system's words for a status code, as the tools and error texts show them.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace win {

// The system's text of a status, without its line break, and its number
// ("Access is denied. (status 5)"); "status N" for a code without a text.
std::string StatusText(LONG status);

}  // namespace win
