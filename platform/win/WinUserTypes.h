// Window, message, drawing and message-box types and constants (values as Win32 defines them), shared by the class library and the backends.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/win/WinTypes.h"
#include "platform/win/WindowTypes.h"

// Handles of the windowing layer. A window handle names a window of the
// user-interface thread; the others are handles of drawing objects.
using HWND = vel::WindowHandle;
// These tags are never completed here; they only make each handle a pointer type of its own, so
// that passing an HICON as an HFONT does not compile. HGDIOBJ is such a type too, so a pen, brush
// or font needs a cast to become one.
struct HICON__;
struct HBITMAP__;
struct HFONT__;
struct HPEN__;
struct HBRUSH__;
struct HGDIOBJ__;
using HICON = HICON__*;
using HBITMAP = HBITMAP__*;
using HFONT = HFONT__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = HGDIOBJ__*;
// A forward declaration is enough, because HDC is only a pointer to it.
class CDC;
using HDC = CDC*;  // a device context is its CDC object
using COLORREF = vel::Color;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LPCTSTR = const char*;

using POINT = vel::Point;
using SIZE = vel::Size;
using RECT = vel::Rect;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Win32 expects length to hold the size of the struct before a call. flags takes the WPF_ values
// and showCmd the SW_ values below.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Red goes into the lowest byte, the reverse of the usual RRGGBB notation: RGB(0x12, 0x34, 0x56)
// is 0x00563412. The top byte stays zero.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
// These three undo RGB and ignore the top byte of the colour.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Both halves come back unsigned. A signed coordinate of -5 packed in a word reads as 0xFFFB, or
// 65531, until it is cast to a signed 16-bit type.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 only; on a 64-bit host the upper half of the value is ignored.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// LOWORD and HIWORD take the result apart again. Control id 5 with EN_CHANGE (0x0300) gives
// 0x03000005.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi)
{
    // The words are joined as an unsigned DWORD, since a high word of 0x8000 or more would not fit
    // a signed int after the shift. On a 64-bit host the result is therefore zero-extended: words
    // 0 and 0x8000 give a positive 0x80000000.
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Carries a number in a pointer, so the result must never be read as a string. The id is cut to 16
// bits, which keeps the value below 0x10000, where Win32 tells ids from names; 65537 would become
// 1.
inline LPCSTR MAKEINTRESOURCE(int id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))); }

// (a * b) / c rounded to the nearest integer, -1 when c is 0 or the result does not fit (as Win32's MulDiv).
inline int MulDiv(int a, int b, int c)
{
    // -1 is also a valid quotient, as in MulDiv(-1, 1, 1), so a caller cannot tell failure from
    // that result by the value alone.
    if (c == 0)
        return -1;
    // Widened before multiplying: the product of two 32-bit values always fits in 64 bits, with
    // room left for adding half the divisor.
    const long long product = static_cast<long long>(a) * b;
    // c is widened first because the absolute value of INT32_MIN does not fit in an int. Both
    // branches below push the product away from zero by half, and the division then truncates: for
    // -7 / 2, half is 1 and -8 / 2 gives -4; for 7 / 2, 8 / 2 gives 4.
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    // Rounded half away from zero, as the system rounds.
    const long long rounded = ((product < 0) != (c < 0)) ? (product - (product < 0 ? half : -half)) / c
                                                        : (product + (product < 0 ? -half : half)) / c;
    // The quotient can exceed an int even though the inputs do not: INT32_MAX * 2 / 1 ends here.
    if (rounded > INT32_MAX || rounded < INT32_MIN)
        return -1;
    return static_cast<int>(rounded);
}

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
// A request to close, which the window may refuse; WM_DESTROY comes once the window is really
// being destroyed.
constexpr UINT WM_CLOSE = 0x0010;
// Ends the message loop and belongs to the thread, so it is not dispatched to a window procedure.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
// The control uses the font without taking ownership, so the font must outlive that use.
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the control or command id, the high word the notification code (BN_,
// EN_, LBN_), and lParam the control's handle.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
// From here up to 0x7FFF the numbers belong to each window class, as with the PBM_ messages below,
// so the same number can mean something else to another kind of window.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. A test for a caption has to compare the whole mask, because a
// window with only a border has one of the bits.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Equal to WS_THICKFRAME, but it belongs in the separate extended style word; in the ordinary
// style it would mean a sizing frame.
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr DWORD DS_MODALFRAME = 0x80;
// Tells that the dialog template carries a font size and face name after its header.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_CENTER = 0x0800;

// Button styles, notifications and messages.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
// The AUTO types change their own check state on a click; with the plain ones the parent has to do
// it.
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
// The button type is a number in the low four bits, not a set of flags. Mask before comparing:
// 0x2003 & 0xF is 3, BS_AUTOCHECKBOX, although the bit of BS_DEFPUSHBUTTON is set too.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_FLAT = 0x8000;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Edit styles, notifications and messages.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
// Lets Enter start a new line in a multiline edit instead of pressing the dialog's default button.
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// Sent before the changed text is drawn, whereas EN_CHANGE comes after.
constexpr WORD EN_UPDATE = 0x0400;
constexpr UINT EM_GETSEL = 0x00B0;
// A start of 0 with an end of -1 selects the whole text.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
// Limits what the user can enter; text set with WM_SETTEXT is not cut.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;

// List box styles, notifications, messages and results.
constexpr DWORD LBS_NOTIFY = 0x0001;
// Sorting applies to LB_ADDSTRING, so the index it returns is the one to use. LB_INSERTSTRING puts
// the item where it is told.
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
// The parent gets these notifications only when the list box has LBS_NOTIFY.
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
// The length excludes the terminating null, so a buffer for LB_GETTEXT needs one more character.
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
// Matches the beginning of an item, while LB_FINDSTRINGEXACT needs the whole text to match.
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// LB_GETCURSEL returns this when nothing is selected. Sending -1 with LB_SETCURSEL clears the
// selection and also returns it, though nothing failed.
constexpr int LB_ERR = -1;

// Static styles and messages.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_BITMAP = 0xE;
// As with buttons, the type is a number: SS_BITMAP (0xE) contains the bit of SS_RIGHT (0x2), so
// mask first. 0x80E & 0x1F gives 0xE.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_REALSIZEIMAGE = 0x800;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM IMAGE_ICON = 1;

// Progress bar messages.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
// Takes the limits as full integers in wParam and lParam; PBM_SETRANGE packs both into the 16-bit
// words of lParam.
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Dialog command ids, also the results of message boxes.
constexpr int IDOK = 1;
// The dialog manager also sends this id when the user presses Esc.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message box flags: buttons in the low four bits, then icon, default button and modality.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
// Each group is a number under its own mask. 0x124 splits into 0x4 (MB_YESNO), 0x20
// (MB_ICONQUESTION) and 0x100 (MB_DEFBUTTON2).
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
// MB_ICONHAND, MB_ICONERROR and MB_ICONSTOP are one value, so a switch can name only one of them;
// the same holds for the other icon pairs.
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
// Keeps the window's current size and state, while SW_SHOWNOACTIVATE restores its normal size;
// neither activates it.
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr UINT WPF_SETMINPOSITION = 1;
constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

// WM_SETICON sizes.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
// Has an effect only together with RDW_INVALIDATE.
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// DrawText formats.
constexpr UINT DT_TOP = 0x00000000;
// DT_TOP and DT_LEFT are zero, so they cannot be tested with &; they hold when no other alignment
// bit is set.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// This and DT_BOTTOM work only together with DT_SINGLELINE.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
// The tab width then occupies bits 8 to 15 of the format, which are the bits of DT_NOCLIP,
// DT_EXTERNALLEADING, DT_CALCRECT and DT_NOPREFIX, so those cannot be combined with it.
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
// Measures without drawing and writes the size into the caller's rectangle.
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
// The ellipsis is written into the caller's text, so the buffer must be writable and have room for
// it.
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// GetSysColor indexes.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;

// Pens, brushes, background modes and stock objects.
constexpr int PS_SOLID = 0;
// In Win32, plain dashed and dotted pens keep their pattern only at a width of one.
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Stock objects belong to the system, so code that fetches one does not need to delete it.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DEFAULT_CHARSET = 1;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// Thread priorities.
constexpr int THREAD_PRIORITY_NORMAL = 0;
