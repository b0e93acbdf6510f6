// Native Win32: processes of kernel32, waits on the system's handles and the class library's threads.
#include "platform/win/WinProcess.h"

#include <memory>

#include "platform/win/WaitableObject.h"
#include "platform/win/WinError.h"
#include "platform/win/native/System.h"

namespace {

// A thread of the class library: an object of the platform layer's own handle table.
std::shared_ptr<win::WaitableObject> OwnObject(HANDLE handle)
{
    // Gives an empty pointer both for a handle the table does not know and for a table object that
    // cannot be waited on; callers then fall back to the system.
    return std::dynamic_pointer_cast<win::WaitableObject>(win::LookUpAnyHandle(handle));
}

}  // namespace

// On success processInformation holds a process and a thread handle, and the caller has to close
// both.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* processAttributes, void* threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                   STARTUPINFO* startupInfo, PROCESS_INFORMATION* processInformation)
{
    return sys::CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                               creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    // The shared pointer keeps the object alive for the whole wait, even if the table drops its
    // own reference meanwhile.
    if (auto object = OwnObject(handle))
        return object->Wait(ms);
    return sys::WaitForSingleObject(handle, ms);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    return sys::GetExitCodeProcess(process, exitCode);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    if (auto object = OwnObject(thread)) {
        // The system is not involved for such a thread, so the null check and the last error are
        // set here in the Win32 manner.
        if (exitCode == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *exitCode = object->ExitCode();
        return TRUE;
    }
    return sys::GetExitCodeThread(thread, exitCode);
}

void Sleep(DWORD ms)
{
    sys::Sleep(ms);
}

