// The backend in force, its installation on the user-interface thread, and the factory AfxRunApplication takes it from.
#include "platform/afx/CWinApp.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"

namespace {

std::unique_ptr<UiBackend> g_backend;
UiBackendFactory g_factory = nullptr;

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

void AfxSetUiBackendFactory(UiBackendFactory factory)
{
    g_factory = factory;
}

UiBackendFactory AfxGetUiBackendFactory()
{
    return g_factory;
}
