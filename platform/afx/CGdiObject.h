// CGdiObject: a drawing object (pen, brush, font, bitmap) and the stock objects.
#pragma once

#include <vector>

#include "platform/ui/seam/UiDraw.h"
#include "platform/win/WinUserTypes.h"

// What a drawing-object handle stands for.
struct GdiObjectData {
    enum class Kind { Pen, Brush, Font, Bitmap };
    Kind kind = Kind::Pen;
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    int bitmapId = -1;              // resource id of a loaded bitmap
    int bitmapWidth = 0, bitmapHeight = 0;
    bool stock = false;             // a stock object: never deleted
    int selections = 0;             // device contexts it is selected into
};

GdiObjectData* GdiData(HGDIOBJ object);
HGDIOBJ GdiHandle(GdiObjectData* data);
// A stock object (WHITE_BRUSH ... NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT), null for another index.
HGDIOBJ GetStockObject(int index);
// Frees a drawing object; FALSE for a stock object or one still selected into a device context.
BOOL DeleteObject(HGDIOBJ object);

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL DeleteObject();
    // Makes the object the stock object `index`; FALSE for an unknown index.
    // A wrapper that does not own the handle (for objects the program did not create).
    void AttachBorrowed(HGDIOBJ object) { m_hObject = object; m_borrowed = true; }

protected:
    // Takes ownership of a new object.
    BOOL Own(GdiObjectData* data);

private:
    bool m_borrowed = false;
};
