// Reads the lines of an installation script: text mode, a fixed line length, a flag character and the entry.
#pragma once

#include <vector>

#include "platform/win/Crt.h"

// The four installation scripts (directories, copy, registry keys, registry
// values) share their line format: read in text mode (CR LF reads as LF), each
// read takes at most the script's line length, so a longer line is read as
// several; a line is cut at its first line feed; an empty line or one that
// begins with ";" is a comment; otherwise the first character is the flag and
// the rest is the entry. What the flag means is each script's own.
class ScriptReader {
public:
    // What Next found.
    enum class Read {
        Line,   // a line is in Line()
        End,    // the end of the script
        Error,  // a read error: the lines after it cannot be read (it is no end of the script)
    };

    // `lineLength`: the most characters one read takes.
    explicit ScriptReader(int lineLength);
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // Opens `path` for reading in text mode; false (with the last error set) when it cannot be opened.
    [[nodiscard]] bool Open(const char* path);
    // Closes the script (also done by the destructor); the reader can be opened again.
    void Close();

    // Counts the reads up to the end of the script, then goes back to its beginning.
    // False when the script cannot be read to its end or cannot be rewound.
    [[nodiscard]] bool CountLines(int& count);

    // Reads the next line, cut at its first line feed.
    [[nodiscard]] Read Next();
    // The line last read; writable, so that a script can split it in place.
    char* Line() { return m_line.data(); }
    // Empty, or beginning with ";".
    bool IsComment() const { return m_line[0] == '\0' || m_line[0] == ';'; }
    // The flag character of a line that is no comment.
    char Flag() const { return m_line[0]; }
    // The flag character's value: the character minus "0".
    int FlagValue() const { return m_line[0] - '0'; }
    // The entry: the rest of the line behind the flag.
    char* Entry() { return m_line.data() + 1; }

private:
    std::vector<char> m_line;  // one read and its closing NUL
    crt::FILE* m_script = nullptr;
};
