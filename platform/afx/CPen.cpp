// CPen: a pen of the small drawing layer.
#include "platform/afx/CPen.h"

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    auto* data = new GdiObjectData;
    data->kind = GdiObjectData::Kind::Pen;
    data->pen = PenSpec{style, width, color};
    return Own(data);
}
