// The console test session: a pseudo-terminal, the backend on its slave side, a reader on its master side.
#include "ConsoleSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/afx/AfxUiBackend.h"

// Two threads share a session: the test's thread types into the master side, and a reader thread
// drains that side into a raw byte log and an emulated screen, both guarded by one mutex. Each
// chunk read wakes the waiters, which test the screen again, while key presses are confirmed by
// polling a counter in the backend. Construction opens the terminal, starts the reader and then
// installs the backend; teardown runs in the opposite order, so the backend's output is still
// drained while it is being removed.
bool ConsoleSession::OpenPty(int columns, int rows, int& master, int& slave)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    // The slave side can be opened only after the grant and the unlock.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        close(master);
        return false;
    }
    const char* name = ptsname(master);
    slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
        close(master);
        return false;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
    return true;
}

ConsoleSession::ConsoleSession(int columns, int rows) : m_screen(columns, rows)
{
    // The values are copied, since setenv may invalidate what getenv returned; the flags tell an
    // unset variable from an empty one.
    if (const char* term = std::getenv("TERM")) {
        m_hadTerm = true;
        m_oldTerm = term;
    }
    if (const char* all = std::getenv("LC_ALL")) {
        m_hadLcAll = true;
        m_oldLcAll = all;
    }
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!OpenPty(columns, rows, m_master, m_slave)) {
        m_error = "no pseudo-terminal";
        return;
    }
    if (pipe2(m_stop, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return;
    }
    // The reader runs before the backend opens, so that its first output cannot fill the
    // terminal's buffer and block it.
    m_reader = std::thread([this] { Read(); });
    std::unique_ptr<ConsoleBackend> backend = ConsoleBackend::Open(m_slave, false, m_error, m_exitCode);
    if (!backend)
        return;
    // The plain pointer is taken before the move empties `backend`; ownership goes to the
    // installed slot.
    m_backend = backend.get();
    InstallUiBackend(std::move(backend));
}

ConsoleSession::~ConsoleSession()
{
    Stop();
    if (m_stop[1] >= 0) {
        const char byte = 'x';
        (void)!write(m_stop[1], &byte, 1);
    }
    if (m_reader.joinable())
        m_reader.join();
    // Closed only after the join, because the reader polls these descriptors.
    for (int fd : {m_stop[0], m_stop[1], m_slave, m_master}) {
        if (fd >= 0)
            close(fd);
    }
    if (m_hadTerm)
        setenv("TERM", m_oldTerm.c_str(), 1);
    else
        unsetenv("TERM");
    if (m_hadLcAll)
        setenv("LC_ALL", m_oldLcAll.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

void ConsoleSession::Stop()
{
    // Clearing the pointer makes a second call, such as the destructor's after an explicit Stop,
    // do nothing.
    if (m_backend) {
        InstallUiBackend(nullptr);
        m_backend = nullptr;
    }
}

void ConsoleSession::Read()
{
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Output comes before the stop byte: after a successful read the loop starts over, so
        // pending output is drained first. The stop byte is never consumed and stays readable
        // until then.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_output.append(buffer, static_cast<size_t>(n));
                m_screen.Feed(std::string(buffer, static_cast<size_t>(n)));
                m_changed.notify_all();
                continue;
            }
        }
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & (POLLHUP | POLLERR))
            return;
    }
}

void ConsoleSession::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        // A write may accept only part: if 4 of 10 bytes go through, the next round sends the
        // remaining 6.
        done += static_cast<size_t>(n);
    }
}

namespace {

bool SendAndWait(ConsoleSession& session, ConsoleBackend* backend, const std::string& bytes,
                 std::chrono::milliseconds timeout, uint64_t (ConsoleBackend::*counter)() const)
{
    if (!backend)
        return false;
    // Read before sending; a key handled at once would otherwise already be counted and the wait
    // would time out. With a count of 5, reaching 6 ends the wait, so several keys in `bytes` are
    // not all waited for.
    const uint64_t before = (backend->*counter)();
    session.Send(bytes);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if ((backend->*counter)() > before)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

bool ConsoleSession::Press(const std::string& bytes, std::chrono::milliseconds timeout)
{
    return SendAndWait(*this, m_backend, bytes, timeout, &ConsoleBackend::KeysHandled);
}

bool ConsoleSession::Take(const std::string& bytes, std::chrono::milliseconds timeout)
{
    return SendAndWait(*this, m_backend, bytes, timeout, &ConsoleBackend::KeysTaken);
}

bool ConsoleSession::WaitFor(const std::function<bool(const VtScreen&)>& test, std::chrono::milliseconds timeout)
{
    // `test` runs with the mutex held, so it must use the screen passed to it; calling Screen() or
    // Output() there would lock the mutex twice. A condition that already holds returns at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return test(m_screen); });
}

bool ConsoleSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout)
{
    return WaitFor([&](const VtScreen& s) { return s.Contains(text); }, timeout);
}

bool ConsoleSession::WaitForNoText(const std::string& text, std::chrono::milliseconds timeout)
{
    // Also true at once if the text has not been drawn yet.
    return WaitFor([&](const VtScreen& s) { return !s.Contains(text); }, timeout);
}

std::string ConsoleSession::Screen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screen.Text();
}

std::string ConsoleSession::Output() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

void ConsoleSession::Resize(int columns, int rows)
{
    {
        // The emulated screen changes size first, so that the redraw triggered below is read at
        // the new size.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_screen.Resize(columns, rows);
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(m_master, TIOCSWINSZ, &size);
    // The pseudo-terminal is nobody's controlling terminal here: tell the process as the kernel would.
    kill(getpid(), SIGWINCH);
}
