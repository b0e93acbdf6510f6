// The program's last words before a user-interface backend ends the process at once.
#include "platform/ui/seam/UiFatalExit.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<UiFatalExitHook> g_hook{nullptr};
std::atomic<bool> g_ran{false};

}  // namespace

void SetUiFatalExitHook(UiFatalExitHook hook)
{
    g_hook.store(hook);
}

void UiFatalExit(int exitCode)
{
    const UiFatalExitHook hook = g_hook.load();
    if (hook != nullptr && !g_ran.exchange(true))
        hook();
    std::_Exit(exitCode);
}
