// Windows-1252, the program's code page, to and from UTF-8 and UTF-16: strict, lossy and with the system's best fit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's texts are Windows-1252 bytes ("ANSI" below); the host's are
// UTF-8, the registry files' and resources' UTF-16. The five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same number, so every byte has a code point and back.
// Only the standard library is used here, so that a native build takes this
// file as it is.
namespace win {

// The code point of a byte.
char32_t CodePointOfAnsi(unsigned char byte);
// One of the five unassigned bytes.
bool IsUnassignedAnsi(unsigned char byte);
// The byte of a code point; false when the code page has none.
bool AnsiOfCodePoint(char32_t cp, char& byte);

// Appends the UTF-8 form of `cp`.
void AppendUtf8(std::string& out, char32_t cp);
// Strict UTF-8: false at the first malformed sequence (overlong forms,
// surrogates and code points beyond U+10FFFF included), its offset in `failedAt`.
bool DecodeUtf8(std::string_view utf8, std::u32string& out, size_t& failedAt);
// Appends the UTF-16LE form of `cp` (a surrogate pair beyond the basic plane).
void AppendUtf16Le(std::string& out, char32_t cp);
// UTF-16LE bytes (an odd last byte is ignored) to code points; false at an
// unpaired surrogate, its unit in `failedUnit`.
bool DecodeUtf16Le(const unsigned char* bytes, size_t count, std::u32string& out, size_t& failedUnit);

// Every byte converts.
std::string Utf8FromAnsi(std::string_view ansi);
std::string Utf16LeFromAnsi(std::string_view ansi);

// Strict: false (and `ansi` untouched) when `utf8` is not UTF-8 or holds a
// character the code page lacks.
bool AnsiFromUtf8Strict(std::string_view utf8, std::string& ansi);

// What the lossy conversion makes of what it cannot convert.
enum class Unmapped {
    Question,  // a "?" for each
    Drop,      // nothing
};
// Lossy: a character the code page lacks, and a malformed sequence, become
// `unmapped`; a sequence cut off by the end of the text ends it.
std::string AnsiFromUtf8(std::string_view utf8, Unmapped unmapped = Unmapped::Question);

// UTF-16 to the code page as the system converts texts for an ANSI program,
// with its best-fit mapping: a character the code page holds is kept; one it
// lacks becomes its best fit where the system has one (a Latin letter without
// its diacritics, "Ď" to "D"; a fullwidth form to its ASCII character, "＂" to
// '"'; a typographic space, dash or prime to its plain one), else "?". A
// character outside the basic plane gives one "?" for each of its two units,
// as does an unpaired surrogate for its one.
std::string AnsiFromUtf16BestFit(const char16_t* text, size_t length);

}  // namespace win
