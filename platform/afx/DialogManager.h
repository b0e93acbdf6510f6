// DialogManager: the one handling of the user's input on dialogs and message boxes, used by every backend.
#pragma once

#include "platform/afx/WindowRecord.h"
#include "platform/ui/seam/UiHost.h"

// What the system's dialog procedure does with the user's input: clicks,
// check boxes and radio groups (WS_GROUP), typing (length limit, read-only,
// EN_CHANGE), list selection, the focus (by keyboard into an edit: its whole text selected), Tab / Shift+Tab over WS_TABSTOP in
// template order, arrows within a group, Enter (the focused push button, else
// the default button), Escape (IDCANCEL, nothing while the Cancel button is disabled) and Alt + the letter after "&".
// Backends call it from UiBackend::Pump on the user-interface thread.
class DialogManager : public UiHost {
public:
    static DialogManager& Get();

    const UiWindow* Find(HWND window) const override;
    std::vector<UiModal> Modals() const override;
    HWND Focus() const override;
    UiActivity Activity() const override;
    uint64_t DispatchSerial() const override;
    bool BitmapBits(int id, std::vector<uint8_t>& dib, uintptr_t& module) const override;

    UiInput Click(HWND control) override;
    UiInput SetCheck(HWND button, int state) override;
    UiInput Type(HWND edit, const std::string& text) override;
    UiInput Select(HWND list, int index, bool doubleClick) override;
    UiInput SetFocus(HWND control) override;
    UiInput Key(HWND dialog, UiKey key, UiShift shift) override;
    UiInput Mnemonic(HWND dialog, char letter) override;
    UiInput Close(HWND dialog) override;

    // True when `dialog` (a dialog or box on the modal stack) takes the user's input now.
    static bool TakesInput(const WindowRecord& dialog);
    // Moves the focus to `control` as the keyboard does: an edit gets its whole text selected.
    static void FocusByKeyboard(WindowRecord& control);

private:
    DialogManager() = default;
    // The control `control` when the user can reach it now (its dialog takes input, it is enabled and visible).
    static UiInput Reach(HWND control, WindowRecord*& record);
    static UiInput Press(WindowRecord& button);
    static void EndBox(WindowRecord& box, int result);
    static UiInput MoveInGroup(WindowRecord& dialog, WindowRecord& from, bool forward);
    static UiInput Tab(WindowRecord& dialog, bool forward);
};
