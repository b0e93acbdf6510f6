// The drawing types of the seam: fonts, pens, brushes and one drawing operation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WindowTypes.h"

// A font as the drawing code asks for it: character height in pixels.
struct FontSpec {
    std::string face;
    int height = 0;
    int weight = 0;
    bool italic = false;
};

// Real metrics of a font, as the backend draws it: the line height and the
// average character width (the base units of dialog units).
struct FontMetrics {
    int height = 0;
    int averageWidth = 0;
};

struct PenSpec {
    int style = 0;  // PS_SOLID
    int width = 1;
    vel::Color color = 0;
};

struct BrushSpec {
    bool hollow = false;
    vel::Color color = 0xFFFFFF;
};

// One drawing primitive in client coordinates of the window drawn on.
struct DrawOp {
    enum class Kind {
        Rectangle,  // `rect` outlined with `pen`, filled with `brush`
        Ellipse,    // the ellipse inside `rect`, pen and brush as for Rectangle
        Fill,       // `rect` filled with `color`, no outline
        Text,       // one line `text` at `origin`, clipped to `rect` unless DT_NOCLIP is in `format`
        Image,      // the bitmap or icon resource `imageId` at `origin`
    };
    Kind kind = Kind::Rectangle;
    vel::Rect rect{};
    vel::Point origin{};
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    vel::Color color = 0;
    int bkMode = 2;  // OPAQUE
    uint32_t format = 0;  // DT_*
    std::string text;  // Windows-1252, already laid out (one line, prefixes resolved)
    int imageId = -1;
};
