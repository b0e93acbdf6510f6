// Windows-1252 to and from the terminal's encoding: a table for UTF-8, iconv for other character sets.
#include "platform/ui/console/ConsoleText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/CodePage.h"

namespace {

// Dashes, underscores and letter case are dropped before the comparison, so "UTF-8" and "utf8"
// both match.
bool NamesUtf8(const std::string& codeset)
{
    std::string lower;
    for (char c : codeset) {
        if (c != '-' && c != '_')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "utf8";
}

}  // namespace

ConsoleText::ConsoleText(const std::string& codeset) : m_utf8(NamesUtf8(codeset))
{
    if (m_utf8)
        return;
    const iconv_t failed = reinterpret_cast<iconv_t>(-1);
    // iconv_open takes the target set first. //TRANSLIT lets iconv put a similar character where
    // the terminal's set lacks the exact one; typed input gets no such replacement.
    iconv_t out = iconv_open((codeset + "//TRANSLIT").c_str(), "CP1252");
    iconv_t in = iconv_open("CP1252", codeset.c_str());
    // iconv_open reports failure as -1, not null. Storing null instead lets the other methods test
    // the handle plainly: without m_out a non-ASCII character is shown as '?', without m_in it is
    // refused.
    m_out = out == failed ? nullptr : out;
    m_in = in == failed ? nullptr : in;
}

ConsoleText::~ConsoleText()
{
    if (m_out)
        iconv_close(static_cast<iconv_t>(m_out));
    if (m_in)
        iconv_close(static_cast<iconv_t>(m_in));
}

char32_t ConsoleText::Unicode(unsigned char ansi)
{
    return win::IsUnassignedAnsi(ansi) ? 0 : win::CodePointOfAnsi(ansi);
}

unsigned char ConsoleText::Ansi(char32_t ch)
{
    char byte = 0;
    if (!win::AnsiOfCodePoint(ch, byte) || win::IsUnassignedAnsi(static_cast<unsigned char>(byte)))
        return 0;
    return static_cast<unsigned char>(byte);
}

std::string ConsoleText::ToTerminal(const std::string& ansi) const
{
    std::string out;
    out.reserve(ansi.size());
    for (unsigned char c : ansi) {
        const char32_t ch = Unicode(c);
        // A control character would move the cursor or start an escape sequence, so line ends and
        // tabs become '?' here too: "A\tB" gives "A?B".
        if (ch == 0 || ch < 0x20 || ch == 0x7F) {
            out += '?';
            continue;
        }
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        if (m_utf8) {
            win::AppendUtf8(out, ch);
            continue;
        }
        char in[1] = {static_cast<char>(c)};
        char converted[16];
        char* inPtr = in;
        size_t inLeft = 1;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        iconv_t cd = static_cast<iconv_t>(m_out);
        // A conversion that succeeds but writes nothing also ends as '?', so no character vanishes
        // from the text.
        if (cd && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
            outPtr != converted) {
            out.append(converted, static_cast<size_t>(outPtr - converted));
        } else {
            out += '?';
        }
        // Null arguments reset the descriptor, so a failed conversion leaves no state behind for
        // the next character.
        if (cd)
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// Returns 0 when the bytes are empty, malformed, more than one character, or have no Windows-1252
// counterpart.
unsigned char ConsoleText::FromTerminal(const std::string& bytes) const
{
    if (bytes.empty())
        return 0;
    if (m_utf8) {
        // One character: exactly one well-formed sequence.
        std::u32string ch;
        size_t failed = 0;
        if (!win::DecodeUtf8(bytes, ch, failed) || ch.size() != 1)
            return 0;
        return Ansi(ch[0]);
    }
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80)
        return static_cast<unsigned char>(bytes[0]);
    iconv_t cd = static_cast<iconv_t>(m_in);
    if (!cd)
        return 0;
    std::string in = bytes;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char converted[4];
    char* outPtr = converted;
    size_t outLeft = sizeof converted;
    // The whole input must be consumed and give exactly one byte; two characters at once are
    // refused.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                    outPtr - converted == 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return ok ? static_cast<unsigned char>(converted[0]) : 0;
}

std::string ConsoleText::FromTerminalText(const std::string& bytes) const
{
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        size_t length = 1;
        // The lead byte gives the sequence length: 0xC3 means 2 bytes, 0xE2 means 3. A stray
        // continuation byte (0x80 to 0xBF) counts as 1, fails to decode and is dropped.
        if (m_utf8 && lead >= 0xC0)
            length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        // A sequence cut off at the end of the text is limited to the bytes left.
        length = std::min(length, bytes.size() - at);
        if (lead < 0x20) {
            out += static_cast<char>(lead);  // line ends and tabs as they are
        } else if (const unsigned char c = FromTerminal(bytes.substr(at, length))) {
            out += static_cast<char>(c);
        }
        at += length;
    }
    return out;
}
