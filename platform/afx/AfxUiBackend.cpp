// The backend in force and its installation on the user-interface thread.
#include "platform/afx/AfxUiBackend.h"

#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"

namespace {

std::unique_ptr<UiBackend> g_backend;

}  // namespace

UiBackend* CurrentUiBackend()
{
    return g_backend.get();
}

void InstallUiBackend(std::unique_ptr<UiBackend> backend)
{
    UiThread& ui = UiThread::Get();
    ui.Reset();
    g_backend = std::move(backend);
    if (g_backend)
        g_backend->Attach(DialogManager::Get());
    ui.BecomeUiThread(g_backend.get());
}
