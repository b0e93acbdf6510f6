// Windows-1252 texts of the program to the terminal's encoding and typed characters back, at the console's edge.
#pragma once

#include <cstdint>
#include <string>

// The terminal's encoding is taken from the locale (LC_CTYPE) when the
// console starts: UTF-8, or another character set reached through iconv.
class ConsoleText {
public:
    // Chooses the conversion for `codeset` (nl_langinfo(CODESET)); UTF-8 when it names UTF-8.
    explicit ConsoleText(const std::string& codeset);
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    bool Utf8() const { return m_utf8; }
    // `ansi` (Windows-1252) as the terminal shows it. Bytes without a
    // character (0x81, 0x8D, 0x8F, 0x90, 0x9D) and control characters show as '?'.
    std::string ToTerminal(const std::string& ansi) const;
    // The Unicode character of a Windows-1252 byte (0 for the five bytes without one).
    static char32_t Unicode(unsigned char ansi);
    // The Windows-1252 byte of a Unicode character, 0 when it has none.
    static unsigned char Ansi(char32_t ch);
    // A character typed as `bytes` of the terminal's encoding, as Windows-1252 (0: none).
    unsigned char FromTerminal(const std::string& bytes) const;
    // Text typed or pasted in the terminal's encoding, as Windows-1252 (characters without a byte are dropped).
    std::string FromTerminalText(const std::string& bytes) const;

private:
    bool m_utf8 = true;
    void* m_out = nullptr;  // iconv_t: Windows-1252 to the terminal's set (null: none)
    void* m_in = nullptr;   // iconv_t: the terminal's set to Windows-1252
};
