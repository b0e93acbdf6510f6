// The classic 3-D borders and the focus rectangle.
#include "platform/ui/gui/GuiStyle.h"

#include <FL/fl_draw.H>

#include "platform/ui/gui/GuiFonts.h"
#include "platform/win/WinUserTypes.h"

namespace GuiStyle {

// Draws two-pixel 3-D borders, a dotted focus rectangle and message-box icons with FLTK's current
// drawing surface, so a draw must be under way. The functions share no data, but colour and font
// stay selected in FLTK after they return. Line ends are inclusive, and the light and dark edges
// of a ring are cut so that they never overlap: at x = 0 and width 10 the light top covers 0 to 8
// and the black right edge takes column 9.
void RaisedBorder(int x, int y, int w, int h, bool pressed)
{
    if (w < 2 || h < 2)
        return;
    if (pressed) {
        fl_color(DarkShadow());
        fl_rect(x, y, w, h);
        fl_color(Shadow());
        fl_rect(x + 1, y + 1, w - 2, h - 2);
        return;
    }
    // Outer: light top-left, black bottom-right; inner: white top-left, grey bottom-right.
    fl_color(Light());
    fl_xyline(x, y, x + w - 2);
    fl_yxline(x, y, y + h - 2);
    fl_color(DarkShadow());
    fl_xyline(x, y + h - 1, x + w - 1);
    fl_yxline(x + w - 1, y, y + h - 1);
    fl_color(Highlight3d());
    fl_xyline(x + 1, y + 1, x + w - 3);
    fl_yxline(x + 1, y + 1, y + h - 3);
    fl_color(Shadow());
    fl_xyline(x + 1, y + h - 2, x + w - 2);
    fl_yxline(x + w - 2, y + 1, y + h - 2);
}

// The lit and shaded sides of the raised border exchanged: grey and black at the top left, white
// and light grey at the bottom right.
void SunkenBorder(int x, int y, int w, int h)
{
    if (w < 2 || h < 2)
        return;
    fl_color(Shadow());
    fl_xyline(x, y, x + w - 2);
    fl_yxline(x, y, y + h - 2);
    fl_color(Highlight3d());
    fl_xyline(x, y + h - 1, x + w - 1);
    fl_yxline(x + w - 1, y, y + h - 1);
    fl_color(DarkShadow());
    fl_xyline(x + 1, y + 1, x + w - 3);
    fl_yxline(x + 1, y + 1, y + h - 3);
    fl_color(Light());
    fl_xyline(x + 1, y + h - 2, x + w - 2);
    fl_yxline(x + w - 2, y + 1, y + h - 2);
}

void FocusRect(int x, int y, int w, int h)
{
    fl_color(Text());
    // Every second pixel, counted from the left edge: width 5 at x = 0 puts dots at 0, 2 and 4.
    for (int i = x; i < x + w; i += 2) {
        fl_point(i, y);
        fl_point(i, y + h - 1);
    }
    for (int j = y; j < y + h; j += 2) {
        fl_point(x, j);
        fl_point(x + w - 1, j);
    }
}

// `icon` is compared whole with the constants, so a value that still carries other message-box
// bits matches none of them and no icon appears.
void BoxIcon(unsigned icon, int x, int y)
{
    constexpr int kIcon = 32;
    GuiFonts::Select("ARIAL", 24, 700, false);
    // `dy` leads from the icon's top to the baseline, by which fl_draw places text. A glyph 12
    // pixels wide starts (32 - 12) / 2 = 10 pixels in.
    auto centred = [&](const char* glyph, Fl_Color colour, int dy) {
        fl_color(colour);
        const int gw = GuiFonts::Width(glyph);
        fl_draw(glyph, x + (kIcon - gw) / 2, y + dy);
    };
    if (icon == MB_ICONERROR) {
        fl_color(Rgb(255, 0, 0));
        fl_pie(x, y, kIcon, kIcon, 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID, 3);
        fl_line(x + 10, y + 10, x + 21, y + 21);
        fl_line(x + 21, y + 10, x + 10, y + 21);
        // The line style outlasts this function, so without the reset later lines would be three
        // pixels thick too.
        fl_line_style(0);
    } else if (icon == MB_ICONWARNING) {
        fl_color(Rgb(255, 255, 0));
        fl_polygon(x + 16, y + 1, x + 31, y + 30, x + 1, y + 30);
        fl_color(FL_BLACK);
        // The outline follows the fill, which would otherwise paint over it.
        fl_loop(x + 16, y + 1, x + 31, y + 30, x + 1, y + 30);
        centred("!", FL_BLACK, 28);
    } else if (icon == MB_ICONQUESTION || icon == MB_ICONINFORMATION) {
        fl_color(FL_WHITE);
        fl_pie(x, y, kIcon, kIcon, 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x, y, kIcon, kIcon, 0, 360);
        centred(icon == MB_ICONQUESTION ? "?" : "i", Rgb(0, 0, 255), 25);
    }
}

}  // namespace GuiStyle
