// Tests of how the resource reader gives texts to the program: the system's best-fit conversion of
// UTF-16 to Windows-1252, and the language chosen among entries of one resource in several.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/ResourceModule.h"
#include "platform/win/CodePage.h"
#include "platform/win/WinReg.h"
#include "tests/support/TempMachine.h"

namespace {

std::string Ansi(const std::u16string& text)
{
    return win::AnsiFromUtf16BestFit(text.data(), text.size());
}

// Guards the conversion an ANSI program gets: characters of the code page kept, the others by
// their best fit ("Ďalej" and "Zrušiť" of the Slovak language page were "?alej" and "Zruši?"),
// "?" only where none exists, and one "?" per unit of a character outside the basic plane.
TEST(ResourceText, BestFitAsTheSystemConverts)
{
    const struct {
        std::u16string utf16;
        std::string ansi;
    } cases[] = {
        {u"\u010Ealej", "Dalej"},                         // Ď
        {u"Zru\u0161i\u0165", "Zru\x9Ait"},               // š is in the code page, ť is not
        {u"\uFF02quoted\uFF02 \uFF21\uFF5A", "\"quoted\" Az"},  // fullwidth forms
        {u"\u0141\u00F3d\u017A \u0150\u0151 \u0131", "L\xF3" "dz Oo i"},  // stroke, double acute, dotless i
        {u"a\u2009b\u2011c\u2032", "a b-c'"},            // thin space, non-breaking hyphen, prime
        {u"\u20AC \u2013 \u201C\u201D \u0178", "\x80 \x96 \x93\x94 \x9F"},  // the code page's own
        {u"\u0436\u4E2D", "??"},                          // Cyrillic, CJK: no best fit
        {u"\U0001F600.", "??."},                          // outside the basic plane: two units
        {u"\xD800x", "?x"},                               // an unpaired surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ansi(c.utf16), c.ansi);
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// One record of a .res stream: sizes, ordinal type and name, the fixed fields, the data, padding.
void PutRecord(std::vector<uint8_t>& out, uint16_t type, uint16_t name, uint16_t language,
               const std::vector<uint8_t>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));  // DataSize
    Put32(out, 32);                                   // HeaderSize
    Put16(out, 0xFFFF);                               // TYPE by ordinal
    Put16(out, type);
    Put16(out, 0xFFFF);  // NAME by ordinal
    Put16(out, name);
    Put32(out, 0);         // DataVersion
    Put16(out, 0x1030);    // MemoryFlags
    Put16(out, language);  // LanguageId
    Put32(out, 0);         // Version
    Put32(out, 0);         // Characteristics
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The string block of ids 0 ... 15 with `first` as string 1, the rest empty.
std::vector<uint8_t> StringBlock(const std::u16string& first)
{
    std::vector<uint8_t> block;
    Put16(block, 0);  // string 0: empty
    Put16(block, static_cast<uint16_t>(first.size()));
    for (char16_t c : first)
        Put16(block, c);
    for (int i = 2; i < 16; ++i)
        Put16(block, 0);
    return block;
}

// A .res stream with string 1 in each of the given languages, in that order.
std::vector<uint8_t> ResWithString1(const std::vector<std::pair<uint16_t, std::u16string>>& languages)
{
    std::vector<uint8_t> res;
    PutRecord(res, 0, 0, 0, {});  // the leading empty record
    for (const auto& [language, text] : languages)
        PutRecord(res, CResourceModule::RT_STRING_, 1, language, StringBlock(text));
    return res;
}

void SetUserLocale(const char* locale)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &key, nullptr),
              0);
    ASSERT_EQ(RegSetValueEx(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(locale),
                            static_cast<DWORD>(std::string(locale).size() + 1)),
              0);
    RegCloseKey(key);
}

// Guards the language choice of the loader: of one resource in several languages the entry of the
// user's default language, else the neutral one, else the first (it always took the first).
TEST(ResourceText, LanguageOfTheUserThenNeutralThenFirst)
{
    vel::test::TempMachine machine;
    const auto threeLanguages = ResWithString1({{0x0407, u"Weiter"}, {0x0000, u"Next"}, {0x041B, u"\u010Ealej"}});
    const auto withoutNeutral = ResWithString1({{0x0407, u"Weiter"}, {0x041B, u"\u010Ealej"}});
    std::string error;
    auto three = CResourceModule::OpenRes(threeLanguages.data(), threeLanguages.size(), error);
    auto two = CResourceModule::OpenRes(withoutNeutral.data(), withoutNeutral.size(), error);
    ASSERT_TRUE(three && two) << error;
    std::string text;

    // No locale on the machine: English (United States), which neither module has.
    ASSERT_TRUE(three->LoadString(1, text));
    EXPECT_EQ(text, "Next");
    ASSERT_TRUE(two->LoadString(1, text));
    EXPECT_EQ(text, "Weiter");

    SetUserLocale("0000041B");  // Slovak
    ASSERT_TRUE(three->LoadString(1, text));
    EXPECT_EQ(text, "Dalej");
    ASSERT_TRUE(two->LoadString(1, text));
    EXPECT_EQ(text, "Dalej");

    SetUserLocale("00000407");  // German: the first entry itself
    ASSERT_TRUE(three->LoadString(1, text));
    EXPECT_EQ(text, "Weiter");
}

}  // namespace
