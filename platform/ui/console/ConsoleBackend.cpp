// The console backend: notifications mark the screen for redrawing, Pump reads keys and the wake pipe and hands keys on.
#include "platform/ui/console/ConsoleBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/seam/UiFatalExit.h"

namespace {

// A lone Escape byte is the Escape key when nothing follows it within this time.
constexpr uint64_t kEscapeWait = 40;
// While the program keeps the loop busy (a worker's status updates), the screen is redrawn at most this often.
constexpr uint64_t kRenderInterval = 30;

// Null counts as no edit, so callers can pass a focus that may be missing.
bool IsEdit(const UiWindow* w)
{
    return w && w->kind == WindowKind::Edit;
}

}  // namespace

// Closes the descriptor only when the backend was given ownership of it; a borrowed one stays open
// for its owner.
ConsoleBackend::OwnedFd::~OwnedFd()
{
    if (owned && fd >= 0)
        close(fd);
}

std::unique_ptr<ConsoleBackend> ConsoleBackend::Open(int fd, bool ownsFd, std::string& error, int& exitCode)
{
    std::unique_ptr<ConsoleTerminal> terminal = ConsoleTerminal::Open(fd, error);
    if (!terminal) {
        // No backend exists yet to hold the descriptor, so an owned one has to be closed here or
        // it would leak.
        if (ownsFd && fd >= 0)
            close(fd);
        exitCode = 2;
        return nullptr;
    }
    return std::unique_ptr<ConsoleBackend>(new ConsoleBackend(fd, ownsFd, std::move(terminal)));
}

// Members are initialised in the order the class declares them, not the order written here:
// m_terminal has to come before m_text, and m_text before m_keys, as the later ones are built from
// the earlier.
ConsoleBackend::ConsoleBackend(int fd, bool ownsFd, std::unique_ptr<ConsoleTerminal> terminal)
    : m_terminal(std::move(terminal)), m_text(m_terminal->Codeset()), m_renderer(m_text), m_keys(m_text.Utf8())
{
    m_fd.fd = fd;
    m_fd.owned = ownsFd;
}

ConsoleBackend::~ConsoleBackend()
{
    // The screen is cleared while the terminal is still open; an owned descriptor is closed after
    // this body, when m_fd is destroyed.
    m_renderer.Clear();
    m_terminal->Close();
}

FontMetrics ConsoleBackend::MeasureFont(const FontSpec& /*font*/)
{
    // Every face and size is one character cell.
    return FontMetrics{ConsoleRenderer::kCellHeight, ConsoleRenderer::kCellWidth};
}

// Counts bytes, which equals cells because the text is in a single-byte character set: "Cancel" is
// 6 cells wide and one high.
SIZE ConsoleBackend::TextExtent(const FontSpec& /*font*/, const std::string& text)
{
    return SIZE{static_cast<LONG>(text.size()) * ConsoleRenderer::kCellWidth, ConsoleRenderer::kCellHeight};
}

// Reports one row less than the terminal has: 80 by 25 cells become 80 by 24, in pixels of the
// fixed cell size.
SIZE ConsoleBackend::ScreenSize()
{
    int columns = 0;
    int rows = 0;
    m_terminal->Size(columns, rows);
    // The last row holds the key help.
    return SIZE{columns * ConsoleRenderer::kCellWidth, (rows - 1) * ConsoleRenderer::kCellHeight};
}

void ConsoleBackend::WindowCreated(const UiWindow& /*dialog*/)
{
}

void ConsoleBackend::WindowShown(const UiWindow& dialog)
{
    if (std::find(m_shown.begin(), m_shown.end(), dialog.handle) == m_shown.end())
        m_shown.push_back(dialog.handle);
    // Each edit starts with the caret behind its text. NoteFocus comes afterwards, so that a
    // selection in the focused edit can still move it.
    for (const UiWindow* child : dialog.children) {
        if (IsEdit(child))
            m_renderer.View(child->handle).caret = static_cast<int>(child->text.size());
    }
    NoteFocus();
    m_dirty = true;
}

// Marks the screen for redrawing on each change; nothing is drawn here, Pump does that later. Text
// changes of controls are also counted per control id, for TextChanges.
void ConsoleBackend::WindowChanged(const UiWindow& window, WindowChange what)
{
    m_dirty = true;
    if (what == WindowChange::Focus)
        NoteFocus();
    if (what != WindowChange::Text || window.IsDialog())
        return;
    ++m_textChanges[window.controlId];
    // A new text from the program moves the caret to its end. While TypeInto runs, m_typing names
    // the edit, whose caret is then left for TypeInto to place.
    if (IsEdit(&window) && window.handle != m_typing)
        m_renderer.View(window.handle).caret = static_cast<int>(window.text.size());
}

void ConsoleBackend::WindowDestroyed(const UiWindow& dialog, INT_PTR /*result*/)
{
    m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), dialog.handle), m_shown.end());
    // Drops what is kept per handle for the dialog and its controls, which therefore still have to
    // be in `children` at this call.
    for (const UiWindow* child : dialog.children) {
        m_renderer.Forget(child->handle);
        m_ops.erase(child->handle);
    }
    m_ops.erase(dialog.handle);
    m_dirty = true;
}

void ConsoleBackend::Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t /*firstNew*/)
{
    // The whole list replaces the stored one, so the index of the first new entry is not needed.
    m_ops[window.handle] = ops;
    m_dirty = true;
}

// Milliseconds since m_start on the steady clock, which setting the system time does not move.
// Pump's `until`, m_lastByte and m_lastRender are all measured on it.
uint64_t ConsoleBackend::Clock()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
}

void ConsoleBackend::Wake()
{
    ConsoleTerminal::Wake();
}

bool ConsoleBackend::HoldsTerminalOf(int fd) const
{
    if (fd < 0 || !isatty(fd))
        return false;
    // The same device; or both the controlling terminal, which the backend's descriptor is when it
    // was opened through /dev/tty (a device of its own number).
    struct stat mine {};
    struct stat other {};
    if (fstat(m_fd.fd, &mine) == 0 && fstat(fd, &other) == 0 && S_ISCHR(mine.st_mode) && S_ISCHR(other.st_mode) &&
        mine.st_rdev == other.st_rdev)
        return true;
    const pid_t session = tcgetsid(fd);
    // tcgetsid gives -1 when it fails; without the first test two failures would count as the same
    // session.
    return session != -1 && session == tcgetsid(m_fd.fd);
}

uint64_t ConsoleBackend::TextChanges(int controlId) const
{
    auto found = m_textChanges.find(controlId);
    return found == m_textChanges.end() ? 0 : found->second;
}

// Finds the dialog that typed keys go to: the modals are searched from the last to the first, and
// the first hit that is usable and shown wins. On null, Pump leaves typed keys waiting.
const UiWindow* ConsoleBackend::InputDialog() const
{
    const std::vector<UiModal> modals = Host().Modals();
    for (auto it = modals.rbegin(); it != modals.rend(); ++it) {
        if (it->usable && it->window->shown)
            return it->window;
    }
    return nullptr;
}

// Puts the whole new text into the edit through the host, then places the caret. The window may be
// changed or gone after that call, so it is looked up again by handle and `edit` is no longer
// touched.
bool ConsoleBackend::TypeInto(const UiWindow& edit, const std::string& text, int caret)
{
    const HWND handle = edit.handle;
    m_typing = handle;
    const UiInput result = Host().Type(handle, text);
    m_typing = nullptr;
    if (result != UiInput::Done)
        return false;
    // The text may end up shorter than the one handed over, so the caret is held within it: caret
    // 5 in a text of 3 becomes 3.
    if (const UiWindow* now = Host().Find(handle))
        m_renderer.View(handle).caret = std::min(caret, static_cast<int>(now->text.size()));
    return true;
}

// Gives the selection in ascending order within the text: selStart 5 and selEnd 2 in "hello"
// become 2 and 5. It counts only while selectionLive is set, which NoteFocus does when the focus
// arrives and EditKey or Paste undo.
bool ConsoleBackend::SelectionOf(const UiWindow& edit, int& start, int& end)
{
    ConsoleRenderer::ControlView& view = m_renderer.View(edit.handle);
    const int length = static_cast<int>(edit.text.size());
    start = std::clamp(std::min(edit.selStart, edit.selEnd), 0, length);
    end = std::clamp(std::max(edit.selStart, edit.selEnd), 0, length);
    return view.selectionLive && start < end;
}

// Applies one key to the focused edit. True means the key is used up; on false DeliverTo tries it
// on the dialog, so Enter in a single-line edit reaches the dialog, and a letter typed into a
// read-only edit acts as a mnemonic. `ansi` is 0 when the key carries no usable character.
bool ConsoleBackend::EditKey(const UiWindow& edit, const ConsoleKey& key, unsigned char ansi)
{
    using K = ConsoleKey::Kind;
    ConsoleRenderer::ControlView& view = m_renderer.View(edit.handle);
    const bool editable = !(edit.style & ES_READONLY) && edit.enabled;
    const int length = static_cast<int>(edit.text.size());
    std::string text = edit.text;
    // Typed text, Backspace and Delete replace the selection the focus brought (the whole text after Tab).
    int selA = 0, selB = 0;
    if (SelectionOf(edit, selA, selB)) {
        const bool replaces = key.kind == K::Backspace || key.kind == K::Delete || (key.kind == K::Char && ansi) ||
                              (key.kind == K::Enter && (edit.style & ES_MULTILINE));
        if (replaces) {
            if (!editable)
                return false;
            // Backspace and Delete leave `typed` empty, so the replacement just removes the
            // selection. With "abcdef" and 1 to 4 selected, typing x gives "axef" and caret 2.
            std::string typed;
            if (key.kind == K::Char)
                typed = std::string(1, static_cast<char>(ansi));
            else if (key.kind == K::Enter)
                typed = "\r\n";
            text.replace(static_cast<size_t>(selA), static_cast<size_t>(selB - selA), typed);
            view.selectionLive = false;
            return TypeInto(edit, text, selA + static_cast<int>(typed.size()));
        }
        if (key.kind != K::Tab && key.kind != K::BackTab)
            view.selectionLive = false;  // the caret moves: the selection no longer applies
    }
    if (edit.style & ES_MULTILINE) {
        // A text of several lines scrolls; typing goes to its end.
        switch (key.kind) {
        case K::Up: view.top = std::max(0, view.top - 1); m_dirty = true; return true;
        case K::Down: ++view.top; m_dirty = true; return true;  // the renderer stops at the last line
        case K::PageUp: view.top = std::max(0, view.top - std::max(1, view.rows - 1)); m_dirty = true; return true;
        case K::PageDown: view.top += std::max(1, view.rows - 1); m_dirty = true; return true;
        case K::Home: view.top = 0; m_dirty = true; return true;
        // Far beyond any real text, yet with room for a following Down or PageDown to add to it
        // without overflowing an int.
        case K::End: view.top = INT_MAX / 2; m_dirty = true; return true;
        case K::Backspace:
            if (!editable || text.empty())
                return false;
            // A line break is two characters and goes as one: "ab\r\n" becomes "ab", and the next
            // Backspace gives "a".
            text.erase(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 ? text.size() - 2
                                                                                        : text.size() - 1);
            return TypeInto(edit, text, static_cast<int>(text.size()));
        case K::Enter:
            // In a read-only edit this is false, and Enter goes on to the dialog.
            return editable && TypeInto(edit, text + "\r\n", length + 2);
        case K::Char:
            return editable && ansi && TypeInto(edit, text + static_cast<char>(ansi), length + 1);
        default:
            return false;
        }
    }
    // The remembered caret may lie outside the present text; the inserts and erases below need it
    // within 0 to `length`.
    const int caret = std::clamp(view.caret, 0, length);
    switch (key.kind) {
    case K::Left: view.caret = std::max(0, caret - 1); m_dirty = true; return true;
    case K::Right: view.caret = std::min(length, caret + 1); m_dirty = true; return true;
    case K::Home: view.caret = 0; m_dirty = true; return true;
    case K::End: view.caret = length; m_dirty = true; return true;
    case K::Up:
    case K::Down:
        return false;  // a line of its own: nothing above or below
    case K::Backspace:
        if (!editable || caret == 0)
            return false;
        text.erase(static_cast<size_t>(caret - 1), 1);
        return TypeInto(edit, text, caret - 1);
    case K::Delete:
        if (!editable || caret >= length)
            return false;
        text.erase(static_cast<size_t>(caret), 1);
        return TypeInto(edit, text, caret);
    case K::Char:
        if (!editable || !ansi)
            return false;
        text.insert(text.begin() + caret, static_cast<char>(ansi));
        return TypeInto(edit, text, caret + 1);
    default:
        return false;
    }
}

// Turns a key into an entry index and selects it through the host. Up and Down are not handled
// here: they return false and reach the dialog as arrow keys. An empty list takes no key, which
// keeps the index arithmetic below in range.
bool ConsoleBackend::ListKey(const UiWindow& list, const ConsoleKey& key, unsigned char ansi)
{
    using K = ConsoleKey::Kind;
    const int count = static_cast<int>(list.items.size());
    if (count == 0)
        return false;
    // At least one row is assumed; with 0, PageUp would move one entry down.
    const int rows = std::max(1, m_renderer.View(list.handle).rows);
    int index = -1;
    switch (key.kind) {
    case K::Home: index = 0; break;
    case K::End: index = count - 1; break;
    // A page keeps one entry in common: with 5 rows, PageUp from index 10 goes to 6 and PageDown
    // to 14. PageDown without a selection (-1) counts from 0.
    case K::PageUp: index = std::max(0, list.curSel - rows + 1); break;
    case K::PageDown: index = std::min(count - 1, std::max(0, list.curSel) + rows - 1); break;
    case K::Char: {
        if (!std::isdigit(ansi))
            return false;
        // The entries are numbered from 1: digits typed one after another make one number.
        std::string number = m_number + static_cast<char>(ansi);
        // If the longer number names no entry, the digit starts a new one. In a list of 12, 1 then
        // 2 selects entry 12; a following 3 makes 123, which is too large, so entry 3 is selected.
        if (std::atoi(number.c_str()) < 1 || std::atoi(number.c_str()) > count || number.size() > 6)
            number = std::string(1, static_cast<char>(ansi));
        const int n = std::atoi(number.c_str());
        if (n < 1 || n > count) {
            m_number.clear();
            return true;  // no such entry: nothing happens
        }
        m_number = number;
        index = n - 1;
        break;
    }
    default:
        return false;
    }
    Host().Select(list.handle, index, false);
    return true;
}

// Routes one key and tells whether it had an effect. Redraw is served first, as it needs no
// dialog; other keys are dropped when no dialog can take them.
bool ConsoleBackend::Deliver(const ConsoleKey& key)
{
    using K = ConsoleKey::Kind;
    if (key.kind == K::Redraw) {
        m_renderer.Touch();
        m_dirty = true;
        return false;
    }
    const UiWindow* dialog = InputDialog();
    if (!dialog || key.kind == K::None || key.kind == K::Other)
        return false;
    // The focus counts only if it is a control directly in this dialog; otherwise the key goes to
    // the dialog alone.
    const UiWindow* focus = Host().Find(Host().Focus());
    if (focus && (focus->IsDialog() || focus->parent != dialog))
        focus = nullptr;
    const unsigned char ansi = key.kind == K::Char || key.kind == K::Alt ? m_text.FromTerminal(key.text) : 0;
    // Anything but a character for a list box ends the number being typed, so later digits start
    // afresh.
    if (!(key.kind == K::Char && focus && focus->kind == WindowKind::ListBox))
        m_number.clear();
    m_dirty = true;
    // Counted before it is handed on: the dialog manager may open a modal
    // box for it and return only when that box has ended.
    ++m_taken;
    const bool done = DeliverTo(*dialog, focus, key, ansi);
    // The key may have moved the focus or closed the dialog, so the host is asked again, and
    // neither `dialog` nor `focus` is used from here on. m_handled catches up with m_taken only
    // when the key is completely dealt with.
    NoteFocus();
    ++m_handled;
    return done;
}

bool ConsoleBackend::DeliverTo(const UiWindow& dialog, const UiWindow* focus, const ConsoleKey& key, unsigned char ansi)
{
    using K = ConsoleKey::Kind;
    const HWND handle = dialog.handle;
    UiHost& host = Host();
    if (key.kind == K::Paste)
        return IsEdit(focus) && Paste(*focus, key.text);

    // The focused control comes before the dialog; otherwise a space typed into an edit would be
    // handed on as the Space key and a letter as a mnemonic.
    if (IsEdit(focus) && EditKey(*focus, key, ansi))
        return true;
    if (focus && focus->kind == WindowKind::ListBox && ListKey(*focus, key, ansi))
        return true;
    switch (key.kind) {
    case K::Tab: host.Key(handle, UiKey::Tab); return true;
    case K::BackTab: host.Key(handle, UiKey::Tab, UiShift::Yes); return true;
    case K::Enter: host.Key(handle, UiKey::Enter); return true;
    case K::Escape:
    case K::Interrupt: host.Key(handle, UiKey::Escape); return true;
    case K::Up: host.Key(handle, UiKey::Up); return true;
    case K::Down: host.Key(handle, UiKey::Down); return true;
    case K::Left:
        // A multi-line edit does not use Left and Right; they stop here instead of reaching the
        // dialog as arrow keys.
        if (IsEdit(focus))
            return false;
        host.Key(handle, UiKey::Left);
        return true;
    case K::Right:
        if (IsEdit(focus))
            return false;
        host.Key(handle, UiKey::Right);
        return true;
    case K::Alt:
        if (!ansi)
            return false;
        host.Mnemonic(handle, static_cast<char>(ansi));
        return true;
    case K::Char:
        if (!ansi)
            return false;
        if (ansi == ' ') {
            host.Key(handle, UiKey::Space);
            return true;
        }
        // A bare letter outside an edit is the mnemonic, as Alt + the letter.
        host.Mnemonic(handle, static_cast<char>(ansi));
        return true;
    // The erasing and paging keys mean something only to an edit or a list; if neither used them
    // above, they are dropped.
    case K::Backspace:
    case K::Delete:
    case K::Home:
    case K::End:
    case K::PageUp:
    case K::PageDown:
    case K::Redraw:
    case K::Paste:
    case K::None:
    case K::Other:
        return false;
    }
    return false;
}

// Pastes in one step: the text is filtered first, then replaces the live selection or goes in at
// the caret, or at the end of a multi-line edit.
bool ConsoleBackend::Paste(const UiWindow& edit, const std::string& text)
{
    if ((edit.style & ES_READONLY) || !edit.enabled)
        return false;
    std::string pasted;
    const bool multiLine = (edit.style & ES_MULTILINE) != 0;
    for (char c : m_text.FromTerminalText(text)) {
        // Only the line feed counts and carriage returns are dropped, so "a\r\nb" holds one break:
        // a multi-line edit gets "a\r\nb", a single-line one "a b".
        if (c == '\r' || c == '\n') {
            if (multiLine && c == '\n')
                pasted += "\r\n";
            else if (!multiLine && c == '\n')
                pasted += ' ';
            continue;
        }
        // The cast matters where char is signed: letters from 0x80 up would be negative and be
        // dropped with the control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            pasted += c;
    }
    std::string now = edit.text;
    int selA = 0, selB = 0;
    if (SelectionOf(edit, selA, selB)) {
        m_renderer.View(edit.handle).selectionLive = false;
        now.replace(static_cast<size_t>(selA), static_cast<size_t>(selB - selA), pasted);
        return TypeInto(edit, now, selA + static_cast<int>(pasted.size()));
    }
    const int caret = multiLine ? static_cast<int>(now.size())
                                : std::clamp(m_renderer.View(edit.handle).caret, 0, static_cast<int>(now.size()));
    now.insert(static_cast<size_t>(caret), pasted);
    return TypeInto(edit, now, caret + static_cast<int>(pasted.size()));
}

void ConsoleBackend::NoteFocus()
{
    const HWND handle = Host().Focus();
    const UiWindow* focus = Host().Find(handle);
    m_focusId = focus && !focus->IsDialog() ? focus->controlId : 0;
    // Deliver calls this after handing on a key, so an unchanged focus must stop here: otherwise a
    // selection that a caret key has just ended could come to life again.
    if (handle == m_focus)
        return;
    m_focus = handle;
    // An edit the focus comes to with a selection (all of its text after Tab) shows it, the caret at its end;
    // without one the caret stays where it was.
    if (focus && IsEdit(focus) && focus->selStart != focus->selEnd) {
        ConsoleRenderer::ControlView& view = m_renderer.View(handle);
        view.selectionLive = true;
        view.caret = std::clamp(std::max(focus->selStart, focus->selEnd), 0, static_cast<int>(focus->text.size()));
    }
}

void ConsoleBackend::Render()
{
    m_terminal->Quiet();
    m_renderer.Render(Host(), m_shown, m_ops);
    m_terminal->Listen();
    m_dirty = false;
    // Taken after drawing, so that kRenderInterval runs from the end of the last redraw.
    m_lastRender = Clock();
}

// Reads what has arrived, at most one buffer, into the key decoder, from which Pump takes the
// keys. m_lastByte starts the Escape wait anew.
void ConsoleBackend::ReadTerminal()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_terminal->Fd(), buffer, sizeof buffer);
        if (n > 0) {
            m_keys.Feed(buffer, static_cast<size_t>(n));
            m_lastByte = Clock();
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing to read after all: back to Pump. The lines below are reached only at the end of
        // input or on another error.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The terminal is gone (hung up): nobody can answer any more. Leave as a hang-up does.
        m_renderer.Clear();
        m_terminal->Close();
        UiFatalExit(128 + 1);
    }
}

// Runs the terminal until something happens: true after a key that had an effect, false on a wake,
// when `until` (a time of Clock) is reached or when poll fails. kNoWait handles only what is
// already there, kForever sets no limit. Each round drains the events first, then takes keys,
// redraws and only then waits.
bool ConsoleBackend::Pump(uint64_t until)
{
    for (;;) {
        const ConsoleTerminal::Events events = m_terminal->Drain();
        if (events.resized) {
            m_renderer.Clear();
            if (!m_terminal->Resize()) {
                // newt does not start again on the new size: nothing can be shown any more.
                m_terminal->Close();
                std::fputs("velmorix: the terminal cannot be used after its size changed\n", stderr);
                UiFatalExit(2);
            }
            m_renderer.NewScreen();
            m_dirty = true;
        }
        if (events.hungUp) {
            // Nobody can answer any more. Leave as a hang-up does, after the program's last words.
            m_renderer.Clear();
            m_terminal->Close();
            UiFatalExit(128 + 1);
        }
        // An interrupt goes ahead of the keys already typed and acts as Escape; with no dialog to
        // take it, it has no effect.
        if (events.interrupted) {
            ConsoleKey key;
            key.kind = ConsoleKey::Kind::Interrupt;
            if (Deliver(key))
                return true;
        }
        // Keys typed before a dialog can take them wait for it (typing ahead), as on the system.
        const bool takesKeys = InputDialog() != nullptr;
        ConsoleKey key;
        if (takesKeys) {
            key = m_keys.Next();
            // An unfinished sequence is held back in case more bytes follow. With the last byte at
            // 1000, it is taken as it stands from 1040 on.
            if (key.kind == ConsoleKey::Kind::None && m_keys.Pending() && Clock() >= m_lastByte + kEscapeWait) {
                m_keys.Flush();
                key = m_keys.Next();
            }
        }
        if (key.kind != ConsoleKey::Kind::None) {
            if (Deliver(key))
                return true;
            continue;
        }
        const uint64_t now = Clock();
        // Before a wait the screen is brought up to date at once. With kNoWait, a redraw due 20 ms
        // after the last one is put off; m_dirty stays set, so a later round makes up for it.
        if (m_dirty && (until != kNoWait || now >= m_lastRender + kRenderInterval))
            Render();
        // A wake ends a waiting call. With kNoWait the terminal is still polled first.
        if (events.woken && until != kNoWait)
            return false;

        // poll takes -1 for no limit and 0 for no waiting, which also covers an `until` already
        // past. A wait too long for an int is cut to INT_MAX.
        int timeout = 0;
        if (until == kForever)
            timeout = -1;
        else if (until != kNoWait && until > now)
            timeout = static_cast<int>(std::min<uint64_t>(until - now, INT_MAX));
        // A pending sequence shortens the wait to what is left of its 40 ms: 25 ms after the last
        // byte, 15 remain, even with kForever. While no dialog takes keys it does not count, since
        // nothing would use it up.
        if (takesKeys && m_keys.Pending()) {
            const uint64_t left = m_lastByte + kEscapeWait > now ? m_lastByte + kEscapeWait - now : 0;
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        pollfd fds[2] = {{m_terminal->Fd(), POLLIN, 0}, {m_terminal->WakeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            // A signal broke the wait; the next round drains the events before waiting again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents & POLLIN)
            continue;  // drained at the top: a wake returns, a resize redraws
        // A hang-up or error goes to ReadTerminal too, where the result of the read decides
        // whether the terminal is gone.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ReadTerminal();
            continue;
        }
        if (takesKeys && m_keys.Pending()) {
            // kNoWait does not sit out the Escape wait; the bytes stay pending for a later call.
            if (until == kNoWait)
                return false;
            continue;  // the Escape wait is over: taken at the top
        }
        return false;
    }
}
