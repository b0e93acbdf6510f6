// The class library's side of the seam: the backend in force and its installation on the user-interface thread.
#pragma once

#include <memory>

#include "platform/ui/seam/UiBackend.h"

// The backend in force, null before one is installed. User-interface thread
// only (the class library itself may call Wake from other threads).
UiBackend* CurrentUiBackend();
// Installs `backend` (replacing and deleting any earlier one) and makes the
// calling thread the user-interface thread. Null removes the backend.
void InstallUiBackend(std::unique_ptr<UiBackend> backend);
