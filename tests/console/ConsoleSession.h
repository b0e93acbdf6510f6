// Test helper: the console backend on a pseudo-terminal made by the test, with a screen that follows what it draws.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "VtScreen.h"
#include "platform/ui/console/ConsoleBackend.h"

// Installs a console backend on a fresh pseudo-terminal of `columns` x `rows`
// (TERM=xterm, a UTF-8 locale) for the lifetime of the object; a thread reads
// everything the backend writes into a VtScreen. Keys are written to the
// terminal as a user's keyboard would send them.
class ConsoleSession {
public:
    ConsoleSession(int columns = 100, int rows = 30);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // False (with the reason in Error()) when the backend did not start.
    bool Started() const { return m_backend != nullptr; }
    const std::string& Error() const { return m_error; }
    int ExitCode() const { return m_exitCode; }
    ConsoleBackend& Backend() { return *m_backend; }

    // Writes `bytes` to the terminal as typed.
    void Send(const std::string& bytes);
    // Sends `bytes` (one key) and waits until the backend has carried it out (false after `timeout`).
    bool Press(const std::string& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Sends `bytes` (one key) and waits only until the backend has taken it (for a key that opens a box).
    bool Take(const std::string& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits until the screen satisfies `test` (false after `timeout`).
    bool WaitFor(const std::function<bool(const VtScreen&)>& test,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool WaitForNoText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string Screen() const;
    // Everything the backend wrote, as raw bytes.
    std::string Output() const;
    // Changes the terminal's size as a terminal window does (SIGWINCH to the process).
    void Resize(int columns, int rows);
    // Removes the backend (the terminal is given back); the reader goes on.
    void Stop();
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }

    // Opens a pseudo-terminal pair of the given size; false when the system has none.
    static bool OpenPty(int columns, int rows, int& master, int& slave);

private:
    void Read();
    int m_master = -1;
    int m_slave = -1;
    int m_stop[2] = {-1, -1};
    std::string m_error;
    int m_exitCode = 0;
    ConsoleBackend* m_backend = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    VtScreen m_screen;
    std::string m_output;
    std::thread m_reader;
    std::string m_oldTerm, m_oldLcAll;
    bool m_hadTerm = false, m_hadLcAll = false;
};

// Keys as a terminal sends them.
namespace keys {
inline const std::string kTab = "\t";
inline const std::string kBackTab = "\x1b[Z";
inline const std::string kEnter = "\r";
inline const std::string kEscape = "\x1b";
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kRight = "\x1b[C";
inline const std::string kLeft = "\x1b[D";
inline const std::string kCtrlC = "\x03";
inline const std::string kBackspace = "\x7f";
inline std::string Alt(char letter) { return std::string("\x1b") + letter; }
inline std::string Paste(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }
}  // namespace keys
