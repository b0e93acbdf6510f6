// CEllipsisLabel: a status line that draws its text in one pass, shortened with an ellipsis when it is too long.
#pragma once

#include "platform/afx/CWnd.h"

class CEllipsisLabel : public CWnd {
public:
    // `drawFlags`: further DrawText format bits; `pathEllipsis`: non-zero
    // shortens in the middle of a path, zero at the end.
    CEllipsisLabel(UINT drawFlags, int pathEllipsis);

    int PathEllipsis;
    UINT DrawFlags;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
};
