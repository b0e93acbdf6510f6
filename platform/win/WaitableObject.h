// An object behind a handle that WaitForSingleObject can wait for and that has an exit code (processes, threads).
#pragma once

#include "platform/win/HandleTable.h"

namespace win {

// Processes of CreateProcess and the class library's threads both live in the
// one handle table; WaitForSingleObject, GetExitCodeProcess and
// GetExitCodeThread find them there through this interface.
class WaitableObject : public HandleObject {
public:
    using HandleObject::HandleObject;

    // WAIT_OBJECT_0 once the object has ended, WAIT_TIMEOUT when `ms`
    // milliseconds passed first (INFINITE waits without limit), WAIT_FAILED
    // (with the last error set) when it can never end, such as a thread that was never started.
    virtual DWORD Wait(DWORD ms) = 0;
    // STILL_ACTIVE while it runs, else its exit code.
    virtual DWORD ExitCode() = 0;
};

}  // namespace win
