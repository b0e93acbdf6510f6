// Native Win32: the program's Windows-1252 texts and UTF-8 at the layer's edges, and the system's texts of a status.
// The same conversions as the simulated machine's, so that the transcript and the tools' texts are the same bytes.
#include <array>
#include <string>
#include <string_view>

#include "platform/win/Machine.h"
#include "platform/win/RegFile.h"
#include "platform/win/WinError.h"

namespace {

// Unicode code points of Windows-1252 bytes 0x80-0x9F (the unassigned ones map to the C1 controls, as Windows does).
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Does no range check: cp must be a valid code point. The callers here pass at most 0x2122, which
// takes three bytes.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two bytes carry 5 + 6 bits: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The lossy way back to a byte: what Windows-1252 lacks becomes '?'.
char AnsiOfCodePoint(char32_t cp)
{
    // Outside 0x80-0x9F the byte equals the code point. That range goes through the table: 0x2122
    // is found at index 25 and gives byte 0x99.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Strict UTF-8 decoding; false at the first malformed sequence.
bool DecodeUtf8(std::string_view in, std::u32string& out, size_t& failedAt)
{
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t u = 0;
        // The smallest code point that needs this many bytes, used below to reject overlong forms
        // such as C0 80.
        char32_t minimum = 0;
        if (c < 0x80) {
            u = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            u = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            u = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            u = c & 0x07;
            minimum = 0x10000;
        } else {
            // A continuation byte in lead position, or a byte from 0xF8 up. failedAt always names
            // the start of the sequence, not the byte inside it that broke the rule.
            failedAt = i;
            return false;
        }
        // The last byte needed is at i + extra, so that index must lie inside the text; this keeps
        // the loop below in bounds.
        if (extra > 0 && i + static_cast<size_t>(extra) >= in.size()) {
            failedAt = i;
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                failedAt = i;
                return false;
            }
            u = (u << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, values beyond Unicode and surrogates: ED A0 80 would decode to
        // 0xD800.
        if (u < minimum || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            failedAt = i;
            return false;
        }
        // Appended as it goes, so after a failure out still holds the code points decoded before
        // it.
        out += u;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// The same mapping as AnsiOfCodePoint, but a character without a byte returns false and leaves out
// unchanged, so the caller can refuse the text.
bool ToCp1252(char32_t u, char& out)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        out = static_cast<char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (HighControls[static_cast<size_t>(i)] == u) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace win {

// Cannot fail, since each byte has a code point. The result may be up to three times as long as
// the input: 80 35 becomes E2 82 AC 35.
std::string Utf8FromAnsi(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and pass for
        // ASCII.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            AppendUtf8(out, HighControls[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// The lenient counterpart of Cp1252FromUtf8: it puts '?' for what it cannot convert and carries on
// where it can.
std::string AnsiFromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text becomes one '?' and ends the conversion: 61 E2
        // 82 gives "a?".
        if (i + extra >= utf8.size()) {
            out += '?';
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(utf8[i + k]);
            if ((n & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!valid) {
            out += '?';
            // Skips only the lead byte, so the bytes after it get their own chance: C3 41 42 gives
            // "?AB".
            ++i;
            continue;
        }
        out += AnsiOfCodePoint(cp);
        i += extra + 1;
    }
    return out;
}

std::string Utf8FromCp1252(std::string_view ansi)
{
    return Utf8FromAnsi(ansi);
}

// All or nothing in its result: malformed UTF-8 or a character outside Windows-1252 returns false.
bool Cp1252FromUtf8(std::string_view utf8, std::string& ansi)
{
    std::u32string text;
    size_t failed = 0;
    if (!DecodeUtf8(utf8, text, failed))
        return false;
    // Cleared only after decoding succeeded, so malformed input leaves ansi as it was. A character
    // that does not fit fails later, when ansi already holds the part before it.
    ansi.clear();
    for (char32_t u : text) {
        char c = 0;
        if (!ToCp1252(u, c))
            return false;
        ansi += c;
    }
    return true;
}

std::string StatusText(LONG status)
{
    char buffer[512] = {};
    // No arguments are passed for inserts, so FORMAT_MESSAGE_IGNORE_INSERTS is needed to leave
    // markers such as %1 in the text alone.
    const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<DWORD>(status), 0, buffer, sizeof buffer, nullptr);
    std::string text = length > 0 ? std::string(buffer, length) : std::string();
    // System messages end in a line break, which would otherwise separate the text from the status
    // number added below.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // Without a system text only the number is left, as in "status 5". It is printed signed, so
    // 0x80070005 shows as -2147024891.
    if (text.empty())
        text = "status " + std::to_string(status);
    else
        text += " (status " + std::to_string(status) + ")";
    return text;
}

}  // namespace win
