// Access tokens and privileges of the calling process, as far as the program asks for them.
#pragma once

#include "platform/win/WinTypes.h"

constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

// The pseudo handle that stands for the calling process.
HANDLE GetCurrentProcess();

// This machine keeps no access tokens: opening one fails with
// ERROR_CALL_NOT_IMPLEMENTED, so callers take their no-privilege path.
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// Known privilege names get a locally unique id; others fail with ERROR_NO_SUCH_PRIVILEGE.
BOOL LookupPrivilegeValue(LPCSTR systemName, LPCSTR name, LUID* luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength);
