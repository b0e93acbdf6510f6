// CPaintDC: the device context of a WM_PAINT handler.
#include "platform/afx/CPaintDC.h"

#include "platform/afx/CWnd.h"
#include "platform/afx/UiThread.h"

CPaintDC::CPaintDC(CWnd* window)
{
    AttachToWindow(window ? window->m_hWnd : nullptr);
    if (WindowRecord* record = LookupWindow(Window()))
        record->needsPaint = false;
}
