// CBrush: a brush of the small drawing layer.
#include "platform/afx/CBrush.h"
#include "platform/afx/WinUser.h"

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    auto* data = new GdiObjectData;
    data->kind = GdiObjectData::Kind::Brush;
    data->brush = BrushSpec{false, color};
    return Own(data);
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return CreateSolidBrush(GetSysColor(index));
}
