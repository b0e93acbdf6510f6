// Opening the X display for the GUI backend, with a clear failure instead of FLTK's own exit.
#pragma once

#include <string>

namespace GuiDisplay {

// Opens the display named by DISPLAY for FLTK. False with a one-line reason
// when DISPLAY is unset or the X server refuses the connection.
bool Open(std::string& error);
// The screen size in pixels (after Open).
void ScreenSize(int& width, int& height);

}  // namespace GuiDisplay
