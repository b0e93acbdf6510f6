// The package's checksum member: CRC-32, its text and its parsing, and extraction checked against it.
#include <gtest/gtest.h>

#include <string>

#include "src/Crc32.h"
#include "src/MemberChecks.h"

namespace {

// Guards the CRC against the standard check value and against a block split anywhere.
TEST(MemberChecks, Crc32IsTheStandardOneInAnyPieces)
{
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(0, text.data(), text.size()), 0xCBF43926u);
    const std::string long_text(1000, 'x');
    const uint32_t whole = Crc32(0, long_text.data(), long_text.size());
    for (size_t split : {0u, 1u, 7u, 8u, 9u, 999u}) {
        SCOPED_TRACE(split);
        EXPECT_EQ(Crc32(Crc32(0, long_text.data(), split), long_text.data() + split, long_text.size() - split), whole);
    }
}

// Guards the list itself: what velpack writes reads back (names with blanks and any case found by
// their upper-case key), and a list cut short, with a changed byte or a malformed line is refused,
// so that damage to the list is never taken for a good package.
TEST(MemberChecks, TextReadsBackAndDamageToItIsFound)
{
    const std::string text = MemberChecksText({{"Copy.scr", {0x1234abcd, 42, 0x01d0000000000001}},
                                               {"my file.txt", {0xffffffff, 0, 7}}});
    MemberCheckTable checks;
    ASSERT_TRUE(ParseMemberChecks(text, checks)) << text;
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks.at("COPY.SCR").crc, 0x1234abcdu);
    EXPECT_EQ(checks.at("COPY.SCR").size, 42u);
    EXPECT_EQ(checks.at("COPY.SCR").time, 0x01d0000000000001u);
    EXPECT_EQ(checks.at("MY FILE.TXT").crc, 0xffffffffu);

    const size_t digit = text.find("1234abcd");
    std::string changed = text;
    changed[digit] = '2';
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"cut before its end line", text.substr(0, text.find("end "))},
        {"cut in its end line", text.substr(0, text.size() - 2)},
        {"a changed digit", changed},
        {"a line without its name", "12345678 1 0000000000000001\n"},
        {"empty", ""},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        EXPECT_FALSE(ParseMemberChecks(d.text, checks));
    }
}

}  // namespace
