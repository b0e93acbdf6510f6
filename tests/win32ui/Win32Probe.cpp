// The native backend's tests' view of the system: rectangles, pixels and the foreground window through user32 and GDI.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "Win32Probe.h"

#include <atomic>
#include <cstring>
#include <fstream>

namespace probe {

Box WindowOnScreen(void* hwnd)
{
    RECT r{};
    GetWindowRect(static_cast<HWND>(hwnd), &r);
    return Box{r.left, r.top, r.right, r.bottom};
}

Box ClientOnScreen(void* hwnd)
{
    RECT r{};
    GetClientRect(static_cast<HWND>(hwnd), &r);
    // A RECT is passed as two points, so both corners move from client to screen coordinates in
    // one call; the null target window stands for the screen.
    MapWindowPoints(static_cast<HWND>(hwnd), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Box{r.left, r.top, r.right, r.bottom};
}

bool ListEntryPoint(void* list, int index, int& x, int& y)
{
    RECT r{};
    if (SendMessageA(static_cast<HWND>(list), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) ==
        LB_ERR)
        return false;
    // The entry's rectangle is in client coordinates, so its middle must still be converted: left
    // 0, right 100, top 16, bottom 32 gives (50, 24) inside the list. On failure x and y keep the
    // caller's values.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(static_cast<HWND>(list), &p);
    x = p.x;
    y = p.y;
    return true;
}

void PaintNow(void* hwnd)
{
    RedrawWindow(static_cast<HWND>(hwnd), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // GDI may batch drawing calls per thread; without the flush a pixel read right afterwards
    // could miss the painting.
    GdiFlush();
}

long ScreenPixel(int x, int y)
{
    // A copy of the screen's pixel, as a screenshot takes it.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory DC, whose initial bitmap is monochrome
    // and would lose the colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, 1, 1, screen, x, y, SRCCOPY);
    const COLORREF c = GetPixel(memory, 0, 0);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // A valid COLORREF has a zero top byte, so -1 cannot be mistaken for a colour.
    return !copied || c == CLR_INVALID ? -1 : static_cast<long>(c);
}

long FaceColour()
{
    return static_cast<long>(GetSysColor(COLOR_3DFACE));
}

long DibPixel(const std::vector<uint8_t>& dib, int x, int y, int& width, int& height)
{
    BITMAPINFOHEADER header{};
    if (dib.size() < sizeof header)
        return -1;
    std::memcpy(&header, dib.data(), sizeof header);
    // A zero biClrUsed means a full palette up to 8 bits per pixel: 4 bits give 16 entries, 8 bits
    // give 256, 24 bits none. With a 40-byte header and 256 entries of 4 bytes, the pixels start
    // at 1064.
    const size_t colours = header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? (size_t{1} << header.biBitCount) : 0);
    const size_t offset = header.biSize + colours * 4;
    if (offset >= dib.size())
        return -1;
    width = header.biWidth;
    // A negative height marks rows stored top-down; callers get the absolute size, even when the
    // pixel asked for lies outside and the result is -1.
    height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, dib.data() + offset,
                                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const COLORREF c = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return c == CLR_INVALID ? -1 : static_cast<long>(c);
}

void DialogBaseUnits(const std::string& face, int height, int weight, bool italic, int& baseX, int& baseY)
{
    // The negative height asks for a character height rather than a cell height; the cell height
    // is measured below.
    HFONT font = CreateFontA(-height, 0, 0, 0, weight > 0 ? weight : FW_NORMAL, italic, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // Halves the width of a letter pair, rounding up: 338 / 26 = 13, and (13 + 1) / 2 = 7.
    baseX = (letters.cx / 26 + 1) / 2;
    baseY = tm.tmHeight;
}

bool IsForeground(void* hwnd)
{
    HWND front = GetForegroundWindow();
    return front && front == static_cast<HWND>(hwnd);
}

bool MessageBoxInFront()
{
    HWND front = GetForegroundWindow();
    char name[16] = {};
    return front && GetClassNameA(front, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0;
}

bool QueueEmpty()
{
    // The high word tells what is in the queue now; the low word would tell only what arrived
    // since the last check.
    return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0;
}

bool RunXdotool(const std::vector<std::string>& args)
{
    // A host program that Wine starts gives no handle to wait on; the test script runs xdotool for
    // us instead: a request is a file of arguments, one a line, in the folder VEL_XDOTOOL_BRIDGE
    // names, and the script answers with a file of xdotool's exit code.
    static std::atomic<int> serial{0};
    char folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("VEL_XDOTOOL_BRIDGE", folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return false;
    // The atomic counter gives concurrent calls different file names, starting at 100000.
    const std::string base = std::string(folder) + "\\" + std::to_string(serial.fetch_add(1) + 100000);
    {
        // The inner scope closes the file before the rename, and the request gets its ".cmd" name
        // only once it is complete. Binary mode keeps line ends as a bare "\n".
        std::ofstream request(base + ".tmp", std::ios::binary);
        for (const std::string& a : args)
            request << a << '\n';
        if (!request.flush())
            return false;
    }
    if (!MoveFileA((base + ".tmp").c_str(), (base + ".cmd").c_str()))
        return false;
    // 6000 rounds of 10 ms wait about a minute for the answer.
    for (int i = 0; i < 6000; ++i) {
        std::ifstream answer(base + ".done");
        int code = -1;
        // An answer file that exists but holds no number yet fails the extraction and is tried
        // again next round.
        if (answer && (answer >> code)) {
            answer.close();
            DeleteFileA((base + ".done").c_str());
            return code == 0;
        }
        Sleep(10);
    }
    return false;
}

}  // namespace probe
