// The window handle and geometry in names of our own, so that the seam's headers can stand beside the system's <windows.h>.
#pragma once

#include <cstdint>

// WinUserTypes.h gives these their Win32 names (HWND, POINT, SIZE, RECT, COLORREF) for the
// class library and the backends. The seam's headers use them under these names only: the
// native backend includes the seam together with <windows.h>, which defines the Win32 names
// itself (many of them as macros), so no name here may be one that header also defines.
// This is the one header of platform/win that may meet <windows.h> in a translation unit.
namespace vel {

// A window of the class library; the handle is never dereferenced.
struct WindowObject;
using WindowHandle = WindowObject*;

struct Point {
    int32_t x;
    int32_t y;
};

struct Size {
    int32_t cx;
    int32_t cy;
};

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A colour as 0x00BBGGRR.
using Color = uint32_t;

}  // namespace vel
