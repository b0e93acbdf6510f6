// The native user-interface backend: the class library's windows as real user32 windows and controls.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/seam/UiBackend.h"

// Every dialog becomes a top-level window of its own class with the system's controls
// (STATIC, EDIT, LISTBOX, BUTTON, COMBOBOX, comctl32's progress bar) as children; a message
// box is the system's own, run on a helper thread so that the user-interface thread keeps
// serving what workers carry over. The user's raw input goes to the class library's dialog
// manager (Tab, Enter, Escape, arrows, mnemonics, clicks, typing), which stays the one
// authority; the backend only mirrors the state it notifies. The system header is included
// by Win32Backend.cpp alone, so this header holds only seam types.
class Win32Backend final : public UiBackend {
public:
    // Registers the window classes and loads comctl32's progress bar; null with `error` on failure.
    static std::unique_ptr<Win32Backend> Open(std::string& error, int& exitCode);
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    const char* Name() const override { return "win32"; }
    FontMetrics MeasureFont(const FontSpec& font) override;
    vel::Size TextExtent(const FontSpec& font, const std::string& text) override;
    vel::Size ScreenSize() override;
    bool SystemColor(int index, uint32_t& colour) override;
    void WindowCreated(const UiWindow& dialog) override;
    void WindowShown(const UiWindow& dialog) override;
    void WindowChanged(const UiWindow& window, WindowChange what) override;
    void WindowDestroyed(const UiWindow& window, intptr_t result) override;
    void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) override;
    uint64_t Clock() override;
    bool Pump(uint64_t until) override;
    void Wake() override;

    // The native window that shows `window` (a dialog or one of its controls), null when none;
    // for tests that compare what the system shows with the class library's view.
    void* NativeWindow(vel::WindowHandle window) const;
    // The user's actions read from the system and not yet handed to the dialog manager.
    size_t ActionsQueued() const;

    struct State;

private:
    Win32Backend();
    std::unique_ptr<State> m_state;
};
