// Message boxes through the scripted backend: flags, owners, answers and the buttons a box offers.
#include "ScriptUi.h"

// Guards the flag values and return ids: each box type returns the id of the button named
// in the answer, and the transcript records owner, flags, caption and text.
TEST(MessageBox, AnswersGiveTheirIds)
{
    struct Case {
        UINT flags;
        const char* button;
        int result;
    } cases[] = {
        {MB_OK | MB_ICONERROR, "OK", IDOK},
        {MB_OKCANCEL, "CANCEL", IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING, "IGNORE", IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "NO", IDNO},
        {MB_YESNO | MB_ICONQUESTION, "YES", IDYES},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, "RETRY", IDRETRY},
    };
    for (const Case& c : cases) {
        ScriptUi ui(std::string("box \"abbrechen\" ") + c.button + "\n");
        EXPECT_EQ(MessageBox(nullptr, "Wollen Sie wirklich abbrechen?", "Anfrage", c.flags), c.result) << c.button;
        char flags[32];
        std::snprintf(flags, sizeof flags, "0x%X", c.flags);
        EXPECT_TRUE(ui.Has(std::string("box owner=none flags=") + flags +
                           " caption=\"Anfrage\" text=\"Wollen Sie wirklich abbrechen?\""))
            << ui.All();
    }
}

// Guards matching by caption and the conversion of Windows-1252 texts to UTF-8 in the transcript.
TEST(MessageBox, MatchedByCaptionAndRecordedInUtf8)
{
    ScriptUi ui("box caption \"Fehler\" OK\n");
    // "Datei kann nicht geöffnet werden" in Windows-1252.
    EXPECT_EQ(MessageBox(nullptr, "Datei kann nicht ge\xF6" "ffnet werden", "Fehler", MB_ICONERROR), IDOK);
    EXPECT_TRUE(ui.Has("box owner=none flags=0x10 caption=\"Fehler\" text=\"Datei kann nicht ge\xC3\xB6" "ffnet werden\""))
        << ui.All();
}

// Guards the owner of CWnd::MessageBox and of AfxMessageBox-style boxes shown from a dialog handler.
TEST(MessageBox, OwnedByTheDialogThatShowsIt)
{
    class AskingDlg : public CDialog {
    public:
        AskingDlg() : CDialog(Template("Ask"), 130) {}
        int answer = 0;
        void OnCancel() override
        {
            answer = MessageBox("Wirklich?", "Installations-Abbruch", MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES)
                CDialog::OnCancel();
        }
    };
    ScriptUi ui("dialog 130 click CANCEL\n"
                "box \"Wirklich\" NO\n"
                "dialog 130 click CANCEL\n"
                "box \"Wirklich\" YES\n");
    AskingDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.Lines("box owner=130 flags=0x24").size(), 2u) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0);
}

using MessageBoxDeathTest = ::testing::Test;

// Guards against answering a box with a button it does not show: the run ends with a clear line.
TEST_F(MessageBoxDeathTest, ButtonNotOfferedEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptUi ui("box YES\n");
            MessageBox(nullptr, "Fertig", "Info", MB_OK);
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "the box offers OK, not YES");
}
