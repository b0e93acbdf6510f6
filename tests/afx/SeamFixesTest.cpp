// Faults of the user-interface layer found in review: stalls, device contexts, message boxes, carried calls, answer files.
#include "ScriptUi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/afx/AfxResource.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"
#include "platform/win/WinError.h"
#include "platform/win/WinReg.h"
#include "res/SetupResources.h"
#include "tests/support/TempMachine.h"

namespace {

constexpr UINT WM_PING = WM_USER + 20;

// A dialog whose OnInitDialog runs `init`; WM_PING counts and runs `ping`.
class HookDlg : public CDialog {
public:
    HookDlg() : CDialog(Template("Hook"), 50) { MapMessage(WM_PING, &HookDlg::OnPing); }
    std::function<void(HookDlg&)> init;
    std::function<void()> ping;
    std::atomic<int> pings{0};
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (init)
            init(*this);
        return TRUE;
    }

private:
    LRESULT OnPing(WPARAM, LPARAM)
    {
        ++pings;
        if (ping)
            ping();
        return 1;
    }
};

UINT SleepForever(LPVOID)
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

// Guards the stall detection: the modal loop's own reads of its state once
// counted as events, so a dialog waiting on a worker that never reports ran
// for ever. It must end with exit 65 within the stall timeout.
TEST(ScriptStall, DialogWaitingOnASilentWorkerEndsWith65)
{
    EXPECT_EXIT(
        {
            // A hang ends the child with 99, so that the test fails instead of hanging.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(99);
            }).detach();
            ScriptUi ui("dialog 50 after 1 click OK\n");
            ui.Backend().SetStallTimeout(std::chrono::milliseconds(300));
            HookDlg dialog;
            dialog.init = [](HookDlg&) { AfxBeginThread(&SleepForever, nullptr); };
            dialog.DoModal();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "stalled");
}

namespace {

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

}  // namespace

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

// Guards ReleaseDC: it released (deleted) any device context it was given,
// and read the pointer after deleting it; a context of another window is not
// its to release.
TEST(DeviceContext, ReleaseDCReleasesOnlyItsOwnContext)
{
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [](HookDlg& self) {
        CDC* dc = self.GetDC();
        CWnd* ok = self.GetDlgItem(IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->ReleaseDC(dc), 0);
        EXPECT_EQ(self.ReleaseDC(nullptr), 0);
        EXPECT_EQ(self.ReleaseDC(dc), 1);
        self.EndDialog(IDOK);
    };
    dialog.DoModal();
}

namespace {

UINT DrawFromWorker(LPVOID param)
{
    auto* dialog = static_cast<HookDlg*>(param);
    CDC* dc = dialog->GetDC();
    dc->Rectangle(1, 2, 30, 40);
    int height = 0;
    int width = 0;
    dc->GetTextMetrics(height, width);
    dialog->ReleaseDC(dc);
    dialog->PostMessage(WM_CLOSE, 0, 0);
    return static_cast<UINT>(height);
}

}  // namespace

// Guards GetDC/CClientDC on a worker: they read the window table there
// (a data race with the user-interface thread); the reads and the drawing are
// carried over, and the drawing reaches the backend at once.
TEST(DeviceContextThreaded, WorkerDrawsThroughAClientContext)
{
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [](HookDlg& self) { AfxBeginThread(&DrawFromWorker, &self); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(ui.Has("draw 50 rect 1,2,30,40 pen=solid/1/#000000 brush=#FFFFFF")) << ui.All();
}

// Guards the platform's default caption: a box without a caption shows the
// system's word, not a text of the program ("Fehler" of its string table).
TEST(MessageBoxCaption, WithoutCaptionTheSystemsWord)
{
    ScriptUi ui("box caption \"Error\" OK\n");
    EXPECT_EQ(::MessageBox(nullptr, "Text", nullptr, MB_OK), IDOK);
    EXPECT_TRUE(ui.Has("box owner=none flags=0x0 caption=\"Error\" text=\"Text\"")) << ui.All();
}

namespace {

struct TransactionArgs {
    HWND window;
    LRESULT result = -1;
    DWORD error = 0;
};

UINT SendInsideTransaction(LPVOID param)
{
    auto* args = static_cast<TransactionArgs*>(param);
    if (RegBeginTransaction() != 0)
        return 1;
    args->result = ::SendMessage(args->window, WM_PING, 0, 0);
    args->error = GetLastError();
    RegEndTransaction(FALSE);
    ::PostMessage(args->window, WM_CLOSE, 0, 0);
    return 0;
}

// A dialog whose worker carries a call to it while holding a registry transaction.
int CarryInsideTransaction(TransactionArgs& args)
{
    vel::test::TempMachine machine;
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [&](HookDlg& self) {
        args.window = self.m_hWnd;
        AfxBeginThread(&SendInsideTransaction, &args);
    };
    dialog.DoModal();
    return dialog.pings.load();
}

}  // namespace

// Guards the carried calls against a deadlock with the registry store: a
// worker inside a registry transaction holds the store's lock, so carrying a
// call to the user-interface thread (which may read the registry) is refused:
// an assertion in a debug build, an error (ERROR_POSSIBLE_DEADLOCK) otherwise.
TEST(RegistryTransaction, CarriedCallInsideATransactionIsRefused)
{
    EXPECT_EQ(RegTransactionDepth(), 0);
    TransactionArgs args;
#ifdef NDEBUG
    EXPECT_EQ(CarryInsideTransaction(args), 0);
    EXPECT_EQ(args.result, 0);
    EXPECT_EQ(args.error, ERROR_POSSIBLE_DEADLOCK);
#else
    EXPECT_DEATH(CarryInsideTransaction(args), "registry transaction");
#endif
    // Outside a transaction the same call is carried.
    vel::test::TempMachine machine;
    ASSERT_EQ(RegBeginTransaction(), 0);
    EXPECT_EQ(RegTransactionDepth(), 1);
    EXPECT_EQ(RegEndTransaction(TRUE), 0);
    EXPECT_EQ(RegTransactionDepth(), 0);
    EXPECT_NE(RegEndTransaction(TRUE), 0);  // none held
}

// Guards the answer file's limits: a directory, a file larger than 1 MiB and
// one that never ends (a device, a pipe that keeps writing) are refused with
// exit 64 and a message naming the file, never read without end.
TEST(AnswerFileLimits, DirectoryLargeAndEndlessFilesAreRefused)
{
    const std::string dir = ::testing::TempDir() + "answers-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    auto open = [](const std::string& path, std::string& error) {
        int exitCode = 0;
        std::unique_ptr<UiBackend> backend = ScriptBackend::Open(path, "", error, exitCode);
        return backend ? 0 : exitCode;
    };
    std::string error;
    EXPECT_EQ(open(dir, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    EXPECT_EQ(open("/dev/zero", error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("/dev/zero' is larger than 1 MiB"), std::string::npos) << error;

    const std::string exact = dir + "/exact.txt";
    std::ofstream(exact, std::ios::binary) << std::string(kMaxAnswerFileSize, '\n');
    EXPECT_EQ(open(exact, error), 0) << error;
    const std::string over = dir + "/over.txt";
    std::ofstream(over, std::ios::binary) << std::string(kMaxAnswerFileSize + 1, '\n');
    EXPECT_EQ(open(over, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("over.txt' is larger than 1 MiB"), std::string::npos) << error;

    // A pipe whose writer never stops.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (!out)
            return;
        const std::string chunk(4096, '\n');
        while (std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size()) {
        }
        std::fclose(out);
    });
    EXPECT_EQ(open(fifo, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("is larger than 1 MiB"), std::string::npos) << error;
    writer.join();
    std::filesystem::remove_all(dir);
}

// Guards the completeness of the notifications: a control destroyed while
// its dialog is shown is reported, so that a backend drops what it shows of it.
TEST(SeamNotifications, ControlDestroyedWhileShownIsReported)
{
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [](HookDlg& self) { self.PostMessage(WM_PING, 0, 0); };
    dialog.ping = [&] {
        dialog.GetDlgItem(IDOK)->SendMessage(WM_CLOSE, 0, 0);
        EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
        dialog.EndDialog(IDCANCEL);
    };
    dialog.DoModal();
    EXPECT_TRUE(ui.Has("destroy 50:1")) << ui.All();
    EXPECT_TRUE(ui.Has("end 50 result=2")) << ui.All();
}

// Guards the end of a backend's life: the thread stays the user-interface
// thread, so a late box or metric (a destructor at the program's end) runs
// here and gives its "nothing" result instead of aborting as a carried call
// with no thread to carry it to.
TEST(SeamLifetime, CallsAfterTheBackendIsRemovedStillRunHere)
{
    { ScriptUi ui(""); }
    EXPECT_EQ(::MessageBox(nullptr, "Text", "Caption", MB_OK), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

// Guards the focus across a modal child: when the child ends, the focus goes
// back to the owner's control that had it (and the backend is told), so the
// keyboard keeps working on the owner.
TEST(SeamNotifications, FocusReturnsToTheOwnerAfterAModalChild)
{
    ScriptUi ui("dialog 51 click OK\n");
    HookDlg owner;
    int focusAfter = 0;
    owner.init = [&](HookDlg& self) { self.PostMessage(WM_PING, 0, 0); };
    owner.ping = [&] {
        owner.GetDlgItem(IDCANCEL)->SetFocus();
        CDialog child(Template("Kind"), 51, &owner);
        EXPECT_EQ(child.DoModal(), IDOK);
        CWnd* focus = CWnd::GetFocus();
        focusAfter = focus ? focus->GetDlgCtrlID() : 0;
        owner.EndDialog(IDOK);
    };
    owner.DoModal();
    EXPECT_EQ(focusAfter, IDCANCEL);
    const std::vector<std::string> focus = ui.Lines("focus ");
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), "focus 50:2") << ui.All();
    EXPECT_TRUE(ui.Has("enable 50 off")) << ui.All();
    EXPECT_TRUE(ui.Has("enable 50 on")) << ui.All();
}

// Guards the pictures a backend draws: the host hands out a bitmap's bytes
// from the resource module in force (the program's own here), so a backend
// needs no call into the class library besides the seam.
TEST(SeamResources, BitmapBitsFromTheModuleInForce)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    ScriptUi ui("");
    std::vector<uint8_t> dib;
    uintptr_t module = 0;
    const UiHost& host = DialogManager::Get();
    ASSERT_TRUE(host.BitmapBits(132, dib, module));
    EXPECT_GE(dib.size(), 40u);  // at least its BITMAPINFOHEADER
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(module, reinterpret_cast<uintptr_t>(AfxGetInstanceHandle()));
    EXPECT_FALSE(host.BitmapBits(31999, dib, module));
    EXPECT_TRUE(dib.empty());
}
