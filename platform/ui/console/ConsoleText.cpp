// Windows-1252 to and from the terminal's encoding: a table for UTF-8, iconv for other character sets.
#include "platform/ui/console/ConsoleText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Windows-1252 0x80..0x9F (0: no character).
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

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
    iconv_t out = iconv_open((codeset + "//TRANSLIT").c_str(), "CP1252");
    iconv_t in = iconv_open("CP1252", codeset.c_str());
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
    if (ansi >= 0x80 && ansi < 0xA0)
        return kHigh[ansi - 0x80];
    return ansi;
}

unsigned char ConsoleText::Ansi(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch && ch != 0)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

std::string ConsoleText::Utf8Of(char32_t ch)
{
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

std::string ConsoleText::ToTerminal(const std::string& ansi) const
{
    std::string out;
    out.reserve(ansi.size());
    for (unsigned char c : ansi) {
        const char32_t ch = Unicode(c);
        if (ch == 0 || ch < 0x20 || ch == 0x7F) {
            out += '?';
            continue;
        }
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        if (m_utf8) {
            out += Utf8Of(ch);
            continue;
        }
        char in[1] = {static_cast<char>(c)};
        char converted[16];
        char* inPtr = in;
        size_t inLeft = 1;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        iconv_t cd = static_cast<iconv_t>(m_out);
        if (cd && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
            outPtr != converted) {
            out.append(converted, static_cast<size_t>(outPtr - converted));
        } else {
            out += '?';
        }
        if (cd)
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

unsigned char ConsoleText::FromTerminal(const std::string& bytes) const
{
    if (bytes.empty())
        return 0;
    if (m_utf8) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        char32_t ch = 0;
        if (b[0] < 0x80)
            ch = b[0];
        else if ((b[0] & 0xE0) == 0xC0 && bytes.size() == 2)
            ch = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
        else if ((b[0] & 0xF0) == 0xE0 && bytes.size() == 3)
            ch = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
        else if ((b[0] & 0xF8) == 0xF0 && bytes.size() == 4)
            ch = ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
        return Ansi(ch);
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
        if (m_utf8 && lead >= 0xC0)
            length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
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
