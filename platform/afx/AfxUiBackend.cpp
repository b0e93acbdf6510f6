// The installation of a backend on the user-interface thread.
#include "platform/afx/AfxUiBackend.h"

#include "platform/afx/AfxWindowClasses.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"

void InstallUiBackend(std::unique_ptr<UiBackend> backend)
{
    UiThread& ui = UiThread::Get();
    ui.Reset();
    ReplaceUiBackend(std::move(backend));
    UiBackend* installed = CurrentUiBackend();
    if (installed)
        installed->Attach(DialogManager::Get());
    // Every window is created after this, on the thread it makes the user-interface thread.
    AfxRegisterWindowClasses();
    ui.BecomeUiThread(installed);
}
