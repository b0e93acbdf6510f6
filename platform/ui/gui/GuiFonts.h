// The fonts of the GUI backend: the faces the program asks for mapped to installed ones, with their real metrics.
#pragma once

#include <string>

// A face name of the program ("MS Sans Serif", "ARIAL", "CURIER", "IMPACT",
// any case) is mapped explicitly to an installed font; a face the table does
// not know becomes Liberation Sans. The font the X server's font library then
// picks is checked: one without Latin letters (a symbol font, which the
// library offers for some unknown names) is never used.
class GuiFonts {
public:
    struct Metrics {
        int height = 0;        // line height in pixels (ascent + descent)
        int ascent = 0;
        int averageWidth = 0;  // as Windows computes it for dialog units
    };

    // Makes the font current for fl_draw/fl_width. `pixelHeight` is the
    // character (em) height; `weight` 700 and above is bold. Needs the display.
    static void Select(const std::string& face, int pixelHeight, int weight, bool italic);
    // The metrics of the current font (after Select).
    static Metrics CurrentMetrics();
    // Select, then CurrentMetrics.
    static Metrics Measure(const std::string& face, int pixelHeight, int weight, bool italic);
    // The width of a UTF-8 text in the current font.
    static int Width(const std::string& utf8);
    // The installed family a face maps to, and the file the font library
    // chose for the current font (for tests and the notes).
    static std::string FamilyFor(const std::string& face, int weight);
    static std::string CurrentFile();
};
