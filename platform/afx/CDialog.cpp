// CDialog: creation from a template, the modal loop, EndDialog and the default OK/Cancel handling.
#include "platform/afx/CDialog.h"

#include <algorithm>
#include <cassert>

#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxVerify.h"
#include "platform/afx/BuiltinWindowProc.h"
#include "platform/afx/CFont.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/UiThread.h"

namespace {

WindowKind KindOfClass(const std::string& name)
{
    CString n(name);
    if (n.CompareNoCase("BUTTON") == 0)
        return WindowKind::Button;
    if (n.CompareNoCase("EDIT") == 0)
        return WindowKind::Edit;
    if (n.CompareNoCase("STATIC") == 0)
        return WindowKind::Static;
    if (n.CompareNoCase("LISTBOX") == 0)
        return WindowKind::ListBox;
    if (n.CompareNoCase("COMBOBOX") == 0)
        return WindowKind::ComboBox;
    if (n.CompareNoCase("msctls_progress32") == 0)
        return WindowKind::Progress;
    return WindowKind::Other;
}

constexpr DWORD kDsAbsAlign = 0x0001;  // the template's position is in screen coordinates

// The window a new dialog of `owner` is placed against: the owner itself, or,
// while a modal dialog it owns runs over it (the owner is disabled), the
// topmost of those, the window the user is looking at (the owner's last
// active popup). A question a worker asks in the main window's name so opens
// by the progress dialog, not over the banner.
const WindowRecord* PlacementOwner(const WindowRecord* owner)
{
    if (!owner || owner->enabled)
        return owner;
    const auto& stack = UiThread::Get().ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const WindowRecord* popup = LookupWindow(it->window);
        if (!popup || !popup->shown || !popup->visible || popup->kind != WindowKind::Dialog)
            continue;
        for (const UiWindow* up = popup->parent; up; up = up->parent) {
            if (up == owner)
                return popup;
        }
    }
    return owner;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId)
{
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_templateId(templateId), m_template(std::make_unique<DialogTemplate>(dialogTemplate))
{
}

CDialog::~CDialog()
{
    AFX_VERIFY(!m_running.load(), "a dialog object is destroyed while its DoModal runs");
}

bool CDialog::ResolveTemplate(DialogTemplate& out) const
{
    if (m_template) {
        out = *m_template;
        return true;
    }
    const CResourceModule* module = AfxResourceModule(AfxGetResourceHandle());
    return module && module->FindDialog(static_cast<int>(m_templateId), out);
}

bool CDialog::Create()
{
    DialogTemplate t;
    if (!ResolveTemplate(t))
        return false;
    UiThread& ui = UiThread::Get();
    UiBackend& backend = RequireUiBackend("a dialog runs without a user-interface backend");

    WindowRecord& dialog = ui.CreateWindowRecord(BuiltinWindowProc);
    dialog.kind = WindowKind::Dialog;
    dialog.className = t.windowClass;
    dialog.templateId = static_cast<int>(m_templateId);
    dialog.style = t.style;
    dialog.exStyle = t.exStyle;
    dialog.text = t.title;
    dialog.wnd = this;
    m_hWnd = dialog.handle;

    CWnd* owner = m_pParentWnd;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        if (main != this)
            owner = main;
    }
    dialog.parent = owner ? LookupWindow(owner->m_hWnd) : nullptr;

    // Dialog units become pixels with the metrics of the dialog's font.
    FontSpec font{"MS Sans Serif", MulDiv(8 * 10, 96, 720), FW_NORMAL, false};
    if (t.style & DS_SETFONT) {
        font.face = t.faceName;
        font.height = MulDiv(t.pointSize * 10, 96, 720);
        font.weight = t.weight;
        font.italic = t.italic;
    }
    dialog.ownFont = std::make_shared<CFont>();
    dialog.ownFont->CreateFont(font.height, font.face.c_str(), font.weight, font.italic);
    dialog.hfont = *dialog.ownFont;
    dialog.font = font;
    // The base units are the real average character width and height of the font.
    const FontMetrics base = backend.MeasureFont(font);
    auto px = [&](int du) { return MulDiv(du, base.averageWidth, 4); };
    auto py = [&](int du) { return MulDiv(du, base.height, 8); };

    // The system's placement: the template's position is relative to the owner's
    // client area (to the screen with DS_ABSALIGN or without an owner); DS_CENTER
    // centres the dialog on the work area (here the whole screen). It is kept on the screen.
    const SIZE screen = backend.ScreenSize();
    const RECT workArea{0, 0, screen.cx, screen.cy};
    RECT origin = workArea;
    if (const WindowRecord* placement = PlacementOwner(dialog.Parent()); placement && !(t.style & kDsAbsAlign))
        origin = placement->rect;
    const int width = px(t.cx);
    const int height = py(t.cy);
    int left = origin.left + px(t.x);
    int top = origin.top + py(t.y);
    if (t.style & DS_CENTER) {
        left = workArea.left + ((workArea.right - workArea.left) - width) / 2;
        top = workArea.top + ((workArea.bottom - workArea.top) - height) / 2;
    }
    left = std::max(0, std::min(left, static_cast<int>(screen.cx) - width));
    top = std::max(0, std::min(top, static_cast<int>(screen.cy) - height));
    dialog.rect = RECT{left, top, left + width, top + height};
    dialog.enabled = !(t.style & WS_DISABLED);

    for (const DialogItemTemplate& item : t.items) {
        WindowRecord& control = ui.CreateWindowRecord(BuiltinWindowProc);
        control.kind = KindOfClass(item.windowClass);
        control.className = item.windowClass;
        control.controlId = static_cast<short>(static_cast<WORD>(item.id));  // IDC_STATIC (0xFFFF) is -1
        control.style = item.style;
        control.exStyle = item.exStyle;
        control.text = item.text;
        control.rect = RECT{px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)};
        control.parent = &dialog;
        control.enabled = !(item.style & WS_DISABLED);
        control.visible = (item.style & WS_VISIBLE) != 0;
        control.hfont = dialog.hfont;
        control.font = dialog.font;
        if (control.kind == WindowKind::Static) {
            const DWORD type = item.style & SS_TYPEMASK;
            if (type == SS_BITMAP || type == SS_ICON)
                control.imageId = item.textOrdinal;
        }
        dialog.children.push_back(&control);
    }
    backend.WindowCreated(dialog);
    return true;
}

void CDialog::RunInit()
{
    UiThread& ui = UiThread::Get();
    ui.PushModal(m_hWnd, this, m_byWorker);
    const HWND self = m_hWnd;
    // The owner cannot be used while its modal dialog runs.
    m_disabledOwner = nullptr;
    if (WindowRecord* record = LookupWindow(self); record && record->parent && record->parent->enabled) {
        WindowRecord* owner = record->Parent();
        owner->enabled = false;
        m_disabledOwner = owner->handle;
        NotifyWindowChanged(*owner, WindowChange::Enabled);
    }
    m_previousFocus = ui.Focus();
    const LRESULT focusDefault = SendMessage(WM_INITDIALOG, 0, 0);
    WindowRecord* dialog = LookupWindow(self);
    if (!dialog)
        return;
    if (focusDefault) {
        // The first enabled, visible control with a tab stop gets the focus.
        for (UiWindow* child : dialog->children) {
            if (child->enabled && child->visible && (child->style & WS_TABSTOP)) {
                // As by keyboard: an edit that gets the first focus has its whole text selected.
                if (child->kind == WindowKind::Edit)
                    DispatchToWindow(*static_cast<WindowRecord*>(child), EM_SETSEL, 0, -1);
                ui.SetFocusWindow(child->handle);
                break;
            }
        }
    }
    bool ended = false;
    ui.Signal([&] {
        if (m_endRequested) {
            m_endRequested = false;
            m_ended = true;
            m_result = m_requestedResult;
        }
        ended = m_ended;
    });
    if (ended)
        return;
    dialog->visible = true;
    dialog->shown = true;
    dialog->needsPaint = true;
    dialog->needsErase = true;
    for (UiWindow* c : dialog->children) {
        WindowRecord* child = static_cast<WindowRecord*>(c);
        if (child->wnd) {
            child->needsPaint = true;
            child->needsErase = true;
        }
    }
    RequireUiBackend("a dialog runs without a user-interface backend").WindowShown(*dialog);
}

void CDialog::Finish()
{
    UiThread& ui = UiThread::Get();
    ui.RemoveModal(m_hWnd);
    if (WindowRecord* dialog = LookupWindow(m_hWnd)) {
        RequireUiBackend("a dialog runs without a user-interface backend").WindowDestroyed(*dialog, m_result);
        dialog->shown = false;  // reported: its destruction is not reported again
    }
    DestroyWindow();
    if (WindowRecord* owner = LookupWindow(m_disabledOwner)) {
        owner->enabled = true;
        NotifyWindowChanged(*owner, WindowChange::Enabled);
    }
    m_disabledOwner = nullptr;
    // The focus goes back where it was before the dialog opened, as the system does.
    if (LookupWindow(m_previousFocus) && !LookupWindow(ui.Focus()))
        ui.MoveFocus(m_previousFocus);
    m_previousFocus = nullptr;
}

INT_PTR CDialog::DoModal()
{
    AFX_VERIFY(!m_running.load(), "DoModal of a dialog whose DoModal already runs");
    UiThread& ui = UiThread::Get();
    m_running.store(true);
    ui.Signal([&] {
        ++m_runs;
        m_ended = false;
        m_result = -1;
    });
    if (!ui.IsUiThread()) {
        // Shown by the user-interface thread; this thread waits for the end.
        m_byWorker = true;
        bool created = false;
        ui.Invoke([&] {
            created = Create();
            if (created)
                RunInit();
        });
        if (created) {
            ui.WaitBlocked([&] { return m_ended; });
            ui.Invoke([&] { Finish(); });
        }
        m_byWorker = false;
        m_running.store(false);
        return created ? m_result : -1;
    }
    if (!Create()) {
        m_running.store(false);
        return -1;
    }
    RunInit();
    for (;;) {
        // A read, not a change: it must not count as an event of the loop.
        bool ended = false;
        ui.Read([&] { ended = m_ended; });
        if (ended)
            break;
        ui.PumpOnce();
    }
    Finish();
    m_running.store(false);
    return m_result;
}

void CDialog::EndDialog(int result)
{
    RunOnUiThread([&] {
        UiThread& ui = UiThread::Get();
        ui.Signal([&] {
            const bool running = m_running.load();
            if (running && m_hWnd) {
                m_result = result;
                m_ended = true;
                // A worker's dialog stays on the modal stack until that worker
                // takes it down; meanwhile it takes no more input, so a user's
                // next action goes to the dialog that comes next.
                if (m_byWorker) {
                    if (WindowRecord* dialog = LookupWindow(m_hWnd))
                        dialog->enabled = false;
                }
            } else if ((running && !m_hWnd) || m_runs == 0) {
                // Not open yet: the coming DoModal ends right after OnInitDialog.
                m_endRequested = true;
                m_requestedResult = result;
            }
        });
    });
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}
