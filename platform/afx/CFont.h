// CFont: a font by face name and size.
#pragma once

#include "platform/afx/CGdiObject.h"

class CDC;

class CFont : public CGdiObject {
public:
    // A font of `pointSize` tenths of a point; the height in pixels is
    // MulDiv(pointSize, 96, 720) (96 dots per inch). The face name is kept as
    // given; the backend substitutes a face it has.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc = nullptr);
    // A font `height` pixels high (a negative height counts as its absolute value).
    BOOL CreateFont(int height, LPCSTR faceName, int weight = FW_NORMAL, bool italic = false);
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
};
