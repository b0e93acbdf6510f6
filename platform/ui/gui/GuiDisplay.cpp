// Opening the X display for the GUI backend.
#include "platform/ui/gui/GuiDisplay.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/seam/UiFatalExit.h"

namespace GuiDisplay {

namespace {

// The X connection is lost (the server ended): nothing can be shown any more. Xlib would end the
// process right after this handler; the program's last words (a rollback of an installation
// under way) come first, through the one way a backend ends the process, with Xlib's code.
int ConnectionLost(Display* /*display*/)
{
    std::fputs("velmorix: the connection to the X display was lost\n", stderr);
    std::fflush(stderr);
    UiFatalExit(1);
}

}  // namespace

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
    XSetIOErrorHandler(ConnectionLost);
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
