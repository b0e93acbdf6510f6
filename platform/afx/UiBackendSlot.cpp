// The user-interface backend in force.
#include "platform/afx/UiBackendSlot.h"

#include <array>
#include <atomic>

namespace {

std::unique_ptr<UiBackend> g_backend;

// The system colours read once from the backend in force: workers paint too (a status line erases
// its background on the thread that sets its text), and must not wait for the user-interface thread.
constexpr int kSystemColours = 31;
constexpr uint32_t kGiven = 0x80000000u;  // set beside the colour: the backend gave one (zero: none)
std::array<std::atomic<uint32_t>, kSystemColours> g_systemColours{};

}  // namespace

UiBackend* CurrentUiBackend()
{
    return g_backend.get();
}

void ReplaceUiBackend(std::unique_ptr<UiBackend> backend)
{
    g_backend = std::move(backend);
    for (int i = 0; i < kSystemColours; ++i) {
        uint32_t colour = 0;
        const bool own = g_backend && g_backend->SystemColor(i, colour);
        g_systemColours[static_cast<size_t>(i)].store(own ? (kGiven | (colour & 0xFFFFFFu)) : 0);
    }
}

bool UiSystemColor(int index, uint32_t& colour)
{
    if (index < 0 || index >= kSystemColours)
        return false;
    const uint32_t c = g_systemColours[static_cast<size_t>(index)].load();
    if ((c & kGiven) == 0)
        return false;
    colour = c & 0xFFFFFFu;
    return true;
}
