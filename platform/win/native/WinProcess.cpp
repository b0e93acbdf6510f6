// Native Win32: processes of kernel32, waits on the system's handles and the class library's threads.
#include "platform/win/WinProcess.h"

#include <memory>

#include "platform/win/WaitableObject.h"
#include "platform/win/WinError.h"
#include "platform/win/native/System.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A thread of the class library: an object of the platform layer's own handle table.
std::shared_ptr<win::WaitableObject> OwnObject(HANDLE handle)
{
    return std::dynamic_pointer_cast<win::WaitableObject>(win::LookUpAnyHandle(handle));
}

}  // namespace

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* processAttributes, void* threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                   STARTUPINFO* startupInfo, PROCESS_INFORMATION* processInformation)
{
    return sys::CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                               creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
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

namespace win {

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            return args;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        args.push_back(std::move(arg));
    }
}

}  // namespace win
