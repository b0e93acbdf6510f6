// The native backend: the one file with <windows.h> beside the seam; real windows, GDI painting, raw input to the dialog manager.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <commctrl.h>

#include "platform/ui/win32/Win32Backend.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <tuple>

namespace {

// Shows the class library's dialogs as real system windows and turns what the user does with them
// into calls of the dialog manager. The window procedures and the message filter record the user's
// actions in the State's event queue; Pump later delivers them one at a time to the host, whose
// notifications come back to bring the native windows in line. State ties both sides together,
// with one map from library handles to native windows and another back. Message boxes run on
// threads of their own and report through a stored result and the wake event. WindowCreated must
// come before WindowShown, since it makes what the latter fills and shows.
const wchar_t kDialogClass[] = L"VelmorixDialog";
// The system's code page of the program's texts: the program is an ANSI program in Windows-1252.
constexpr UINT kProgramCodePage = 1252;
// At most this many messages of the system's queue per pump, so a flood of paints cannot starve the class library's queue.
constexpr int kMessagesPerPump = 256;

// A first call measures the text and a second converts it. The length is passed explicitly, so no
// terminator is counted, and an empty text returns early because the system takes a length of 0 as
// an error.
std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(kProgramCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0)
        MultiByteToWideChar(kProgramCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The reverse of Wide, with the same two calls. A character that Windows-1252 lacks becomes the
// system's default or nearest one, so such a text does not come back as it was.
std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(kProgramCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(kProgramCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// A multi-line edit of the system breaks lines at CR LF only: a lone LF or CR becomes CR LF.
std::string WithCrLf(const std::string& text)
{
    // An existing pair is copied whole, so converting a text twice changes nothing: "a\nb\r\nc\rd"
    // becomes "a\r\nb\r\nc\r\nd" and stays so. Callers rely on this when they compare the native
    // edit's text with the converted text of the library.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\n' || c == '\r') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string WindowTextOf(HWND window)
{
    // One more character is reserved for the terminator. The length is only an upper estimate, so
    // the text is cut to the count really copied.
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return Narrow(text);
}

// A bitmap resource (a DIB: header, colour table, pixels) as a device-dependent bitmap of the
// screen; null for bytes that do not hold a whole uncompressed bitmap.
HBITMAP BitmapFromDib(const std::vector<uint8_t>& dib)
{
    BITMAPINFOHEADER header{};
    if (dib.size() < sizeof header)
        return nullptr;
    // Copied out rather than read in place, because the bytes need not be aligned for the
    // structure.
    std::memcpy(&header, dib.data(), sizeof header);
    // The lower bound on the height matters because a negative height (rows stored from the top
    // down) is negated below, which the smallest int would not survive. biSize is held within the
    // buffer because the position of the pixels is computed from it.
    if (header.biSize < sizeof header || header.biSize > dib.size() || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > 32768 || header.biHeight > 32768 || header.biHeight < -32768 || header.biPlanes != 1)
        return nullptr;
    const unsigned bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    // A count of 0 means the full table of the depth: 16 entries for 4 bits, 256 for 8, none above
    // 8.
    size_t colours = header.biClrUsed ? header.biClrUsed : (bits <= 8 ? (size_t{1} << bits) : 0);
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header)
        colours += 3;  // the three colour masks follow the plain header
    else if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
        return nullptr;
    // Bounded before the multiplication, so that the table's size stays small.
    if (colours > 256 + 3)
        return nullptr;
    const size_t offset = header.biSize + colours * 4;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes for 30 of pixels. With a 40-byte header and 256 colours the pixels
    // start at 40 + 1024 = 1064.
    const size_t stride = ((static_cast<size_t>(header.biWidth) * bits + 31) / 32) * 4;
    const size_t rows = static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    // The offset is compared first, so that the subtraction cannot wrap below zero.
    if (offset > dib.size() || stride * rows > dib.size() - offset)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, dib.data() + offset,
                                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The type is a number in the low bits, not a set of flags, so it is masked out and compared as a
// whole.
bool IsPushButtonStyle(DWORD style)
{
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// One raw action of the user, kept until the next pump hands it to the dialog manager.
struct Event {
    // Each kind carries its dialog, which DispatchOne looks up before delivery. Click, Focus,
    // Select and Typed also name the control; the others leave it null. Typed carries no text:
    // that is read from the native edit at delivery.
    enum class Kind { Click, Focus, Select, Typed, Close, Key, Mnemonic, BoxAnswer };
    Kind kind = Kind::Click;
    vel::WindowHandle dialog = nullptr;
    vel::WindowHandle control = nullptr;
    int index = 0;  // Select: the entry; BoxAnswer: the system box's result
    bool doubleClick = false;
    UiKey key = UiKey::Tab;
    UiShift shift = UiShift::No;
    char letter = 0;
};

// The system's message box of one class-library box, run on a thread of its own so that the
// user-interface thread keeps pumping (a worker's SendMessage is served while it is open).
struct BoxRun {
    std::thread thread;
    std::atomic<int> result{0};        // the button the user chose, 0 while the box is open
    // Set by the box's thread before it opens the box, so that EndBox can find the box's windows;
    // 0 until then.
    std::atomic<DWORD> threadId{0};
    // Used by the user-interface thread alone, so it needs no atomic.
    bool answered = false;             // its result went to the dialog manager
};

}  // namespace

// What the backend keeps between calls, for the user-interface thread; other threads touch just
// the wake event and their own BoxRun. The library's handles are the keys, not pointers to
// UiWindow, because a window may be gone by the time an event or message is handled.
struct Win32Backend::State {
    explicit State(Win32Backend& owner) : backend(owner) {}

    struct Control {
        HWND hwnd = nullptr;
        // The window class's own procedure, which ControlProc calls for whatever it does not paint
        // itself.
        WNDPROC original = nullptr;
        std::vector<DrawOp> ops;           // the program's own painting of the control, empty: the class's look
        std::vector<std::string> items;    // what the list or combo box holds now
        // The start value also differs from -1 (no picture), so the first update sets the image in
        // either case.
        int imageId = -2;                  // the picture set, -2 none yet
    };
    struct Shown {
        HWND hwnd = nullptr;               // null for a message box (the system's window)
        bool box = false;
        std::vector<DrawOp> ops;           // the dialog's painting (the background's banner)
        std::map<vel::WindowHandle, Control> controls;
        // Held by pointer because the box's thread keeps the address, which must not move until
        // EndBox has joined it.
        std::unique_ptr<BoxRun> run;
    };
    struct Owner {
        vel::WindowHandle dialog = nullptr;
        vel::WindowHandle control = nullptr;  // null: the dialog's own window
    };

    Win32Backend& backend;
    HANDLE wake = nullptr;
    uint64_t start = 0;
    std::map<vel::WindowHandle, Shown> windows;
    // Leads from a native window back to the library's handles. WindowDestroyed removes an entry
    // before it destroys the window, so messages sent during the destruction reach no record that
    // is going away.
    std::map<HWND, Owner> owners;
    // Filled while messages are handled, emptied one at a time by DispatchOne. The host's calls
    // run program handlers that may destroy windows, which must not happen while a procedure of
    // such a window is still on the stack.
    std::deque<Event> events;
    std::map<std::tuple<std::string, int, int, bool>, HFONT> fonts;
    std::map<std::pair<uintptr_t, int>, HBITMAP> images;
    bool applying = false;    // the backend itself sets a control's text: its EN_CHANGE is no typing
    bool typing = false;      // the dialog manager takes typed text: its notifications need no copy back
    bool mouseFocus = false;  // the focus moves by a click: the caret stays where the click put it

    UiHost& Host() const { return backend.Host(); }

    HFONT FontOf(const FontSpec& spec)
    {
        // The defaults are filled in before the key is made, so an empty face with height 0 and an
        // explicit "MS Sans Serif" of height 11 share one font.
        const FontSpec f{spec.face.empty() ? "MS Sans Serif" : spec.face, spec.height > 0 ? spec.height : 11,
                         spec.weight, spec.italic};
        const auto key = std::make_tuple(f.face, f.height, f.weight, f.italic);
        if (auto found = fonts.find(key); found != fonts.end())
            return found->second;
        // The height is the character height (the em), as a point size gives it: negative for CreateFont.
        HFONT font = CreateFontW(-f.height, 0, 0, 0, f.weight > 0 ? f.weight : FW_NORMAL, f.italic, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, Wide(f.face).c_str());
        // A failed creation is remembered as the stock font, which the destructor must leave
        // alone.
        if (!font)
            font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        fonts[key] = font;
        return font;
    }

    HBITMAP Image(int id)
    {
        if (id < 0)
            return nullptr;
        // Kept per module: a language library may bring its own picture under the same id.
        std::vector<uint8_t> dib;
        uintptr_t module = 0;
        // The host is asked even for a bitmap already kept, because only its answer tells the
        // module, which is half of the key.
        const bool found = Host().BitmapBits(id, dib, module);
        const auto key = std::make_pair(module, id);
        if (auto kept = images.find(key); kept != images.end())
            return kept->second;
        HBITMAP bitmap = found ? BitmapFromDib(dib) : nullptr;  // a missing or damaged bitmap leaves the picture empty
        // Null is kept as well, so bytes that gave no bitmap are not decoded again at each paint.
        images[key] = bitmap;
        return bitmap;
    }

    // Gives null for a window the backend does not know, for a message box (the system owns that
    // window) and for one whose creation failed.
    HWND NativeOf(const UiWindow* window) const
    {
        if (!window)
            return nullptr;
        const UiWindow* dialog = window->Dialog();
        auto shown = windows.find(dialog->handle);
        if (shown == windows.end())
            return nullptr;
        if (window->IsDialog())
            return shown->second.hwnd;
        auto control = shown->second.controls.find(window->handle);
        return control == shown->second.controls.end() ? nullptr : control->second.hwnd;
    }

    Control* ControlOf(const UiWindow& window)
    {
        auto shown = windows.find(window.Dialog()->handle);
        if (shown == windows.end())
            return nullptr;
        auto control = shown->second.controls.find(window.handle);
        return control == shown->second.controls.end() ? nullptr : &control->second;
    }

    // The class library's window behind a native one: the control, else its dialog.
    const Owner* OwnerOf(HWND hwnd) const
    {
        // Climbs from inner windows, such as the edit inside a combo box, to the nearest one that
        // is registered.
        for (HWND h = hwnd; h; h = GetParent(h)) {
            if (auto found = owners.find(h); found != owners.end())
                return &found->second;
        }
        return nullptr;
    }

    void Paint(HDC dc, const std::vector<DrawOp>& ops);
    void CreateControl(Shown& shown, const UiWindow& dialog, const UiWindow& control);
    void UpdateControl(const UiWindow& control);
    void SetText(HWND hwnd, const std::string& text);
    void SyncFocus();
    void Place(const UiWindow& dialog);
    void ShowBox(Shown& shown, const UiWindow& box);
    void EndBox(Shown& shown);
    bool PreTranslate(const MSG& message);
    void ReadMessages();
    bool DispatchOne();
    void Dispatch(const Event& e);
    void Queue(Event e) { events.push_back(e); }

    static LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnDialogMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

namespace {

// The one backend of the process, for the subclassed controls' procedure.
Win32Backend::State* g_state = nullptr;

}  // namespace

void Win32Backend::State::Paint(HDC dc, const std::vector<DrawOp>& ops)
{
    for (const DrawOp& op : ops) {
        const RECT r{op.rect.left, op.rect.top, op.rect.right, op.rect.bottom};
        switch (op.kind) {
        case DrawOp::Kind::Rectangle:
        case DrawOp::Kind::Ellipse: {
            HPEN pen = op.pen.style == PS_NULL ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                                               : CreatePen(op.pen.style, op.pen.width, op.pen.color);
            HBRUSH brush = op.brush.hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                           : CreateSolidBrush(op.brush.color);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            if (op.kind == DrawOp::Kind::Rectangle)
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
            else
                Ellipse(dc, r.left, r.top, r.right, r.bottom);
            // The old objects go back into the device context first, because GDI does not delete
            // an object that is still selected. Stock objects are not deleted at all.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            if (op.pen.style != PS_NULL)
                DeleteObject(pen);
            if (!op.brush.hollow)
                DeleteObject(brush);
            break;
        }
        case DrawOp::Kind::Fill: {
            HBRUSH brush = CreateSolidBrush(op.color);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            break;
        }
        case DrawOp::Kind::Text: {
            HGDIOBJ old = SelectObject(dc, FontOf(op.font));
            SetTextColor(dc, op.color);
            SetBkMode(dc, op.bkMode == OPAQUE ? OPAQUE : TRANSPARENT);
            SetBkColor(dc, RGB(255, 255, 255));
            SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
            const std::wstring text = Wide(op.text);
            // The origin alone places the text; the rectangle serves just to cut it off.
            const bool clip = !(op.format & DT_NOCLIP);
            ExtTextOutW(dc, op.origin.x, op.origin.y, clip ? ETO_CLIPPED : 0, clip ? &r : nullptr, text.c_str(),
                        static_cast<UINT>(text.size()), nullptr);
            SelectObject(dc, old);
            break;
        }
        case DrawOp::Kind::Image: {
            HBITMAP bitmap = Image(op.imageId);
            BITMAP info{};
            // An id without a bitmap draws nothing. Otherwise the bitmap's own size counts, and
            // the operation's rectangle plays no part.
            if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
                break;
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, bitmap);
            BitBlt(dc, op.origin.x, op.origin.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            break;
        }
        }
    }
}

// Setting an edit's text can make the system send EN_CHANGE before the call returns; `applying`
// marks it, so that OnDialogMessage does not queue it as typing. Text set without the flag would
// go to the dialog manager as the user's.
void Win32Backend::State::SetText(HWND hwnd, const std::string& text)
{
    applying = true;
    SetWindowTextW(hwnd, Wide(text).c_str());
    applying = false;
}

// Makes the native child and registers it in both maps. Entries, selection, check, range and
// picture are left to UpdateControl, which WindowShown calls for each child, because the program
// may still change them while it initialises the dialog.
void Win32Backend::State::CreateControl(Shown& shown, const UiWindow& dialog, const UiWindow& c)
{
    const wchar_t* windowClass = L"STATIC";
    // Visibility and the enabled state come from the view's own fields, not from the template's
    // bits, and are added again below.
    DWORD style = (c.style & ~(WS_POPUP | WS_VISIBLE | WS_DISABLED)) | WS_CHILD;
    std::string text = c.text;
    switch (c.kind) {
    case WindowKind::Button: {
        windowClass = L"BUTTON";
        // The dialog manager changes the checks: the system's buttons do not check themselves.
        const DWORD type = style & BS_TYPEMASK;
        DWORD manual = type;
        if (type == BS_AUTOCHECKBOX)
            manual = BS_CHECKBOX;
        else if (type == BS_AUTORADIOBUTTON)
            manual = BS_RADIOBUTTON;
        else if (type == BS_AUTO3STATE)
            manual = BS_3STATE;
        style = (style & ~BS_TYPEMASK) | manual;
        break;
    }
    case WindowKind::Edit:
        windowClass = L"EDIT";
        if (style & ES_MULTILINE)
            text = WithCrLf(text);
        break;
    case WindowKind::ListBox:
        // LBS_NOTIFY makes the list report selections, which OnDialogMessage needs. Sorting is
        // dropped so that the system's index of an entry is also its index in `items`, since the
        // index is passed on as it is.
        windowClass = L"LISTBOX";
        // The class library keeps the entries in order, in one column as wide as the list (the system's
        // columns of a multi-column list have a width of their own, which cut a tabbed entry off after
        // its second tab stop), and the rectangle as the template gives it.
        style = (style & ~(LBS_SORT | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE | LBS_MULTICOLUMN)) | LBS_NOTIFY |
                LBS_NOINTEGRALHEIGHT;
        text.clear();
        break;
    case WindowKind::ComboBox:
        windowClass = L"COMBOBOX";
        // Unsorted for the same reason as the list box, and drawn by the system because
        // OnDialogMessage handles no owner-draw message.
        style &= ~(CBS_SORT | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
        text.clear();
        break;
    case WindowKind::Progress:
        windowClass = PROGRESS_CLASSW;
        text.clear();
        break;
    case WindowKind::Static:
        break;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::Other:
        // A class this backend does not know: a plain frame where the template puts it.
        style = WS_CHILD | SS_ETCHEDFRAME;
        text.clear();
        break;
    }
    if (c.visible)
        style |= WS_VISIBLE;
    if (!c.enabled)
        style |= WS_DISABLED;
    // The id is cut to 16 bits, so -1 becomes 65535. OnDialogMessage does not depend on it: it
    // finds a control by its native window.
    const UINT id = static_cast<UINT>(static_cast<uint16_t>(c.controlId));
    HWND hwnd = CreateWindowExW(c.exStyle, windowClass, Wide(text).c_str(), style, c.rect.left, c.rect.top,
                                c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, shown.hwnd,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return;
    // As the system's dialogs stack their controls: each below the ones before it, the first on top.
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c.font)), FALSE);
    Control& control = shown.controls[c.handle];
    control.hwnd = hwnd;
    // From here ControlProc gets the control's messages. It looks the window up in `owners`, so
    // until the entry below is made they go to the default procedure.
    control.original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&State::ControlProc)));
    owners[hwnd] = Owner{dialog.handle, c.handle};
}

// Brings the native control in line with the library's view, whatever changed. Visibility, text,
// check, selection and rectangle are compared first, so a repeated call does not flicker or move
// the caret.
void Win32Backend::State::UpdateControl(const UiWindow& c)
{
    Control* control = ControlOf(c);
    if (!control || !control->hwnd)
        return;
    HWND h = control->hwnd;
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    if (((style & WS_VISIBLE) != 0) != c.visible)
        ShowWindow(h, c.visible ? SW_SHOWNA : SW_HIDE);
    if (IsWindowEnabled(h) != static_cast<BOOL>(c.enabled))
        EnableWindow(h, c.enabled);
    RECT now{};
    GetWindowRect(h, &now);
    // The system gives screen coordinates, while the library keeps a control's rectangle in its
    // dialog's client area.
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&now), 2);
    const bool picture = c.kind == WindowKind::Static && ((c.style & SS_TYPEMASK) == SS_BITMAP);
    switch (c.kind) {
    case WindowKind::Button:
        // Push buttons and group boxes have no check. BM_SETCHECK sends no click notification, so
        // this queues no event.
        if (!IsPushButtonStyle(static_cast<DWORD>(style)) && (style & BS_TYPEMASK) != BS_GROUPBOX &&
            SendMessageW(h, BM_GETCHECK, 0, 0) != c.check)
            SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(c.check), 0);
        if (WindowTextOf(h) != c.text)
            SetText(h, c.text);
        break;
    case WindowKind::Edit: {
        const bool multiLine = (c.style & ES_MULTILINE) != 0;
        const std::string text = multiLine ? WithCrLf(c.text) : c.text;
        // A limit of 0 asks the system for its largest text, which fits the library's 0 for no
        // limit.
        SendMessageW(h, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(c.textLimit, 0)), 0);
        if (((style & ES_READONLY) != 0) != ((c.style & ES_READONLY) != 0))
            SendMessageW(h, EM_SETREADONLY, (c.style & ES_READONLY) != 0, 0);
        // While the dialog manager takes typed text, the edit already shows it, and writing it
        // back would move the caret under the user's hands. Dispatch compares the two once the
        // call is over.
        if (!typing && WindowTextOf(h) != text) {
            SetText(h, text);
            SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(c.selStart), static_cast<LPARAM>(c.selEnd));
        }
        break;
    }
    case WindowKind::ListBox:
    case WindowKind::ComboBox: {
        const bool list = c.kind == WindowKind::ListBox;
        if (control->items != c.items) {
            // Drawing is off while the list is refilled; the InvalidateRect at the end makes up
            // for what was not drawn.
            SendMessageW(h, WM_SETREDRAW, FALSE, 0);
            SendMessageW(h, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
            // The widest entry as the list draws it: its tabs expanded to the tab stops in pixels.
            int widest = 0;
            const FontMetrics base = backend.MeasureFont(c.font);
            // Horizontal dialog units are quarters of the average character width: with a width of
            // 6, a stop at 40 lies at 40 * 6 / 4 = 60 pixels. Without any stops one at 32 stands
            // in, here 48 pixels.
            std::vector<INT> stops;
            for (int stop : c.tabStops)
                stops.push_back(MulDiv(stop, base.averageWidth, 4));
            if (stops.empty())
                stops.push_back(MulDiv(32, base.averageWidth, 4));
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, FontOf(c.font));
            for (const std::string& item : c.items) {
                const std::wstring w = Wide(item);
                SendMessageW(h, list ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
                const DWORD extent = (c.style & LBS_USETABSTOPS)
                                         ? GetTabbedTextExtentW(dc, w.c_str(), static_cast<int>(w.size()),
                                                                static_cast<int>(stops.size()), stops.data())
                                         : 0;
                SIZE plain{};
                GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &plain);
                // The low word of the tabbed extent is its width. The plain extent takes part too,
                // so that a list without tab stops is measured as well.
                widest = std::max({widest, static_cast<int>(LOWORD(extent)), static_cast<int>(plain.cx)});
            }
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            // The system does not work out how far a list scrolls sideways, so it must be told; 4
            // pixels are added to the widest entry.
            if (list && (c.style & WS_HSCROLL))
                SendMessageW(h, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 4), 0);
            SendMessageW(h, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(h, nullptr, TRUE);
            control->items = c.items;
        }
        if (list && (c.style & LBS_USETABSTOPS)) {
            // Tab stops in dialog units of the list's font, as the class library keeps them.
            std::vector<INT> stops(c.tabStops.begin(), c.tabStops.end());
            SendMessageW(h, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.empty() ? nullptr : stops.data()));
        }
        // This comes after the refill, which clears the selection. The system uses -1 for none, as
        // curSel does, and setting a selection by message sends no notification.
        const UINT getSel = list ? LB_GETCURSEL : CB_GETCURSEL;
        if (SendMessageW(h, getSel, 0, 0) != c.curSel)
            SendMessageW(h, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(c.curSel), 0);
        break;
    }
    case WindowKind::Progress:
        // The range comes first, because the bar holds its position within the range in force.
        SendMessageW(h, PBM_SETRANGE32, static_cast<WPARAM>(c.rangeLower), static_cast<LPARAM>(c.rangeUpper));
        if (SendMessageW(h, PBM_GETPOS, 0, 0) != c.pos)
            SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(c.pos), 0);
        break;
    case WindowKind::Static:
        if (picture) {
            if (control->imageId != c.imageId) {
                control->imageId = c.imageId;
                SendMessageW(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Image(c.imageId)));
                now = RECT{};  // the system sizes a picture to its bitmap: back to the template's rectangle
            }
        } else if ((c.style & SS_TYPEMASK) != SS_ICON && WindowTextOf(h) != c.text) {
            SetText(h, c.text);
        }
        break;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::Other:
        break;
    }
    if (now.left != c.rect.left || now.top != c.rect.top || now.right != c.rect.right || now.bottom != c.rect.bottom)
        SetWindowPos(h, nullptr, c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the system's focus and the default button's frame follow the dialog manager, which decides
// both. It runs after each delivered action, when a dialog is shown and when the dialog's own
// window gets the focus.
void Win32Backend::State::SyncFocus()
{
    const UiWindow* focus = Host().Find(Host().Focus());
    if (!focus)
        return;
    const UiWindow* dialog = focus->Dialog();
    auto shown = windows.find(dialog->handle);
    if (shown == windows.end() || shown->second.box)
        return;
    // The default frame: on the focused push button, else on the dialog's default button.
    const bool onPushButton = focus->kind == WindowKind::Button && focus->IsPushButton();
    for (const UiWindow* c : dialog->children) {
        if (c->kind != WindowKind::Button || !c->IsPushButton())
            continue;
        HWND h = NativeOf(c);
        if (!h)
            continue;
        // With OK as the default and the focus on Cancel, Cancel is framed; once the focus is in
        // an edit, OK is framed again.
        const bool framed = onPushButton ? c == focus : (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        const DWORD type = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & BS_TYPEMASK;
        if ((type == BS_DEFPUSHBUTTON) != framed)
            SendMessageW(h, BM_SETSTYLE, framed ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
    // The focus is set only when it is elsewhere, which also ends the round through WM_SETFOCUS
    // that focusing the dialog's own window starts. A disabled or hidden dialog is left alone:
    // while a modal child runs, the keyboard is the child's.
    HWND target = focus->IsDialog() ? shown->second.hwnd : NativeOf(focus);
    if (target && GetFocus() != target && IsWindowEnabled(shown->second.hwnd) && IsWindowVisible(shown->second.hwnd))
        ::SetFocus(target);
}

void Win32Backend::State::Place(const UiWindow& dialog)
{
    auto shown = windows.find(dialog.handle);
    if (shown == windows.end() || !shown->second.hwnd)
        return;
    HWND h = shown->second.hwnd;
    // The class library's rectangle is the client area: the frame lies around it. A maximised
    // window's client area is the whole screen, its frame outside, as the system maximises a popup.
    RECT r{dialog.rect.left, dialog.rect.top, dialog.rect.right, dialog.rect.bottom};
    if (dialog.maximized)
        r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The frame is added outside the client rectangle, so a framed window starts left of and above
    // it; for a maximised dialog that is off the screen.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Starts the box and returns at once. The thread gets copies of the texts and handles, not the
// UiWindow, which belongs to the user-interface thread. The answer comes back through `run`, which
// stays until EndBox has joined the thread.
void Win32Backend::State::ShowBox(Shown& shown, const UiWindow& box)
{
    const UiWindow* label = box.FindChild(-1);
    const std::wstring text = Wide(label ? label->text : std::string());
    const std::wstring caption = Wide(box.text);
    HWND owner = NativeOf(box.parent);
    const UINT type = box.boxType;
    shown.run = std::make_unique<BoxRun>();
    BoxRun* run = shown.run.get();
    HANDLE wakeEvent = wake;
    run->thread = std::thread([run, owner, text, caption, type, wakeEvent] {
        run->threadId = GetCurrentThreadId();
        const int result = MessageBoxW(owner, text.c_str(), caption.c_str(), type);
        // 0 stands for an open box, so a failed call is stored as IDCANCEL; otherwise EndBox would
        // wait for ever.
        run->result = result > 0 ? result : IDCANCEL;
        // Signalled after the result is stored, so that the pump it wakes finds the answer.
        SetEvent(wakeEvent);
    });
}

namespace {

// The system calls this for each top-level window of the box's thread; TRUE goes on to the next
// one.
BOOL CALLBACK EndBoxWindow(HWND hwnd, LPARAM /*unused*/)
{
    // Whichever of these is one of the box's buttons ends it; the others do nothing.
    for (int id : {IDCANCEL, IDNO, IDABORT, IDOK})
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return TRUE;
}

}  // namespace

// Returns with the thread ended and the run removed. A box already answered goes straight to the
// join, and a dialog, which has no run, is left as it is.
void Win32Backend::State::EndBox(Shown& shown)
{
    BoxRun* run = shown.run.get();
    if (!run)
        return;
    // A box the class library takes away while it is open (the program ends, say) is closed first.
    while (run->result == 0) {
        // The id is 0 until the thread has started, and the box's window comes later still, so the
        // request is repeated in each round until a result is there.
        if (const DWORD id = run->threadId)
            EnumThreadWindows(id, &EndBoxWindow, 0);
        // Messages must be served while waiting: the box's owner may be a window of this thread,
        // and closing the box can send it messages that would otherwise block the box's thread.
        // The 20 milliseconds bound the wait when none come.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG m;
        // Dispatched without PreTranslate, so keys pressed now are not turned into dialog keys.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (run->thread.joinable())
        run->thread.join();
    shown.run.reset();
}

LRESULT CALLBACK Win32Backend::State::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The State pointer travels in the creation parameters and is stored here. Messages that come
    // earlier, such as WM_GETMINMAXINFO, find none and take the default way.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return state->OnDialogMessage(hwnd, message, wParam, lParam);
}

LRESULT Win32Backend::State::OnDialogMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        // A menu or accelerator command has no window in lParam and so no owner; it takes the
        // default way.
        const Owner* owner = OwnerOf(reinterpret_cast<HWND>(lParam));
        if (!owner || !owner->control)
            break;
        const UINT code = HIWORD(wParam);
        Event e;
        e.dialog = owner->dialog;
        e.control = owner->control;
        const auto control = reinterpret_cast<HWND>(lParam);
        const UiWindow* c = Host().Find(owner->control);
        if (!c)
            return 0;
        // The second press of a quick double click counts as another click, so that it is not
        // lost.
        if (c->kind == WindowKind::Button && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) {
            e.kind = Event::Kind::Click;
            Queue(e);
        } else if (c->kind == WindowKind::Edit && code == EN_CHANGE && !applying) {
            e.kind = Event::Kind::Typed;
            Queue(e);
        } else if (c->kind == WindowKind::ListBox && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            e.kind = Event::Kind::Select;
            // The entry is read now, as the selection may have moved by the time the event is
            // delivered.
            e.index = static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0));
            e.doubleClick = code == LBN_DBLCLK;
            Queue(e);
        } else if (c->kind == WindowKind::ComboBox && code == CBN_SELCHANGE) {
            e.kind = Event::Kind::Select;
            e.index = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
            Queue(e);
        }
        return 0;
    }
    // Returning 0 without the default procedure keeps the window: the dialog manager decides
    // whether the dialog ends, and WindowDestroyed then removes it.
    case WM_CLOSE:
        if (const Owner* owner = OwnerOf(hwnd)) {
            Event e;
            e.kind = Event::Kind::Close;
            e.dialog = owner->dialog;
            Queue(e);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT paints all of the client area
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
        if (const Owner* owner = OwnerOf(hwnd)) {
            if (auto shown = windows.find(owner->dialog); shown != windows.end())
                Paint(dc, shown->second.ops);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        // The system owns this brush, so it is handed out and not deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_SETFOCUS:
        // The dialog itself got the keyboard (activated): it goes on to the control the dialog manager has.
        SyncFocus();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Stands before the class procedure of each subclassed control and takes over just its painting.
// The cases are tried in order: a picture without a painting of its own, a control the program
// paints, and last the class's own look.
LRESULT CALLBACK Win32Backend::State::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    State* state = g_state;
    const Owner* owner = state ? state->OwnerOf(hwnd) : nullptr;
    Control* control = nullptr;
    if (owner) {
        if (auto shown = state->windows.find(owner->dialog); shown != state->windows.end()) {
            if (auto found = shown->second.controls.find(owner->control); found != shown->second.controls.end())
                control = &found->second;
        }
    }
    // OwnerOf may climb to a parent when this window's own entry is gone, as during its
    // destruction; the comparison keeps such a message away from another window's record.
    if (!control || control->hwnd != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // A picture shows its bitmap at its top left as it stands, the rest of the control on the dialog's face.
    if (control->ops.empty() && control->imageId >= 0 && (message == WM_PAINT || message == WM_ERASEBKGND)) {
        // When there is no bitmap, the message falls through to the class's own painting.
        if (HBITMAP bitmap = state->Image(control->imageId)) {
            if (message == WM_ERASEBKGND)
                return 1;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
            BITMAP info{};
            if (GetObjectW(bitmap, sizeof info, &info)) {
                HDC memory = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(memory, bitmap);
                BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
                SelectObject(memory, old);
                DeleteDC(memory);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    // A control the program paints shows its painting on the dialog's face instead of its class's look.
    if (!control->ops.empty()) {
        if (message == WM_ERASEBKGND)
            return 1;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
            state->Paint(dc, control->ops);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return CallWindowProcW(control->original, hwnd, message, wParam, lParam);
}

// True means the message is used up: it is neither translated nor dispatched, so a key taken here
// gives no WM_CHAR and does not reach the control. False leaves it to the system's control.
bool Win32Backend::State::PreTranslate(const MSG& m)
{
    const Owner* owner = OwnerOf(m.hwnd);
    if (!owner)
        return false;  // not one of ours: the system's message box, say
    const vel::WindowHandle dialog = owner->dialog;
    // The focus counts just when it lies in the dialog the message came from; otherwise the key is
    // treated as pressed on no particular control.
    const UiWindow* focus = Host().Find(Host().Focus());
    if (focus && focus->Dialog()->handle != dialog)
        focus = nullptr;
    const bool onEdit = focus && focus->kind == WindowKind::Edit;
    const bool onList = focus && (focus->kind == WindowKind::ListBox || focus->kind == WindowKind::ComboBox);
    const bool onButton = focus && focus->kind == WindowKind::Button;
    const UiShift shift = (GetKeyState(VK_SHIFT) & 0x8000) ? UiShift::Yes : UiShift::No;
    Event e;
    e.dialog = dialog;
    e.shift = shift;
    auto key = [&](UiKey k) {
        e.kind = Event::Kind::Key;
        e.key = k;
        Queue(e);
        return true;
    };
    switch (m.message) {
    case WM_KEYDOWN:
        switch (m.wParam) {
        case VK_TAB: return key(UiKey::Tab);
        case VK_RETURN:
            // Enter stays with a multi-line edit that asks for it with ES_WANTRETURN; from other
            // edits it goes to the dialog manager.
            if (onEdit && (focus->style & ES_MULTILINE) && (focus->style & ES_WANTRETURN))
                return false;
            return key(UiKey::Enter);
        case VK_ESCAPE: return key(UiKey::Escape);
        case VK_SPACE:
            return onButton ? key(UiKey::Space) : false;
        case VK_UP:
        case VK_DOWN:
            // A list moves its selection, a multi-line edit its caret; elsewhere the group's next control.
            if (onList || (onEdit && (focus->style & ES_MULTILINE)))
                return false;
            return key(m.wParam == VK_UP ? UiKey::Up : UiKey::Down);
        case VK_LEFT:
        case VK_RIGHT:
            // A single-line edit needs these for its caret too, although it gives Up and Down
            // away.
            if (onList || onEdit)
                return false;
            return key(m.wParam == VK_LEFT ? UiKey::Left : UiKey::Right);
        default:
            return false;
        }
    case WM_CHAR: {
        // A letter or digit on a control that takes no characters is a mnemonic, as with Alt.
        const wchar_t c = static_cast<wchar_t>(m.wParam);
        // Letters get here because their WM_KEYDOWN was let through and translated. A list gives
        // its letters away as well, so it has no search by typing. Lower case is folded ('c' - 'a'
        // + 'A' is 'C') to match the upper-case letter UiWindow::Mnemonic returns.
        if (onEdit || c > 0x7F || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
        e.kind = Event::Kind::Mnemonic;
        e.letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        Queue(e);
        return true;
    }
    case WM_SYSCHAR: {
        const wchar_t c = static_cast<wchar_t>(m.wParam);
        // With Alt the mnemonic also works from an edit, so there is no test for one here. Other
        // characters, such as Alt+Space, go on to the system.
        if (c > 0x7F || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
        e.kind = Event::Kind::Mnemonic;
        e.letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        Queue(e);
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A click on a control that takes the focus: the dialog manager moves it there first.
        if (owner->control) {
            const UiWindow* c = Host().Find(owner->control);
            if (c && c->enabled &&
                (c->kind == WindowKind::Edit || c->kind == WindowKind::ListBox || c->kind == WindowKind::ComboBox ||
                 (c->kind == WindowKind::Button && (c->style & BS_TYPEMASK) != BS_GROUPBOX))) {
                // Queued before the control sees the press, so the focus moves ahead of the click
                // that a button reports on release. The message itself still goes to the control.
                e.kind = Event::Kind::Focus;
                e.control = owner->control;
                Queue(e);
            }
        }
        return false;
    default:
        return false;
    }
}

void Win32Backend::State::ReadMessages()
{
    MSG m;
    for (int i = 0; i < kMessagesPerPump && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (PreTranslate(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // A box's thread does not touch the event queue, so its result is collected here. `answered`
    // keeps it from being queued again while the box still exists.
    for (auto& [handle, shown] : windows) {
        if (shown.run && !shown.run->answered && shown.run->result != 0) {
            shown.run->answered = true;
            Event e;
            e.kind = Event::Kind::BoxAnswer;
            e.dialog = handle;
            e.index = shown.run->result;
            Queue(e);
        }
    }
}

bool Win32Backend::State::DispatchOne()
{
    while (!events.empty()) {
        // A copy, taken out before delivery: a handler may end a dialog, and WindowDestroyed then
        // removes events from this queue.
        const Event e = events.front();
        events.pop_front();
        // An action on a dialog that has gone is dropped and the next one tried. True therefore
        // means that one was delivered, not that the dialog manager accepted it.
        if (!Host().Find(e.dialog))
            continue;
        Dispatch(e);
        return true;
    }
    return false;
}

void Win32Backend::State::Dispatch(const Event& e)
{
    switch (e.kind) {
    case Event::Kind::Click:
        (void)Host().Click(e.control);
        break;
    case Event::Kind::Focus:
        // The flag covers just this call, during which WindowChanged hears of the focus and would
        // otherwise apply the dialog manager's selection to the edit.
        mouseFocus = true;
        (void)Host().SetFocus(e.control);
        mouseFocus = false;
        break;
    case Event::Kind::Select:
        // A list with nothing selected gives -1, which names no entry.
        if (e.index >= 0)
            (void)Host().Select(e.control, e.index, e.doubleClick);
        break;
    case Event::Kind::Typed: {
        const UiWindow* edit = Host().Find(e.control);
        HWND h = NativeOf(edit);
        if (!h)
            break;
        // The text is read at delivery, not when EN_CHANGE came. If "a" and "b" were typed before
        // the pump got here, the first event takes "ab", and the second finds no difference and
        // ends.
        const std::string text = WindowTextOf(h);
        const std::string shownText = (edit->style & ES_MULTILINE) ? WithCrLf(edit->text) : edit->text;
        if (text == shownText)
            break;
        typing = true;
        (void)Host().Type(e.control, text);
        // From here `edit` is not used any more: the handlers that Type ran may have destroyed the
        // window, so it is looked up again.
        typing = false;
        // The dialog manager may keep less (the length limit): the edit shows what it kept.
        if (const UiWindow* now = Host().Find(e.control)) {
            const std::string kept = (now->style & ES_MULTILINE) ? WithCrLf(now->text) : now->text;
            if (HWND again = NativeOf(now); again && WindowTextOf(again) != kept) {
                SetText(again, kept);
                // Replacing the text put the caret at the start; it goes back to the end.
                SendMessageW(again, EM_SETSEL, kept.size(), static_cast<LPARAM>(kept.size()));
            }
        }
        break;
    }
    case Event::Kind::Close:
        (void)Host().Close(e.dialog);
        break;
    case Event::Kind::Key:
        (void)Host().Key(e.dialog, e.key, e.shift);
        break;
    case Event::Kind::Mnemonic:
        (void)Host().Mnemonic(e.dialog, e.letter);
        break;
    case Event::Kind::BoxAnswer: {
        const UiWindow* box = Host().Find(e.dialog);
        // The system's result is a button id such as IDOK, and the box's button with that id is
        // clicked. IDCANCEL on a box without a Cancel button finds none, so the box is closed
        // instead.
        const UiWindow* button = box ? box->FindChild(e.index) : nullptr;
        if (button)
            (void)Host().Click(button->handle);
        else
            (void)Host().Close(e.dialog);
        break;
    }
    }
    // The system may have moved the keyboard where the dialog manager did not (a click on a dead control).
    SyncFocus();
}

// Does the steps that can fail before any window is shown. Each failure leaves one line in
// `error`, exit code 2 and a null result.
std::unique_ptr<Win32Backend> Win32Backend::Open(std::string& error, int& exitCode)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls)) {
        error = "velmorix: the system's common controls cannot be loaded";
        exitCode = 2;
        return nullptr;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &State::DialogProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = kDialogClass;
    // The class stays registered, so a second Open in the same process finds it there, which is no
    // failure.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = "velmorix: the window class cannot be registered";
        exitCode = 2;
        return nullptr;
    }
    std::unique_ptr<Win32Backend> backend(new Win32Backend);
    // An auto-reset event: a Wake that comes before the wait is remembered and ends the next one,
    // and several in a row count as one.
    backend->m_state->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!backend->m_state->wake) {
        error = "velmorix: the user-interface thread's event cannot be made";
        exitCode = 2;
        return nullptr;
    }
    return backend;
}

Win32Backend::Win32Backend() : m_state(std::make_unique<State>(*this))
{
    m_state->start = GetTickCount64();
    // ControlProc gets no pointer to the state with its messages, so it is published here.
    g_state = m_state.get();
}

// The order matters: each box's thread is joined before the event it signals is closed, and the
// windows are destroyed before the fonts and bitmaps they use.
Win32Backend::~Win32Backend()
{
    for (auto& [handle, shown] : m_state->windows) {
        m_state->EndBox(shown);
        if (shown.hwnd)
            DestroyWindow(shown.hwnd);
    }
    m_state->windows.clear();
    for (auto& [key, font] : m_state->fonts) {
        if (font != GetStockObject(DEFAULT_GUI_FONT))
            DeleteObject(font);
    }
    for (auto& [key, bitmap] : m_state->images) {
        if (bitmap)
            DeleteObject(bitmap);
    }
    if (m_state->wake)
        CloseHandle(m_state->wake);
    // Cleared only while it is still this backend's, so that a newer one keeps its own.
    if (g_state == m_state.get())
        g_state = nullptr;
}

FontMetrics Win32Backend::MeasureFont(const FontSpec& font)
{
    // The system's dialog base units: the font's cell height, and the average width of the
    // 52 Latin letters, rounded.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_state->FontOf(font));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE letters{};
    static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, kAlphabet, 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // cx / 26 is twice the average of the 52 letters, and adding 1 before halving rounds it: a
    // width of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    return FontMetrics{static_cast<int>(tm.tmHeight), static_cast<int>((letters.cx / 26 + 1) / 2)};
}

vel::Size Win32Backend::TextExtent(const FontSpec& font, const std::string& text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_state->FontOf(font));
    const std::wstring w = Wide(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The height is at least the font's line height, so an empty text still takes up a line.
    return vel::Size{extent.cx, std::max<int32_t>(extent.cy, tm.tmHeight)};
}

vel::Size Win32Backend::ScreenSize()
{
    return vel::Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool Win32Backend::SystemColor(int index, uint32_t& colour)
{
    // Other indexes are refused, because GetSysColor gives 0 for them, which cannot be told from
    // black.
    if (index < COLOR_SCROLLBAR || index > COLOR_MENUBAR)
        return false;
    colour = static_cast<uint32_t>(::GetSysColor(index));
    return true;
}

uint64_t Win32Backend::Clock()
{
    // Counted from the making of this backend, so times from Clock fit Pump's `until` and no other
    // clock.
    return GetTickCount64() - m_state->start;
}

void* Win32Backend::NativeWindow(vel::WindowHandle window) const
{
    return m_state->NativeOf(Host().Find(window));
}

size_t Win32Backend::ActionsQueued() const
{
    // Recorded actions not yet delivered; messages still in the system's queue are not among them.
    return m_state->events.size();
}

void Win32Backend::WindowCreated(const UiWindow& dialog)
{
    State& s = *m_state;
    // The record exists even when the native window cannot be made; later calls find its window
    // null and leave it alone.
    State::Shown& shown = s.windows[dialog.handle];
    if (dialog.kind == WindowKind::MsgBox) {
        shown.box = true;  // the system's own box, shown at WindowShown
        return;
    }
    // The template's window styles; the dialog styles (the low word) become what they mean for a window.
    DWORD style = (dialog.style & 0xFFFF0000u) & ~(WS_VISIBLE | WS_DISABLED | WS_CHILD);
    DWORD exStyle = dialog.exStyle;
    if (dialog.style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // With neither bit this would be an overlapped window, which the system gives a title bar the
    // template did not ask for.
    if (!(style & WS_POPUP) && !(style & WS_CAPTION))
        style |= WS_POPUP;
    RECT r{dialog.rect.left, dialog.rect.top, dialog.rect.right, dialog.rect.bottom};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND owner = s.NativeOf(dialog.parent);
    // The window stays hidden until WindowShown. The state goes along as the creation parameter
    // that DialogProc picks up.
    HWND hwnd = CreateWindowExW(exStyle, kDialogClass, Wide(dialog.text).c_str(), style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), &s);
    if (!hwnd)
        return;
    shown.hwnd = hwnd;
    s.owners[hwnd] = State::Owner{dialog.handle, nullptr};
    for (const UiWindow* child : dialog.children)
        s.CreateControl(shown, dialog, *child);
}

void Win32Backend::WindowShown(const UiWindow& dialog)
{
    State& s = *m_state;
    auto found = s.windows.find(dialog.handle);
    if (found == s.windows.end())
        return;
    State::Shown& shown = found->second;
    if (shown.box) {
        s.ShowBox(shown, dialog);
        return;
    }
    if (!shown.hwnd)
        return;
    // WindowChanged comes only for a shown dialog, so whatever its initialisation changed is
    // caught up here, before the window appears.
    for (const UiWindow* child : dialog.children)
        s.UpdateControl(*child);
    s.SetText(shown.hwnd, dialog.text);
    EnableWindow(shown.hwnd, dialog.enabled);
    s.Place(dialog);
    ShowWindow(shown.hwnd, SW_SHOW);
    // Paints at once instead of waiting for the next WM_PAINT from the queue.
    UpdateWindow(shown.hwnd);
    if (dialog.enabled)
        SetForegroundWindow(shown.hwnd);
    s.SyncFocus();
}

void Win32Backend::WindowChanged(const UiWindow& window, WindowChange what)
{
    State& s = *m_state;
    if (!window.IsDialog()) {
        // The kind of change does not matter here, as UpdateControl compares the states itself. It
        // runs before the selection is set, so that the selection meets the new text.
        s.UpdateControl(window);
        if (what == WindowChange::Focus) {
            s.SyncFocus();
            // By keyboard the edit shows the selection the dialog manager made (all of its text).
            if (window.kind == WindowKind::Edit && !s.mouseFocus) {
                if (HWND h = s.NativeOf(&window))
                    SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(window.selStart), static_cast<LPARAM>(window.selEnd));
            }
        }
        if (what == WindowChange::Font) {
            if (HWND h = s.NativeOf(&window))
                SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(s.FontOf(window.font)), TRUE);
        }
        return;
    }
    auto found = s.windows.find(window.handle);
    if (found == s.windows.end() || !found->second.hwnd)
        return;
    HWND h = found->second.hwnd;
    switch (what) {
    case WindowChange::Text:
        s.SetText(h, window.text);
        break;
    case WindowChange::Enabled:
        EnableWindow(h, window.enabled);
        // Its modal child ended: the owner has the keyboard again.
        if (window.enabled && window.shown && IsWindowVisible(h)) {
            const std::vector<UiModal> modals = Host().Modals();
            // Another modal loop may still lie above this dialog, so it takes the foreground only
            // as the topmost.
            if (!modals.empty() && modals.back().window == &window) {
                SetForegroundWindow(h);
                s.SyncFocus();
            }
        }
        break;
    case WindowChange::Visible:
        // A dialog made visible before it is shown is left to WindowShown.
        if (window.visible && window.shown)
            ShowWindow(h, SW_SHOW);
        else if (!window.visible)
            ShowWindow(h, SW_HIDE);
        break;
    case WindowChange::Placement:
        s.Place(window);
        break;
    case WindowChange::Focus:
        s.SyncFocus();
        break;
    case WindowChange::Style:
    case WindowChange::ReadOnly:
    case WindowChange::ListItems:
    case WindowChange::ListSelection:
    case WindowChange::Check:
    case WindowChange::Progress:
    case WindowChange::Image:
    case WindowChange::Font:
        InvalidateRect(h, nullptr, FALSE);
        break;
    }
}

void Win32Backend::WindowDestroyed(const UiWindow& window, intptr_t /*result*/)
{
    State& s = *m_state;
    if (!window.IsDialog()) {
        // One control leaves its shown dialog.
        auto shown = s.windows.find(window.Dialog()->handle);
        if (shown == s.windows.end())
            return;
        auto control = shown->second.controls.find(window.handle);
        if (control == shown->second.controls.end())
            return;
        HWND h = control->second.hwnd;
        // Both entries go before DestroyWindow, so the messages it sends find no control. The
        // native handle was copied because its record is gone by then.
        s.owners.erase(h);
        shown->second.controls.erase(control);
        if (h)
            DestroyWindow(h);
        return;
    }
    auto found = s.windows.find(window.handle);
    if (found == s.windows.end())
        return;
    State::Shown& shown = found->second;
    // A box still open is closed and its thread joined before the record goes, as the thread
    // writes into it.
    s.EndBox(shown);
    HWND h = shown.hwnd;
    for (auto& [handle, control] : shown.controls)
        s.owners.erase(control.hwnd);
    // The owner is enabled while this window still exists: the system does not activate a disabled
    // window and would pass the activation to some other one.
    if (h) {
        s.owners.erase(h);
        // The owner takes the activation back, as when a dialog ends (the class library enables it next).
        if (HWND owner = GetWindow(h, GW_OWNER); owner && GetActiveWindow() == h)
            EnableWindow(owner, TRUE);
    }
    s.windows.erase(found);
    // Waiting actions go with the dialog, so that a later dialog with the same handle value cannot
    // receive them.
    s.events.erase(std::remove_if(s.events.begin(), s.events.end(),
                                  [&](const Event& e) { return e.dialog == window.handle; }),
                   s.events.end());
    // Destroyed last, when neither map knows the window any more; its controls go with it as child
    // windows.
    if (h)
        DestroyWindow(h);
}

void Win32Backend::Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t /*firstNew*/)
{
    State& s = *m_state;
    auto found = s.windows.find(window.Dialog()->handle);
    if (found == s.windows.end() || found->second.box)
        return;
    if (window.IsDialog()) {
        // The host passes the complete list each time, so it replaces the old one. `firstNew` is
        // not needed, because the whole window is repainted.
        found->second.ops = ops;
        if (found->second.hwnd)
            InvalidateRect(found->second.hwnd, nullptr, FALSE);
        return;
    }
    auto control = found->second.controls.find(window.handle);
    if (control == found->second.controls.end())
        return;
    // ControlProc paints from this copy; an empty list gives the control its class's look back.
    control->second.ops = ops;
    if (control->second.hwnd)
        InvalidateRect(control->second.hwnd, nullptr, TRUE);
}

bool Win32Backend::Pump(uint64_t until)
{
    State& s = *m_state;
    // Actions left from an earlier pump go first. A call delivers at most one, so that the class
    // library can serve its own queue in between.
    if (s.DispatchOne())
        return true;
    s.ReadMessages();
    if (s.DispatchOne())
        return true;
    if (until == kNoWait)
        return false;
    DWORD timeout = INFINITE;
    if (until != kForever) {
        const uint64_t now = Clock();
        // Cut to 0x7FFFFFFF, because a DWORD of all ones would mean no limit; a time already past
        // gives 0, which does not wait.
        timeout = until > now ? static_cast<DWORD>(std::min<uint64_t>(until - now, 0x7FFFFFFF)) : 0;
    }
    // MWMO_INPUTAVAILABLE lets messages already in the queue end the wait, such as those
    // ReadMessages left when it reached its limit; without it just newly arrived input would.
    MsgWaitForMultipleObjectsEx(1, &s.wake, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    s.ReadMessages();
    return s.DispatchOne();
}

void Win32Backend::Wake()
{
    // Nothing else of the state is touched here, because other threads call this; the handle stays
    // the same from Open to the destructor.
    SetEvent(m_state->wake);
}
