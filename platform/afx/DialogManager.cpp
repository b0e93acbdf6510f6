// DialogManager: clicks, checks, typing, selection, focus and keys on the dialogs and message boxes of the user-interface thread.
#include "platform/afx/DialogManager.h"

#include <algorithm>
#include <cctype>

#include "platform/afx/AfxResource.h"
#include "platform/afx/ResourceModule.h"
#include "platform/afx/UiThread.h"

namespace {

// Carries out user input on modal dialogs and message boxes and answers questions about their
// state. An input call first goes through Reach, which finds the window's record and refuses a
// window that takes no input now. The call then counts the action with NextDispatch, moves the
// focus, changes the control by a message and last tells the dialog with WM_COMMAND; a message box
// is ended through EndBox instead. Focus and the modal stack are read from UiThread. A dispatched
// message can run handlers that end a window, so several steps keep the handle and look the record
// up again before going on.
bool Usable(const UiWindow& control)
{
    return control.enabled && control.visible;
}

// Can take the focus: enabled, visible, not a label, group box or picture.
bool Focusable(const UiWindow& control)
{
    if (!Usable(control) || control.kind == WindowKind::Static)
        return false;
    return !(control.kind == WindowKind::Button && (control.style & BS_TYPEMASK) == BS_GROUPBOX);
}

// The types whose check state is changed here on a click. A button of another type only gets its
// BN_CLICKED, and its check state is left to the dialog.
bool IsAuto(const UiWindow& button)
{
    const DWORD type = button.style & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// The first and one-past-last index of the group (WS_GROUP starts one) that control `i` belongs to.
std::pair<size_t, size_t> GroupOf(const UiWindow& dialog, size_t i)
{
    // Walks back to the nearest WS_GROUP control, or to index 0, and forward to the one before the
    // next WS_GROUP. With WS_GROUP on children 2 and 5, index 3 gives {2, 5}.
    size_t first = i;
    while (first > 0 && !(dialog.children[first]->style & WS_GROUP))
        --first;
    size_t last = i + 1;
    while (last < dialog.children.size() && !(dialog.children[last]->style & WS_GROUP))
        ++last;
    return {first, last};
}

// Returns children.size() for a control that is not a child of the dialog. GroupOf reads the child
// at the index it gets, so callers pass a real child.
size_t IndexOf(const UiWindow& dialog, const UiWindow* control)
{
    auto it = std::find(dialog.children.begin(), dialog.children.end(), control);
    return static_cast<size_t>(it - dialog.children.begin());
}

// Sends the notification as a control would: the id in the low word, the code in the high word,
// the sender's handle in lParam. Id 1010 with LBN_SELCHANGE (1) makes wParam 0x103F2. The id is
// cut to 16 bits.
void Command(WindowRecord& dialog, int id, WORD code, HWND from)
{
    DispatchToWindow(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(from));
}

// An automatic radio button is checked: the other automatic radio buttons of its group are cleared.
void CheckRadio(WindowRecord& dialog, WindowRecord& button)
{
    const auto [first, last] = GroupOf(dialog, IndexOf(dialog, &button));
    // The others are cleared before the button is checked, so a handler run by one of these
    // messages does not find two checked buttons in the group. Buttons already in the wanted state
    // get no message.
    for (size_t i = first; i < last; ++i) {
        WindowRecord* other = dialog.Child(i);
        if (other != &button && other->IsRadioButton() && IsAuto(*other) && other->check != BST_UNCHECKED)
            DispatchToWindow(*other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    if (button.check != BST_CHECKED)
        DispatchToWindow(button, BM_SETCHECK, BST_CHECKED, 0);
}

}  // namespace

DialogManager& DialogManager::Get()
{
    // Built on the first call; the language guarantees one construction even when threads race for
    // it.
    static DialogManager instance;
    return instance;
}

const UiWindow* DialogManager::Find(HWND window) const
{
    return LookupWindow(window);
}

std::vector<UiModal> DialogManager::Modals() const
{
    std::vector<UiModal> out;
    // Keeps the order of the modal stack. An entry whose window has no record is left out, so the
    // result can be shorter than the stack.
    for (const UiThread::Modal& m : UiThread::Get().ModalStack()) {
        const WindowRecord* record = LookupWindow(m.window);
        if (record)
            out.push_back(UiModal{record, m.byWorker, TakesInput(*record)});
    }
    return out;
}

HWND DialogManager::Focus() const
{
    return UiThread::Get().Focus();
}

UiActivity DialogManager::Activity() const
{
    return UiThread::Get().Activity();
}

uint64_t DialogManager::DispatchSerial() const
{
    return UiThread::Get().DispatchSerial();
}

bool DialogManager::BitmapBits(int id, std::vector<uint8_t>& dib, uintptr_t& module) const
{
    // The resource module is searched before the program's own, so a bitmap present in both comes
    // from the resource module. `module` tells which one supplied the bits.
    for (HINSTANCE handle : {AfxGetResourceHandle(), AfxGetInstanceHandle()}) {
        const CResourceModule* resources = AfxResourceModule(handle);
        if (resources && resources->FindBitmap(id, dib)) {
            module = reinterpret_cast<uintptr_t>(handle);
            return true;
        }
    }
    // On failure both outputs are reset, so the caller does not keep bits or a module from an
    // earlier call.
    dib.clear();
    module = 0;
    return false;
}

// Only a window on the modal stack can take input, and it must be shown and enabled. While the
// user-interface thread is itself waiting for a thread, only the modals opened by a worker
// qualify.
bool DialogManager::TakesInput(const WindowRecord& dialog)
{
    UiThread& ui = UiThread::Get();
    for (const UiThread::Modal& m : ui.ModalStack()) {
        if (m.window == dialog.handle)
            return dialog.shown && dialog.enabled && (!ui.InThreadWait() || m.byWorker);
    }
    return false;
}

// The dialog is tested before the control, so a disabled button in a blocked dialog reports
// NotUsable, not Disabled. `record` is null only for NoWindow; after other refusals it is still
// set.
UiInput DialogManager::Reach(HWND control, WindowRecord*& record)
{
    record = LookupWindow(control);
    if (!record)
        return UiInput::NoWindow;
    WindowRecord* dialog = record->DialogRecord();
    if (!TakesInput(*dialog))
        return UiInput::NotUsable;
    // A dialog's own handle is accepted, which lets Key, Mnemonic and Close use the same check.
    if (record == dialog)
        return UiInput::Done;
    if (!record->enabled)
        return UiInput::Disabled;
    if (!record->visible)
        return UiInput::Hidden;
    return UiInput::Done;
}

// Only notes the result in the record; no message is sent and no window is destroyed here.
void DialogManager::EndBox(WindowRecord& box, int result)
{
    box.boxEnded = true;
    box.boxResult = result;
}

// Shared by Click, Space and mnemonics. It counts the action itself, so callers must not call
// NextDispatch first, and it leaves the Reach test to them.
UiInput DialogManager::Press(WindowRecord& button)
{
    WindowRecord* dialog = button.DialogRecord();
    UiThread& ui = UiThread::Get();
    ui.NextDispatch();
    if (Focusable(button))
        ui.MoveFocus(button.handle);
    if (dialog->kind == WindowKind::MsgBox) {
        EndBox(*dialog, button.controlId);
        return UiInput::Done;
    }
    const HWND handle = button.handle;
    // The check state changes before BN_CLICKED goes out, so the dialog's handler reads the new
    // state. A three-state box steps 0, 1, 2 and back to 0; a check box flips between 0 and 1. A
    // radio button already checked stays so and still reports the click.
    if (IsAuto(button)) {
        const DWORD type = button.style & BS_TYPEMASK;
        if (type == BS_AUTORADIOBUTTON)
            CheckRadio(*dialog, button);
        else
            DispatchToWindow(button, BM_SETCHECK,
                             static_cast<WPARAM>(type == BS_AUTO3STATE ? (button.check + 1) % 3 : !button.check), 0);
    }
    // The BM_SETCHECK above may have run code that removed the button; the click is then dropped.
    if (WindowRecord* still = LookupWindow(handle))
        Command(*still->DialogRecord(), still->controlId, BN_CLICKED, handle);
    return UiInput::Done;
}

UiInput DialogManager::Click(HWND control)
{
    WindowRecord* record = nullptr;
    if (UiInput r = Reach(control, record); r != UiInput::Done)
        return r;
    if (record->kind == WindowKind::Button)
        return Press(*record);
    // A click elsewhere only moves the focus.
    return SetFocus(control);
}

// Sets the given state instead of toggling, and sends BN_CLICKED even when the state was already
// right. For a button that is not automatic `state` has no effect and only the click is reported.
UiInput DialogManager::SetCheck(HWND control, int state)
{
    WindowRecord* button = nullptr;
    if (UiInput r = Reach(control, button); r != UiInput::Done)
        return r;
    if (button->kind != WindowKind::Button)
        return UiInput::WrongKind;
    UiThread& ui = UiThread::Get();
    ui.NextDispatch();
    ui.MoveFocus(button->handle);
    WindowRecord* dialog = button->DialogRecord();
    if (IsAuto(*button)) {
        // Only checking a radio button touches its group; unchecking one goes through the plain
        // branch and leaves the others as they are.
        if (button->IsRadioButton() && state == BST_CHECKED)
            CheckRadio(*dialog, *button);
        else if (button->check != state)
            DispatchToWindow(*button, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
    const HWND handle = button->handle;
    if (WindowRecord* still = LookupWindow(handle))
        Command(*still->DialogRecord(), still->controlId, BN_CLICKED, handle);
    return UiInput::Done;
}

// Replaces the whole text instead of inserting at the caret. The limit counts bytes of `text`:
// with a limit of 5, "abcdefg" becomes "abcde". A limit of 0 cuts nothing.
UiInput DialogManager::Type(HWND control, const std::string& text)
{
    WindowRecord* edit = nullptr;
    if (UiInput r = Reach(control, edit); r != UiInput::Done)
        return r;
    if (edit->kind != WindowKind::Edit)
        return UiInput::WrongKind;
    if (edit->style & ES_READONLY)
        return UiInput::ReadOnly;
    UiThread& ui = UiThread::Get();
    ui.NextDispatch();
    ui.MoveFocus(edit->handle);
    std::string typed = text;
    if (edit->textLimit > 0 && static_cast<int>(typed.size()) > edit->textLimit)
        typed.resize(static_cast<size_t>(edit->textLimit));  // typing stops at the limit
    // Moving the focus can run handlers, so the edit is looked up again before it gets the text.
    if (WindowRecord* still = LookupWindow(control))
        DispatchToWindow(*still, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    return UiInput::Done;
}

UiInput DialogManager::Select(HWND control, int index, bool doubleClick)
{
    WindowRecord* list = nullptr;
    if (UiInput r = Reach(control, list); r != UiInput::Done)
        return r;
    if (list->kind != WindowKind::ListBox)
        return UiInput::WrongKind;
    // An empty list refuses every index here, before the focus moves or an action is counted.
    if (index < 0 || index >= static_cast<int>(list->items.size()))
        return UiInput::NoEntry;
    UiThread& ui = UiThread::Get();
    ui.NextDispatch();
    ui.MoveFocus(list->handle);
    // LB_SETCURSEL does not notify the parent by itself, so LBN_SELCHANGE is sent separately
    // below. It is sent even when the entry was already selected.
    DispatchToWindow(*list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const int id = list->controlId;
    const HWND handle = list->handle;
    WindowRecord* dialog = list->DialogRecord();
    if (list->style & LBS_NOTIFY)
        Command(*dialog, id, LBN_SELCHANGE, handle);
    // The double click is always reported: the file dialog's lists rely on it without LBS_NOTIFY.
    if (doubleClick && (list = LookupWindow(handle)))
        Command(*list->DialogRecord(), id, LBN_DBLCLK, handle);
    return UiInput::Done;
}

UiInput DialogManager::SetFocus(HWND control)
{
    WindowRecord* record = nullptr;
    if (UiInput r = Reach(control, record); r != UiInput::Done)
        return r;
    // A dialog's own handle passes Reach but is no target for the focus, and neither is a label or
    // group box.
    if (record->IsDialog() || !Focusable(*record))
        return UiInput::Ignored;
    UiThread& ui = UiThread::Get();
    ui.NextDispatch();
    ui.MoveFocus(control);
    return UiInput::Done;
}

void DialogManager::FocusByKeyboard(WindowRecord& control)
{
    // The system selects an edit's whole text when the focus comes by keyboard
    // (Tab, a mnemonic, the dialog's first focus); a click leaves the caret alone.
    if (control.kind == WindowKind::Edit)
        DispatchToWindow(control, EM_SETSEL, 0, -1);
    UiThread::Get().MoveFocus(control.handle);
}

UiInput DialogManager::Tab(WindowRecord& dialog, bool forward)
{
    const size_t count = dialog.children.size();
    if (count == 0)
        return UiInput::Ignored;
    WindowRecord* focus = LookupWindow(UiThread::Get().Focus());
    // Without a focused child the start is chosen so that the first step lands on an end: forward
    // from count - 1 reaches index 0, backward from 0 reaches count - 1.
    size_t start = focus && focus->parent == &dialog ? IndexOf(dialog, focus) : (forward ? count - 1 : 0);
    // Running `n` up to `count` tries the start itself last, so a dialog with one tab stop gives
    // it the focus again and returns Done. Of 4 children, backward from 0 tries (0 + 4 - 1) % 4 =
    // 3 first.
    for (size_t n = 1; n <= count; ++n) {
        const size_t i = forward ? (start + n) % count : (start + count - n) % count;
        WindowRecord* candidate = dialog.Child(i);
        if (!(candidate->style & WS_TABSTOP) || !Focusable(*candidate))
            continue;
        // Into a radio group at its checked button.
        if (candidate->IsRadioButton() && candidate->check != BST_CHECKED) {
            // When no button of the group is checked, the candidate found by the tab order stays.
            const auto [first, last] = GroupOf(dialog, i);
            for (size_t j = first; j < last; ++j) {
                WindowRecord* other = dialog.Child(j);
                if (other->IsRadioButton() && other->check == BST_CHECKED && Focusable(*other))
                    candidate = other;
            }
        }
        FocusByKeyboard(*candidate);
        return UiInput::Done;
    }
    return UiInput::Ignored;
}

UiInput DialogManager::MoveInGroup(WindowRecord& dialog, WindowRecord& from, bool forward)
{
    const size_t at = IndexOf(dialog, &from);
    const auto [first, last] = GroupOf(dialog, at);
    const size_t size = last - first;
    // Stops before `size`, so the search does not return to `from` and a group of one is Ignored.
    // In group {2, 5}, forward from 4 gives offset 2, (2 + 1) % 3 = 0, and so child 2. Unlike Tab,
    // this does not ask for WS_TABSTOP.
    for (size_t n = 1; n < size; ++n) {
        const size_t offset = at - first;
        const size_t i = first + (forward ? (offset + n) % size : (offset + size - n) % size);
        WindowRecord* candidate = dialog.Child(i);
        if (!Focusable(*candidate))
            continue;
        FocusByKeyboard(*candidate);
        // Moving onto an automatic radio button checks it, as a click does.
        if (candidate->IsRadioButton() && IsAuto(*candidate)) {
            CheckRadio(dialog, *candidate);
            const HWND handle = candidate->handle;
            if (WindowRecord* still = LookupWindow(handle))
                Command(*still->DialogRecord(), still->controlId, BN_CLICKED, handle);
        }
        return UiInput::Done;
    }
    return UiInput::Ignored;
}

UiInput DialogManager::Key(HWND dialogHandle, UiKey key, UiShift shift)
{
    WindowRecord* dialog = nullptr;
    if (UiInput r = Reach(dialogHandle, dialog); r != UiInput::Done)
        return r;
    // The handle may also be that of a control; the key then goes to its dialog.
    dialog = dialog->DialogRecord();
    UiThread& ui = UiThread::Get();
    WindowRecord* focus = LookupWindow(ui.Focus());
    // A focus in another window counts as none, so keys do not act on a control outside this
    // dialog.
    if (focus && focus->parent != dialog)
        focus = nullptr;
    const bool isBox = dialog->kind == WindowKind::MsgBox;
    switch (key) {
    case UiKey::Tab:
        ui.NextDispatch();
        return Tab(*dialog, shift == UiShift::No);
    case UiKey::Up:
    case UiKey::Down:
    case UiKey::Left:
    case UiKey::Right: {
        if (!focus)
            return UiInput::Ignored;
        const bool forward = key == UiKey::Down || key == UiKey::Right;
        ui.NextDispatch();
        if (focus->kind == WindowKind::ListBox && (key == UiKey::Up || key == UiKey::Down)) {
            const int count = static_cast<int>(focus->items.size());
            // Must come before the clamp, whose upper bound would be -1 for an empty list, below
            // its lower bound.
            if (count == 0)
                return UiInput::Ignored;
            // With nothing selected (-1) either arrow picks entry 0. Up on entry 0 clamps -1 back
            // to 0, which equals the selection, so no message or notification is sent.
            const int next = std::clamp(focus->curSel < 0 ? 0 : focus->curSel + (forward ? 1 : -1), 0, count - 1);
            if (next == focus->curSel)
                return UiInput::Ignored;
            // Taken before the message, since its handlers may remove the list and `focus` could
            // not be read afterwards.
            const HWND handle = focus->handle;
            const int id = focus->controlId;
            const bool notify = (focus->style & LBS_NOTIFY) != 0;
            DispatchToWindow(*focus, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
            if (notify && LookupWindow(handle))
                Command(*dialog, id, LBN_SELCHANGE, handle);
            return UiInput::Done;
        }
        if (focus->kind == WindowKind::Edit)
            return UiInput::Ignored;  // moves the caret only
        return MoveInGroup(*dialog, *focus, forward);
    }
    case UiKey::Space:
        if (!focus || focus->kind != WindowKind::Button)
            return UiInput::Ignored;
        return Press(*focus);
    case UiKey::Enter: {
        // A multi-line edit that wants Enter keeps it (the backend's edit breaks the line).
        if (focus && focus->kind == WindowKind::Edit && (focus->style & ES_MULTILINE) && (focus->style & ES_WANTRETURN))
            return UiInput::Ignored;
        // A focused push button wins over the default button, and the IDOK child is the last
        // resort. Enter in an edit therefore reaches the default button.
        WindowRecord* button = nullptr;
        if (focus && focus->IsPushButton())
            button = focus;
        else if (WindowRecord* def = static_cast<WindowRecord*>(dialog->DefaultButton()))
            button = def;
        else
            button = dialog->FindChildRecord(IDOK);
        if (!button) {
            if (isBox)
                return UiInput::Ignored;
            ui.NextDispatch();
            // A dialog with no such button still gets an IDOK command, with a null sender, so its
            // OK handler can run.
            Command(*dialog, IDOK, BN_CLICKED, nullptr);
            return UiInput::Done;
        }
        // A disabled or hidden choice ends the key here; no other button is tried in its place.
        if (!button->enabled)
            return UiInput::Disabled;
        if (!button->visible)
            return UiInput::Hidden;
        if (isBox) {
            ui.NextDispatch();
            EndBox(*dialog, button->controlId);
            return UiInput::Done;
        }
        ui.NextDispatch();
        Command(*dialog, button->controlId, BN_CLICKED, button->handle);
        return UiInput::Done;
    }
    case UiKey::Escape: {
        if (isBox)
            return Close(dialogHandle);
        WindowRecord* cancel = dialog->FindChildRecord(IDCANCEL);
        // The system only beeps when the dialog's Cancel button is disabled.
        if (cancel && !cancel->enabled)
            return UiInput::Disabled;
        ui.NextDispatch();
        // The command goes out even without a Cancel button, with a null sender, and a hidden but
        // enabled one does not stop it.
        Command(*dialog, IDCANCEL, BN_CLICKED, cancel ? cancel->handle : nullptr);
        return UiInput::Done;
    }
    }
    return UiInput::Ignored;
}

UiInput DialogManager::Mnemonic(HWND dialogHandle, char letter)
{
    WindowRecord* dialog = nullptr;
    if (UiInput r = Reach(dialogHandle, dialog); r != UiInput::Done)
        return r;
    dialog = dialog->DialogRecord();
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (size_t i = 0; i < dialog->children.size(); ++i) {
        WindowRecord* control = dialog->Child(i);
        if (!control->visible || control->Mnemonic() != wanted)
            continue;
        const bool label = control->kind == WindowKind::Static ||
                           (control->kind == WindowKind::Button && (control->style & BS_TYPEMASK) == BS_GROUPBOX);
        if (!label) {
            // A disabled control does not end the search; a later control with the same letter can
            // still take it.
            if (!control->enabled)
                continue;
            if (control->kind == WindowKind::Button)
                return Press(*control);
            UiThread::Get().NextDispatch();
            FocusByKeyboard(*control);
            return UiInput::Done;
        }
        // A label hands the focus to the next control that can take it.
        for (size_t j = i + 1; j < dialog->children.size(); ++j) {
            WindowRecord* next = dialog->Child(j);
            if (Focusable(*next)) {
                UiThread::Get().NextDispatch();
                FocusByKeyboard(*next);
                return UiInput::Done;
            }
        }
    }
    return UiInput::Ignored;
}

UiInput DialogManager::Close(HWND dialogHandle)
{
    WindowRecord* dialog = nullptr;
    if (UiInput r = Reach(dialogHandle, dialog); r != UiInput::Done)
        return r;
    dialog = dialog->DialogRecord();
    UiThread& ui = UiThread::Get();
    if (dialog->kind == WindowKind::MsgBox) {
        // A box closes as Cancel when it has that button, an OK-only box as OK.
        if (dialog->FindChild(IDCANCEL)) {
            ui.NextDispatch();
            EndBox(*dialog, IDCANCEL);
            return UiInput::Done;
        }
        // A box with neither a Cancel button nor the OK-only type, such as Yes/No, cannot be
        // closed this way: it needs an answer.
        if ((dialog->boxType & MB_TYPEMASK) == MB_OK) {
            ui.NextDispatch();
            EndBox(*dialog, IDOK);
            return UiInput::Done;
        }
        return UiInput::Ignored;
    }
    ui.NextDispatch();
    // The dialog is only asked to close; what happens next is up to its WM_CLOSE handling, so Done
    // does not mean that it is gone.
    DispatchToWindow(*dialog, WM_CLOSE, 0, 0);
    return UiInput::Done;
}
