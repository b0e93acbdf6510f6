// The program's pages on a terminal as a user reads them: the host list's columns and heads, texts wrapped and whole, the edges.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSession.h"
#include "platform/afx/AfxWin.h"
#include "platform/afx/CListBox.h"

namespace {

// A dialog of the program's resources, filled by `init`, telling another thread its handle once it exists.
class PageDlg : public CDialog {
public:
    PageDlg(UINT id, std::function<void(PageDlg&)> init) : CDialog(id), m_init(std::move(init)) {}
    std::atomic<HWND> handle{nullptr};
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_init(*this);
        handle = m_hWnd;
        return TRUE;
    }

private:
    std::function<void(PageDlg&)> m_init;
};

// Runs `dialog` while `user` looks at the terminal; the dialog is closed (WM_CLOSE) when `user` returns.
void RunPage(PageDlg& dialog, const std::function<void()>& user)
{
    std::thread driver([&] {
        while (!dialog.handle.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        user();
        ::PostMessage(dialog.handle.load(), WM_CLOSE, 0, 0);
    });
    dialog.DoModal();
    driver.join();
}

// The column (in characters) of byte offset `at` of a UTF-8 line.
int ColumnOf(const std::string& line, size_t at)
{
    int column = 0;
    for (size_t i = 0; i < at && i < line.size(); ++i)
        column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return column;
}

// The first line holding `text`, and the column where it begins there (-1 when none holds it).
int ColumnOfText(const std::vector<std::string>& lines, const std::string& text, size_t* row = nullptr)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t at = lines[i].find(text);
        if (at != std::string::npos) {
            if (row)
                *row = i;
            return ColumnOf(lines[i], at);
        }
    }
    return -1;
}

std::vector<std::string> VtScreenLines(ConsoleSession& session)
{
    std::vector<std::string> out;
    const std::string screen = session.Screen();
    size_t at = 0;
    while (at <= screen.size()) {
        const size_t end = screen.find('\n', at);
        out.push_back(screen.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

void FillHostList(PageDlg& d)
{
    auto* list = static_cast<CListBox*>(d.GetDlgItem(1014));
    const int stops[] = {62, 100, 141};
    list->SetTabStops(3, stops);
    list->AddString("AutoCAD 2000\t15.0\tDeutsch\tC:\\Program Files\\AutoCAD 2000");
    list->AddString("AutoCAD 2000i\t15.0\tEnglish\tC:\\Program Files\\AutoCAD 2000i");
    list->SetCurSel(0);
}

}  // namespace

// Guards the host page on a terminal: at 80 x 24 the heading was cut to
// "Lokalisatio", both locations showed as "C:\Program Files\", the hint broke
// inside a word and lost its last one, and Cancel touched the frame; at every
// size the heads stood right of their data. The columns stand at the list's
// tab stops, each head over its column, a cut location keeps what tells the
// two apart, and the hint is whole, broken only between words.
TEST(ConsolePages, HostPageColumnsHeadsAndHintAtEverySize)
{
    for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{100, 30}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        ConsoleSession session(columns, rows);
        ASSERT_TRUE(session.Started()) << session.Error();
        std::vector<std::string> lines;
        PageDlg page(164, FillHostList);
        RunPage(page, [&] {
            // The page is drawn piece by piece: wait for its last pieces, the hint's end and the buttons.
            session.WaitForText("AutoCAD 2000i");
            session.WaitForText("wird.");
            session.WaitForText("Abbrechen");
            lines = VtScreenLines(session);
        });
        const std::string screen = session.Screen();
        size_t headRow = 0, entryRow = 0, secondRow = 0;
        ASSERT_GE(ColumnOfText(lines, "Produktname", &headRow), 0) << screen;
        const int product = ColumnOfText(lines, "AutoCAD 2000 ", &entryRow);
        EXPECT_EQ(ColumnOfText(lines, "Produktname"), product) << screen;
        EXPECT_EQ(ColumnOfText(lines, "Release"), ColumnOfText(lines, "15.0")) << screen;
        EXPECT_EQ(ColumnOfText(lines, "Sprache"), ColumnOfText(lines, "Deutsch")) << screen;
        EXPECT_EQ(ColumnOfText(lines, "Lokalisation"), ColumnOfText(lines, "C:\\")) << screen;
        // The two locations tell the two products apart.
        ColumnOfText(lines, "AutoCAD 2000i", &secondRow);
        const int location = ColumnOfText(lines, "C:\\");
        ASSERT_GE(location, 0) << screen;
        auto from = [&](size_t row) { return lines[row].substr(lines[row].find("C:\\")); };
        EXPECT_NE(from(entryRow), from(secondRow)) << screen;
        EXPECT_NE(from(secondRow).find("2000i"), std::string::npos) << screen;
        // The hint: whole, and broken between words (or after a hyphen).
        EXPECT_TRUE(session.Screen().find("wird.") != std::string::npos) << screen;
        EXPECT_EQ(screen.find("Versione\n"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("<Abbrechen>\xE2\x94\x82"), std::string::npos) << "Cancel touches the frame\n" << screen;
    }
}

// Guards the text pages' edges at 80 x 24: the key help was cut ("...letter
// or"), the separator ran into the right frame, a button whose text has an
// arrow showed doubled brackets ("<Next >>", "<< Back>"), the left 25 columns
// (the picture's place, which a terminal cannot show) stayed empty, and the
// focused text showed no sign of its focus.
TEST(ConsolePages, TextPageEdgesAt80x24)
{
    ConsoleSession session(80, 24);
    ASSERT_TRUE(session.Started()) << session.Error();
    std::string screen;
    std::string afterTab;
    PageDlg page(129, [](PageDlg& d) {
        d.SetDlgItemText(1001, "Welcome to the installation of the demo module. This text is long enough to wrap.");
        d.SetDlgItemText(1046, "< &Back");
        d.SetDlgItemText(IDOK, "&Next >");
        d.SetDlgItemText(IDCANCEL, "Cancel");
    });
    RunPage(page, [&] {
        // The page is drawn piece by piece: wait for the text and the buttons.
        session.WaitForText("Welcome");
        session.WaitForText("<Next >");
        session.WaitForText("< Back>");
        session.WaitForText("Cancel");
        screen = session.Screen();
        for (int i = 0; i < 6 && session.Backend().FocusedControlId() != 1001; ++i)
            session.Press(keys::kTab);
        afterTab = session.Output();
    });
    std::vector<std::string> lines;
    for (size_t at = 0; at <= screen.size();) {
        const size_t end = screen.find('\n', at);
        lines.push_back(screen.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    EXPECT_NE(screen.find("<Next >"), std::string::npos) << screen;
    EXPECT_NE(screen.find("< Back>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(">>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("<<"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\xE2\x94\x80\xE2\x94\x82"), std::string::npos) << "the separator runs into the frame\n" << screen;
    // The help line says all it has to say.
    ASSERT_FALSE(lines.empty());
    size_t help = lines.size();
    while (help > 0 && lines[help - 1].find("Tab") == std::string::npos)
        --help;
    ASSERT_GT(help, 0u) << screen;
    EXPECT_NE(lines[help - 1].find("entry"), std::string::npos) << screen;
    // The text takes the picture's place.
    EXPECT_LT(ColumnOfText(lines, "Welcome"), 20) << screen;
    // Focused, the text shows the cursor.
    EXPECT_EQ(session.Backend().FocusedControlId(), 1001);
    EXPECT_GT(afterTab.rfind("\x1b[?25h"), afterTab.rfind("\x1b[?25l")) << "no cursor on the focused text";
}

// Guards the console after a resize: at 60 x 20 the buttons ran into each
// other ("<Fortsetze><Abbrechen>"); and a dialog stayed where it was on the
// old size instead of being centred on the new one.
TEST(ConsolePages, AfterAResizeButtonsStayApartAndTheDialogIsCentred)
{
    ConsoleSession session(80, 24);
    ASSERT_TRUE(session.Started()) << session.Error();
    std::string small, large;
    PageDlg page(129, [](PageDlg& d) { d.SetDlgItemText(1001, "Willkommen."); });
    RunPage(page, [&] {
        session.WaitForText("Willkommen.");
        session.Resize(60, 20);
        session.WaitFor([](const VtScreen& s) { return s.Lines().size() <= 20 && s.Contains("Abbrechen"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        small = session.Screen();
        session.Resize(120, 40);
        session.WaitFor([](const VtScreen& s) { return s.Lines().size() > 24 && s.Contains("Abbrechen"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        large = session.Screen();
    });
    EXPECT_EQ(small.find("><"), std::string::npos) << small;
    EXPECT_NE(small.find("<Abbrechen>"), std::string::npos) << small;
    // Centred: as many columns left of the frame as right of it (give or take one).
    const size_t row = large.find("\xE2\x94\x8C");  // the frame's top left corner
    ASSERT_NE(row, std::string::npos) << large;
    const size_t lineStart = large.rfind('\n', row) == std::string::npos ? 0 : large.rfind('\n', row) + 1;
    const std::string line = large.substr(lineStart, large.find('\n', row) - lineStart);
    const int left = ColumnOf(line, row - lineStart);
    const int right = 120 - ColumnOf(line, line.size());
    EXPECT_LE(std::abs(left - right), 2) << large;
}
