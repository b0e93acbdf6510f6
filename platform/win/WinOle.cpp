// OLE initialisation of a thread and the process error mode.
#include "platform/win/WinOle.h"

#include <atomic>

namespace {

thread_local int t_oleCount = 0;
std::atomic<UINT> g_errorMode{0};

}  // namespace

HRESULT OleInitialize(LPVOID allocator)
{
    if (allocator != nullptr)
        return E_INVALIDARG;
    return t_oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (t_oleCount > 0)
        --t_oleCount;
}

int OleInitializeCount()
{
    return t_oleCount;
}

UINT SetErrorMode(UINT mode)
{
    return g_errorMode.exchange(mode);
}
