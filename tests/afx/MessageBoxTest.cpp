// Message boxes through the scripted backend: flags, owners, answers, the buttons a box offers, its default caption, workers served while it is open.
#include "ScriptUi.h"
#include "HookDlg.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

namespace {

using afxtest::HookDlg;
using afxtest::WM_PING;

// Guards the platform's default caption: a box without a caption shows the
// system's word, not a text of the program ("Fehler" of its string table).
TEST(MessageBoxCaption, WithoutCaptionTheSystemsWord)
{
    ScriptUi ui("box caption \"Error\" OK\n");
    EXPECT_EQ(::MessageBox(nullptr, "Text", nullptr, MB_OK), IDOK);
    EXPECT_TRUE(ui.Has("box owner=none flags=0x0 caption=\"Error\" text=\"Text\"")) << ui.All();
}

// Guards the caption of CWnd::MessageBox without one: the application object's name as it
// stands when the box opens, and no caption without an application object.
TEST(MessageBoxCaption, WindowsBoxTakesTheApplicationsName)
{
    ScriptUi ui("box OK\nbox OK\nbox OK\n");
    CWnd window;
    EXPECT_EQ(window.MessageBox("Ohne"), IDOK);
    {
        CWinApp app("Velmorix Setup");
        EXPECT_EQ(window.MessageBox("Mit"), IDOK);
        app.m_pszAppName = "Anders";
        EXPECT_EQ(window.MessageBox("Umbenannt"), IDOK);
    }
    EXPECT_TRUE(ui.Has("box owner=none flags=0x0 caption=\"\" text=\"Ohne\"")) << ui.All();
    EXPECT_TRUE(ui.Has("box owner=none flags=0x0 caption=\"Velmorix Setup\" text=\"Mit\"")) << ui.All();
    EXPECT_TRUE(ui.Has("box owner=none flags=0x0 caption=\"Anders\" text=\"Umbenannt\"")) << ui.All();
}

// A backend that presses a message box's first button only after a worker's
// call was served while the box was open: a box that does not serve the
// queue never gets its answer.
class ServingBackend : public UiBackend {
public:
    std::atomic<bool>* served = nullptr;
    const char* Name() const override { return "serving"; }
    FontMetrics MeasureFont(const FontSpec& font) override { return FontMetrics{font.height ? font.height : 16, 7}; }
    SIZE TextExtent(const FontSpec& font, const std::string& text) override
    {
        return SIZE{static_cast<LONG>(7 * text.size()), font.height ? font.height : 16};
    }
    SIZE ScreenSize() override { return SIZE{800, 600}; }
    void WindowCreated(const UiWindow&) override {}
    void WindowShown(const UiWindow&) override {}
    void WindowChanged(const UiWindow&, WindowChange) override {}
    void WindowDestroyed(const UiWindow&, INT_PTR) override {}
    void Present(const UiWindow&, const std::vector<DrawOp>&, size_t) override {}
    uint64_t Clock() override { return 0; }
    bool Pump(uint64_t until) override
    {
        const std::vector<UiModal> modals = Host().Modals();
        if (!modals.empty() && modals.back().window->kind == WindowKind::MsgBox && served->load()) {
            const UiWindow* box = modals.back().window;
            return Host().Click(box->children.at(1)->handle) == UiInput::Done;
        }
        if (until == kNoWait)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_woken; });
        m_woken = false;
        return false;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

struct PingArgs {
    HWND window;
    std::atomic<bool>* served;
};

UINT PingOnce(LPVOID param)
{
    auto* args = static_cast<PingArgs*>(param);
    ::SendMessage(args->window, WM_PING, 0, 0);
    return 0;
}

// Guards the worker protocol while a message box is open: the box runs a
// modal loop that keeps serving what workers carry over, so a worker's
// SendMessage during the cancel question is answered (and nothing waits for ever).
TEST(MessageBoxThreaded, ServesAWorkersSendMessageWhileOpen)
{
    std::atomic<bool> served{false};
    auto backend = std::make_unique<ServingBackend>();
    backend->served = &served;
    InstallUiBackend(std::move(backend));
    int answer = 0;
    {
        HookDlg dialog;
        PingArgs args{nullptr, &served};
        dialog.ping = [&] { served = true; };
        dialog.init = [&](HookDlg& self) {
            args.window = self.m_hWnd;
            CWinThread* worker = AfxBeginThread(&PingOnce, &args);
            ASSERT_NE(worker, nullptr);
            worker->m_bAutoDelete = FALSE;
            answer = self.MessageBox("Wollen Sie?", "Frage", MB_YESNO);
            WaitForSingleObject(worker->m_hThread, INFINITE);
            delete worker;
            self.EndDialog(IDOK);
        };
        dialog.DoModal();
        EXPECT_EQ(dialog.pings.load(), 1);
    }
    InstallUiBackend(nullptr);
    EXPECT_TRUE(served.load());
    EXPECT_EQ(answer, IDYES);
}

}  // namespace
