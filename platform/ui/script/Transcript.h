// The transcript of the scripted backend: one event a line, UTF-8 (docs/transcript.md).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/WinUserTypes.h"

class Transcript {
public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Writes to `path` (created anew); false when it cannot be created. Without a file the lines are only kept.
    bool Open(const std::string& path);
    // Appends one line (already UTF-8) and flushes it, so that it survives an abrupt end.
    void Write(const std::string& line);
    const std::vector<std::string>& Lines() const { return m_lines; }
    // While held, lines are kept back (for a recorder that writes what an action did after the action's own line).
    void Hold(bool hold) { m_holding = hold; }
    std::vector<std::string> TakeHeld() { return std::exchange(m_held, {}); }

    // A Windows-1252 text as a quoted UTF-8 text with \" \\ \n \r \t escapes.
    static std::string Quote(const std::string& ansi);
    static std::string Color(COLORREF color);
    static std::string Rect(const RECT& rect);

private:
    std::FILE* m_file = nullptr;
    std::vector<std::string> m_lines;
    bool m_holding = false;
    std::vector<std::string> m_held;
};
