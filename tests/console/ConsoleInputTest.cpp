// The console's edge conversions without a terminal: Windows-1252 to and from the terminal's encoding, bytes to keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/console/ConsoleKeyReader.h"
#include "platform/ui/console/ConsoleText.h"

// Guards the conversion at the edge for UTF-8 and for an 8-bit terminal:
// every byte of 0x80..0x9F that has a character shows as it, the five
// without one and control characters as '?'; typed characters come back as
// their Windows-1252 bytes, characters without one are dropped.
TEST(ConsoleText, Windows1252ToAndFromTheTerminal)
{
    const ConsoleText utf8("UTF-8");
    EXPECT_EQ(utf8.ToTerminal("Gr\xFC\xDF \x80 \x84x\x93 \x85 \x8A\x9F \x81\x8D\x8F\x90\x9D \x01"),
              "Grüß € „x“ … ŠŸ ????? ?");
    EXPECT_EQ(utf8.FromTerminal("\xC3\xA4"), 0xE4);
    EXPECT_EQ(utf8.FromTerminal("\xE2\x82\xAC"), 0x80);
    EXPECT_EQ(utf8.FromTerminal("\xE2\x84\xA2"), 0x99);
    EXPECT_EQ(utf8.FromTerminal("\xE4\xB8\x80"), 0);  // a character Windows-1252 does not have
    EXPECT_EQ(utf8.FromTerminalText("a\xC3\xB6\xE4\xB8\x80" "b\n"), "a\xF6" "b\n");

    const ConsoleText latin9("ISO-8859-15");
    EXPECT_FALSE(latin9.Utf8());
    EXPECT_EQ(latin9.ToTerminal("\x80\xE4"), "\xA4\xE4");
    EXPECT_EQ(latin9.FromTerminal("\xA4"), 0x80);
    EXPECT_EQ(latin9.FromTerminal("\xE4"), 0xE4);
}

namespace {

std::vector<ConsoleKey> Keys(ConsoleKeyReader& reader, const std::string& bytes, bool flush)
{
    reader.Feed(bytes.data(), bytes.size());
    if (flush)
        reader.Flush();
    std::vector<ConsoleKey> out;
    for (ConsoleKey k = reader.Next(); k.kind != ConsoleKey::Kind::None; k = reader.Next())
        out.push_back(k);
    return out;
}

}  // namespace

// Guards the key decoding: a lone Escape waits until no byte follows (then
// it is Escape), Escape + a letter is Alt, the cursor and editing keys in
// their CSI and SS3 forms, a paste arrives whole, a character cut between
// two reads is one character, unknown sequences are one unknown key.
TEST(ConsoleKeyReader, BytesBecomeKeys)
{
    using K = ConsoleKey::Kind;
    struct Case {
        std::string bytes;
        bool flush;
        std::vector<K> kinds;
        std::string lastText;
    };
    const std::vector<Case> cases = {
        {"\x1b", false, {}, ""},
        {"\x1b", true, {K::Escape}, ""},
        {"\x1bn", false, {K::Alt}, "n"},
        {"\x1b\x1b", true, {K::Escape, K::Escape}, ""},
        {"\t\x1b[Z\r\x7f\x03\x0c", false, {K::Tab, K::BackTab, K::Enter, K::Backspace, K::Interrupt, K::Redraw}, ""},
        {"\x1b[A\x1b[B\x1bOC\x1bOD\x1b[H\x1b[4~\x1b[5~\x1b[6~\x1b[3~", false,
         {K::Up, K::Down, K::Right, K::Left, K::Home, K::End, K::PageUp, K::PageDown, K::Delete}, ""},
        {"\x1b[15~\x1bOP\x07", false, {K::Other, K::Other, K::Other}, ""},
        {"\x1b[200~C:\\Pfad mit \xC3\xA4\x1b[201~x", false, {K::Paste, K::Char}, "x"},
        {"\x1b[200~nicht zu Ende", false, {}, ""},
        {"\xC3\xA4", false, {K::Char}, "\xC3\xA4"},
    };
    for (const Case& c : cases) {
        ConsoleKeyReader reader(true);
        const std::vector<ConsoleKey> keys = Keys(reader, c.bytes, c.flush);
        std::vector<K> kinds;
        for (const ConsoleKey& k : keys)
            kinds.push_back(k.kind);
        EXPECT_EQ(kinds, c.kinds) << c.bytes;
        if (!c.lastText.empty() && !keys.empty()) {
            EXPECT_EQ(keys.back().text, c.lastText) << c.bytes;
        }
    }
    // A paste holds its text; a character split between two reads is one key.
    ConsoleKeyReader reader(true);
    std::vector<ConsoleKey> keys = Keys(reader, "\x1b[200~a\tb\x1b[201~", false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, "a\tb");
    EXPECT_TRUE(Keys(reader, "\xE2\x82", false).empty());
    keys = Keys(reader, "\xAC", false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].text, "\xE2\x82\xAC");
}
