// The user-interface backend in force: the slot the window table and the class library read it from.
#pragma once

#include <memory>

#include "platform/ui/seam/UiBackend.h"

// The backend in force, null before one is installed. User-interface thread
// only (the class library itself may call Wake from other threads).
UiBackend* CurrentUiBackend();
// Puts `backend` in force, deleting any earlier one (InstallUiBackend does it
// with everything else an installation needs). Null leaves no backend.
void ReplaceUiBackend(std::unique_ptr<UiBackend> backend);
// The colour of the backend's system scheme for a COLOR_ index, as the backend gave it when it was
// put in force; false where it draws with the class library's classic scheme. Any thread.
bool UiSystemColor(int index, uint32_t& colour);
