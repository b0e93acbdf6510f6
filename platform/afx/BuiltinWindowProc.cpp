// The behaviour of the predefined window classes (dialog, button, edit, static, list box, progress bar).
#include "platform/afx/BuiltinWindowProc.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/CGdiObject.h"
#include "platform/afx/CString.h"
#include "platform/afx/UiThread.h"

namespace {

// Negative, zero or positive like strcmp, so the result serves both the equality tests and the
// ordering of a sorted list box.
int CompareNoCase(const std::string& a, const std::string& b)
{
    return CString(a).CompareNoCase(b.c_str());
}

// The length test comes first, so a text shorter than the prefix fails without a comparison. An
// empty prefix matches every text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The list box search: from the entry after `start` (-1: from the first), round to the start.
int FindItem(const WindowRecord& list, WPARAM start, const char* text, bool exact)
{
    const int count = static_cast<int>(list.items.size());
    if (count == 0 || !text)
        return LB_ERR;
    const int first = static_cast<int>(static_cast<intptr_t>(start));
    // The entry at `start` is looked at last, so repeated searches move through the matches. With
    // 3 entries and start 0 the order is 1, 2, 0; with start 2, `begin` is 3 and the modulo below
    // turns it into 0, 1, 2. A start outside the list counts as -1.
    const int begin = (first < 0 || first >= count) ? 0 : first + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (begin + n) % count;
        const std::string& item = list.items[static_cast<size_t>(i)];
        if (exact ? CompareNoCase(item, text) == 0 : StartsWithNoCase(item, text))
            return i;
    }
    return LB_ERR;
}

// Tells the parent about an event of this control by WM_COMMAND: the control id in the low word of
// wParam, the code in the high word, the control's handle in lParam. A window without a parent
// notifies nobody.
void Notify(WindowRecord& window, WORD code)
{
    WindowRecord* parent = window.Parent();
    if (!parent)
        return;
    DispatchToWindow(*parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(window.controlId), code),
                     reinterpret_cast<LPARAM>(window.handle));
}

// Takes the bounds in either order, so a progress range set backwards still confines the position:
// Clamp(12, 10, 0) orders the bounds to 0 and 10 and gives 10.
int Clamp(int value, int lower, int upper)
{
    return std::max(std::min(lower, upper), std::min(value, std::max(lower, upper)));
}

// Handles the LB_ messages on the record itself. `handled` becomes false just for a message it
// doesn't know, so that a result of 0 can be told from "not mine". `index` and `text` are readings
// of wParam and lParam that hold only for messages which pass an index or a string there.
LRESULT ListBoxProc(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    const int count = static_cast<int>(w.items.size());
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const std::string item = text ? text : "";
        int at = count;
        if (message == LB_ADDSTRING && (w.style & LBS_SORT)) {
            // Sorted without regard to case; an entry goes behind its equals.
            auto it = std::upper_bound(w.items.begin(), w.items.end(), item, [](const std::string& a, const std::string& b) {
                return CompareNoCase(a, b) < 0;
            });
            at = static_cast<int>(it - w.items.begin());
        } else if (message == LB_INSERTSTRING && index >= 0) {
            if (index > count)
                return LB_ERR;
            at = index;
        }
        w.items.insert(w.items.begin() + at, item);
        // The selection stays with its entry, not with its number: with entry 2 selected, an
        // insertion at 2 or before makes it 3. No selection (-1) is below every `at` and stays.
        if (w.curSel >= at)
            ++w.curSel;
        NotifyWindowChanged(w, WindowChange::ListItems);
        return at;
    }
    case LB_DELETESTRING:
        if (index < 0 || index >= count)
            return LB_ERR;
        w.items.erase(w.items.begin() + index);
        // Deleting the selected entry leaves no selection; deleting one before it moves the index
        // down so that it still names the same entry.
        if (w.curSel == index)
            w.curSel = -1;
        else if (w.curSel > index)
            --w.curSel;
        NotifyWindowChanged(w, WindowChange::ListItems);
        // `count` was taken before the erase, so this is the number of entries left.
        return count - 1;
    case LB_RESETCONTENT:
        w.items.clear();
        w.curSel = -1;
        NotifyWindowChanged(w, WindowChange::ListItems);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_SETCURSEL: {
        const int before = w.curSel;
        // An index outside the list, -1 included, clears the selection. The backend is told just
        // when the selection really changes, and no command goes to the parent from here.
        w.curSel = (index >= 0 && index < count) ? index : -1;
        if (before != w.curSel)
            NotifyWindowChanged(w, WindowChange::ListSelection);
        return w.curSel == -1 ? LB_ERR : w.curSel;
    }
    case LB_GETCURSEL:
        return w.curSel;
    case LB_GETTEXTLEN:
        return (index >= 0 && index < count) ? static_cast<LRESULT>(w.items[static_cast<size_t>(index)].size()) : LB_ERR;
    case LB_GETTEXT: {
        if (index < 0 || index >= count || lParam == 0)
            return LB_ERR;
        const std::string& item = w.items[static_cast<size_t>(index)];
        // Copies the terminating NUL as well, so the caller's buffer needs the length from
        // LB_GETTEXTLEN plus one byte. The returned length leaves the NUL out.
        std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case LB_FINDSTRING:
        return FindItem(w, wParam, text, false);
    case LB_FINDSTRINGEXACT:
        return FindItem(w, wParam, text, true);
    case LB_SELECTSTRING: {
        const int found = FindItem(w, wParam, text, false);
        // A failed search leaves the selection as it was.
        if (found != LB_ERR && found != w.curSel) {
            w.curSel = found;
            NotifyWindowChanged(w, WindowChange::ListSelection);
        }
        return found;
    }
    case LB_SETTABSTOPS: {
        // For this message wParam is the number of stops, not an entry index. The old stops go
        // first, so a null array or a count of 0 leaves none.
        w.tabStops.clear();
        const int* stops = reinterpret_cast<const int*>(lParam);
        for (int i = 0; stops && i < index; ++i)
            w.tabStops.push_back(stops[i]);
        return TRUE;
    }
    default:
        handled = false;
        return 0;
    }
}

// Messages that alter the range or the position break out of the switch to the shared notification
// at the end and return the old value taken up front; queries and PBM_SETSTEP return directly, as
// they change nothing the bar shows.
LRESULT ProgressProc(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    const int before = w.pos;
    LRESULT result = before;
    switch (message) {
    case PBM_SETRANGE:
        // The old range is packed before the fields are overwritten.
        result = MAKELPARAM(static_cast<WORD>(w.rangeLower), static_cast<WORD>(w.rangeUpper));
        // The cast to short restores the sign of a 16-bit bound: the word 0xFFF6 becomes -10.
        // PBM_SETRANGE32 takes its bounds whole from the two parameters instead.
        w.rangeLower = static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam)));
        w.rangeUpper = static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)));
        // A new range may leave the old position outside it, so the position is pulled to the
        // nearest bound.
        w.pos = Clamp(w.pos, w.rangeLower, w.rangeUpper);
        break;
    case PBM_SETRANGE32:
        result = MAKELPARAM(static_cast<WORD>(w.rangeLower), static_cast<WORD>(w.rangeUpper));
        w.rangeLower = static_cast<int>(static_cast<intptr_t>(wParam));
        w.rangeUpper = static_cast<int>(lParam);
        w.pos = Clamp(w.pos, w.rangeLower, w.rangeUpper);
        break;
    case PBM_GETRANGE:
        return wParam ? w.rangeLower : w.rangeUpper;
    case PBM_SETPOS:
        w.pos = Clamp(static_cast<int>(static_cast<intptr_t>(wParam)), w.rangeLower, w.rangeUpper);
        break;
    case PBM_DELTAPOS:
        w.pos = Clamp(w.pos + static_cast<int>(static_cast<intptr_t>(wParam)), w.rangeLower, w.rangeUpper);
        break;
    case PBM_SETSTEP:
        result = w.step;
        w.step = static_cast<int>(static_cast<intptr_t>(wParam));
        return result;
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        int pos = w.pos + w.step;
        const int span = w.rangeUpper - w.rangeLower;
        if (pos > w.rangeUpper)
            pos = span > 0 ? w.rangeLower + (pos - w.rangeLower) % span : w.rangeLower;
        else if (pos < w.rangeLower)
            pos = w.rangeLower;
        w.pos = pos;
        break;
    }
    case PBM_GETPOS:
        return w.pos;
    default:
        handled = false;
        return 0;
    }
    NotifyWindowChanged(w, WindowChange::Progress);
    return result;
}

}  // namespace

// Common messages are answered first for every kind of window; what is left goes to the part for
// the window's kind. A message nobody handles gives 0.
LRESULT BuiltinWindowProc(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w.text = text ? text : "";
        w.needsPaint = true;
        // The new text is stored and the backend told before the parent hears EN_CHANGE, so a
        // handler that reads the control back finds the new text.
        NotifyWindowChanged(w, WindowChange::Text);
        if (w.kind == WindowKind::Edit)
            Notify(w, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        const size_t size = static_cast<size_t>(wParam);
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || size == 0)
            return 0;
        // One byte is reserved for the NUL; the test above keeps `size - 1` from wrapping round at
        // 0. "Hello" into a buffer of 4 gives "Hel" and returns 3.
        const size_t n = std::min(size - 1, w.text.size());
        std::memcpy(buffer, w.text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    case WM_SETFONT: {
        w.hfont = reinterpret_cast<HFONT>(wParam);
        // The handle is kept for WM_GETFONT, the font description for measuring and showing. A
        // handle without data leaves the former description in place.
        if (GdiObjectData* data = GdiData(reinterpret_cast<HGDIOBJ>(w.hfont)))
            w.font = data->font;
        NotifyWindowChanged(w, WindowChange::Font);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w.hfont);
    case WM_SETICON: {
        HICON& slot = wParam == ICON_BIG ? w.bigIconHandle : w.smallIconHandle;
        // `slot` is a reference to the field, so the old handle must be saved before the
        // assignment below overwrites it.
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // An icon handle is its resource id.
        (wParam == ICON_BIG ? w.bigIcon : w.smallIcon) = static_cast<int>(reinterpret_cast<uintptr_t>(slot));
        NotifyWindowChanged(w, WindowChange::Image);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_CLOSE:
        if (w.IsDialog()) {
            // A dialog turns closing into the Cancel command.
            UiWindow* cancel = w.FindChild(IDCANCEL);
            // The command is sent even if the dialog has no Cancel button; lParam is then null.
            // The dialog isn't destroyed here: what happens is up to the handling of the command.
            DispatchToWindow(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel ? cancel->handle : nullptr));
        } else {
            UiThread::Get().DestroyWindowRecord(&w);
        }
        return 0;
    case WM_ERASEBKGND:
        return TRUE;  // the backend shows the class background itself
    case WM_PAINT:
        w.needsPaint = false;
        return 0;
    default:
        break;
    }

    bool handled = false;
    LRESULT result = 0;
    switch (w.kind) {
    case WindowKind::ListBox:
        result = ListBoxProc(w, message, wParam, lParam, handled);
        break;
    case WindowKind::Progress:
        result = ProgressProc(w, message, wParam, lParam, handled);
        break;
    case WindowKind::Button:
        handled = true;
        switch (message) {
        case BM_GETCHECK: return w.check;
        case BM_SETCHECK:
            if (w.check != static_cast<int>(wParam)) {
                w.check = static_cast<int>(wParam);
                NotifyWindowChanged(w, WindowChange::Check);
            }
            return 0;
        case BM_SETSTYLE:
            // Just the low 16 bits, which hold the button's own style, are replaced; the window
            // style bits above stay. 0x50010000 with a new style of 1 becomes 0x50010001.
            w.style = (w.style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
            NotifyWindowChanged(w, WindowChange::Style);
            return 0;
        case BM_CLICK:
            // A disabled or hidden button ignores the click. The check state isn't touched here.
            if (w.enabled && w.visible)
                Notify(w, BN_CLICKED);
            return 0;
        default: handled = false;
        }
        break;
    case WindowKind::Edit:
        handled = true;
        switch (message) {
        case EM_LIMITTEXT: w.textLimit = static_cast<int>(wParam); return 0;
        case EM_SETSEL: {
            // A start of -1 removes the selection (the caret stays); an end of -1 is the end of the text.
            const int length = static_cast<int>(w.text.size());
            const int start = static_cast<int>(static_cast<intptr_t>(wParam));
            const int end = static_cast<int>(lParam);
            if (start < 0) {
                w.selStart = w.selEnd;
                return 0;
            }
            // Both ends are cut to the text: with 5 characters, a start of 2 and an end of -1
            // select 2 to 5, and a start of 9 becomes 5.
            w.selStart = std::min(start, length);
            w.selEnd = end < 0 ? length : std::min(end, length);
            return 0;
        }
        case EM_GETSEL: return MAKELPARAM(static_cast<WORD>(w.selStart), static_cast<WORD>(w.selEnd));
        case EM_SCROLLCARET: return TRUE;
        case EM_SETREADONLY: {
            // The state lives in the ES_READONLY style bit; comparing whole styles avoids a
            // notification when nothing changes.
            const DWORD style = wParam ? (w.style | ES_READONLY) : (w.style & ~ES_READONLY);
            if (style != w.style) {
                w.style = style;
                NotifyWindowChanged(w, WindowChange::ReadOnly);
            }
            return TRUE;
        }
        default: handled = false;
        }
        break;
    case WindowKind::Static:
        handled = true;
        switch (message) {
        case STM_SETIMAGE:
        case STM_SETICON: {
            HANDLE previous = w.image;
            // The two messages carry the handle in different places: STM_SETICON in wParam,
            // STM_SETIMAGE in lParam, with the image type in wParam.
            w.image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
            if (message == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
                GdiObjectData* data = GdiData(reinterpret_cast<HGDIOBJ>(w.image));
                // A bitmap handle leads to an object that knows its resource id, while an icon
                // handle is itself the id. -1 stands for no bitmap.
                w.imageId = data ? data->bitmapId : -1;
            } else {
                w.imageId = static_cast<int>(reinterpret_cast<uintptr_t>(w.image));
            }
            NotifyWindowChanged(w, WindowChange::Image);
            return reinterpret_cast<LRESULT>(previous);
        }
        case STM_GETIMAGE: return reinterpret_cast<LRESULT>(w.image);
        default: handled = false;
        }
        break;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::ComboBox:
    case WindowKind::Other:
        break;
    }
    // Reached by unknown messages and by the list box and progress bar, whose results come back
    // through `result`.
    return handled ? result : 0;
}
