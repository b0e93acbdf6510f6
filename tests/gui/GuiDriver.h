// Test harness of the GUI backend: the backend installed under Xvfb, and a driver thread that
// gives real X input with xdotool while the user-interface thread runs a dialog's modal loop.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdarg>
#include <execinfo.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/AfxWin.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"
#include "platform/ui/gui/GuiBackend.h"
#include "platform/ui/gui/GuiDialogWindow.h"

extern char** environ;

namespace guitest {

// The GUI backend installed for one test.
class GuiUi {
public:
    static void Fatal(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        void* frames[40];
        const int n = backtrace(frames, 40);
        backtrace_symbols_fd(frames, n, 2);
        std::abort();
    }
    GuiUi()
    {
        Fl::fatal = Fatal;
        std::string error;
        int exitCode = 0;
        std::unique_ptr<GuiBackend> backend = GuiBackend::Open(error, exitCode);
        if (!backend) {
            ADD_FAILURE() << error;
            return;
        }
        m_backend = backend.get();
        InstallUiBackend(std::move(backend));
    }
    ~GuiUi() { InstallUiBackend(nullptr); }
    GuiBackend& Backend() { return *m_backend; }
    bool Ok() const { return m_backend != nullptr; }

private:
    GuiBackend* m_backend = nullptr;
};

// Gives every character of the UTF-8 `text` beyond ASCII that the server's keymap
// lacks a free keycode of its own, for the rest of the X server's life (driver
// thread, on a connection of its own). Otherwise xdotool maps such a character
// to a spare keycode only for the moment of its key press and takes the mapping
// back at once: a client that looks the key up after that, as a loaded machine's
// user-interface thread does, finds no symbol and loses the character. With the
// mapping in place xdotool types it with that keycode and changes nothing.
inline bool BindTypedCharacters(const std::string& text)
{
    std::vector<KeySym> wanted;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80) {
            uint32_t cp = lead & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
            // Latin-1 and the euro sign have keysyms of their own; the rest the Unicode range.
            wanted.push_back(cp < 0x100 ? cp : cp == 0x20AC ? 0x20AC : (0x01000000 | cp));
        }
        i += static_cast<size_t>(length);
    }
    if (wanted.empty())
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    bool ok = map != nullptr;
    for (KeySym symbol : wanted) {
        if (!ok)
            break;
        bool present = false;
        int freeCode = 0;
        for (int code = high; code >= low && !present; --code) {
            bool empty = true;
            for (int j = 0; j < perCode; ++j) {
                const KeySym s = map[(code - low) * perCode + j];
                present = present || s == symbol;
                empty = empty && s == NoSymbol;
            }
            if (empty && !freeCode)
                freeCode = code;
        }
        if (present)
            continue;
        if (!freeCode) {
            ok = false;
            break;
        }
        KeySym both[2] = {symbol, symbol};
        XChangeKeyboardMapping(display, freeCode, 2, both, 1);
        for (int j = 0; j < perCode; ++j)
            map[(freeCode - low) * perCode + j] = j < 2 ? symbol : NoSymbol;
    }
    if (map)
        XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    return ok;
}

// Runs xdotool with `args` and waits for it (any thread; no FLTK call). False when it fails.
inline bool RunXdotool(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "type" && !BindTypedCharacters(args.back()))
        return false;
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// From the driver thread: waits until the user-interface thread has read every
// X event the server holds for it and the backend has handed every action to
// the dialog manager.
inline void WaitInputDone(GuiBackend& backend)
{
    int quiet = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (quiet < 3 && std::chrono::steady_clock::now() < deadline) {
        const bool idle = RunOnUiThread([&] {
            if (DialogManager::Get().Modals().empty())
                return true;  // no loop reads the events any longer
            XSync(fl_display, False);
            return XPending(fl_display) == 0 && backend.ActionsQueued() == 0;
        });
        quiet = idle ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// From the driver thread: waits until `condition` (run on the user-interface thread) holds; false
// when it never does (after a minute: only a hang takes that long, also on a loaded machine).
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RunOnUiThread([&] { return condition(); }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Sets the flag when the driver thread's function ends, on every way out.
struct DoneOnExit {
    std::atomic<bool>& flag;
    explicit DoneOnExit(std::atomic<bool>& f) : flag(f) {}
    ~DoneOnExit()
    {
        UiThread::Get().Signal([&] { flag = true; });
    }
};

// On the user-interface thread after the dialog ended: keeps serving the driver's
// calls until it is done, so that a driver still waiting cannot hang the test.
inline void ServeUntilDone(const std::atomic<bool>& done)
{
    UiThread::Get().WaitServing([&] { return done.load(); }, 60000);
}

// Whether the X server gives the keyboard to the shown window of `dialog` (a dialog or a message
// box), so that a key xdotool sends now reaches it (user-interface thread). A window is shown
// before it takes the keyboard, and gives it back to its owner only when it has ended.
inline bool HasKeyboard(GuiBackend& backend, const UiWindow* dialog)
{
    GuiDialogWindow* window = dialog && dialog->shown ? backend.WindowOf(dialog->handle) : nullptr;
    if (!window || !window->shown())
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return focus == fl_xid(window);
}

// The top message box or dialog of the modal stack (user-interface thread).
inline const UiWindow* TopModal()
{
    const std::vector<UiModal> modals = DialogManager::Get().Modals();
    return modals.empty() ? nullptr : modals.back().window;
}

// The screen point at the centre of a control (user-interface thread).
inline std::vector<std::string> ClickAt(GuiBackend& backend, HWND control)
{
    const UiWindow* c = DialogManager::Get().Find(control);
    if (!c || !c->parent)
        return {};
    GuiDialogWindow* window = backend.WindowOf(c->parent->handle);
    if (!window)
        return {};
    const int x = window->x() + window->ClientX() + (c->rect.left + c->rect.right) / 2;
    const int y = window->y() + window->ClientY() + (c->rect.top + c->rect.bottom) / 2;
    return {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
}

}  // namespace guitest
