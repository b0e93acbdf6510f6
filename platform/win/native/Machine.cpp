// Native Win32: the real machine. Windows paths are the system's own; the command line is the system's.
#include "platform/win/Machine.h"

#include <cstring>

#include "platform/win/native/System.h"

namespace win {

// The path itself, after the checks the simulated machine makes, so that both builds refuse the same paths.
bool HostPathFromWindows(std::string_view windowsPath, std::string& hostPath, DWORD& error)
{
    if (windowsPath.size() > MAX_PATH - 1) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    for (size_t i = 0; i < windowsPath.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(windowsPath[i]);
        const bool driveColon = i == 1 && c == ':';
        if (c < 0x20 || std::strchr("<>\"|?*", c) != nullptr || (c == ':' && !driveColon)) {
            error = ERROR_INVALID_NAME;
            return false;
        }
    }
    hostPath.assign(windowsPath);
    error = ERROR_SUCCESS;
    return true;
}

std::string WindowsPathFromHost(std::string_view hostPath)
{
    return std::string(hostPath);
}

// The real machine is always one.
bool CheckMachineRoot(std::string& problem)
{
    problem.clear();
    return true;
}

// A real machine's files are all its own: nothing to allow.
void AllowHostChanges(bool /*allowed*/)
{
}

void SetCommandLineFromArgs(int /*argc*/, char** /*argv*/)
{
}

void SetCommandLine(std::string_view /*commandLine*/)
{
}

}  // namespace win

LPSTR GetCommandLine()
{
    return sys::GetCommandLineA();
}
