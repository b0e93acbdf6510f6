// One key the user pressed on the terminal, and the reader that turns the terminal's bytes into keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

struct ConsoleKey {
    enum class Kind {
        None,
        Char,       // a character: `text` holds its bytes in the terminal's encoding
        Alt,        // Alt (Escape first) + a character in `text`
        Tab, BackTab, Enter, Escape, Backspace, Delete,
        Up, Down, Left, Right, Home, End, PageUp, PageDown,
        Paste,      // pasted text (bracketed paste): `text` holds it in the terminal's encoding
        Interrupt,  // Ctrl+C
        Redraw,     // Ctrl+L
        Other,      // a key the console has no use for (function keys, other control keys)
    };
    Kind kind = Kind::None;
    std::string text;
};

// Decodes xterm/VT sequences and UTF-8. An Escape byte alone is the Escape
// key only once nothing follows it: the reader keeps it pending, and the
// caller ends the wait with Flush when no further byte came in time.
class ConsoleKeyReader {
public:
    explicit ConsoleKeyReader(bool utf8) : m_utf8(utf8) {}
    void Feed(const char* bytes, size_t length);
    // The next complete key, or a key of kind None.
    ConsoleKey Next();
    // True when bytes wait that may still become a longer sequence.
    bool Pending() const { return !m_bytes.empty(); }
    // No more bytes came: what is pending is taken as it stands (a lone Escape is the Escape key).
    void Flush() { m_flush = true; }

private:
    // Length of the sequence at the start of m_bytes and its key; 0 when incomplete.
    size_t Decode(ConsoleKey& key) const;
    size_t DecodeEscape(ConsoleKey& key) const;
    size_t CharLength(size_t at) const;
    std::deque<char> m_bytes;
    bool m_utf8;
    bool m_flush = false;
};
