// What the native backend's tests ask the system directly, in plain types: the one test file with <windows.h> answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A window's rectangle on the screen; its client area on the screen.
Box WindowOnScreen(void* hwnd);
Box ClientOnScreen(void* hwnd);
// The screen point at the middle of entry `index` of a list box; false when it has no such entry.
bool ListEntryPoint(void* list, int index, int& x, int& y);
// Paints the window and its children now, so the screen shows what they are.
void PaintNow(void* hwnd);
// The colour (0x00BBGGRR) of the screen pixel at (x, y), copied from the screen; -1 when it cannot be read.
long ScreenPixel(int x, int y);
// The system's dialog face colour.
long FaceColour();
// The colour of pixel (x, y) of a bitmap resource's bytes as the system draws them, -1 when it cannot.
long DibPixel(const std::vector<uint8_t>& dib, int x, int y, int& width, int& height);
// The dialog base units of a font as the system measures them, independently of the backend:
// the cell height and the average width of the 52 Latin letters.
void DialogBaseUnits(const std::string& face, int height, int weight, bool italic, int& baseX, int& baseY);
// True when `hwnd` is the foreground window, or (a system message box) owned by it.
bool IsForeground(void* hwnd);
// True when the foreground window is a system message box (of any thread).
bool MessageBoxInFront();
// True when the calling thread's message queue holds nothing.
bool QueueEmpty();
// Runs xdotool (a program of the host) with `args` through the test script and waits for it;
// false when it fails or no script serves the requests (VEL_XDOTOOL_BRIDGE).
bool RunXdotool(const std::vector<std::string>& args);

}  // namespace probe
