// Tests of the code-page module: Windows-1252 to and from UTF-8 and UTF-16, strict and lossy, on good and bad input.
#include "platform/win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string AllBytes()
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    return all;
}

// Guards the round trips every byte must survive (the unassigned five as their C1 controls), in
// UTF-8 strictly and in UTF-16LE, and the strict conversion's refusals, which leave the output as it was.
TEST(CodePage, EveryByteRoundTripsAndStrictRefuses)
{
    const std::string all = AllBytes();
    std::string back;
    ASSERT_TRUE(win::AnsiFromUtf8Strict(win::Utf8FromAnsi(all), back));
    EXPECT_EQ(back, all);
    const std::string wide = win::Utf16LeFromAnsi(all);
    std::u32string points;
    size_t failed = 0;
    ASSERT_TRUE(win::DecodeUtf16Le(reinterpret_cast<const unsigned char*>(wide.data()), wide.size(), points, failed));
    ASSERT_EQ(points.size(), all.size());
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(points[static_cast<size_t>(c)], win::CodePointOfAnsi(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(win::CodePointOfAnsi(0x80), U'\u20AC');
    EXPECT_EQ(win::CodePointOfAnsi(0x9D), U'\u009D');

    for (const char* bad : {"\xE4\xB8\xAD", "\xC3", "a\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\x80", "\xF8\x88\x80\x80\x80"}) {
        std::string ansi = "kept";
        EXPECT_FALSE(win::AnsiFromUtf8Strict(bad, ansi)) << bad;
        EXPECT_EQ(ansi, "kept");
    }
}

// Guards the lossy conversion on each kind of trouble: a character the code page lacks is one "?"
// (or nothing), a malformed sequence gives way to the good character after it, an overlong form
// (here of "/") is no character at all, a surrogate or a code point beyond the range is one
// character, and a sequence cut off by the end ends the text.
TEST(CodePage, LossyReplacesOrDropsWhatItCannotConvert)
{
    const struct {
        const char* utf8;
        const char* question;
        const char* dropped;
    } cases[] = {
        {"a\xE4\xB8\xAD" "b", "a?b", "ab"},              // U+4E2D
        {"\xC3\xA4\xE2\x82\xAC", "\xE4\x80", "\xE4\x80"},  // U+00E4, U+20AC
        {"a\xC3(b", "a?(b", "a(b"},                       // a lead byte without its continuation
        {"\x80" "a\xFF", "?a?", "a"},                      // stray continuation, a byte that begins nothing
        {"a\xC0\xAF" "b", "a?b", "ab"},                    // overlong "/"
        {"a\xED\xA0\x80" "b", "a?b", "ab"},                // an encoded surrogate
        {"a\xF4\x90\x80\x80" "b", "a?b", "ab"},            // beyond U+10FFFF
        {"a\xE2\x82", "a?", "a"},                         // cut off by the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(win::AnsiFromUtf8(c.utf8), c.question);
        EXPECT_EQ(win::AnsiFromUtf8(c.utf8, win::Unmapped::Drop), c.dropped);
    }
}

}  // namespace
