// Pictures of GUI windows as the X server shows them, for the screenshots and the pixel tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Fl_Window;

struct GuiSnapshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first

    // The window's pixels on the screen now (after Fl::flush); empty when it is not shown.
    static GuiSnapshot Of(Fl_Window& window);
    // The colour at (x, y) as 0xRRGGBB.
    uint32_t At(int x, int y) const;
    // Writes a binary PPM through a temporary file renamed at the end; false with `error` when a write fails.
    bool WritePpm(const std::string& path, std::string& error) const;
};
