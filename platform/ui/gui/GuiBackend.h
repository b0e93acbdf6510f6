// The GUI backend on FLTK 1.3: real windows for the dialogs and message boxes of the class library.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gui/GuiDialogWindow.h"
#include "platform/ui/gui/GuiEvent.h"
#include "platform/ui/gui/GuiImage.h"
#include "platform/ui/seam/UiBackend.h"
#include "platform/win/WinUserTypes.h"

class GuiWaker;

// The backend only shows what the class library keeps (the windows, their
// recorded painting) and hands every key and click to the dialog manager
// (UiHost); it has no dialog rules of its own. FLTK's events are queued while
// FLTK handles them and carried out one per Pump, outside FLTK's callbacks,
// so a handler may open a nested modal loop or destroy its own window.
class GuiBackend : public UiBackend {
public:
    // Opens the display; null with a one-line message and exit code 2 when there is none.
    static std::unique_ptr<GuiBackend> Open(std::string& error, int& exitCode);
    ~GuiBackend() override;

    const char* Name() const override { return "gui"; }
    FontMetrics MeasureFont(const FontSpec& font) override;
    SIZE TextExtent(const FontSpec& font, const std::string& text) override;
    SIZE ScreenSize() override;
    void WindowCreated(const UiWindow& dialog) override;
    void WindowShown(const UiWindow& dialog) override;
    void WindowChanged(const UiWindow& window, WindowChange what) override;
    void WindowDestroyed(const UiWindow& dialog, INT_PTR result) override;
    void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) override;
    uint64_t Clock() override;
    bool Pump(uint64_t until) override;
    void Wake() override;

    // The FLTK window of a dialog or message box, null when it has none (tests, screenshots).
    GuiDialogWindow* WindowOf(HWND dialog) const;
    // How many user actions were handed to the dialog manager, and how many wait.
    uint64_t ActionsDone() const { return m_actions; }
    size_t ActionsQueued() const { return m_events.size(); }
    // With VELMORIX_GUI_SHOTS=DIR every dialog and message box is saved as
    // DIR/NNN-NAME.ppm when it is shown, and a dialog again when its painting
    // changes (at most four pictures a window); NAME is the template id or "box".
    void SetShotDirectory(const std::string& dir) { m_shotDir = dir; }

private:
    GuiBackend();
    GuiControlState StateOf(const UiWindow& control) const;
    bool FocusOnPushButton(const UiWindow& control) const;
    void OnEvent(HWND dialog, const GuiEvent& e);
    bool DispatchOne();
    void Dispatch(HWND dialog, const GuiEvent& e);
    void UpdateControl(const UiWindow& control);
    void UpdateFocus();
    // Marks the topmost shown dialog or box active, every other one inactive.
    void UpdateActive();
    const GuiImage* Image(int id) const;
    // The caret of an edit, kept here: the seam carries the class library's selection, not a caret.
    struct Caret {
        int pos = 0;
        bool selectionLive = true;  // the class library's selection applies (nothing moved the caret yet)
    };
    Caret& CaretOf(const UiWindow& edit);
    // Replaces the selection (or `before` characters before and `after` after the caret) by `typed`.
    void EditText(const UiWindow& edit, const std::string& typed, int before, int after);
    void Capture();
    void Place(const UiWindow& dialog, GuiDialogWindow& window);

    struct Shown {
        std::unique_ptr<GuiDialogWindow> window;
        std::vector<DrawOp> ops;                      // the dialog's painting
        std::map<HWND, std::vector<DrawOp>> controlOps;  // controls the program paints itself
        std::map<HWND, int> controlIds;                // control handle -> widget id
        unsigned boxType = 0;
        bool box = false;
        std::string name;      // for pictures: the template id, or "box"
        bool shotDue = false;
        int shots = 0;
    };
    std::map<HWND, Shown> m_windows;
    std::deque<std::pair<HWND, GuiEvent>> m_events;
    HWND m_focus = nullptr;
    std::map<HWND, Caret> m_carets;
    bool m_typing = false;
    // Pictures read from the resources (the seam gives resource ids), by module and id.
    mutable std::map<std::pair<uintptr_t, int>, GuiImage> m_images;
    GuiWaker& m_waker;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    uint64_t m_actions = 0;
    std::string m_shotDir;
    int m_shotSeq = 0;
};
