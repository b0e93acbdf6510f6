// The user-interface backend in force.
#include "platform/afx/UiBackendSlot.h"

namespace {

std::unique_ptr<UiBackend> g_backend;

}  // namespace

UiBackend* CurrentUiBackend()
{
    return g_backend.get();
}

void ReplaceUiBackend(std::unique_ptr<UiBackend> backend)
{
    g_backend = std::move(backend);
}
