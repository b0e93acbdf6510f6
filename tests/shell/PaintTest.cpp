// Tests of the main background window as velsetup paints it: background, product name, trademark and banner.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellFixture.h"

namespace {

using vel::test::RunSetup;
using vel::test::TempMachine;

constexpr const char kBanner[] = "Erste Zeile\r\nZweite Zeile\r\nDritte Zeile\r\n";

// Guards the whole run of a package: the maximised window, the yellow background
// before and after start-up, the product name with its trademark sign and circle,
// the three banner lines with their fonts and spacing, the clean end (exit 6: the
// refused language list ends the run as failed before anything was installed)
// and the workspace removed afterwards. The screen of 1030 x 770 pixels checks
// the truncated margins (51 and 38).
TEST(Paint, PackageRunPaintsBannerAndEnds)
{
    TempMachine machine;
    const auto run = RunSetup(machine, {{"banner.dat", kBanner}, {"lng.dat", "\n"}}, "", "", "1030x770");
    EXPECT_EQ(run.exitCode, 6) << run.All();
    const std::string background = "draw 102 rect 0,0,1030,770 pen=solid/2/#FFFFD2 brush=#FFFFD2";
    EXPECT_EQ(run.Starting(background).size(), 2u) << "one erase before start-up, one forced after it\n" << run.All();
    for (const char* line : {
             "show 102 \"\" rect=0,0,1030,770 maximized focus=none",
             // IMPACT 30 pt is 40 pixels high here, 24 wide a letter.
             "draw 102 text \"velmorix\" at=51,38 clip=51,38,979,732 font=\"IMPACT\"/40 color=#008080 transparent "
             "format=0x20 shown=\"velmorix\"",
             // One letter width (6) right of the name (51 + 192), bottom at half its height (38 + 20).
             "draw 102 text \"R\" at=249,49 clip=249,0,979,58 font=\"IMPACT\"/9 color=#008080 transparent "
             "format=0x28 shown=\"R\"",
             "draw 102 ellipse 248,50,257,59 pen=solid/2/#008080 brush=hollow",
             // 1.5 times the 17-pixel line height, truncated: 25 pixels between the lines.
             "draw 102 text \"Erste Zeile\" at=51,78 clip=51,78,979,732 font=\"ARIAL\"/17 color=#008080 "
             "transparent format=0x20 shown=\"Erste Zeile\"",
             "draw 102 text \"Zweite Zeile\" at=51,103 clip=51,103,979,732 font=\"ARIAL\"/17 color=#008080 "
             "transparent format=0x20 shown=\"Zweite Zeile\"",
             "draw 102 text \"Dritte Zeile\" at=51,128 clip=51,128,979,732 font=\"CURIER\"/12 color=#000000 "
             "transparent format=0x20 shown=\"Dritte Zeile\"",
             "end 102 result=1",
             "outcome 6 failed",
             "exit 6",
         }) {
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.All();
    }
    EXPECT_TRUE(std::filesystem::is_empty(machine.Host("Temp"))) << "workspace left behind";
}

// Guards the cases that paint less: a package without members of its own (velpack
// gives it only the checksum member) paints the name and sign without lines, as
// does one without "banner.dat";
// a two-line banner paints two; a line longer than the text area is cut at its
// right edge, not wrapped.
TEST(Paint, PartialBanners)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> members;
        size_t texts;         // drawn texts: name, sign, banner lines
        const char* answers;  // without "lng.dat" the driver ends with the installation error box
    } cases[] = {
        {"no members", {}, 2, "box \"Fehler in der Installationsdatei\" OK\n"},
        {"no banner member", {{"Other.txt", "x"}, {"lng.dat", "\n"}}, 2, ""},
        {"two lines", {{"banner.dat", "Eins\nZwei\n"}, {"lng.dat", "\n"}}, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine machine;
        const auto run = RunSetup(machine, c.members, c.answers);
        EXPECT_EQ(run.exitCode, 6) << run.All();
        EXPECT_EQ(run.Starting("draw 102 text ").size(), c.texts) << run.All();
        EXPECT_EQ(run.Starting("draw 102 rect ").size(), 2u) << run.All();
    }

    TempMachine machine;
    const std::string longLine(100, 'W');  // 100 letters of 11 pixels in a text area of 922: 83 fit
    const auto run = RunSetup(machine, {{"banner.dat", longLine + "\n"}, {"lng.dat", "\n"}}, "");
    const auto texts = run.Starting("draw 102 text \"WWW");
    ASSERT_EQ(texts.size(), 1u) << run.All();
    EXPECT_NE(texts[0].find("shown=\"" + std::string(83, 'W') + "\""), std::string::npos) << texts[0];
}

}  // namespace
