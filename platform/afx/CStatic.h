// CStatic: a static text or picture control of a dialog.
#pragma once

#include "platform/afx/CWnd.h"

class CStatic : public CWnd {
public:
    // Shows `bitmap` (a CBitmap's handle); returns the bitmap shown before.
    HBITMAP SetBitmap(HBITMAP bitmap);
};
