// CWnd: window operations (carried to the user-interface thread when called elsewhere) and message routing.
#include "platform/afx/CWnd.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>

#include "platform/afx/AfxAppName.h"
#include "platform/afx/AfxVerify.h"
#include "platform/afx/CDC.h"
#include "platform/afx/CFont.h"
#include "platform/afx/UiThread.h"
#include "platform/afx/WinUser.h"

namespace {

// Carries out window operations by changing the window's record and telling the backend about it.
// Most methods go through WithWindowRecord, naming a fallback result for a handle without a
// window. Incoming messages take the path through WindowProc: the message map first, then the
// built-in handlers, and at last the window class's own procedure. CWndClasses supplies the pieces
// this code does not build itself, such as control wrappers, device contexts and data exchange,
// and must be registered before these are used.
SIZE Screen()
{
    UiBackend* backend = CurrentUiBackend();
    return backend ? backend->ScreenSize() : SIZE{1024, 768};
}

// Only the pointer is kept, so the registered table has to stay alive as long as windows are used.
std::atomic<const CWndClasses*> g_classes{nullptr};

const CWndClasses& Classes()
{
    const CWndClasses* classes = g_classes.load();
    AFX_VERIFY(classes, "the window classes are used before a user-interface backend was installed");
    return *classes;
}

}  // namespace

CWnd::CWnd() = default;

// Does not destroy the window; it only unhooks this object, so that the record keeps no pointer to
// it.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    WithWindowRecord(m_hWnd, [&](WindowRecord& record) {
        // A wrapper made by FromHandle also carries the handle, but is not what record.wnd names;
        // the test keeps it from unhooking the program's own object.
        if (record.wnd == this)
            record.wnd = nullptr;
    });
}

void CWnd::RegisterClasses(const CWndClasses* classes)
{
    g_classes.store(classes);
}

// Finds the object for a window. One attached by SubclassWindow comes first; otherwise the record
// makes a wrapper once and keeps it, so repeated calls give the same pointer. Callers must not
// delete the result.
CWnd* CWnd::FromHandle(HWND window)
{
    return WithWindowRecord(window, static_cast<CWnd*>(nullptr), [&](WindowRecord& record) -> CWnd* {
        if (record.wnd)
            return static_cast<CWnd*>(record.wnd);
        if (!record.wrapper) {
            // The wrapper's class follows the kind of the window, so that a caller can cast it to
            // the matching control class.
            std::unique_ptr<CWnd> wrapper = Classes().control(record.kind);
            wrapper->m_hWnd = window;
            record.wrapper = std::move(wrapper);
        }
        return static_cast<CWnd*>(record.wrapper.get());
    });
}

// Attaches this object to an existing window, so that FromHandle returns it from now on. Fails if
// another object is attached; attaching the same one again is allowed. A wrapper made earlier
// stays in the record, and pointers to it remain good.
BOOL CWnd::SubclassWindow(HWND window)
{
    return WithWindowRecord(window, FALSE, [&](WindowRecord& record) -> BOOL {
        if (record.wnd && record.wnd != this)
            return FALSE;
        record.wnd = this;
        m_hWnd = window;
        return TRUE;
    });
}

// Returns the program's own object for the control where one is attached, else the wrapper the
// record keeps; null when no child has this id.
CWnd* CWnd::GetDlgItem(int id) const
{
    return WithWindowRecord(m_hWnd, static_cast<CWnd*>(nullptr), [&](WindowRecord& record) -> CWnd* {
        UiWindow* child = record.FindChild(id);
        return child ? FromHandle(child->handle) : nullptr;
    });
}

int CWnd::GetDlgCtrlID() const
{
    return WithWindowRecord(m_hWnd, 0, [](WindowRecord& record) { return record.controlId; });
}

CWnd* CWnd::GetParent() const
{
    return WithWindowRecord(m_hWnd, static_cast<CWnd*>(nullptr), [](WindowRecord& record) {
        return record.parent ? FromHandle(record.parent->handle) : nullptr;
    });
}

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control gives an empty text and a length of 0.
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetWindowText(LPCSTR text)
{
    ::SendMessage(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const
{
    // Reads the record directly and sends no message, whereas SetWindowText goes through
    // WM_SETTEXT and so passes the window's handlers.
    text = WithWindowRecord(m_hWnd, std::string(), [](WindowRecord& record) { return record.text; });
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
// Repainting and the notification happen only when the state really changes.
BOOL CWnd::EnableWindow(BOOL enable)
{
    return WithWindowRecord(m_hWnd, FALSE, [&](WindowRecord& record) -> BOOL {
        const BOOL wasDisabled = record.enabled ? FALSE : TRUE;
        // Compared with FALSE because a BOOL may hold any nonzero value for true.
        if (record.enabled != (enable != FALSE)) {
            record.enabled = enable != FALSE;
            record.needsPaint = true;
            NotifyWindowChanged(record, WindowChange::Enabled);
        }
        return wasDisabled;
    });
}

// Returns whether the window was visible before. The placement is settled ahead of the visibility,
// so the backend learns the new size before the window appears.
BOOL CWnd::ShowWindow(int command)
{
    return WithWindowRecord(m_hWnd, FALSE, [&](WindowRecord& record) -> BOOL {
        const BOOL wasVisible = record.visible ? TRUE : FALSE;
        // Every command other than SW_HIDE makes the window visible.
        const bool visible = command != SW_HIDE;
        // Only a window without a parent fills the screen; for a child the command merely shows
        // it.
        if (command == SW_SHOWMAXIMIZED && !record.parent) {
            const SIZE screen = Screen();
            record.rect = RECT{0, 0, screen.cx, screen.cy};
            record.maximized = true;
            NotifyWindowChanged(record, WindowChange::Placement);
        } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
            record.maximized = false;
        }
        // Showing a window that is already visible causes neither a new paint nor a notification.
        if (record.visible != visible) {
            record.visible = visible;
            if (visible) {
                record.needsPaint = true;
                record.needsErase = true;
            }
            NotifyWindowChanged(record, WindowChange::Visible);
        }
        return wasVisible;
    });
}

BOOL CWnd::IsIconic() const
{
    return FALSE;  // windows are never minimised here
}

CWnd* CWnd::SetFocus()
{
    return WithWindowRecord(m_hWnd, static_cast<CWnd*>(nullptr), [](WindowRecord& record) {
        UiThread& ui = UiThread::Get();
        // Read before the focus moves, as this is the window the caller gets back.
        const HWND previous = ui.Focus();
        ui.SetFocusWindow(record.handle);
        if (previous != record.handle)
            NotifyWindowChanged(record, WindowChange::Focus);
        return FromHandle(previous);
    });
}

CWnd* CWnd::GetFocus()
{
    return RunOnUiThread([&]() -> CWnd* { return FromHandle(UiThread::Get().Focus()); });
}

DWORD CWnd::GetStyle() const
{
    return WithWindowRecord(m_hWnd, DWORD{0}, [](WindowRecord& record) {
        // The visible and disabled bits of the stored style may be out of date, since ShowWindow
        // and EnableWindow change only the record's flags. They are removed here and set again
        // from those flags.
        DWORD style = record.style & ~(WS_VISIBLE | WS_DISABLED);
        if (record.visible)
            style |= WS_VISIBLE;
        if (!record.enabled)
            style |= WS_DISABLED;
        return style;
    });
}

void CWnd::GetClientRect(LPRECT rect) const
{
    *rect = WithWindowRecord(m_hWnd, RECT{0, 0, 0, 0}, [](WindowRecord& record) {
        // Client coordinates start at 0,0, so a window at {10, 20, 110, 70} gives {0, 0, 100, 50}.
        return RECT{0, 0, record.rect.right - record.rect.left, record.rect.bottom - record.rect.top};
    });
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    *rect = WithWindowRecord(m_hWnd, RECT{0, 0, 0, 0}, [](WindowRecord& record) {
        RECT r = record.rect;
        // A control's rectangle is relative to its parent, while a dialog's is already in screen
        // coordinates. With the parent at 100,50 a control at {10, 20, 60, 40} gives {110, 70,
        // 160, 90}.
        if (record.parent && !record.IsDialog()) {
            r.left += record.parent->rect.left;
            r.right += record.parent->rect.left;
            r.top += record.parent->rect.top;
            r.bottom += record.parent->rect.top;
        }
        return r;
    });
}

// Takes the coordinates as the record keeps them: relative to the parent for a control, on the
// screen for a dialog. The window is marked for painting whatever the repaint argument says.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL /*repaint*/)
{
    WithWindowRecord(m_hWnd, [&](WindowRecord& record) {
        record.rect = RECT{x, y, x + width, y + height};
        record.needsPaint = true;
        NotifyWindowChanged(record, WindowChange::Placement);
    });
}

// Centres over the given owner, else over the parent, else on the screen. On a screen of 1024 by
// 768 without an owner, a window of 400 by 300 is placed at 312,234.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    WithWindowRecord(m_hWnd, [&](WindowRecord& record) {
        const SIZE screen = Screen();
        RECT over{0, 0, screen.cx, screen.cy};
        WindowRecord* owner = alternateOwner ? LookupWindow(alternateOwner->m_hWnd) : record.Parent();
        // A hidden owner does not count, as the user could not see what the window is centred on.
        if (owner && owner != &record && owner->visible)
            over = owner->rect;
        const int width = record.rect.right - record.rect.left;
        const int height = record.rect.bottom - record.rect.top;
        int left = over.left + ((over.right - over.left) - width) / 2;
        int top = over.top + ((over.bottom - over.top) - height) / 2;
        // Kept on the screen, as the system does.
        left = std::max(0, std::min(left, static_cast<int>(screen.cx) - width));
        // The outer max decides for a window larger than the screen: it starts at 0, which keeps
        // its title and upper left corner in view.
        top = std::max(0, std::min(top, static_cast<int>(screen.cy) - height));
        record.rect = RECT{left, top, left + width, top + height};
        NotifyWindowChanged(record, WindowChange::Placement);
    });
}

// Sets position, maximized state and visibility in one step, with one notification at the end when
// the record is complete. A null placement changes nothing.
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    return WithWindowRecord(m_hWnd, FALSE, [&](WindowRecord& record) -> BOOL {
        const RECT& normal = placement->rcNormalPosition;
        // An empty or reversed rectangle is ignored, and the window keeps the place it has.
        if (placement->showCmd != SW_SHOWMAXIMIZED && normal.right > normal.left && normal.bottom > normal.top)
            record.rect = normal;
        if (placement->showCmd == SW_SHOWMAXIMIZED) {
            const SIZE screen = Screen();
            record.rect = RECT{0, 0, screen.cx, screen.cy};
            record.maximized = true;
        } else {
            record.maximized = false;
        }
        record.visible = placement->showCmd != SW_HIDE;
        // A window that is being hidden loses its pending paint and erase marks; one that is shown
        // gets both.
        record.needsPaint = record.visible;
        record.needsErase = record.visible;
        NotifyWindowChanged(record, WindowChange::Placement);
        return TRUE;
    });
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

// Gives the window's font as an object the record owns, or null when no font was set. Callers must
// not delete it.
CFont* CWnd::GetFont() const
{
    return WithWindowRecord(m_hWnd, static_cast<CFont*>(nullptr), [](WindowRecord& record) -> CFont* {
        if (!record.hfont)
            return nullptr;
        if (!record.fontWrapper) {
            record.fontWrapper = std::make_shared<CFont>();
            record.fontWrapper->AttachBorrowed(reinterpret_cast<HGDIOBJ>(record.hfont));
        } else if (record.fontWrapper->m_hObject != reinterpret_cast<HGDIOBJ>(record.hfont)) {
            // The font was changed since the last call: the same wrapper takes the new handle, so
            // pointers handed out earlier stay good and show the current font.
            record.fontWrapper->AttachBorrowed(reinterpret_cast<HGDIOBJ>(record.hfont));
        }
        return record.fontWrapper.get();
    });
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return WithWindowRecord(m_hWnd, UINT_PTR{0}, [&](WindowRecord& record) {
        return UiThread::Get().SetTimer(record.handle, id, elapse, proc);
    });
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return RunOnUiThread([&]() -> BOOL { return UiThread::Get().KillTimer(m_hWnd, id) ? TRUE : FALSE; });
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Marks the whole window, whatever the rectangle or region, and paints at once when asked to.
BOOL CWnd::RedrawWindow(LPCRECT /*rect*/, void* /*region*/, UINT flags)
{
    return WithWindowRecord(m_hWnd, FALSE, [&](WindowRecord& record) -> BOOL {
        auto mark = [&](WindowRecord& w) {
            if (flags & RDW_INVALIDATE) {
                w.needsPaint = true;
                if (flags & RDW_ERASE)
                    w.needsErase = true;
            }
            // Comes after the invalidation, so with both flags given the marks end up cleared.
            if (flags & RDW_VALIDATE) {
                w.needsPaint = false;
                w.needsErase = false;
            }
        };
        mark(record);
        // Reaches the direct children only, not their children.
        if (flags & RDW_ALLCHILDREN) {
            for (UiWindow* child : record.children)
                mark(*static_cast<WindowRecord*>(child));
        }
        // Runs after all marking, so that the paint sees the new state. A hidden window keeps its
        // marks for later.
        if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) && record.visible)
            UiThread::Get().PaintNow(record);
        return TRUE;
    });
}

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT /*rect*/, BOOL erase)
{
    WithWindowRecord(m_hWnd, [&](WindowRecord& record) {
        record.needsPaint = true;
        // Without erase an erase mark set earlier stays, so two calls before one paint add up.
        if (erase)
            record.needsErase = true;
    });
}

void CWnd::ValidateRect(LPCRECT /*rect*/)
{
    WithWindowRecord(m_hWnd, [](WindowRecord& record) {
        record.needsPaint = false;
        record.needsErase = false;
    });
}

CDC* CWnd::GetDC()
{
    // The caller takes over the device context and has to give it back through ReleaseDC, which
    // deletes it.
    return Classes().clientDC(this).release();
}

int CWnd::ReleaseDC(CDC* dc)
{
    // Only a device context GetDC gave out for this window is released (and deleted).
    if (!dc || !m_hWnd || dc->Window() != m_hWnd || !Classes().isClientDC(dc))
        return 0;
    delete dc;
    return 1;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // Only a null caption is replaced by the application's name; an empty one is shown as given.
    if (!caption) {
        caption = AfxGetAppName();
    }
    return ::MessageBox(m_hWnd, text, caption, type);
}

BOOL CWnd::DestroyWindow()
{
    return WithWindowRecord(m_hWnd, FALSE, [&](WindowRecord& record) -> BOOL {
        UiThread::Get().DestroyWindowRecord(&record);
        m_hWnd = nullptr;
        return TRUE;
    });
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    return RunOnUiThread([&]() -> BOOL {
        // A depth instead of a flag, so that the end of a nested exchange does not lift the block
        // on notifications that OnCommand applies for the outer one.
        ++m_dataExchangeDepth;
        const BOOL ok = Classes().exchange(*this, saveAndValidate);
        --m_dataExchangeDepth;
        return ok;
    });
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/)
{
}

// Routes one message. The first matching entry of the message map decides and ends the search, so
// a mapped message does not reach the built-in handlers below unless its handler calls them.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default() resends the message noted here. A handler may send this window another message
    // before it calls Default(), so the outer one is saved and put back.
    const CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    // A destructor does the restoring, since the function has many ways out.
    struct Restore {
        CWnd* self;
        CurrentMessage saved;
        ~Restore() { self->m_current = saved; }
    } restore{this, saved};

    for (const MessageEntry& entry : m_messageMap) {
        if (entry.message == message)
            return entry.handler(wParam, lParam);
    }
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        // A command without an entry goes on to the window class's procedure.
        break;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

// Hands the message to the procedure of the window's class. The record is looked up on each call,
// because a handler may have destroyed the window; the result is then 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = LookupWindow(m_hWnd);
    return record && record->classProc ? record->classProc(*record, message, wParam, lParam) : 0;
}

// Repeats the message being handled with its original arguments, so a handler's changes to its own
// parameters have no effect here. Meant to be called from within WindowProc.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications of controls are not delivered while data exchange runs, so
    // that filling a control does not call back into the exchange.
    if (lParam != 0 && InDataExchange())
        return TRUE;
    // The low word is the control and the high word its notification: 0x000103E9 means control
    // 1001 with notification 1.
    const WORD id = LOWORD(wParam);
    const WORD notification = HIWORD(wParam);
    for (const CommandEntry& entry : m_commandMap) {
        // Ids are compared as 16 bits, the width they have in the message, so an entry for -1
        // matches 65535. The first matching entry is the only one called.
        if (entry.notification == notification && static_cast<WORD>(entry.controlId) == id) {
            entry.handler();
            return TRUE;
        }
    }
    return FALSE;
}

void CWnd::OnTimer(UINT_PTR /*id*/)
{
    Default();
}

void CWnd::OnPaint()
{
    Classes().paint(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* /*pDC*/)
{
    return static_cast<BOOL>(Default());
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}

LRESULT CWnd::ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::EraseBackground()
{
    // Lives until the end of this call, so a handler may draw with it but must not keep it.
    const std::unique_ptr<CDC> dc = Classes().clientDC(this);
    // For this message wParam carries a CDC pointer, which WindowProc casts back for OnEraseBkgnd.
    return WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
}

void CWnd::WindowGone()
{
    // With the handle cleared, the destructor does not look for a record that no longer exists.
    m_hWnd = nullptr;
}
