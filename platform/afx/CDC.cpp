// CDC: drawing primitives and the text layout of DrawText, sent to the backend.
#include "platform/afx/CDC.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/afx/AfxVerify.h"
#include "platform/afx/UiThread.h"

namespace {

// The backend's metrics, asked on the user-interface thread (a worker's device context carries the question).
SIZE Extent(const FontSpec& font, const std::string& text)
{
    return RunOnUiThread([&]() -> SIZE {
        return RequireUiBackend("drawing without a user-interface backend").TextExtent(font, text);
    });
}

// The lambda captures by reference and its result is returned, so the calling thread has to wait
// for the answer.
FontMetrics Metrics(const FontSpec& font)
{
    return RunOnUiThread([&]() -> FontMetrics {
        return RequireUiBackend("drawing without a user-interface backend").MeasureFont(font);
    });
}

// "&x" shows x (the mnemonic), "&&" shows one "&".
std::string StripPrefix(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the "&" and lets the next character through unexamined, which is why "A&&B" gives
        // "A&B" and "&File" gives "File". A lone "&" at the end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

std::vector<std::string> SplitParagraphs(const std::string& text)
{
    // Starts with one empty paragraph, so the result is never empty. "\r\n" counts as one break:
    // "a\r\nb" gives two paragraphs, and "a\n" gives "a" and an empty one.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.emplace_back();
        } else {
            out.back() += text[i];
        }
    }
    return out;
}

}  // namespace

// Pen, brush and font start as stock objects, so CurrentPen, CurrentBrush and CurrentFont can read
// their slots without a null test.
CDC::CDC()
    : m_hDC(this), m_pen(GetStockObject(BLACK_PEN)), m_brush(GetStockObject(WHITE_BRUSH)),
      m_font(GetStockObject(SYSTEM_FONT))
{
}

CDC::~CDC()
{
    // Objects still selected are given back, so that they can be deleted.
    for (HGDIOBJ* slot : {&m_pen, &m_brush, &m_font, &m_bitmap}) {
        if (*slot)
            --GdiData(*slot)->selections;
        *slot = nullptr;
    }
}

void CDC::AttachToWindow(HWND window)
{
    m_window = window;
    // The window table belongs to the user-interface thread.
    const HFONT font = WithWindowRecord(window, HFONT{nullptr}, [](WindowRecord& record) { return record.hfont; });
    // A window without a font of its own leaves the system font of the constructor selected.
    if (font)
        SelectObject(reinterpret_cast<HGDIOBJ>(font));
}

template <class T>
T* CDC::Wrap(HGDIOBJ previous)
{
    if (!previous)
        return nullptr;
    // One handle keeps one wrapper within a device context, so selecting back and forth doesn't
    // pile up objects. The wrappers belong to `m_wrappers`; a returned pointer must not outlive
    // the device context.
    auto known = m_known.find(previous);
    if (known != m_known.end())
        return static_cast<T*>(known->second);
    auto wrapper = std::make_unique<T>();
    wrapper->AttachBorrowed(previous);
    T* raw = wrapper.get();
    m_wrappers.push_back(std::move(wrapper));
    m_known[previous] = raw;
    return raw;
}

// The kind of the object picks the slot, so a caller needs no type. The replaced handle is
// returned for selecting it back later. A handle without data returns null and changes nothing.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    GdiObjectData* data = GdiData(object);
    if (!data)
        return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (data->kind) {
    case GdiObjectData::Kind::Pen: slot = &m_pen; break;
    case GdiObjectData::Kind::Brush: slot = &m_brush; break;
    case GdiObjectData::Kind::Font: slot = &m_font; break;
    case GdiObjectData::Kind::Bitmap: slot = &m_bitmap; break;
    }
    HGDIOBJ previous = *slot;
    // `selections` counts the device contexts that hold an object. Selecting the object already in
    // the slot lowers and raises the same count, which leaves it unchanged.
    if (previous)
        --GdiData(previous)->selections;
    ++data->selections;
    *slot = object;
    return previous;
}

CPen* CDC::SelectObject(CPen* pen)
{
    return SelectTyped(pen);
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return SelectTyped(brush);
}

CFont* CDC::SelectObject(CFont* font)
{
    return SelectTyped(font);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = GetStockObject(index);
    if (!stock)
        return nullptr;
    return Wrap<CGdiObject>(SelectObject(stock));
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    // After the swap the parameter holds the previous colour, which is what the caller gets back.
    std::swap(m_textColor, color);
    return color;
}

int CDC::SetBkMode(int mode)
{
    std::swap(m_bkMode, mode);
    return mode;
}

PenSpec CDC::CurrentPen() const
{
    return GdiData(m_pen)->pen;
}

BrushSpec CDC::CurrentBrush() const
{
    return GdiData(m_brush)->brush;
}

// Returns a reference into the font object's data, not a copy; it is good only while that object
// exists.
const FontSpec& CDC::CurrentFont() const
{
    return GdiData(m_font)->font;
}

void CDC::Emit(const DrawOp& op)
{
    // Without a window the op is dropped, though the drawing methods still report success.
    if (!m_window)
        return;
    WithWindowRecord(m_window, [&](WindowRecord& record) {
        // Inside the window's painting the op joins its list, which is
        // presented when the painting ends; drawing at another time comes on
        // top of what the window shows and is presented at once.
        record.paintOps.push_back(op);
        if (record.painting)
            return;
        // The last argument is the index of the op just added: with 3 ops in the list before, the
        // push makes 4 and 3 is passed.
        if (UiBackend* backend = CurrentUiBackend())
            backend->Present(record, record.paintOps, record.paintOps.size() - 1);
    });
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Rectangle;
    op.rect = RECT{left, top, right, bottom};
    // The op gets copies of pen and brush, so selecting or deleting objects later doesn't alter
    // what was recorded.
    op.pen = CurrentPen();
    op.brush = CurrentBrush();
    Emit(op);
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Ellipse;
    op.rect = RECT{left, top, right, bottom};
    op.pen = CurrentPen();
    op.brush = CurrentBrush();
    Emit(op);
    return TRUE;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    // Uses the given colour alone; the selected pen and brush play no part.
    DrawOp op;
    op.kind = DrawOp::Kind::Fill;
    op.rect = *rect;
    op.color = color;
    Emit(op);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Image;
    op.origin = POINT{x, y};
    op.imageId = static_cast<int>(reinterpret_cast<uintptr_t>(icon));
    Emit(op);
    return icon != nullptr;
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    // A negative count means the text ends at its NUL. Otherwise exactly `count` bytes are taken,
    // and the caller must supply that many.
    const std::string s = count < 0 ? std::string(text ? text : "") : std::string(text, static_cast<size_t>(count));
    return CSize(Extent(CurrentFont(), s));
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text, text.GetLength());
}

void CDC::GetTextMetrics(int& height, int& averageCharWidth) const
{
    const FontMetrics metrics = Metrics(CurrentFont());
    height = metrics.height;
    averageCharWidth = metrics.averageWidth;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text, text.GetLength(), rect, format);
}

// Works in stages: clean the text, split it into lines, shorten those that are too wide, then
// either measure into `rect` or emit one text op per line. The result is a height in pixels.
int CDC::DrawText(LPCSTR text, int count, LPRECT rect, UINT format)
{
    if (!rect)
        return 0;
    std::string s = count < 0 ? std::string(text ? text : "") : std::string(text ? text : "", static_cast<size_t>(count));
    // Prefixes go before any measuring, so the widths are those of the text that is shown.
    if (!(format & DT_NOPREFIX))
        s = StripPrefix(s);
    const FontSpec& font = CurrentFont();
    auto width = [&](const std::string& t) { return static_cast<int>(Extent(font, t).cx); };
    const int lineHeight = Metrics(font).height;
    const int boxWidth = rect->right - rect->left;

    // Lines: one for a single line, else the paragraphs, broken at blanks to fit with DT_WORDBREAK.
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(s);
    } else {
        for (const std::string& paragraph : SplitParagraphs(s)) {
            if (!(format & DT_WORDBREAK)) {
                lines.push_back(paragraph);
                continue;
            }
            std::string line;
            size_t i = 0;
            bool first = true;
            // The `<=` gives an empty paragraph one pass, so it still yields a line, and keeps a
            // trailing blank as an empty last word. For "ab cd" `i` goes 0, 3, 6 and the loop
            // ends.
            while (i <= paragraph.size()) {
                size_t blank = paragraph.find(' ', i);
                if (blank == std::string::npos)
                    blank = paragraph.size();
                const std::string word = paragraph.substr(i, blank - i);
                // A flag rather than a test for an empty line: a leading blank makes the first
                // word empty, and the blank is kept when the next word joins.
                if (first) {
                    line = word;
                    first = false;
                } else if (width(line + " " + word) <= boxWidth) {
                    line += " " + word;
                } else {
                    // A word wider than the box gets a line to itself; it isn't broken inside.
                    lines.push_back(line);
                    line = word;
                }
                i = blank + 1;
            }
            lines.push_back(line);
        }
    }
    // Splitting gives one line even for empty text; clearing it makes the height 0 and emits
    // nothing.
    if (s.empty())
        lines.clear();

    // Ellipses shorten a line that is too wide: at its end, or in the middle of a path.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (std::string& line : lines) {
            if (width(line) <= boxWidth)
                continue;
            std::string shortened;
            const size_t separator = line.find_last_of("\\/");
            if ((format & DT_PATH_ELLIPSIS) && separator != std::string::npos) {
                // The last component is kept whole and the front is cut from its end:
                // "C:\dir\file.txt" tries "C:\dir...\file.txt", then "C:\di...\file.txt". If none
                // fits, "...\file.txt" stays, even when it is too wide.
                const std::string tail = line.substr(separator);
                size_t keep = separator;
                shortened = "..." + tail;
                while (keep > 0) {
                    std::string candidate = line.substr(0, keep) + "..." + tail;
                    if (width(candidate) <= boxWidth) {
                        shortened = candidate;
                        break;
                    }
                    --keep;
                }
            } else {
                // Drops one byte at a time until the rest fits with the dots; if nothing does, the
                // line is just "...".
                size_t keep = line.size();
                shortened = "...";
                while (keep > 0) {
                    std::string candidate = line.substr(0, keep) + "...";
                    if (width(candidate) <= boxWidth) {
                        shortened = candidate;
                        break;
                    }
                    --keep;
                }
            }
            line = shortened;
        }
    }

    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int top = rect->top;
    // Only a single line is placed vertically, and DT_BOTTOM wins over DT_VCENTER. With top 10,
    // bottom 50 and a line height of 16, centring gives 10 + (40 - 16) / 2 = 22.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
        else if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    }
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, width(line));
        // Left and top stay fixed. The lines measured are already wrapped and shortened to the old
        // width, which is why this comes after those stages and before any drawing.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = width(lines[i]);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.rect = *rect;
        // The origin is final: alignment is worked out here, line by line, while `rect` still
        // holds the whole box.
        op.origin = POINT{x, top + lineHeight * static_cast<int>(i)};
        op.format = format;
        op.font = font;
        op.color = m_textColor;
        op.bkMode = m_bkMode;
        op.text = lines[i];
        Emit(op);
    }
    if ((format & DT_SINGLELINE) && (format & (DT_BOTTOM | DT_VCENTER)))
        return top + lineHeight - rect->top;
    return textHeight;
}

// An HDC here is a pointer to the CDC itself, so the call goes straight to the member; a null one
// draws nothing and gives 0.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    return dc ? dc->DrawText(text, count, rect, format) : 0;
}

int DrawTextEx(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* /*params*/)
{
    return DrawText(dc, text, count, rect, format);
}
