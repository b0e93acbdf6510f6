// Patterns of the program's dialogs: a subclassed status label that paints its own text, a box from a worker, pictures.
#include "ScriptUi.h"

#include "res/SetupResources.h"

namespace {

// A status line subclassed with its own painting: WM_SETTEXT stored by the default and then
// invalidated, the background filled, the text drawn shortened in the middle of a path.
class EllipsisLabel : public CWnd {
public:
    EllipsisLabel() { MapMessage(WM_SETTEXT, &EllipsisLabel::OnSetText); }
    int pathEllipsis = 1;

protected:
    LRESULT OnSetText(WPARAM, LPARAM)
    {
        Default();
        Invalidate(TRUE);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        return TRUE;
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        if (CWnd* parent = GetParent())
            dc.SelectObject(parent->GetFont());
        CRect r;
        GetClientRect(&r);
        CString text;
        GetWindowText(text);
        DrawTextEx(dc.GetSafeHdc(), text.GetBuffer(text.GetLength()), text.GetLength(), &r,
                   (pathEllipsis ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS) | DT_NOPREFIX | DT_VCENTER, nullptr);
        text.ReleaseBuffer();
    }
};

class StatusDlg : public CDialog {
public:
    StatusDlg() : CDialog(StatusTemplate(), 133) {}
    static DialogTemplate StatusTemplate()
    {
        DialogItemTemplate line = Item("STATIC", 1004, "");
        line.cx = 100;
        return Template("Fortgang", {line, Item("msctls_progress32", 1007, "")});
    }
    EllipsisLabel label;
    CString fileText;
    int answer = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1004, label);
        DDX_Text(pDX, 1004, fileText);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CWinThread* worker = AfxBeginThread(&StatusDlg::Work, this);
        worker->m_bAutoDelete = TRUE;
        return TRUE;
    }
    static UINT Work(LPVOID param)
    {
        auto* self = static_cast<StatusDlg*>(param);
        self->fileText = "C:\\Programme\\Velmorix R15.0\\Support\\acadmod.dll";
        self->UpdateData(FALSE);
        self->answer = ::MessageBox(self->m_hWnd, "Datei kann nicht entpackt werden", "Fehler", MB_RETRYCANCEL | MB_ICONERROR);
        self->PostMessage(WM_CLOSE);
        return 0;
    }
};

}  // namespace

// Guards the subclassed status line: its WM_SETTEXT goes through the object and the default
// (so the status update is recorded), it is repainted with its own erase and paint, and a long
// path is shortened in the middle; and a box a worker shows is answered on the user-interface
// thread, owned by the dialog, while the worker waits.
TEST(Patterns, ThreadedSubclassedStatusLineAndWorkerBox)
{
    ScriptUi ui("box \"entpackt\" CANCEL\n");
    StatusDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.answer, IDCANCEL);
    EXPECT_TRUE(ui.Has("status 133:1004 #1 \"C:\\\\Programme\\\\Velmorix R15.0\\\\Support\\\\acadmod.dll\"")) << ui.All();
    EXPECT_TRUE(ui.Has("box owner=133 flags=0x15 caption=\"Fehler\" text=\"Datei kann nicht entpackt werden\"")) << ui.All();
    // 5..105 x 5..19 dialog units of an 8-point font (7 x 11 px) are 9..184 x 7..26 px: 25 characters of 7 px.
    EXPECT_TRUE(ui.Has("draw 133:1004 fill 0,0,175,19 #C0C0C0")) << ui.All();
    EXPECT_TRUE(ui.Has("draw 133:1004 text \"C:\\\\Program...\\\\acadmod.dll\" at=0,0 clip=0,0,175,19 "
                       "font=\"MS Sans Serif\"/11 color=#000000 opaque format=0x4804 shown=\"C:\\\\Program...\\\\acadmod.dll\""))
        << ui.All();
}

// Guards pictures from the resource module in force: a bitmap loaded by id shown in a static
// picture control, the template's own picture id, and the icon of LoadIcon.
TEST(Patterns, BitmapsAndIconsFromResources)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    class PictureDlg : public CDialog {
    public:
        PictureDlg() : CDialog(129) {}
        CBitmap bitmap;
        CStatic picture;
        SIZE size{};
        void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1000, picture); }
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            if (bitmap.LoadBitmap(132))
                picture.SetBitmap(bitmap);
            size = bitmap.GetSize();
            return TRUE;
        }
    };
    ScriptUi ui("dialog 129 click OK\n");
    PictureDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_GT(dialog.size.cx, 0);
    EXPECT_TRUE(ui.Lines("control 129:1000 STATIC").size() == 1 && ui.Lines("control 129:1000 STATIC")[0].find("image=132") != std::string::npos)
        << ui.All();
    CWinApp app;
    EXPECT_EQ(app.LoadIcon(128), reinterpret_cast<HICON>(128));
    EXPECT_EQ(app.LoadIcon(4711), nullptr);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(4711));
}
