// Drawing operations (rectangles, ellipses, fills, text lines, images) drawn with FLTK.
#include "platform/ui/gui/GuiPainter.h"

#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiText.h"

namespace {

// Replays a recorded list of drawing operations through FLTK, in list order, so later ones cover
// earlier ones. Present walks the list and PresentOne shifts each operation by the window origin
// and draws it, with colours and pens translated by the small helpers (a COLORREF holds red in its
// low byte). Colour, font, line style and clip are global FLTK state: the clip and line style are
// put back after use, while colour and font are left as they are, so each case sets its own.
Fl_Color Colour(COLORREF c)
{
    return fl_rgb_color(static_cast<uchar>(c & 0xFF), static_cast<uchar>((c >> 8) & 0xFF),
                        static_cast<uchar>((c >> 16) & 0xFF));
}

void SetPen(const PenSpec& pen)
{
    fl_color(Colour(pen.color));
    // Every other style becomes solid, PS_NULL included, so callers must rule that one out first.
    // They must also reset the line style afterwards.
    const int style = pen.style == PS_DASH ? FL_DASH : pen.style == PS_DOT ? FL_DOT : FL_SOLID;
    fl_line_style(style, std::max(1, pen.width));
}

}  // namespace

void GuiPainter::Present(const std::vector<DrawOp>& ops, int originX, int originY, const ImageLookup& images)
{
    for (const DrawOp& op : ops)
        PresentOne(op, originX, originY, images);
}

void GuiPainter::PresentOne(const DrawOp& op, int ox, int oy, const ImageLookup& images)
{
    const int l = ox + op.rect.left;
    const int t = oy + op.rect.top;
    // The right and bottom edges are exclusive: left 10 and right 30 give 20 pixels.
    const int w = op.rect.right - op.rect.left;
    const int h = op.rect.bottom - op.rect.top;
    switch (op.kind) {
    case DrawOp::Kind::Fill:
        if (w > 0 && h > 0) {
            fl_color(Colour(op.color));
            fl_rectf(l, t, w, h);
        }
        break;
    case DrawOp::Kind::Rectangle:
        if (w <= 0 || h <= 0)
            break;
        if (!op.brush.hollow) {
            fl_color(Colour(op.brush.color));
            fl_rectf(l, t, w, h);
        }
        if (op.pen.style != PS_NULL) {
            // The pen lies inside the rectangle, its width inward from the edges.
            fl_color(Colour(op.pen.color));
            const int pw = std::max(1, op.pen.width);
            // Stops before the rings meet: a 10 by 4 rectangle with pen width 5 gets only rings 0
            // and 1, the last one 8 by 2.
            for (int i = 0; i < pw && 2 * i < std::min(w, h); ++i)
                fl_rect(l + i, t + i, w - 2 * i, h - 2 * i);
        }
        break;
    case DrawOp::Kind::Ellipse:
        if (w <= 0 || h <= 0)
            break;
        if (!op.brush.hollow) {
            fl_color(Colour(op.brush.color));
            fl_pie(l, t, w, h, 0, 360);
        }
        if (op.pen.style != PS_NULL) {
            // A wide pen as rings of one pixel inside the rectangle (a wide X arc leaves a nub where it starts).
            SetPen(PenSpec{op.pen.style, 1, op.pen.color});
            const int pw = std::max(1, op.pen.width);
            for (int i = 0; i < pw && 2 * i < std::min(w, h); ++i)
                fl_arc(l + i, t + i, w - 2 * i, h - 2 * i, 0, 360);
            // Ends a dashed or dotted pen, which would otherwise carry over into later lines.
            fl_line_style(0);
        }
        break;
    case DrawOp::Kind::Text: {
        GuiFonts::Select(op.font.face, op.font.height, op.font.weight, op.font.italic);
        const std::string utf8 = GuiText::Utf8(op.text);
        const bool clip = !(op.format & DT_NOCLIP);
        // An empty rectangle clips the text away entirely. The push needs its pop below, or the
        // clip would stay for the operations that follow.
        if (clip)
            fl_push_clip(l, t, std::max(0, w), std::max(0, h));
        const int x = ox + op.origin.x;
        const int y = oy + op.origin.y;
        if (op.bkMode == OPAQUE) {
            fl_color(FL_WHITE);
            // The background covers the text line itself, not the operation's rectangle.
            fl_rectf(x, y, GuiFonts::Width(utf8), fl_height());
        }
        fl_color(Colour(op.color));
        // The origin is the top of the line, but fl_draw wants the baseline: height 14 and descent
        // 3 put it at y + 11.
        fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), x, y + fl_height() - fl_descent());
        if (clip)
            fl_pop_clip();
        break;
    }
    case DrawOp::Kind::Image: {
        // The lookup may be unset or return null; the image is then skipped and the rest still
        // drawn.
        const GuiImage* image = images ? images(op.imageId) : nullptr;
        if (image && !image->Empty())
            fl_draw_image(image->rgb.data(), ox + op.origin.x, oy + op.origin.y, image->width, image->height, 3);
        break;
    }
    }
}
