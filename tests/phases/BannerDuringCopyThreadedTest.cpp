// Tests that the background window never extracts from the package while the copy worker does:
// a banner whose first line is empty is read again at every erase, but not while a worker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CopyPhaseFixture.h"
#include "platform/afx/AfxWin.h"
#include "src/InstallDlg.h"
#include "src/install/CProgressDlg.h"
#include "src/install/CopyWorker.h"
#include "tests/afx/ScriptUi.h"

namespace {

// The background window without its start-up: a timer runs the copy phase in its progress
// dialog while another thread keeps repainting the background (erase included).
class CopyUnderBackground : public CInstallDlg {
public:
    explicit CopyUnderBackground(vel::test::TempMachine& machine) : m_machine(machine) {}

    std::atomic<int> redrawsDuringWorker{0};
    std::atomic<int> extractionsDuringWorker{0};
    int outcome = -1;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(kCopyTimer, 1, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id != kCopyTimer) {
            CInstallDlg::OnTimer(id);
            return;
        }
        KillTimer(kCopyTimer);
        // The banner has been read (its first line is empty, so it is read at every erase).
        RedrawWindow();
        EXPECT_TRUE(m_machine.HostExists("Work/banner.dat"));
        std::filesystem::remove(m_machine.Host("Work/banner.dat"));

        m_done.store(false);
        CWinThread* painter = AfxBeginThread(&CopyUnderBackground::Paint, this);
        ASSERT_NE(painter, nullptr);
        painter->m_bAutoDelete = FALSE;
        CProgressDlg progress;
        progress.SetWorker(&CopyWorker, &WorkerStop);
        progress.DoModal();
        outcome = progress.Outcome.load();
        m_done.store(true);
        // The painter may be inside a repaint carried over to this thread: wait serving it.
        painter->Wait(INFINITE);
        delete painter;
        // Afterwards the banner is read again as before.
        RedrawWindow();
        EXPECT_TRUE(m_machine.HostExists("Work/banner.dat"));
        EndDialog(IDOK);
    }

private:
    static UINT Paint(LPVOID param)
    {
        auto* self = static_cast<CopyUnderBackground*>(param);
        while (!self->m_done.load()) {
            const bool before = CProgressDlg::WorkerActive();
            self->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            if (before && CProgressDlg::WorkerActive()) {
                ++self->redrawsDuringWorker;
                if (self->m_machine.HostExists("Work/banner.dat"))
                    ++self->extractionsDuringWorker;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }

    static constexpr UINT_PTR kCopyTimer = 77;
    std::atomic<bool> m_done{false};
    vel::test::TempMachine& m_machine;
};

class BannerDuringCopyTest : public vel::test::CopyPhaseTest {};

// Guards against two extractions at once: repaints during the copy use the banner lines they
// have, and every installed file is whole.
TEST_F(BannerDuringCopyTest, ThreadedRepaintsDuringCopyExtractNothing)
{
    std::map<std::string, vel::test::Member> members = {{"banner.dat", {"\r\nZweite Zeile\r\n"}}};
    std::string script;
    for (int i = 0; i < 12; ++i) {
        std::string bytes(200000, '\0');
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>((j * (i + 3)) ^ (j >> 7));
        const std::string name = "file" + std::to_string(i) + ".bin";
        members[name] = {bytes};
        script += "0" + name + "=mymod\\" + name + "\n";
    }
    Package(members);
    OpenScript();
    CopyScript(script);
    ScriptUi ui("");
    CopyUnderBackground window(machine);
    window.DoModal();
    EXPECT_EQ(window.outcome, 0);
    EXPECT_GT(window.redrawsDuringWorker.load(), 0);
    EXPECT_EQ(window.extractionsDuringWorker.load(), 0);
    for (const auto& [name, member] : members) {
        if (name != "banner.dat") {
            EXPECT_EQ(machine.ReadHostFile("Dest/mymod/" + name), member.bytes) << name;
        }
    }
    // Line 2 is painted under the name, also while the worker runs.
    EXPECT_GT(ui.Lines("draw 102 text \"Zweite Zeile\"").size(), 2u) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

}  // namespace
