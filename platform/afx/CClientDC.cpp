// CClientDC: a device context for the client area of a window.
#include "platform/afx/CClientDC.h"

#include "platform/afx/CWnd.h"

CClientDC::CClientDC(CWnd* window)
{
    AttachToWindow(window ? window->m_hWnd : nullptr);
}
