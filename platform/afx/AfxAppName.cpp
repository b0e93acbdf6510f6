// The application's name as the windows below the application object read it.
#include "platform/afx/AfxAppName.h"

#include <atomic>

namespace {

std::atomic<const LPCSTR*> g_name{nullptr};

}  // namespace

LPCSTR AfxGetAppName()
{
    const LPCSTR* name = g_name.load();
    return name && *name ? *name : "";
}

void AfxSetAppNameSource(const LPCSTR* name)
{
    g_name.store(name);
}
