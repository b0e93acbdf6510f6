// The main background window: its timers, the start-up step, the run step and the painting of the banner.
#include "src/InstallDlg.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CBrush.h"
#include "platform/afx/CDC.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CFont.h"
#include "platform/afx/CPaintDC.h"
#include "platform/afx/CPen.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/WinUser.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "res/resource.h"
#include "src/INSTOOL.h"
#include "src/Workspace.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"
#include "src/wizard/InstallDriver.h"
#include "src/wizard/InstallOutcome.h"

namespace {

// Drives the whole run from two timers on a maximized window. The first tick of one timer prepares
// the workspace, the package index and the package stream; the other keeps ticking until both
// index and stream exist, then runs the installation, releases everything and closes the window.
// PackageArchive and PackageFile are the shared state: a FirstMemberOffset above zero stands for a
// loaded index, and both the run step and the banner wait for it. The banner is drawn while the
// background is erased, with text extracted from the package on first use.
constexpr COLORREF kBackground = RGB(255, 255, 210);
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr const char kProductName[] = "velmorix";
constexpr const char kTrademark[] = "R";
constexpr int kBannerLineCapacity = 2048;

// Shows one of the start-up failures (strings 31, 32, 33) with the error caption.
void ShowStartUpError(CWnd* owner, UINT textId)
{
    CString text;
    CString caption;
    AfxLoadString(textId, text);
    AfxLoadString(IDS_CAPTION_ERROR, caption);
    owner->MessageBox(text, caption, MB_ICONERROR);
}

// Releases the index and forgets it, so that nothing later (a repaint) reads released names.
void ReleaseIndex()
{
    if (PackageArchive.FirstMemberOffset > 0)
        FreeArchiveIndex(PackageArchive);
    // The reset puts the offset back to zero, so a second call frees nothing.
    PackageArchive = PackageArchiveIndex{};
}

}  // namespace

CInstallDlg::CInstallDlg(CWnd* parent) : CDialog(IDD_INSTALL_DIALOG, parent)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

void CInstallDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
}

BOOL CInstallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    WINDOWPLACEMENT placement{};
    // Windows requires the structure's size here: three 4-byte fields, two 8-byte points and a
    // 16-byte rectangle make 44.
    placement.length = 44;
    placement.flags = WPF_RESTORETOMAXIMIZED;
    placement.showCmd = SW_SHOWMAXIMIZED;
    SetWindowPlacement(&placement);

    // Timer messages arrive through the message loop, so neither step can run before this method
    // has returned.
    SetTimer(kStartUpTimer, kStartUpPeriod, nullptr);
    SetTimer(kRunTimer, kRunPeriod, nullptr);
    return TRUE;
}

void CInstallDlg::OnOK()
{
    CDialog::OnOK();
}

void CInstallDlg::OnCancel()
{
    CDialog::OnCancel();
}

BOOL CInstallDlg::StartUp()
{
    // The program's own file: the command line cut where the arguments begin, without quotes.
    CString commandLine = GetCommandLine();
    const char* arguments = AfxGetApp()->m_lpCmdLine ? AfxGetApp()->m_lpCmdLine : "";
    // For "C:\setup.exe" /t=1 the whole line has 19 characters and the arguments 4, so the first
    // 15 are kept, quotes and separating space included. The lower bound of 0 keeps the count from
    // going negative.
    const int programLength = std::max(0, commandLine.GetLength() - static_cast<int>(std::strlen(arguments)));
    CString programPath = commandLine.Left(programLength);
    RemoveChar(programPath.GetBuffer(programPath.GetLength()), '"');
    // Removing quotes shortens the text inside the buffer; this call measures it again up to the
    // terminator.
    programPath.ReleaseBuffer();

    if (CreateWorkspace() != 0) {
        // The outcome is recorded before the message box, which blocks until the user closes it.
        SetInstallOutcome(InstallOutcome::StartUpFailed);
        ShowStartUpError(this, IDS_WORKSPACE_FAILED);
        DeleteWorkspace();
        return FALSE;
    }

    PackageArchive.FirstMemberOffset = 0;
    if (LoadArchiveIndex(programPath, PackageArchive) != 0) {
        SetInstallOutcome(InstallOutcome::StartUpFailed);
        ShowStartUpError(this, IDS_INDEX_FAILED);
        DeleteWorkspace();
        return FALSE;
    }

    PackageFile = crt::fopen(programPath, "rb");
    if (!PackageFile) {
        SetInstallOutcome(InstallOutcome::StartUpFailed);
        ShowStartUpError(this, IDS_PACKAGE_OPEN_FAILED);
        DeleteWorkspace();
        // The index is already loaded at this point, so this path has to release it as well.
        ReleaseIndex();
        return FALSE;
    }

    // The logo is optional: a package without one starts all the same.
    (void)ExtractArchiveMember(PackageArchive, "Logo.bmp", PackageFile, WorkspaceFilePath("logo.bmp"), 1);

    // The index is loaded now, so this immediate erase is the first one that also paints the
    // banner.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

void CInstallDlg::OnTimer(UINT_PTR id)
{
    if (id == kStartUpTimer) {
        // Stopped first, because a message box in StartUp runs its own message loop, where another
        // tick would enter StartUp again.
        KillTimer(kStartUpTimer);
        if (!StartUp())
            EndDialog(IDCANCEL);
        return;
    }
    if (id == kRunTimer)
        RunStep();
}

void CInstallDlg::RunStep()
{
    // Ticks can also arrive while a start-up error is on screen; with the index or the stream
    // absent they do nothing.
    if (PackageArchive.FirstMemberOffset == 0 || !PackageFile)
        return;
    // Stopped before the installation, so that a message loop running inside it cannot start a
    // second one.
    KillTimer(kRunTimer);
    (void)RunInstallation();
    // The index goes before the stream is closed: a repaint from here on skips the banner and so
    // does not read from the stream.
    ReleaseIndex();
    DeleteWorkspace();
    if (PackageFile) {
        crt::fclose(PackageFile);
        PackageFile = nullptr;
    }
    EndDialog(IDOK);
}

void CInstallDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    GetClientRect(&client);
    // The added 1 rounds an odd remainder up: a width of 37 with a 32-pixel icon gives (37 - 32 +
    // 1) / 2 = 3.
    const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CInstallDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

BOOL CInstallDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    CPen pen(PS_SOLID, 2, kBackground);
    CBrush brush(kBackground);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    pDC->Rectangle(&client);
    // The old objects go back before pen and brush are destroyed, since GDI does not delete an
    // object that is still selected.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);

    if (PackageArchive.FirstMemberOffset > 0)
        PaintBanner(pDC);
    // TRUE tells Windows that the background is done, so no default erase follows.
    return TRUE;
}

void CInstallDlg::PaintBanner(CDC* dc)
{
    // Static, so the lines outlast a repaint; a non-empty first line means that the file has been
    // read.
    static CString BannerLine1;
    static CString BannerLine2;
    static CString BannerLine3;

    if (PackageArchive.MemberCount == 0)
        return;

    // The package stream, the decoder and the path buffers serve one
    // extraction at a time: while a worker installs files, the banner is
    // painted with the lines it has and read again only afterwards.
    if (BannerLine1.IsEmpty() && !CProgressDlg::WorkerActive()) {
        const CString bannerPath = WorkspaceFilePath("banner.dat");
        if (ExtractArchiveMember(PackageArchive, "banner.dat", PackageFile, bannerPath, 1) == 0) {
            crt::FILE* banner = crt::fopen(bannerPath, "r");
            if (banner) {
                CString* lines[] = {&BannerLine1, &BannerLine2, &BannerLine3};
                for (CString* line : lines) {
                    char buffer[kBannerLineCapacity];
                    if (!crt::fgets(buffer, sizeof buffer, banner)) {
                        // A file with fewer than three lines leaves the rest empty, and the
                        // drawing loop skips those.
                        line->Empty();
                        continue;
                    }
                    RemoveChar(buffer, '\n');
                    RemoveChar(buffer, '\r');
                    *line = buffer;
                }
                crt::fclose(banner);
            }
        }
    }

    CFont nameFont;
    CFont trademarkFont;
    CFont line1Font;
    CFont line2Font;
    CFont line3Font;
    // Sizes are in tenths of a point: 300 is 30 points.
    nameFont.CreatePointFont(300, "IMPACT", dc);
    trademarkFont.CreatePointFont(70, "IMPACT", dc);
    line1Font.CreatePointFont(130, "ARIAL", dc);
    line2Font.CreatePointFont(130, "ARIAL", dc);
    line3Font.CreatePointFont(90, "CURIER", dc);

    CRect text;
    GetClientRect(&text);
    const int marginX = text.Width() / 20;
    const int marginY = text.Height() / 20;
    text.DeflateRect(marginX, marginY, marginX, marginY);

    CPen pen(PS_SOLID, 2, kTeal);
    CPen* oldPen = dc->SelectObject(&pen);
    // With no fill, the circle drawn later leaves the letter inside it visible.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CFont* oldFont = dc->SelectObject(&nameFont);
    dc->SetTextColor(kTeal);
    dc->SetBkMode(TRANSPARENT);

    const CSize name = dc->GetTextExtent(kProductName);
    // Must be computed before text.top moves down. With left 50, top 40 and a name of 200 by 60,
    // the mark starts at x 250 and its bottom is at 70.
    CRect mark(text.left + name.cx, 0, text.right, text.top + name.cy / 2);
    text.top += dc->DrawText(kProductName, &text, DT_SINGLELINE);

    dc->SelectObject(&trademarkFont);
    const CSize letter = dc->GetTextExtent(kTrademark);
    mark.left += letter.cx;
    dc->DrawText(kTrademark, &mark, DT_SINGLELINE | DT_BOTTOM);

    const int radius = std::max(letter.cx, letter.cy) / 2;
    const int centreX = mark.left + letter.cx / 2;
    const int centreY = mark.bottom - letter.cy / 2;
    // GDI excludes the right and bottom edges, hence the added 1. A letter of 8 by 12 gives radius
    // 6; around centre (262, 64) the box is 256, 58, 269, 71.
    dc->Ellipse(centreX - radius, centreY - radius, centreX + radius + 1, centreY + radius + 1);

    struct BannerLine {
        const CString& text;
        CFont& font;
        COLORREF colour;
    } const banner[] = {{BannerLine1, line1Font, kTeal}, {BannerLine2, line2Font, kTeal}, {BannerLine3, line3Font, kBlack}};
    for (size_t i = 0; i < std::size(banner); ++i) {
        if (banner[i].text.IsEmpty())
            continue;
        dc->SelectObject(&banner[i].font);
        dc->SetTextColor(banner[i].colour);
        dc->SetBkMode(TRANSPARENT);
        const int height = dc->DrawText(banner[i].text, &text, DT_SINGLELINE);
        // Advances by one and a half line heights: a height of 20 moves the top from 100 to 130.
        // Nothing follows the third line, so it moves nothing.
        if (i < 2)
            text.top = static_cast<int>(1.5 * height) + text.top;
    }

    // The fonts and the pen are locals, so they must be out of the device context before this
    // method ends.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush->GetSafeHandle());
}
