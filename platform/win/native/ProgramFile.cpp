// Native Win32: the running program's own file, by its volume and file index; moved away to be deleted at the next start.
#include "platform/win/ProgramFile.h"

#include <string>

#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/native/System.h"

namespace {

struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
};

// The identity of the file behind a path, opened for no access at all (a running program's too).
bool IdentityOf(const std::string& path, Identity& identity)
{
    HANDLE file = CreateFile(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = sys::FileIdentity(file, &identity.volume, &identity.high, &identity.low) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

namespace win {

bool IsRunningProgramFile(const std::string& windowsPath)
{
    char own[MAX_PATH] = {};
    const DWORD length = sys::GetModuleFileNameA(nullptr, own, sizeof own);
    Identity program;
    Identity other;
    return length > 0 && length < sizeof own && IdentityOf(own, program) && IdentityOf(windowsPath, other) &&
           program.volume == other.volume && program.high == other.high && program.low == other.low;
}

// Windows refuses to delete the file of a running program but lets it be renamed: it goes to
// the directory for temporary files under a name of its own, and the system deletes it at its
// next start (where the user may ask that of it; else it stays there as any temporary file).
bool RemoveRunningProgramFile(const std::string& windowsPath)
{
    if (DeleteFile(windowsPath.c_str()))
        return true;
    char directory[MAX_PATH] = {};
    char retired[MAX_PATH] = {};
    const DWORD length = sys::GetTempPathA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory || sys::GetTempFileNameA(directory, "vel", 0, retired) == 0)
        return false;
    if (!sys::MoveFileExA(windowsPath.c_str(), retired, sys::MoveReplaceExisting)) {
        const DWORD error = GetLastError();
        DeleteFile(retired);
        SetLastError(error);
        return false;
    }
    sys::MoveFileExA(retired, nullptr, sys::MoveDelayUntilReboot);
    return true;
}

}  // namespace win
