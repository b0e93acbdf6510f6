// The console's edges: a terminal too small, keys it does not know, typing, Windows-1252 texts, a resize, and the terminal given back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "ConsoleSession.h"
#include "tests/ui/DialogManagerTable.h"

namespace {

// Everything a pseudo-terminal's master side can read within `ms` milliseconds of quiet.
std::string Drain(int master, int ms)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return out;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// The table dialog, telling another thread its handle once it exists.
class NotedDialog : public dmtable::TableDialog {
public:
    std::atomic<HWND> handle{nullptr};
    BOOL OnInitDialog() override
    {
        const BOOL result = dmtable::TableDialog::OnInitDialog();
        handle = m_hWnd;
        return result;
    }
};

// Runs the table dialog while `user` acts on the terminal; the dialog is closed (WM_CLOSE) when `user` returns.
dmtable::Snapshot RunTable(ConsoleSession& session, const std::function<void()>& user)
{
    NotedDialog dialog;
    std::thread driver([&] {
        while (!dialog.handle.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session.WaitForText("Tabelle");
        user();
        ::PostMessage(dialog.handle.load(), WM_CLOSE, 0, 0);
    });
    dialog.DoModal();
    driver.join();
    return dialog.snapshot;
}

}  // namespace

// Guards the size rule: below 80 x 24 the console does not start: one line
// that names both sizes, exit code 2, and nothing drawn on the terminal.
TEST(ConsoleEdge, TerminalBelow80x24IsRefusedWithOneLine)
{
    setenv("TERM", "xterm", 1);
    for (auto [columns, rows] : {std::pair{79, 24}, std::pair{80, 23}, std::pair{40, 10}}) {
        int master = -1;
        int slave = -1;
        ASSERT_TRUE(ConsoleSession::OpenPty(columns, rows, master, slave));
        std::string error;
        int exitCode = 0;
        EXPECT_EQ(ConsoleBackend::Open(slave, false, error, exitCode), nullptr);
        EXPECT_EQ(exitCode, 2);
        EXPECT_NE(error.find(std::to_string(columns) + " x " + std::to_string(rows)), std::string::npos) << error;
        EXPECT_NE(error.find("at least 80 x 24"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(Drain(master, 0), "");
        close(slave);
        close(master);
    }
}

// Guards the same rule through the program: velsetup on a small terminal
// (its controlling terminal) prints the one line and ends with exit code 2.
TEST(ConsoleEdge, ProgramOnASmallTerminalEndsWithExitCode2)
{
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(ConsoleSession::OpenPty(70, 20, master, slave));
    const std::string program = std::string(VEL_BIN_DIR) + "/velsetup";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        setenv("VELMORIX_UI", "console", 1);
        setenv("TERM", "xterm", 1);
        execl(program.c_str(), "velsetup", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    std::string out;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the child has gone: the slave side is closed
        out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(out, "velmorix: the terminal has 70 x 20 characters; the console user interface needs at least 80 x 24\r\n");
}

// Guards the keys the console does not know (function keys, stray control
// characters, an unfinished sequence's end): they do nothing, and the keys
// after them still work.
TEST(ConsoleEdge, UnknownKeysDoNothing)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    const dmtable::Snapshot s = RunTable(session, [&] {
        session.Send("\x1b[15~");  // F5
        session.Send("\x1bOP");    // F1
        session.Send("\x07\x01");  // Ctrl+G, Ctrl+A
        session.Send("\x1b[1;5X"); // a sequence no key has
        EXPECT_TRUE(session.Press(keys::kTab));
    });
    EXPECT_TRUE(s.commands.empty());
    EXPECT_EQ(s.focus, dmtable::kNote);
    EXPECT_EQ(s.texts.at(dmtable::kName), "");
}

// Guards typing into an edit: each key changes the edit's whole text through
// the dialog manager (EN_CHANGE each time); umlauts arrive in Windows-1252;
// Backspace and the caret keys edit where the caret stands.
TEST(ConsoleEdge, TypingEditsAtTheCaret)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    const dmtable::Snapshot s = RunTable(session, [&] {
        for (const std::string& key : {std::string("\xC3\xA4"), std::string("b"), keys::kBackspace, keys::kLeft,
                                       std::string("x")})
            EXPECT_TRUE(session.Press(key));
        EXPECT_TRUE(session.WaitForText("xä"));
    });
    EXPECT_EQ(s.texts.at(dmtable::kName), "x\xE4");
    EXPECT_EQ(s.commands, (std::vector<std::string>{"change 101", "change 101", "change 101", "change 101"}));
}

namespace {

// A dialog whose label holds the Windows-1252 characters of 0x80..0x9F.
class HighBytesDialog : public CDialog {
public:
    HighBytesDialog() : CDialog(Template(), 901) {}
    static DialogTemplate Template()
    {
        DialogTemplate t = dmtable::TableTemplate();
        t.title = "Zeichen \x80";
        t.items = {dmtable::TableItem("STATIC", 1000, "A\x80 \x84\x93 \x96 \x99 \x8A\x9F \x81Z", SS_LEFT | SS_NOPREFIX, 7, 9,
                                      200, 8),
                   dmtable::TableItem("BUTTON", IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 128, 50, 14)};
        return t;
    }
};

}  // namespace

// Guards the conversion at the edge: the bytes 0x80..0x9F of a window text
// show as their Windows-1252 characters (euro, quotes, dash, trade mark,
// S and Y with their marks), a byte without a character as '?'; captions too.
TEST(ConsoleEdge, HighBytesShowTheirWindows1252Characters)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    std::thread user([&] {
        EXPECT_TRUE(session.WaitForText("A€ „“ – ™ ŠŸ ?Z")) << session.Screen();
        EXPECT_TRUE(session.WaitForText("Zeichen €")) << session.Screen();
        EXPECT_TRUE(session.Press(keys::kEnter));
    });
    HighBytesDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    user.join();
}

// Guards a resize: the screen is drawn again at the new size (the key help
// on the new last row, the dialog within it), growing and shrinking.
TEST(ConsoleEdge, ResizeRedraws)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    RunTable(session, [&] {
        auto helpOnRow = [](int row) {
            return [row](const VtScreen& s) {
                const std::vector<std::string> lines = s.Lines();
                return static_cast<int>(lines.size()) > row && lines[static_cast<size_t>(row)].find("Tab/Shift+Tab") !=
                                                                    std::string::npos &&
                       s.Contains("Tabelle") && s.Contains("Abbrechen");
            };
        };
        EXPECT_TRUE(session.WaitFor(helpOnRow(29))) << session.Screen();
        session.Resize(132, 43);
        EXPECT_TRUE(session.WaitFor(helpOnRow(42))) << session.Screen();
        session.Resize(80, 24);
        EXPECT_TRUE(session.WaitFor(helpOnRow(23))) << session.Screen();
        // Keys still work after the new start of the screen.
        EXPECT_TRUE(session.Press(keys::kTab));
    });
}

// Guards the way out: after the console is removed (also after Ctrl+C was
// pressed) the terminal has its modes back and the full screen is left.
TEST(ConsoleEdge, TerminalIsGivenBack)
{
    int columns = 100;
    termios before{};
    termios after{};
    {
        ConsoleSession session(columns, 30);
        ASSERT_TRUE(session.Started()) << session.Error();
        // The modes as the test made them: tcgetattr before the backend changed them is not possible here,
        // so compare with a fresh terminal of the same kind.
        int m = -1;
        int s = -1;
        ASSERT_TRUE(ConsoleSession::OpenPty(80, 24, m, s));
        tcgetattr(s, &before);
        close(s);
        close(m);
        termios raw{};
        tcgetattr(session.Slave(), &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
        const dmtable::Snapshot snap = RunTable(session, [&] {
            session.Take(keys::kCtrlC);
        });
        EXPECT_EQ(snap.result, IDCANCEL);
        session.Stop();
        tcgetattr(session.Slave(), &after);
        EXPECT_TRUE(session.WaitFor([](const VtScreen& v) { return !v.Alternate(); })) << session.Output().size();
    }
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Guards the signals that end a program: killed with SIGTERM while a dialog
// is open, the process gives the terminal back (modes, full screen left) and
// still dies of the signal.
TEST(ConsoleEdge, TerminationSignalGivesTheTerminalBack)
{
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(ConsoleSession::OpenPty(100, 30, master, slave));
    termios before{};
    tcgetattr(slave, &before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::string error;
        int exitCode = 0;
        std::unique_ptr<ConsoleBackend> backend = ConsoleBackend::Open(slave, false, error, exitCode);
        if (!backend)
            _exit(3);
        InstallUiBackend(std::move(backend));
        dmtable::TableDialog dialog;
        dialog.DoModal();
        _exit(4);
    }
    VtScreen screen(100, 30);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!screen.Contains("Tabelle") && std::chrono::steady_clock::now() < deadline) {
        const std::string more = Drain(master, 50);
        out += more;
        screen.Feed(more);
    }
    ASSERT_TRUE(screen.Contains("Tabelle")) << screen.Text();
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string rest = Drain(master, 100);
    screen.Feed(rest);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_FALSE(screen.Alternate());
    close(slave);
    close(master);
}

namespace {

// A background window as the program's main window paints itself: maximised,
// no caption, the product name with a letter in a circle, a banner line below.
class BackdropDialog : public CDialog {
public:
    BackdropDialog() : CDialog(Template(), 902) {}
    static DialogTemplate Template()
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | WS_BORDER | DS_SETFONT;
        t.pointSize = 8;
        t.faceName = "MS Sans Serif";
        t.cx = 519;
        t.cy = 247;
        t.items = {dmtable::TableItem("BUTTON", IDOK, "", BS_DEFPUSHBUTTON, 9, 220, 75, 20)};
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        WINDOWPLACEMENT placement{};
        placement.length = 44;
        placement.flags = WPF_RESTORETOMAXIMIZED;
        placement.showCmd = SW_SHOWMAXIMIZED;
        SetWindowPlacement(&placement);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect text;
        GetClientRect(&text);
        text.DeflateRect(text.Width() / 20, text.Height() / 20, text.Width() / 20, text.Height() / 20);
        CFont name;
        name.CreatePointFont(300, "IMPACT", dc);
        CFont small;
        small.CreatePointFont(70, "IMPACT", dc);
        CFont line;
        line.CreatePointFont(130, "ARIAL", dc);
        CFont* old = dc->SelectObject(&name);
        dc->SetBkMode(TRANSPARENT);
        const CSize extent = dc->GetTextExtent("velmorix");
        CRect mark(text.left + extent.cx, 0, text.right, text.top + extent.cy / 2);
        text.top += dc->DrawText("velmorix", -1, &text, DT_SINGLELINE);
        dc->SelectObject(&small);
        const CSize letter = dc->GetTextExtent("R");
        mark.left += letter.cx;
        dc->DrawText("R", -1, &mark, DT_SINGLELINE | DT_BOTTOM);
        const int radius = std::max(letter.cx, letter.cy) / 2;
        const int x = mark.left + letter.cx / 2;
        const int y = mark.bottom - letter.cy / 2;
        dc->Ellipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
        dc->SelectObject(&line);
        dc->DrawText("Werkzeuge f\xFCr CAD \x96 Demo", -1, &text, DT_SINGLELINE);
        dc->SelectObject(old);
        return TRUE;
    }
};

}  // namespace

// Guards the background window: its painting (the presented drawing ops)
// is the root text of the screen: the product name with the trademark sign
// in its circle right after it, the banner line on the next row, in the
// terminal's characters; the window has no frame of its own.
TEST(ConsoleEdge, BackgroundWindowIsRootText)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    std::thread user([&] {
        EXPECT_TRUE(session.WaitFor([](const VtScreen& s) {
            const std::vector<std::string> lines = s.Lines();
            return lines.size() > 2 && lines[1].find("velmorix \xC2\xAE") != std::string::npos &&
                   lines[2].find("Werkzeuge für CAD – Demo") != std::string::npos;
        })) << session.Screen();
        EXPECT_FALSE(session.Screen().find("\xE2\x94\x8C") != std::string::npos) << session.Screen();  // no window frame
        EXPECT_TRUE(session.Press(keys::kEscape));
    });
    BackdropDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    user.join();
}
