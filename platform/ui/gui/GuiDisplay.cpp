// Opening the X display for the GUI backend.
#include "platform/ui/gui/GuiDisplay.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>

namespace GuiDisplay {

bool Open(std::string& error)
{
    static bool opened = false;
    if (opened)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "velmorix: the graphical user interface needs an X display, and DISPLAY is not set";
        return false;
    }
    // FLTK ends the process when it cannot open the display, so open it here
    // and hand the connection over (closing a trial connection would let a
    // server without other clients reset and refuse the next one for a moment).
    Display* display = XOpenDisplay(name);
    if (!display) {
        error = std::string("velmorix: the X display '") + name + "' cannot be opened (no X server answers there)";
        return false;
    }
    fl_open_display(display);
    opened = true;
    return true;
}

void ScreenSize(int& width, int& height)
{
    int x = 0;
    int y = 0;
    Fl::screen_xywh(x, y, width, height);
}

}  // namespace GuiDisplay
