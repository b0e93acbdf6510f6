// CDC: a device context that draws on one window through the backend.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/afx/CBitmap.h"
#include "platform/afx/CBrush.h"
#include "platform/afx/CFont.h"
#include "platform/afx/CPen.h"
#include "platform/afx/CRect.h"
#include "platform/afx/CString.h"

class CWnd;

struct DRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};

// Every drawing call goes to the backend as one primitive in client
// coordinates of the window. Text layout (line breaks, ellipses, alignment,
// DT_CALCRECT) is done here with the backend's font metrics, so every
// backend lays text out alike. SelectObject returns the object selected
// before (a wrapper owned by the device context when the program did not
// create it), to be selected again when drawing is done.
class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc) { return dc; }
    // Draws on `window` from now on (null: draws nowhere).
    void AttachToWindow(HWND window);
    HWND Window() const { return m_window; }

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CGdiObject* SelectStockObject(int index);
    HGDIOBJ SelectObject(HGDIOBJ object);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }

    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    BOOL Ellipse(int left, int top, int right, int bottom);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    BOOL DrawIcon(int x, int y, HICON icon);

    // Draws `text` (the first `count` bytes; -1: up to its NUL) in `rect` with
    // the DT_ format. Returns the height of the text; with DT_VCENTER or
    // DT_BOTTOM (single line) the offset from rect->top to the bottom of the
    // text. DT_CALCRECT draws nothing and sets the rectangle's right and bottom
    // to the extent of the text.
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    // Height and average character width of the selected font (the drawing tests read the metrics with it).
    void GetTextMetrics(int& height, int& averageCharWidth) const;

    const FontSpec& CurrentFont() const;

private:
    void Emit(const DrawOp& op);
    template <class T>
    T* Wrap(HGDIOBJ previous);
    // Selects a typed GDI object and returns the previous one of its kind; null for an empty object.
    template <class T>
    T* SelectTyped(T* object)
    {
        if (!object || !object->m_hObject)
            return nullptr;
        m_known[object->m_hObject] = object;
        return Wrap<T>(SelectObject(object->m_hObject));
    }
    PenSpec CurrentPen() const;
    BrushSpec CurrentBrush() const;

    HWND m_window = nullptr;
    HGDIOBJ m_pen;
    HGDIOBJ m_brush;
    HGDIOBJ m_font;
    HGDIOBJ m_bitmap = nullptr;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    std::map<HGDIOBJ, CGdiObject*> m_known;             // objects the program selected
    std::vector<std::unique_ptr<CGdiObject>> m_wrappers;  // wrappers for the others
};

// The free forms of DrawText/DrawTextEx on a device context (the parameters of DrawTextEx are not used).
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
int DrawTextEx(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* params);
