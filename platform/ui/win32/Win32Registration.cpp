// The native backend's driver: usable whenever the program runs natively, so the chooser takes it unasked.
#include "platform/ui/win32/Win32Registration.h"

#include "platform/ui/win32/Win32Backend.h"

namespace {

bool AlwaysUsable()
{
    return true;
}

std::unique_ptr<UiBackend> CreateWin32(const std::string& /*argument*/, std::string& error, int& exitCode)
{
    return Win32Backend::Open(error, exitCode);
}

}  // namespace

const UiDriver kWin32Driver{"win32", &AlwaysUsable, false, &CreateWin32};
