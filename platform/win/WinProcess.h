// Win32 processes over host programs: CreateProcess, waiting, exit codes, Sleep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

// Creation flags and start-up flags of CreateProcess (values as Win32 defines them).
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_FORCEONFEEDBACK = 0x00000040;
constexpr WORD SW_SHOWDEFAULT = 10;

// The exit code of a process or thread that is still running.
constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the host program behind a Windows path. The file must be an ELF
// program of this machine (anything else fails with ERROR_BAD_EXE_FORMAT); a
// file extracted without its execute bit gets it. The program is executed
// directly, never through a shell.
//
// Which program runs: `applicationName` when given, taken as it is (no
// extension added, no search). Without it, the program is found from
// `commandLine` as Windows documents it:
//   - a first token in double quotes names the program ("C:\My Dir\un.exe" /a);
//   - else the text up to each blank in turn is tried, shortest first, then the
//     whole line: for C:\Program Files\My Mod\un.exe /a the candidates are
//     C:\Program, C:\Program Files\My, C:\Program Files\My Mod\un.exe, ...;
//     the first candidate that names an existing file wins;
//   - ".exe" is added to a candidate whose last component has no extension;
//   - a candidate without a directory is looked for in the current directory,
//     the system directory and the Windows directory.
// Nothing found: FALSE with ERROR_FILE_NOT_FOUND.
//
// The child receives the exact `commandLine` (its GetCommandLine gives it
// back; the argument vector holds the same line split by the Windows rules),
// the machine root of this process (VELMORIX_MACHINE), the environment
// `environment` ("NAME=value\0...\0\0") or else this process's, and
// `currentDirectory` or else this process's current directory. Handles are
// never inherited; the window and start-up fields of `startupInfo` have no
// effect here. `processInformation` gets a process handle and a handle of its
// one thread, both to be closed with CloseHandle.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* processAttributes, void* threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                   STARTUPINFO* startupInfo, PROCESS_INFORMATION* processInformation);

// Waits for a process or thread handle; see win::WaitableObject.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// Exit codes as on Windows: STILL_ACTIVE while running, else the value the
// program returned from main or passed to exit (0 to 255 on this host); a
// program ended by a signal gets the status Windows gives a crash of that kind
// (0xC0000005 access violation, 0xC000001D illegal instruction, 0xC0000094
// division by zero, 0xC000013A interrupted, 3 for abort), and 1 for a kill.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// (Only the tests call GetExitCodeThread, to check what a worker thread returned; the program never asks.)

void Sleep(DWORD ms);

namespace win {

// CommandLineVariable and CommandLineProgramVariable, by which CreateProcess
// hands its child the exact command line, are in Machine.h (where GetCommandLine reads them).

// Splits a Windows command line into arguments by the C runtime's rules
// (blanks separate; "..." groups; 2n backslashes before a quote give n and the
// quote delimits, 2n+1 give n and a literal quote; "" inside quotes is a quote).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace win
