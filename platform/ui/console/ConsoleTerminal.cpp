// newt on a terminal: started after the checks, given back on every way out, signals turned into events on a pipe.
#include "platform/ui/console/ConsoleTerminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <newt.h>
#include <signal.h>
#include <slang.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What the signal handlers may touch: plain words and fixed buffers only.
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};
std::atomic<int> g_ttyFd{-1};
std::atomic<bool> g_resized{false};
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_hungUp{false};
std::atomic<bool> g_restored{true};
termios g_saved{};
// The terminal's own strings that leave the full-screen mode: exit the
// alternate screen, show the cursor, plain attributes (from terminfo).
char g_leave[256];
size_t g_leaveLength = 0;
ConsoleTerminal* g_current = nullptr;

constexpr int kSignals[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_before[kSignalCount];

int SignalIndex(int sig)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == sig)
            return i;
    }
    return -1;
}

void WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Async-signal-safe: the terminal as it was before, without newt's help.
void EmergencyRestore()
{
    if (g_restored.exchange(true))
        return;
    const int fd = g_ttyFd.load();
    if (fd < 0)
        return;
    WriteAll(fd, g_leave, g_leaveLength);
    tcsetattr(fd, TCSANOW, &g_saved);
}

void PokePipe()
{
    const int fd = g_wakeWrite.load();
    if (fd >= 0) {
        const int saved = errno;
        const char byte = 'w';
        (void)!::write(fd, &byte, 1);  // a full pipe wakes the reader already
        errno = saved;
    }
}

void OnSignal(int sig)
{
    switch (sig) {
    case SIGINT:
        g_interrupted = true;
        PokePipe();
        return;
    case SIGWINCH:
        g_resized = true;
        PokePipe();
        return;
    case SIGHUP:
        // The terminal hung up: the backend ends the run through its one exit, so that the
        // program's last words (a rollback of an installation under way) still run.
        g_hungUp = true;
        PokePipe();
        return;
    default:
        break;
    }
    // The program ends (or crashed): give the terminal back, then let the
    // signal do what it did before (a crash handler, a core dump, the end).
    EmergencyRestore();
    const int i = SignalIndex(sig);
    if (i >= 0)
        sigaction(sig, &g_before[i], nullptr);
    if (sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT || sig == SIGABRT)
        raise(sig);
    // A fault returns to the faulting instruction, which faults again under the old action.
}

void AppendCapability(const char* name)
{
    char* value = SLtt_tgetstr(const_cast<char*>(name));
    if (!value)
        return;
    const size_t length = std::strlen(value);
    if (g_leaveLength + length < sizeof g_leave) {
        std::memcpy(g_leave + g_leaveLength, value, length);
        g_leaveLength += length;
    }
}

void CloseAtExit()
{
    if (g_current)
        g_current->Close();
}

// S-Lang learns the screen's size from standard output (or input): while
// newt starts, standard output is the terminal in use.
bool StartNewt(int fd)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const bool swap = saved >= 0 && fd != STDOUT_FILENO && dup2(fd, STDOUT_FILENO) >= 0;
    const int result = newtInit();
    if (swap)
        dup2(saved, STDOUT_FILENO);
    if (saved >= 0)
        close(saved);
    return result == 0;
}

bool TerminalSize(int fd, int& columns, int& rows)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

}  // namespace

std::unique_ptr<ConsoleTerminal> ConsoleTerminal::Open(int fd, std::string& error)
{
    if (g_current) {
        error = "velmorix: the console user interface runs already";
        return nullptr;
    }
    if (fd < 0 || !isatty(fd)) {
        error = "velmorix: the console user interface needs a terminal";
        return nullptr;
    }
    int columns = 0;
    int rows = 0;
    if (!TerminalSize(fd, columns, rows)) {
        error = "velmorix: the size of the terminal cannot be read";
        return nullptr;
    }
    if (columns < kMinColumns || rows < kMinRows) {
        error = "velmorix: the terminal has " + std::to_string(columns) + " x " + std::to_string(rows) +
                " characters; the console user interface needs at least " + std::to_string(kMinColumns) + " x " +
                std::to_string(kMinRows);
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        error = std::string("velmorix: the console user interface needs a terminal that can place the cursor (TERM is ") +
                (term && *term ? "'dumb'" : "not set") + ")";
        return nullptr;
    }
    SLang_TT_Read_FD = fd;
    SLang_TT_Write_FD = fd;
    if (SLtt_initialize(const_cast<char*>(term)) != 0) {
        error = "velmorix: the terminal type TERM='" + std::string(term) + "' is not known";
        return nullptr;
    }

    std::unique_ptr<ConsoleTerminal> terminal(new ConsoleTerminal(fd));
    const char* oldLocale = std::setlocale(LC_CTYPE, nullptr);
    terminal->m_oldLocale = oldLocale ? oldLocale : "C";
    if (!std::setlocale(LC_CTYPE, ""))
        std::setlocale(LC_CTYPE, "C");
    terminal->m_codeset = nl_langinfo(CODESET);

    // The wake pipe lives as long as the process: a worker's late Wake never
    // writes into a descriptor that was closed and opened again for something else.
    if (g_wakeRead.load() < 0) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
            std::setlocale(LC_CTYPE, terminal->m_oldLocale.c_str());
            error = std::string("velmorix: the console user interface cannot start: ") + std::strerror(errno);
            return nullptr;
        }
        g_wakeRead = pipeFds[0];
        g_wakeWrite = pipeFds[1];
    }
    if (pipe2(terminal->m_quiet, O_NONBLOCK | O_CLOEXEC) != 0 || tcgetattr(fd, &g_saved) != 0) {
        for (int q : terminal->m_quiet) {
            if (q >= 0)
                close(q);
        }
        std::setlocale(LC_CTYPE, terminal->m_oldLocale.c_str());
        error = std::string("velmorix: the terminal's modes cannot be read: ") + std::strerror(errno);
        return nullptr;
    }
    g_ttyFd = fd;
    g_leaveLength = 0;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], nullptr, &g_before[i]);

    g_current = terminal.get();
    terminal->m_open = true;
    g_restored = false;
    static const bool atExitRegistered = (std::atexit(&CloseAtExit), true);
    (void)atExitRegistered;
    if (!StartNewt(fd)) {
        terminal->Close();
        error = "velmorix: the terminal cannot be used for the console user interface";
        return nullptr;
    }
    static const char kPasteOff[] = "\x1b[?2004l";
    std::memcpy(g_leave, kPasteOff, sizeof kPasteOff - 1);
    g_leaveLength = sizeof kPasteOff - 1;
    AppendCapability("te");
    AppendCapability("ve");
    AppendCapability("me");
    terminal->TakeKeys();
    return terminal;
}

void ConsoleTerminal::TakeKeys()
{
    // Every key reaches the program as a byte: Ctrl+C is the user's Cancel, not a signal.
    termios raw{};
    if (tcgetattr(m_fd, &raw) == 0) {
        raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(m_fd, TCSANOW, &raw);
    }
    // Pasted text comes marked, so that it reaches an edit as one piece.
    static const char kPasteOn[] = "\x1b[?2004h";
    WriteAll(m_fd, kPasteOn, sizeof kPasteOn - 1);
    // Ours, not newt's (it sets its own for a resize each time it starts).
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

ConsoleTerminal::~ConsoleTerminal()
{
    Close();
}

void ConsoleTerminal::Close()
{
    if (!m_open)
        return;
    m_open = false;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_before[i], nullptr);
    if (!g_restored.exchange(true)) {
        static const char kPasteOff[] = "\x1b[?2004l";
        WriteAll(m_fd, kPasteOff, sizeof kPasteOff - 1);
        newtFinished();
        tcsetattr(m_fd, TCSANOW, &g_saved);
    }
    g_ttyFd = -1;
    for (int& q : m_quiet) {
        if (q >= 0)
            close(q);
        q = -1;
    }
    SLang_TT_Read_FD = -1;
    SLang_TT_Write_FD = -1;
    Drain();
    g_resized = false;
    g_interrupted = false;
    g_hungUp = false;
    std::setlocale(LC_CTYPE, m_oldLocale.c_str());
    g_current = nullptr;
}

void ConsoleTerminal::Quiet()
{
    if (m_open && m_quiet[0] >= 0)
        SLang_TT_Read_FD = m_quiet[0];
}

void ConsoleTerminal::Listen()
{
    if (m_open)
        SLang_TT_Read_FD = m_fd;
}

int ConsoleTerminal::WakeFd() const
{
    return g_wakeRead.load();
}

void ConsoleTerminal::Wake()
{
    PokePipe();
}

ConsoleTerminal::Events ConsoleTerminal::Drain()
{
    Events events;
    const int fd = g_wakeRead.load();
    char buffer[256];
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            events.woken = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    events.resized = g_resized.exchange(false);
    events.interrupted = g_interrupted.exchange(false);
    events.hungUp = g_hungUp.load();
    return events;
}

void ConsoleTerminal::Size(int& columns, int& rows) const
{
    if (!TerminalSize(m_fd, columns, rows)) {
        columns = SLtt_Screen_Cols;
        rows = SLtt_Screen_Rows;
    }
}

bool ConsoleTerminal::Resize()
{
    // S-Lang's screen does not grow reliably in place (cells past the first
    // size come out broken): newt starts again on the new size.
    if (!m_open)
        return false;
    newtFinished();
    if (!StartNewt(m_fd))
        return false;
    TakeKeys();
    ++m_generation;
    return true;
}
