// The classic look the GUI draws: system colours and the metrics of frames and captions.
#pragma once

#include <FL/Enumerations.H>

namespace GuiStyle {

inline Fl_Color Rgb(unsigned r, unsigned g, unsigned b)
{
    return fl_rgb_color(static_cast<uchar>(r), static_cast<uchar>(g), static_cast<uchar>(b));
}

inline Fl_Color Face() { return Rgb(192, 192, 192); }
inline Fl_Color Shadow() { return Rgb(128, 128, 128); }
inline Fl_Color Highlight3d() { return Rgb(255, 255, 255); }
inline Fl_Color DarkShadow() { return Rgb(0, 0, 0); }
inline Fl_Color Light() { return Rgb(223, 223, 223); }
inline Fl_Color WindowBg() { return Rgb(255, 255, 255); }
inline Fl_Color Text() { return Rgb(0, 0, 0); }
inline Fl_Color GrayText() { return Rgb(128, 128, 128); }
inline Fl_Color Selection() { return Rgb(0, 0, 128); }
inline Fl_Color SelectionText() { return Rgb(255, 255, 255); }
inline Fl_Color Caption() { return Rgb(0, 0, 128); }
inline Fl_Color CaptionEnd() { return Rgb(16, 132, 208); }
inline Fl_Color InactiveCaption() { return Rgb(128, 128, 128); }

constexpr int kFrame = 3;          // the modal dialog frame on each side
constexpr int kCaption = 18;       // the caption bar below the frame
constexpr int kScrollBar = 16;     // a vertical scroll bar's width

// Raised (buttons, frames) and sunken (client edges) 3-D borders of two pixels.
void RaisedBorder(int x, int y, int w, int h, bool pressed);
void SunkenBorder(int x, int y, int w, int h);
// The 32 x 32 icon of a message box for its MB_ICON bits (error, question, warning, information).
void BoxIcon(unsigned iconBits, int x, int y);
// A dotted focus rectangle.
void FocusRect(int x, int y, int w, int h);

}  // namespace GuiStyle
