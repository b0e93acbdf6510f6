// The free window, message-box and system-metric functions.
#include "platform/afx/WinUser.h"

#include "platform/afx/MessageBoxWindow.h"
#include "platform/afx/UiThread.h"

int GetSystemMetrics(int index)
{
    const SIZE screen = RunOnUiThread([]() -> SIZE {
        UiBackend* backend = CurrentUiBackend();
        return backend ? backend->ScreenSize() : SIZE{1024, 768};
    });
    switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    default: return 0;
    }
}

COLORREF GetSysColor(int index)
{
    // A backend that draws with the system's scheme gives its colours, so that what the program paints
    // matches the controls and the dialog's face the system paints beside it.
    if (uint32_t own = 0; UiSystemColor(index, own))
        return static_cast<COLORREF>(own);
    // The classic Windows scheme.
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
    }
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WithWindowRecord(window, LRESULT{0}, [&](WindowRecord& record) {
        return DispatchToWindow(record, message, wParam, lParam);
    });
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiThread& ui = UiThread::Get();
    if (!window || !ui.HasUiThread())
        return FALSE;
    ui.Post(window, message, wParam, lParam);
    return TRUE;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const bool byWorker = !UiThread::Get().IsUiThread();
    return RunOnUiThread([&]() -> int {
        if (!CurrentUiBackend())
            return 0;
        // Without a caption the system's own word stands there.
        return RunMessageBox(owner, text ? text : "", caption ? caption : "Error", type, byWorker);
    });
}
