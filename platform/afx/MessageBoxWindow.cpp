// The message box window: its layout from the font metrics, its modal loop and its end.
#include "platform/afx/MessageBoxWindow.h"

#include <algorithm>
#include <vector>

#include "platform/afx/BuiltinWindowProc.h"
#include "platform/afx/UiThread.h"
#include "platform/win/WinNls.h"

namespace {

// The buttons a box of `type` offers, with the system's own labels in the language of its user interface.
std::vector<std::pair<int, const char*>> BoxButtons(UINT type)
{
    struct Labels {
        // The pointers refer to string literals, so the returned pairs stay valid after the call.
        const char *ok, *cancel, *abort, *retry, *ignore, *yes, *no;
    };
    static constexpr Labels kEnglish{"OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No"};
    static constexpr Labels kGerman{"OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Ja", "&Nein"};
    // Only the primary language counts, so every German variant (Austrian, Swiss) gets the German
    // labels and all other languages the English ones.
    const Labels& l = PRIMARYLANGID(GetSystemDefaultUILanguage()) == LANG_GERMAN ? kGerman : kEnglish;
    // The mask drops the icon and default-button bits: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
    // is 0x124 and leaves 4, MB_YESNO. The order of each list is the order on screen and the one
    // MB_DEFBUTTONn counts in. The list is never empty.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, l.ok}, {IDCANCEL, l.cancel}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, l.abort}, {IDRETRY, l.retry}, {IDIGNORE, l.ignore}};
    case MB_YESNOCANCEL: return {{IDYES, l.yes}, {IDNO, l.no}, {IDCANCEL, l.cancel}};
    case MB_YESNO: return {{IDYES, l.yes}, {IDNO, l.no}};
    case MB_RETRYCANCEL: return {{IDRETRY, l.retry}, {IDCANCEL, l.cancel}};
    case MB_OK:
    default: return {{IDOK, l.ok}};
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    // Starts with one empty line, so an empty text still takes up one line of height. "a\r\nb"
    // gives "a" and "b": the '\r' is skipped and the '\n' breaks. A '\r' alone breaks too, and a
    // trailing break adds an empty line.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' || text[i] == '\r')
            out.emplace_back();
        else
            out.back() += text[i];
    }
    return out;
}

}  // namespace

int RunMessageBox(HWND ownerHandle, const std::string& text, const std::string& caption, UINT type, bool byWorker)
{
    UiThread& ui = UiThread::Get();
    UiBackend& backend = RequireUiBackend("a message box without a user-interface backend");
    WindowRecord* owner = LookupWindow(ownerHandle);

    // The layout: the box font, in dialog units of its metrics.
    const FontSpec font{"MS Sans Serif", MulDiv(8 * 10, 96, 720), FW_NORMAL, false};
    const FontMetrics metrics = backend.MeasureFont(font);
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the height. With metrics of 6 by 13, px(50) is 75 and py(14) is 23, rounded from
    // 22.75.
    auto px = [&](int du) { return MulDiv(du, metrics.averageWidth, 4); };
    auto py = [&](int du) { return MulDiv(du, metrics.height, 8); };
    int textWidth = 0;
    const std::vector<std::string> lines = Lines(text);
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, static_cast<int>(backend.TextExtent(font, line).cx));
    const int textHeight = metrics.height * static_cast<int>(lines.size());
    // The width set aside for the icon and the space after it. Zero means no icon, which the
    // height below tests as well.
    const int icon = (type & MB_ICONMASK) ? 32 + px(7) : 0;
    const auto buttons = BoxButtons(type);
    const int buttonWidth = px(50), buttonHeight = py(14), gap = px(4), margin = px(7);
    const int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth + (static_cast<int>(buttons.size()) - 1) * gap;
    const int clientWidth = std::max(icon + textWidth, buttonsWidth) + 2 * margin;
    const int clientHeight = margin + std::max(textHeight, icon ? 32 : 0) + margin + buttonHeight + margin;

    // `box` is used by reference while the label and button records are created, and they keep its
    // address as parent, so creating a record must not move existing ones.
    WindowRecord& box = ui.CreateWindowRecord(BuiltinWindowProc);
    box.kind = WindowKind::MsgBox;
    box.className = "#32770";
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    box.boxType = type;
    box.text = caption;
    box.font = font;
    box.parent = owner;
    const SIZE screen = backend.ScreenSize();
    RECT over = owner && owner->visible ? owner->rect : RECT{0, 0, screen.cx, screen.cy};
    // An owner from 100 to 500 and a box 300 wide give left 150. The clamp keeps the top left
    // corner at zero or above when the box is larger than what it is centred over.
    const int left = std::max(0, over.left + ((over.right - over.left) - clientWidth) / 2);
    const int top = std::max(0, over.top + ((over.bottom - over.top) - clientHeight) / 2);
    box.rect = RECT{left, top, left + clientWidth, top + clientHeight};

    WindowRecord& label = ui.CreateWindowRecord(BuiltinWindowProc);
    label.kind = WindowKind::Static;
    label.className = "STATIC";
    label.controlId = -1;
    label.style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
    label.text = text;
    label.font = font;
    // Child rectangles count from the box's own corner, unlike box.rect.
    label.rect = RECT{margin + icon, margin, margin + icon + textWidth, margin + textHeight};
    label.parent = &box;
    label.visible = true;
    box.children.push_back(&label);

    // MB_DEFBUTTON3 on a Yes/No box asks for index 2 and is clamped to 1, the last button, so
    // exactly one button is the default and gets the focus.
    const size_t defaultIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
    int x = (clientWidth - buttonsWidth) / 2;
    const int y = clientHeight - margin - buttonHeight;
    HWND focus = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        WindowRecord& button = ui.CreateWindowRecord(BuiltinWindowProc);
        button.kind = WindowKind::Button;
        button.className = "BUTTON";
        button.controlId = buttons[i].first;
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                       (i == 0 ? WS_GROUP : 0);
        button.text = buttons[i].second;
        button.font = font;
        button.rect = RECT{x, y, x + buttonWidth, y + buttonHeight};
        button.parent = &box;
        button.visible = true;
        box.children.push_back(&button);
        if (i == defaultIndex)
            focus = button.handle;
        x += buttonWidth + gap;
    }

    // From here on the box is known by handle, since its record can be destroyed while messages
    // are pumped. The old focus must be read before SetFocusWindow replaces it.
    const HWND self = box.handle;
    const HWND previousFocus = ui.Focus();
    ui.PushModal(self, nullptr, byWorker);
    // The owner cannot be used while its box is open.
    HWND disabledOwner = nullptr;
    // Only an owner that was enabled is disabled and remembered; one already disabled by something
    // else stays so when this box ends.
    if (owner && owner->enabled) {
        owner->enabled = false;
        disabledOwner = owner->handle;
        NotifyWindowChanged(*owner, WindowChange::Enabled);
    }
    backend.WindowCreated(box);
    box.visible = true;
    box.shown = true;
    ui.SetFocusWindow(focus);
    backend.WindowShown(box);

    int result = 0;
    for (;;) {
        // Looked up anew on each pass, because PumpOnce can end the box or destroy its record.
        WindowRecord* record = LookupWindow(self);
        if (!record) {
            result = IDCANCEL;  // destroyed under the loop
            break;
        }
        if (record->boxEnded) {
            result = record->boxResult;
            break;
        }
        ui.PumpOnce();
    }
    ui.RemoveModal(self);
    // The backend is told while the record still exists; nothing is left to do if it was destroyed
    // during the loop.
    if (WindowRecord* record = LookupWindow(self)) {
        backend.WindowDestroyed(*record, result);
        record->shown = false;
        ui.DestroyWindowRecord(record);
    }
    // The owner is enabled before the focus moves, so a focus inside it returns to a window that
    // takes input again.
    if (WindowRecord* back = LookupWindow(disabledOwner)) {
        back->enabled = true;
        NotifyWindowChanged(*back, WindowChange::Enabled);
    }
    // The focus goes back where it was.
    if (LookupWindow(previousFocus))
        ui.MoveFocus(previousFocus);
    else
        ui.SetFocusWindow(nullptr);
    return result;
}
