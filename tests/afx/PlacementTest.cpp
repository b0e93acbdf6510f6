// Where a dialog opens: the system's rule for the template's position, DS_ABSALIGN and DS_CENTER, and the owner's active popup.
#include "ScriptUi.h"

#include <functional>

namespace {

constexpr DWORD kDsAbsAlign = 0x0001;

// A dialog whose button 100 runs `onClick`.
class RunnerDlg : public CDialog {
public:
    RunnerDlg(UINT id, CWnd* owner, short x, short y)
        : CDialog(Placed(Template("Runner", {Item("BUTTON", 100, "Weiter")}), x, y, 0), id, owner)
    {
        MapCommand(BN_CLICKED, 100, &RunnerDlg::OnRun);
    }
    static DialogTemplate Placed(DialogTemplate t, short x, short y, DWORD style)
    {
        t.x = x;
        t.y = y;
        t.style |= style;
        return t;
    }
    std::function<void()> onClick;

private:
    void OnRun() { onClick(); }
};

// A dialog that notes where it was put and ends at once.
class ProbeDlg : public CDialog {
public:
    ProbeDlg(CWnd* owner, short x, short y, DWORD style)
        : CDialog(RunnerDlg::Placed(Template("Probe"), x, y, style), 600, owner)
    {
    }
    RECT rect{};
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        GetWindowRect(&rect);
        EndDialog(IDOK);
        return TRUE;
    }
};

RECT RectOf(CWnd& window)
{
    RECT r{};
    window.GetWindowRect(&r);
    return r;
}

}  // namespace

// Guards the placement rule: a template's position is relative to the owner's
// client area unless DS_ABSALIGN makes it the screen's; DS_CENTER centres on
// the work area whatever the owner; and a dialog whose owner is disabled by a
// modal dialog over it (the overwrite question a worker asks in the main
// window's name while the progress dialog runs) is placed against that dialog,
// where the user looks, not at the top left of the maximised main window.
TEST(Placement, TemplatePositionOwnerClientAreaAbsAlignCenterAndTheActivePopup)
{
    ScriptUi ui("dialog 500 click 100\n"
                "dialog 501 click 100\n"
                "dialog 501 click OK\n"
                "dialog 500 click OK\n");
    RunnerDlg main(500, nullptr, 20, 10);
    RunnerDlg progress(501, &main, 40, 30);
    main.onClick = [&] { progress.DoModal(); };
    const SIZE screen = ui.Backend().ScreenSize();
    const FontMetrics m = ui.Backend().MeasureFont(FontSpec{"MS Sans Serif", MulDiv(80, 96, 720), FW_NORMAL, false});
    const int dx = MulDiv(8, m.averageWidth, 4);
    const int dy = MulDiv(4, m.height, 8);
    struct Case {
        const char* name;
        bool ownedByMain;  // else owned by the progress dialog
        short x, y;
        DWORD style;
        std::function<POINT(const RECT& main, const RECT& progress, const RECT& self)> expected;
    };
    const std::vector<Case> cases = {
        {"owned by the running dialog: from its client area", false, 8, 4, 0,
         [&](const RECT&, const RECT& p, const RECT&) { return POINT{p.left + dx, p.top + dy}; }},
        {"DS_ABSALIGN: from the screen's corner", false, 8, 4, kDsAbsAlign,
         [&](const RECT&, const RECT&, const RECT&) { return POINT{dx, dy}; }},
        {"DS_CENTER: on the work area, not on the owner", false, 8, 4, DS_CENTER,
         [&](const RECT&, const RECT&, const RECT& s) {
             return POINT{(screen.cx - (s.right - s.left)) / 2, (screen.cy - (s.bottom - s.top)) / 2};
         }},
        {"owner disabled by a modal dialog over it: placed against that dialog", true, 0, 0, 0,
         [](const RECT&, const RECT& p, const RECT&) { return POINT{p.left, p.top}; }},
        {"past the screen's edge: kept on the screen", false, 2000, 2000, 0,
         [&](const RECT&, const RECT&, const RECT& s) {
             return POINT{screen.cx - (s.right - s.left), screen.cy - (s.bottom - s.top)};
         }},
    };
    std::vector<std::string> failures;
    progress.onClick = [&] {
        for (const Case& c : cases) {
            ProbeDlg probe(c.ownedByMain ? static_cast<CWnd*>(&main) : &progress, c.x, c.y, c.style);
            probe.DoModal();
            const POINT want = c.expected(RectOf(main), RectOf(progress), probe.rect);
            if (probe.rect.left != want.x || probe.rect.top != want.y)
                failures.push_back(std::string(c.name) + ": at " + std::to_string(probe.rect.left) + "," +
                                   std::to_string(probe.rect.top) + ", not " + std::to_string(want.x) + "," +
                                   std::to_string(want.y));
        }
    };
    EXPECT_EQ(main.DoModal(), IDOK);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}
