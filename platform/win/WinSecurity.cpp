// Access tokens and privileges: this machine has none to hand out.
#include "platform/win/WinSecurity.h"

#include <cstring>

#include "platform/win/WinError.h"

namespace {

// Answers token and privilege queries without keeping any token. Opening a token fails, so the
// usual open, look up, adjust sequence stops at its first step. Only the name lookup can succeed,
// because it needs nothing but the table below. Failures return FALSE and leave the reason in the
// last error.
constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;

// The privilege names of the system, in the order of their ids.
constexpr const char* PrivilegeNames[] = {
    "SeCreateTokenPrivilege", "SeAssignPrimaryTokenPrivilege", "SeLockMemoryPrivilege",
    "SeIncreaseQuotaPrivilege", "SeMachineAccountPrivilege", "SeTcbPrivilege", "SeSecurityPrivilege",
    "SeTakeOwnershipPrivilege", "SeLoadDriverPrivilege", "SeSystemProfilePrivilege", "SeSystemtimePrivilege",
    "SeProfileSingleProcessPrivilege", "SeIncreaseBasePriorityPrivilege", "SeCreatePagefilePrivilege",
    "SeCreatePermanentPrivilege", "SeBackupPrivilege", "SeRestorePrivilege", "SeShutdownPrivilege",
};

}  // namespace

HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;
}

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token)
{
    (void)process;
    (void)access;
    // Cleared before failing, so a caller that ignores the result doesn't go on with an
    // uninitialised handle.
    if (token)
        *token = nullptr;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL LookupPrivilegeValue(LPCSTR systemName, LPCSTR name, LUID* luid)
{
    (void)systemName;
    if (!name || !luid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (DWORD i = 0; i < sizeof PrivilegeNames / sizeof PrivilegeNames[0]; ++i) {
        if (std::strcmp(PrivilegeNames[i], name) == 0) {
            // The id is the table position plus 2, so the order of the names matters:
            // "SeCreateTokenPrivilege" at 0 gives 2 and "SeShutdownPrivilege" at 17 gives 19.
            luid->LowPart = i + 2;
            luid->HighPart = 0;
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength)
{
    (void)token;
    (void)disableAll;
    (void)newState;
    (void)bufferLength;
    (void)previousState;
    (void)returnLength;
    // No token can have come from OpenProcessToken, so every handle is refused unread.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
