// The GUI backend's parts: font mapping and metrics, texts at the edge, bitmaps, and the wake queue.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/ResourceModule.h"
#include "platform/ui/gui/GuiDisplay.h"
#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiImage.h"
#include "platform/ui/gui/GuiText.h"
#include "platform/ui/gui/GuiWaker.h"
#include "res/SetupResources.h"

namespace {

void NeedDisplay()
{
    std::string error;
    ASSERT_TRUE(GuiDisplay::Open(error)) << error;
}

// Guards the face table: the program's faces reach the installed metric-compatible
// fonts, and a name the font library would answer with a symbol font never does.
TEST(GuiFonts, FacesMapToInstalledFontsAndNeverToASymbolFont)
{
    NeedDisplay();
    struct Case {
        const char* face;
        int weight;
        const char* file;
    } cases[] = {
        {"MS Sans Serif", 400, "LiberationSans-Regular.ttf"},
        {"ARIAL", 400, "LiberationSans-Regular.ttf"},
        {"arial", 700, "LiberationSans-Bold.ttf"},
        {"CURIER", 400, "LiberationMono-Regular.ttf"},
        {"IMPACT", 400, "DejaVuSansCondensed-Bold.ttf"},
        {"Wingdings", 400, "LiberationSans-Regular.ttf"},   // unknown: never the symbol font fontconfig offers
        {"Symbol", 400, "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        GuiFonts::Select(c.face, 11, c.weight, false);
        EXPECT_EQ(std::filesystem::path(GuiFonts::CurrentFile()).filename().string(), c.file) << c.face;
    }
}

// The dialog base units come from the real font: the average width as the
// system computes it from the 52 letters, and the line height.
TEST(GuiFonts, MetricsAreMeasuredFromTheFont)
{
    NeedDisplay();
    const GuiFonts::Metrics small = GuiFonts::Measure("MS Sans Serif", 11, 400, false);
    const int letters = GuiFonts::Width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_NEAR(small.averageWidth, (letters / 26 + 1) / 2, 1);
    EXPECT_GE(small.height, 12);
    EXPECT_LE(small.height, 15);
    const GuiFonts::Metrics big = GuiFonts::Measure("IMPACT", 40, 400, false);
    EXPECT_GT(big.height, 2 * small.height);
    EXPECT_GT(big.averageWidth, 2 * small.averageWidth);
}

TEST(GuiText, WindowsCodePageBecomesUtf8IncludingTheBytes80To9F)
{
    EXPECT_EQ(GuiText::Utf8("\xC4\xD6\xDC\xE4\xF6\xFC\xDF"), "ÄÖÜäöüß");
    EXPECT_EQ(GuiText::Utf8("\x80 \x8A \x9A \x84\x93"), "€ Š š „“");
    EXPECT_EQ(GuiText::Ansi("Grüße €"), "Gr\xFC\xDF" "e \x80");
    EXPECT_EQ(GuiText::Ansi("a\xE2\x80\x8B" "b"), "ab");  // a zero-width space has no code: dropped
}

TEST(GuiText, MnemonicMarksTheLetterAfterTheAmpersand)
{
    struct Case {
        const char* text;
        const char* shown;
        int underline;
    } cases[] = {
        {"&Zur\xFC" "ck", "Zur\xFC" "ck", 0},
        {"Ja f\xFC" "r &alle", "Ja f\xFC" "r alle", 7},
        {"Fish && Chips", "Fish & Chips", -1},
        {"Abbrechen", "Abbrechen", -1},
        {"end&", "end&", -1},
    };
    for (const Case& c : cases) {
        const GuiText::Mnemonic m = GuiText::ParseMnemonic(c.text);
        EXPECT_EQ(m.shown, c.shown) << c.text;
        EXPECT_EQ(m.underline, c.underline) << c.text;
    }
}

// An edit control breaks lines at CR LF only: LF-only text is one paragraph, wrapped at blanks.
TEST(GuiText, EditLinesBreakAtCrLfOnlyAndWrapAtBlanks)
{
    auto tenPerChar = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    using V = std::vector<std::string>;
    EXPECT_EQ(GuiText::EditLines("one\r\ntwo\r\n\r\nthree", true, 1000, tenPerChar), (V{"one", "two", "", "three"}));
    EXPECT_EQ(GuiText::EditLines("one\ntwo\nthree", true, 1000, tenPerChar), (V{"one two three"}));
    EXPECT_EQ(GuiText::EditLines("one\ntwo\nthree", false, 50, tenPerChar), (V{"one two three"}));
    EXPECT_EQ(GuiText::EditLines("aaa bbb ccc", true, 60, tenPerChar), (V{"aaa ", "bbb ", "ccc"}));
    EXPECT_EQ(GuiText::EditLines("abcdefgh", true, 30, tenPerChar), (V{"abc", "def", "gh"}));
}

TEST(GuiText, TabStopsPlaceThePiecesOfAListEntry)
{
    auto tenPerChar = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    const auto pieces = GuiText::TabbedPieces("A\tBB\tC\tD", {100, 150}, 48, tenPerChar);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].x, 0);
    EXPECT_EQ(pieces[1].x, 100);
    EXPECT_EQ(pieces[2].x, 150);
    EXPECT_EQ(pieces[3].x, 192);  // past the last stop: the next multiple of the default
    const auto one = GuiText::TabbedPieces("A\tB\tC", {30}, 48, tenPerChar);
    EXPECT_EQ(one[1].x, 30);
    EXPECT_EQ(one[2].x, 60);  // a single stop repeats
}

// The page bitmap of the program's resources (16 colours) decodes to its size;
// damaged headers and short data give an empty picture, never a read past the end.
TEST(GuiImage, DecodesTheResourceBitmapAndRefusesDamagedData)
{
    std::string error;
    auto module = CResourceModule::OpenRes(VelSetupResData(), VelSetupResSize(), error);
    ASSERT_TRUE(module) << error;
    std::vector<uint8_t> dib;
    ASSERT_TRUE(module->FindBitmap(132, dib));
    const GuiImage page = GuiImage::FromDib(dib.data(), dib.size());
    EXPECT_EQ(page.width, 121);
    EXPECT_EQ(page.height, 229);
    ASSERT_EQ(page.rgb.size(), 121u * 229u * 3u);

    for (size_t cut : {size_t(0), size_t(10), size_t(40), dib.size() / 2, dib.size() - 1}) {
        EXPECT_TRUE(GuiImage::FromDib(dib.data(), cut).Empty()) << cut;
    }
    std::vector<uint8_t> damaged = dib;
    damaged[14] = 3;  // 3 bits per pixel does not exist
    EXPECT_TRUE(GuiImage::FromDib(damaged.data(), damaged.size()).Empty());
    damaged = dib;
    damaged[16] = 2;  // run-length compressed: not drawn
    EXPECT_TRUE(GuiImage::FromDib(damaged.data(), damaged.size()).Empty());

    // A 24-bit top-down file with its file header: 2 x 1 pixels, red then blue.
    const uint8_t file[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                            40, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0, 0,
                            8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 255, 255, 0, 0, 0, 0};
    const GuiImage tiny = GuiImage::FromDib(file, sizeof file);
    ASSERT_EQ(tiny.width, 2);
    ASSERT_EQ(tiny.height, 1);
    EXPECT_EQ(tiny.rgb, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
}

// FLTK refuses awake calls beyond 1023 pending ones; 10,000 posts from a
// worker while the user-interface thread does not run its loop must all
// arrive, in order, once it does, and a worker never waits on FLTK meanwhile.
TEST(GuiWaker, NothingIsDroppedWhenAWorkerPostsFarMoreThanFltkKeeps)
{
    NeedDisplay();
    GuiWaker::Init();
    static GuiWaker waker;  // lives as long as FLTK may still call it
    constexpr int kPosts = 10000;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i)
            waker.Post([&seen, i] { seen.push_back(i); });
    });
    worker.join();  // the loop did not run while the worker posted
    EXPECT_LE(waker.AwakesSent(), 1u);
    for (int pass = 0; pass < 100 && seen.size() < static_cast<size_t>(kPosts); ++pass) {
        Fl::wait(0.05);
        waker.RunPending();
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], i);
    // A wake after the loop ran reaches it again.
    bool again = false;
    waker.Post([&] { again = true; });
    for (int pass = 0; pass < 100 && !again; ++pass) {
        Fl::wait(0.05);
        waker.RunPending();
    }
    EXPECT_TRUE(again);
}

// The program with VELMORIX_UI=gui and the environment `display` ("" leaves DISPLAY out): its exit
// code and what it wrote on stderr.
std::pair<int, std::string> RunSetupWith(const std::string& display)
{
    const std::string errFile = "/tmp/velgui-display-" + std::to_string(getpid()) + ".txt";
    std::vector<std::string> env{"VELMORIX_UI=gui", "PATH=/usr/bin:/bin"};
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(VEL_BIN_DIR) + "/velsetup";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, "cannot start " + program};
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(errFile.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// Guards the missing-display rule: asked for the GUI without a display (none named, or no X
// server answers), the program says so in one line and ends with exit code 2.
TEST(GuiDisplay, WithoutADisplayTheGuiEndsWithOneLineAndExitCode2)
{
    for (const std::string& display : {std::string(), std::string(":193")}) {
        const auto [code, err] = RunSetupWith(display);
        EXPECT_EQ(code, 2) << display << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("display"), std::string::npos) << err;
    }
}

}  // namespace
