// CBitmap: a bitmap resource of the resource module in force.
#pragma once

#include "platform/afx/CGdiObject.h"

class CBitmap : public CGdiObject {
public:
    // Loads bitmap `id` from the resource module in force; FALSE when it has none.
    BOOL LoadBitmap(UINT id);
    // Width and height in pixels; 0, 0 without a bitmap (the tests check loaded bitmaps with it).
    SIZE GetSize() const;
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }
};
