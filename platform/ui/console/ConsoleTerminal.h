// The terminal the console user interface runs on: newt started and always given back, signals, and the wake pipe.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// At most one exists at a time (newt and S-Lang keep one screen per
// process). It puts the terminal into newt's full-screen mode and gives it
// back on every way out: Close, the destructor, exit(), and the signals
// that end a program (SIGTERM, SIGHUP, SIGQUIT, and crashes, which are then
// passed on). Ctrl+C and SIGINT do not end the program: they arrive as an
// interrupt for the user interface to handle (the dialog's Cancel).
class ConsoleTerminal {
public:
    static constexpr int kMinColumns = 80;
    static constexpr int kMinRows = 24;

    // Starts newt on the terminal `fd` (read and written; it stays owned by
    // the caller). Null with one line in `error` when it is not a terminal,
    // TERM names no usable terminal, or it is smaller than 80 x 24 (nothing
    // is drawn then).
    static std::unique_ptr<ConsoleTerminal> Open(int fd, std::string& error);
    ~ConsoleTerminal();
    ConsoleTerminal(const ConsoleTerminal&) = delete;
    ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

    int Fd() const { return m_fd; }
    // The read end of the wake pipe (signals and Wake write to it).
    int WakeFd() const;
    // Any thread, also a signal handler: a waiting poll on WakeFd returns.
    static void Wake();
    // Empties the wake pipe; returns what it carried.
    struct Events {
        bool woken = false;
        bool resized = false;
        bool interrupted = false;  // SIGINT from outside (Ctrl+C itself arrives as a key)
        bool hungUp = false;       // SIGHUP: the terminal is gone
    };
    Events Drain();
    // The terminal's size now (from the terminal itself).
    void Size(int& columns, int& rows) const;
    // newt's screen takes the terminal's new size (newt starts again: colours
    // set before must be set again, see Generation). False when it cannot.
    bool Resize();
    // Counts the starts of newt.
    int Generation() const { return m_generation; }
    // While drawing: newt discards typed-ahead keys when it opens a window
    // (and S-Lang peeks at them while refreshing). Between Quiet and Listen
    // S-Lang looks at an empty pipe instead, so every key stays for the program.
    void Quiet();
    void Listen();
    // Gives the terminal back (newt finished, modes restored). Idempotent.
    void Close();
    // The terminal's character set (nl_langinfo(CODESET) of the locale in force).
    const std::string& Codeset() const { return m_codeset; }

private:
    explicit ConsoleTerminal(int fd) : m_fd(fd) {}
    // Raw keys (no signals from the keyboard) and marked pastes.
    void TakeKeys();
    int m_fd;
    std::string m_codeset;
    std::string m_oldLocale;
    bool m_open = false;
    int m_generation = 0;
    int m_quiet[2] = {-1, -1};  // a pipe nobody writes to
};
