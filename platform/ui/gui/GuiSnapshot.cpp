// Reading a window's pixels from the X server and writing them as a picture file.
#include "platform/ui/gui/GuiSnapshot.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Copies a shown window's pixels from the X server into packed RGB bytes, three per pixel, which
// can then be looked up one by one or saved. A window that is not shown, or an image the server
// does not deliver, gives a snapshot of size 0 by 0. Lookup and saving work on the copy alone and
// do not ask the server again.
GuiSnapshot GuiSnapshot::Of(Fl_Window& window)
{
    GuiSnapshot s;
    if (!window.shown())
        return s;
    // Waits until the server has carried out the drawing requests sent so far; without it the
    // image could miss the latest ones.
    XSync(fl_display, False);
    XImage* image = XGetImage(fl_display, fl_xid(&window), 0, 0, static_cast<unsigned>(window.w()),
                              static_cast<unsigned>(window.h()), AllPlanes, ZPixmap);
    if (!image)
        return s;
    s.width = window.w();
    s.height = window.h();
    s.rgb.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3);
    // The masks of the visual give each channel's place in a pixel.
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
        if (!mask)
            return 0;
        int shift = 0;
        // Ends because the mask is not zero here. For mask 0xF800 the shift is 11 and max is 31,
        // so a field of 16 becomes 16 * 255 / 31 = 131.
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &s.rgb[(static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 3];
            out[0] = channel(p, image->red_mask);
            out[1] = channel(p, image->green_mask);
            out[2] = channel(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return s;
}

uint32_t GuiSnapshot::At(int x, int y) const
{
    // Outside the picture, and everywhere in an empty one, the result is a value no colour can
    // equal, as colours use 24 bits.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFFu;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool GuiSnapshot::WritePpm(const std::string& path, std::string& error) const
{
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
    ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose stands first so that the file is closed even after a failed write. It also flushes,
    // so a full disk may show only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
