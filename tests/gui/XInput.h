// Test helpers for the GUI under Xvfb: real X input with xdotool while FLTK keeps running, and screen pixels.
#pragma once

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace guitest {

// Lets FLTK handle everything that arrived (expose, input) for about `ms` milliseconds.
inline void Settle(int ms = 60)
{
    XSync(fl_display, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        Fl::wait(0.01);
        Fl::flush();
    }
    XSync(fl_display, False);
}

// Runs `xdotool ARGS...` (real X input through the XTEST extension) while the
// FLTK loop keeps serving events, then lets the events arrive; `pump` (if
// given) runs on every pass, for loops that serve more than FLTK. False when
// xdotool fails.
inline bool XDo(const std::vector<std::string>& args, const std::function<void()>& pump = {})
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        Fl::wait(0.005);
        if (pump)
            pump();
    }
    for (int i = 0; i < 6; ++i) {
        XSync(fl_display, False);
        Fl::wait(0.01);
        if (pump)
            pump();
    }
    Fl::flush();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string Num(int v)
{
    return std::to_string(v);
}

// The colour of the screen pixel (x, y) as 0xRRGGBB, from the X server's screen.
struct Screen {
    XImage* image = nullptr;
    int x0 = 0, y0 = 0;
    Screen(int x, int y, int w, int h) : x0(x), y0(y)
    {
        XSync(fl_display, False);
        image = XGetImage(fl_display, RootWindow(fl_display, fl_screen), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
    }
    ~Screen()
    {
        if (image)
            XDestroyImage(image);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    unsigned long At(int x, int y) const
    {
        const unsigned long p = XGetPixel(image, x - x0, y - y0);
        return p & 0xFFFFFF;
    }
};

}  // namespace guitest
