// Message boxes owned by the main background window, with texts from the resource library in force.
#include "src/MainWindowMessages.h"

#include <cstdarg>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/WinUser.h"
#include "res/resource.h"

// Gives the program one way to show a message box: the caller supplies the text, and the caption
// and any format text come from string resources.
int ShowMainWindowMessage(const char* text, UINT captionId, UINT flags)
{
    CString caption;
    AfxLoadString(captionId, caption);
    // The application pointer is tested before its window is read, so a call made without an
    // application object still shows the box.
    CWnd* owner = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    if (owner)
        return owner->MessageBox(text, caption, flags);
    return ::MessageBox(nullptr, text, caption, flags);
}

void ShowMainWindowError(const char* text)
{
    ShowMainWindowMessage(text, IDS_CAPTION_ERROR, MB_ICONERROR);
}

CString FormatResourceString(UINT id, ...)
{
    CString format;
    AfxLoadString(id, format);
    CString text;
    va_list args;
    // The format is known only at run time, so the arguments must match the conversions in the
    // resource string; a CString has to be passed as const char*.
    va_start(args, id);
    text.FormatV(format, args);
    va_end(args);
    return text;
}
