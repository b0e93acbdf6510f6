// CClientDC: a device context for the client area of a window (GetDC/ReleaseDC).
#pragma once

#include "platform/afx/CDC.h"

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
};
