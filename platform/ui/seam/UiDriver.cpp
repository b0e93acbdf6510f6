// The slot of the chooser of the user-interface backend.
#include "platform/ui/seam/UiDriver.h"

#include <atomic>

namespace {

std::atomic<UiBackendFactory> g_chooser{nullptr};

}  // namespace

void SetUiBackendChooser(UiBackendFactory chooser)
{
    g_chooser.store(chooser);
}

UiBackendFactory UiBackendChooser()
{
    return g_chooser.load();
}
