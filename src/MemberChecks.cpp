// The package's checksum member: its text, written by velpack build and read by the setup and velpack verify.
#include "src/MemberChecks.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "src/Crc32.h"

namespace {

// Accepts exactly `digits` hex characters of either case, with no sign, prefix or blank. On
// failure `value` may hold a partial result, so it counts only after true.
bool ParseHex(std::string_view text, uint64_t& value, size_t digits)
{
    if (text.size() != digits)
        return false;
    value = 0;
    for (char c : text) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        // Sixteen digits just fill the 64 bits.
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

bool ParseDecimal(std::string_view text, uint64_t& value)
{
    // Ten digits is the length of 4294967295, the largest value accepted. The cap keeps the 64-bit
    // sum from overflowing, and the last test refuses ten-digit values above it, such as
    // 4294967296.
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= 0xFFFFFFFFull;
}

// The next blank-separated word of `rest` (which loses it and the blank after it).
std::string_view Word(std::string_view& rest)
{
    const size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    // Just one blank is dropped, so two in a row make the next word empty, which both number
    // parsers refuse.
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

}  // namespace

std::string MemberCheckKey(std::string_view name)
{
    std::string key(name);
    // The cast to unsigned char matters for Windows-1252 letters above 127: as negative values
    // they would be outside what toupper accepts.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::string MemberChecksText(const std::map<std::string, MemberCheck>& checks)
{
    std::string text = "; CRC-32, size and time stamp of every member of this package (written by velpack build)\n";
    // The longest prefix is 8 + 20 + 16 characters and three blanks, 47 in all. The name has no
    // such limit and is therefore appended to the string directly.
    char line[64];
    for (const auto& [name, check] : checks) {
        std::snprintf(line, sizeof line, "%08" PRIx32 " %" PRIu64 " %016" PRIx64 " ", check.crc, check.size, check.time);
        text += line;
        text += name;
        text += '\n';
    }
    // The CRC must be taken before the end line is appended, since it covers the text up to and
    // including the last member's line feed.
    std::snprintf(line, sizeof line, "end %08" PRIx32 "\n", Crc32(0, text.data(), text.size()));
    return text + line;
}

// The only way to succeed is through a valid end line. After false the table may hold the entries
// read so far and must not be used.
bool ParseMemberChecks(std::string_view text, MemberCheckTable& checks)
{
    checks.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return false;  // the end line is missing: the list was cut
        std::string_view line = text.substr(start, end - start);
        if (line.substr(0, 4) == "end ") {
            uint64_t crc = 0;
            // Nothing may follow the end line, and `start` is its offset, so the CRC runs over
            // exactly the bytes before it.
            return end + 1 == text.size() && ParseHex(line.substr(4), crc, 8) &&
                   crc == Crc32(0, text.data(), start);
        }
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        MemberCheck check;
        uint64_t crc = 0;
        // The calls run from left to right and each takes one word off `line`. What remains is the
        // name, which may therefore contain blanks.
        if (!ParseHex(Word(line), crc, 8) || !ParseDecimal(Word(line), check.size) ||
            !ParseHex(Word(line), check.time, 16) || line.empty())
            return false;
        check.crc = static_cast<uint32_t>(crc);
        // Names that differ only in case share a key, and the later line replaces the earlier one.
        checks[MemberCheckKey(line)] = check;
    }
    return false;
}
