// CGdiObject and the stock drawing objects.
#include "platform/afx/CGdiObject.h"

#include <cassert>

namespace {

// Implements drawing-object handles as plain pointers to GdiObjectData, with GdiData and GdiHandle
// casting between the two. Stock objects are static records marked `stock`, others are allocated
// by the derived classes and handed to Own. The global DeleteObject frees only unmarked records
// that no device context has selected; the wrapper's method of the same name calls it for owned
// handles and merely forgets borrowed ones.
GdiObjectData MakeStockPen(int style, COLORREF color)
{
    GdiObjectData d;
    d.kind = GdiObjectData::Kind::Pen;
    d.pen = PenSpec{style, 1, color};
    d.stock = true;
    return d;
}

GdiObjectData MakeStockBrush(bool hollow, COLORREF color)
{
    GdiObjectData d;
    d.kind = GdiObjectData::Kind::Brush;
    d.brush = BrushSpec{hollow, color};
    d.stock = true;
    return d;
}

GdiObjectData MakeStockFont(const char* face, int height)
{
    GdiObjectData d;
    d.kind = GdiObjectData::Kind::Font;
    d.font = FontSpec{face, height, FW_NORMAL, false};
    d.stock = true;
    return d;
}

}  // namespace

GdiObjectData* GdiData(HGDIOBJ object)
{
    return reinterpret_cast<GdiObjectData*>(object);
}

HGDIOBJ GdiHandle(GdiObjectData* data)
{
    return reinterpret_cast<HGDIOBJ>(data);
}

HGDIOBJ GetStockObject(int index)
{
    // The records are built on the first call and last until the program ends, so a stock handle
    // may be kept and compared: the same index gives the same pointer each time. Being static,
    // they must never reach `delete`, which is why the helpers set `stock`.
    static GdiObjectData white = MakeStockBrush(false, RGB(255, 255, 255));
    static GdiObjectData ltgray = MakeStockBrush(false, RGB(192, 192, 192));
    static GdiObjectData gray = MakeStockBrush(false, RGB(128, 128, 128));
    static GdiObjectData dkgray = MakeStockBrush(false, RGB(64, 64, 64));
    static GdiObjectData black = MakeStockBrush(false, RGB(0, 0, 0));
    static GdiObjectData hollow = MakeStockBrush(true, 0);
    static GdiObjectData whitePen = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    static GdiObjectData blackPen = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    static GdiObjectData nullPen = MakeStockPen(PS_NULL, 0);
    static GdiObjectData systemFont = MakeStockFont("System", 16);
    static GdiObjectData guiFont = MakeStockFont("MS Sans Serif", 11);
    switch (index) {
    case WHITE_BRUSH: return GdiHandle(&white);
    case LTGRAY_BRUSH: return GdiHandle(&ltgray);
    case GRAY_BRUSH: return GdiHandle(&gray);
    case DKGRAY_BRUSH: return GdiHandle(&dkgray);
    case BLACK_BRUSH: return GdiHandle(&black);
    case NULL_BRUSH: return GdiHandle(&hollow);
    case WHITE_PEN: return GdiHandle(&whitePen);
    case BLACK_PEN: return GdiHandle(&blackPen);
    case NULL_PEN: return GdiHandle(&nullPen);
    case SYSTEM_FONT: return GdiHandle(&systemFont);
    case DEFAULT_GUI_FONT: return GdiHandle(&guiFont);
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObjectData* data = GdiData(object);
    // A selected object is refused because a device context still refers to it; `selections` must
    // be back at 0 before the record can go.
    if (!data || data->stock || data->selections > 0)
        return FALSE;
    delete data;
    return TRUE;
}

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = TRUE;
    // A borrowed handle belongs to someone else, so it is only dropped here and the result stays
    // TRUE.
    if (!m_borrowed)
        ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    m_borrowed = false;
    return ok;
}

// Expects a record allocated with `new`, because the global DeleteObject releases it with
// `delete`. The wrapper must be empty at this point; to reuse one, call DeleteObject first.
BOOL CGdiObject::Own(GdiObjectData* data)
{
    assert(!m_hObject && "a drawing object is created twice");
    m_hObject = GdiHandle(data);
    m_borrowed = false;
    return TRUE;
}
