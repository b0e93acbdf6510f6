// The console backend: the dialogs as full-screen text forms on a terminal (newt), answered with keys.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/console/ConsoleKeyReader.h"
#include "platform/ui/console/ConsoleRenderer.h"
#include "platform/ui/console/ConsoleTerminal.h"
#include "platform/ui/console/ConsoleText.h"
#include "platform/ui/seam/UiBackend.h"
#include "platform/win/WinUserTypes.h"

// It shows what the class library keeps and hands every key to the dialog
// manager (UiHost): Tab, Shift+Tab, Enter, Escape, Space and the arrows as
// keys, a letter (bare, or with Alt) as a mnemonic. What belongs to a control
// itself stays here: the caret and editing of an edit (sent as the edit's whole
// new text), scrolling a text, the numbers of list entries. Ctrl+C (and
// SIGINT) is Escape: the dialog's Cancel. Workers wake the loop through a pipe.
class ConsoleBackend : public UiBackend {
public:
    // On the terminal `fd` (read and written; closed with the backend when
    // `ownsFd`). Null with one line in `error` and exit code 2 when it is no
    // usable terminal or smaller than 80 x 24.
    static std::unique_ptr<ConsoleBackend> Open(int fd, bool ownsFd, std::string& error, int& exitCode);
    ~ConsoleBackend() override;

    const char* Name() const override { return "console"; }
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
    bool HoldsTerminalOf(int fd) const override;

    // How often the text of controls with id `controlId` changed while shown (tests count status updates).
    uint64_t TextChanges(int controlId) const;
    // Any thread (tests): how many keys the console took while a dialog could
    // take them, how many of them have been carried out (a key that opens a
    // modal box is carried out when the box has ended), and the control id of
    // the focus after the last of them (0: none).
    uint64_t KeysTaken() const { return m_taken.load(); }
    uint64_t KeysHandled() const { return m_handled.load(); }
    int FocusedControlId() const { return m_focusId.load(); }

private:
    struct OwnedFd {
        int fd = -1;
        bool owned = false;
        ~OwnedFd();
    };
    ConsoleBackend(int fd, bool ownsFd, std::unique_ptr<ConsoleTerminal> terminal);
    // The dialog that takes the user's keys now (the topmost usable one), null when none.
    const UiWindow* InputDialog() const;
    // Carries out `key`; false when it did nothing.
    bool Deliver(const ConsoleKey& key);
    bool DeliverTo(const UiWindow& dialog, const UiWindow* focus, const ConsoleKey& key, unsigned char ansi);
    bool EditKey(const UiWindow& edit, const ConsoleKey& key, unsigned char ansi);
    bool ListKey(const UiWindow& list, const ConsoleKey& key, unsigned char ansi);
    bool TypeInto(const UiWindow& edit, const std::string& text, int caret);
    // The selection typing replaces (all of the text after Tab, say): false when none applies.
    bool SelectionOf(const UiWindow& edit, int& start, int& end);
    void Render();
    void NoteFocus();
    bool Paste(const UiWindow& edit, const std::string& text);
    void ReadTerminal();

    OwnedFd m_fd;
    std::unique_ptr<ConsoleTerminal> m_terminal;
    ConsoleText m_text;
    ConsoleRenderer m_renderer;
    ConsoleKeyReader m_keys;
    std::vector<HWND> m_shown;                        // shown dialogs and boxes, in the order they came
    std::map<HWND, std::vector<DrawOp>> m_ops;         // presented painting of windows
    std::map<int, uint64_t> m_textChanges;
    HWND m_typing = nullptr;                           // the edit a Type call of ours changes
    HWND m_focus = nullptr;                            // the focus as last noted
    std::string m_number;                              // digits typed into a list so far
    bool m_dirty = true;
    uint64_t m_lastRender = 0;
    uint64_t m_lastByte = 0;
    std::atomic<uint64_t> m_taken{0};
    std::atomic<uint64_t> m_handled{0};
    std::atomic<int> m_focusId{0};
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
