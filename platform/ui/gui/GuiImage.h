// Device-independent bitmaps (a bitmap resource: header, colour table, pixels) as RGB pixels for FLTK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GuiImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, top row first

    bool Empty() const { return width <= 0 || height <= 0; }

    // From the bytes of a bitmap resource (a BITMAPINFOHEADER, its colour
    // table, the pixels) of 1, 4, 8, 24 or 32 bits per pixel, uncompressed,
    // or a whole .bmp file (with its 14-byte file header). Damaged or
    // unsupported data gives an empty image, never a read outside `data`.
    static GuiImage FromDib(const uint8_t* data, size_t size);
};
