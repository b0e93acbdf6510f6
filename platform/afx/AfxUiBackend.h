// The class library's side of the seam: the installation of a backend on the user-interface thread.
#pragma once

#include <memory>

#include "platform/afx/UiBackendSlot.h"
#include "platform/ui/seam/UiBackend.h"

// Installs `backend` (replacing and deleting any earlier one) and makes the
// calling thread the user-interface thread. Null removes the backend.
void InstallUiBackend(std::unique_ptr<UiBackend> backend);
