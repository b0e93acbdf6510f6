// CPaintDC: the device context of a WM_PAINT handler (BeginPaint/EndPaint).
#pragma once

#include "platform/afx/CDC.h"

class CPaintDC : public CDC {
public:
    // Validates the window: it waits for painting no more.
    explicit CPaintDC(CWnd* window);
};
