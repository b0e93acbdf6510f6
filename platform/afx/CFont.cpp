// CFont: a font by face name and size.
#include "platform/afx/CFont.h"

#include <cstdlib>

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* /*dc: every device has 96 dpi*/)
{
    return CreateFont(MulDiv(pointSize, 96, 720), faceName);
}

BOOL CFont::CreateFont(int height, LPCSTR faceName, int weight, bool italic)
{
    auto* data = new GdiObjectData;
    data->kind = GdiObjectData::Kind::Font;
    data->font = FontSpec{faceName ? faceName : "", std::abs(height), weight, italic};
    return Own(data);
}
