// The transcript of the scripted backend.
#include "platform/ui/script/Transcript.h"

#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"

// Keeps transcript lines in memory and, once a file is open, also appends them there, while static
// helpers turn strings, colours and rectangles into one-line text for those lines.
Transcript::~Transcript()
{
    if (m_file)
        std::fclose(m_file);
}

bool Transcript::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "wb");  // UTF-8 lines ending in LF on every system
    return m_file != nullptr;
}

void Transcript::Write(const std::string& line)
{
    // A held line reaches neither m_lines nor the file.
    if (m_holding) {
        m_held.push_back(line);
        return;
    }
    m_lines.push_back(line);
    if (m_file) {
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
        // Flushed per line, so lines already written survive an abrupt process end.
        std::fflush(m_file);
    }
}

std::string Transcript::Quote(const std::string& ansi)
{
    std::string out = "\"";
    // Converting first is safe for the byte-wise escapes: UTF-8 multi-byte sequences contain no
    // ASCII bytes.
    for (const char c : win::Utf8FromAnsi(ansi)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string Transcript::Color(COLORREF color)
{
    char buffer[16];
    // COLORREF keeps red in the low byte, so 0x000000FF gives "#FF0000".
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return buffer;
}

std::string Transcript::Rect(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}
