// CBrush: a brush of the small drawing layer.
#include "platform/afx/CBrush.h"

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    auto* data = new GdiObjectData;
    data->kind = GdiObjectData::Kind::Brush;
    data->brush = BrushSpec{false, color};
    return Own(data);
}
