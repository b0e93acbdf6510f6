// Test helper: an interactive installation of the demo package recorded (VELMORIX_RECORD, VELMORIX_TRANSCRIPT), its answer file replayed by the scripted backend, and the two transcripts compared.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vel::test {

inline std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string ShellWord(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A demo machine (host product and core) under /tmp with the demo package on its drive.
class DemoMachine {
public:
    DemoMachine()
    {
        char pattern[] = "/tmp/velrecord-XXXXXX";
        m_base = mkdtemp(pattern) ? pattern : "";
        m_root = m_base + "/machine";
        const std::string bin = VEL_BIN_DIR;
        const std::string r = ShellWord(m_root);
        const std::string command =
            bin + "/velmachine init " + r + " >/dev/null && " + bin + "/velmachine add-host " + r +
            " --release R15.0 --id ACAD-1 --location 'C:\\Program Files\\AutoCAD 2000' --product 'AutoCAD 2000'"
            " --language Deutsch --current >/dev/null && " +
            bin + "/velmachine add-core " + r +
            " --release R15.0 --id ACAD-1 --location 'C:\\Program Files\\Velmorix' --version '4 7 0' >/dev/null";
        m_ready = std::system(command.c_str()) == 0;
        std::error_code ignored;
        std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/../demo/demo-setup", m_root + "/drive_c/setup.exe",
                                   ignored);
        m_ready = m_ready && !ignored;
    }
    ~DemoMachine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }
    bool Ready() const { return m_ready; }
    const std::string& Root() const { return m_root; }
    const std::string& Base() const { return m_base; }
    // The environment of a run of the package from C:\ (before the user interface's own).
    std::string Environment() const
    {
        return "cd " + ShellWord(m_root + "/drive_c") + " && env VELMORIX_MACHINE=" + ShellWord(m_root) +
               " TEMP='C:\\WINDOWS\\TEMP' TZ=UTC ";
    }

private:
    std::string m_base;
    std::string m_root;
    bool m_ready = false;
};

// The dialog shown last and not ended yet in a live transcript (template id, -1: none), and how many were shown.
inline int OpenDialog(const std::vector<std::string>& transcript, int& shows)
{
    std::vector<int> open;
    shows = 0;
    for (const std::string& line : transcript) {
        if (line.rfind("show ", 0) == 0) {
            ++shows;
            open.push_back(std::atoi(line.c_str() + 5));
        } else if (line.rfind("end ", 0) == 0 && !open.empty()) {
            open.pop_back();
        }
    }
    return open.empty() ? -1 : open.back();
}

// Acts as the user of the demo's first installation: on each page as it is shown (the
// transcript says which), `act` gets its template id and does what the user does there. Returns
// when the process `pid` has ended (its exit code) or after a minute (-1, the process killed).
inline int ActOnEachPage(pid_t pid, const std::string& transcript, const std::function<void(int)>& act)
{
    int acted = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        int shows = 0;
        const int dialog = OpenDialog(FileLines(transcript), shows);
        if (dialog >= 0 && shows > acted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the page has the keyboard
            acted = shows;
            act(dialog);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// The lines two runs of the same answers share whatever the user interface: without the painting,
// the timers (their times are each interface's own), the start line and the windows' rectangles
// (sizes follow each interface's fonts).
inline std::vector<std::string> Comparable(const std::vector<std::string>& transcript)
{
    std::vector<std::string> out;
    for (std::string line : transcript) {
        if (line.rfind("draw ", 0) == 0 || line.rfind("timer ", 0) == 0 || line.rfind("start ", 0) == 0)
            continue;
        for (size_t at; (at = line.find(" rect=")) != std::string::npos;) {
            const size_t end = line.find(' ', at + 1);
            line.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        out.push_back(line);
    }
    return out;
}

// Replays `answers` with the scripted backend on a fresh demo machine; its exit code and transcript.
inline int Replay(const std::string& answers, std::vector<std::string>& transcript)
{
    DemoMachine machine;
    if (!machine.Ready())
        return -1;
    const std::string path = machine.Base() + "/replay.txt";
    const std::string command = machine.Environment() + "VELMORIX_UI=script:" + ShellWord(answers) +
                                " VELMORIX_TRANSCRIPT=" + ShellWord(path) + " ./setup.exe >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    transcript = FileLines(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vel::test
