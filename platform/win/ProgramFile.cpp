// The running program's own file on the simulated machine: the host's /proc/self/exe, deleted like any file.
#include "platform/win/ProgramFile.h"

#include <sys/stat.h>

#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"

namespace win {

bool IsRunningProgramFile(const std::string& windowsPath)
{
    struct stat own {};
    std::string host;
    DWORD error = 0;
    struct stat st {};
    return stat("/proc/self/exe", &own) == 0 && HostPathFromWindows(windowsPath, host, error) &&
           stat(host.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino;
}

// A host removes a running program's file like any other.
bool RemoveRunningProgramFile(const std::string& windowsPath)
{
    return DeleteFile(windowsPath.c_str()) != FALSE;
}

}  // namespace win
