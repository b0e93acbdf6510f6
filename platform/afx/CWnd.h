// CWnd: a window of the user-interface thread as the program sees it, with its message handling.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/afx/CRect.h"
#include "platform/afx/CString.h"
#include "platform/afx/WindowObject.h"
#include "platform/win/WinUserTypes.h"

class CDC;
class CFont;
class CDataExchange;
class CWnd;
enum class WindowKind;

// What CWnd hands out of the classes built on it: the object for a control no
// object is bound to (a CButton for a button, ...), the device contexts of
// GetDC and of the default painting, and the data exchange of UpdateData.
// AfxRegisterWindowClasses (AfxWindowClasses.h) registers them when a backend
// is installed, before any window exists, so that CWnd depends on none of
// those classes.
struct CWndClasses {
    std::unique_ptr<CWnd> (*control)(WindowKind kind);
    std::unique_ptr<CDC> (*clientDC)(CWnd* window);
    bool (*isClientDC)(const CDC* dc);
    // The default WM_PAINT: a paint device context that draws nothing.
    void (*paint)(CWnd* window);
    // Runs DoDataExchange; FALSE when a check failed.
    BOOL (*exchange)(CWnd& window, BOOL saveAndValidate);
};
using HCURSOR = HICON;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Messages reach an object through the virtual WindowProc. Its default
// routes WM_TIMER, WM_PAINT, WM_ERASEBKGND, WM_QUERYDRAGICON and WM_COMMAND to
// the virtual handlers below, and first looks the message (or the command
// notification) up in the object's own handler table, which a derived class
// fills in its constructor:
//
//     MapCommand(BN_CLICKED, 1046, &CTextPageDlg::OnBack);
//     MapCommand(EN_CHANGE, 1010, &CUserInfoDlg::UpdateContinueState);
//     MapMessage(WM_PROGRESS_UPDATE, &CProgressDlg::OnProgressUpdate);
//
// What no handler takes goes to DefWindowProc, the behaviour of the window's
// class. All windows live on the user-interface thread: a member function that
// sends a message (and every one that changes what the window shows) may be
// called from a worker; the call is carried to the user-interface thread and
// the worker waits for it.
class CWnd : public WindowObject {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object that receives the window's messages, else a library-owned wrapper; null for no window.
    static CWnd* FromHandle(HWND window);
    // Registers what CWnd hands out of the classes built on it (see CWndClasses; any thread, before windows exist).
    static void RegisterClasses(const CWndClasses* classes);

    // Binds this object to an existing window (a control of a dialog): its
    // messages reach this object from now on. False when the window does not
    // exist or another object is bound to it already.
    BOOL SubclassWindow(HWND window);

    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;  // only the tests call it (and GetFocus): they read where the focus is
    CWnd* GetParent() const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;

    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;

    // Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    // Returns whether the window was visible before.
    BOOL ShowWindow(int command);
    BOOL IsIconic() const;
    // Returns the window that had the focus, or null.
    CWnd* SetFocus();
    static CWnd* GetFocus();

    DWORD GetStyle() const;

    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    // Centres the window over `alternateOwner`, else over its owner, else on the screen.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);

    HICON SetIcon(HICON icon, BOOL bigIcon);
    CFont* GetFont() const;

    // Window timers: WM_TIMER (or `proc`) each `elapse` milliseconds. Returns `id`, 0 without a window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // RDW_INVALIDATE marks the window for painting (RDW_ERASE with its
    // background); RDW_UPDATENOW (or RDW_ERASENOW) paints it before returning.
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);

    // A device context for drawing on the client area outside WM_PAINT; give it back with ReleaseDC.
    // The program makes its client contexts with CClientDC; the drawing tests use these.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // A message box owned by this window.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    BOOL DestroyWindow();

    // Data exchange between the controls and the object's fields: FALSE moves
    // the fields into the controls, TRUE takes the controls' data. Returns
    // FALSE when a check failed. While it runs, the window's controls send it
    // no notifications.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The behaviour of the window's class for a message.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc for the message WindowProc is handling now.
    LRESULT Default();

protected:
    // WM_COMMAND: the handler table, then nothing; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);
    // WM_PAINT; the default validates the window.
    virtual void OnPaint();
    // WM_ERASEBKGND; the default fills the client area with the class's background.
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual HCURSOR OnQueryDragIcon();

    template <class T>
    void MapCommand(WORD notification, int controlId, void (T::*handler)())
    {
        T* self = static_cast<T*>(this);
        m_commandMap.push_back(CommandEntry{notification, controlId, [self, handler] { (self->*handler)(); }});
    }
    template <class T>
    void MapMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM))
    {
        T* self = static_cast<T*>(this);
        m_messageMap.push_back(
            MessageEntry{message, [self, handler](WPARAM w, LPARAM l) { return (self->*handler)(w, l); }});
    }

    // True while UpdateData runs for this window (control notifications are not delivered then).
    bool InDataExchange() const { return m_dataExchangeDepth > 0; }

private:
    // What the user-interface thread asks of the object bound to a window.
    LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) final;
    LRESULT EraseBackground() final;
    void WindowGone() final;

    struct CommandEntry {
        WORD notification;
        int controlId;
        std::function<void()> handler;
    };
    struct MessageEntry {
        UINT message;
        std::function<LRESULT(WPARAM, LPARAM)> handler;
    };
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<CommandEntry> m_commandMap;
    std::vector<MessageEntry> m_messageMap;
    CurrentMessage m_current{};
    int m_dataExchangeDepth = 0;
};
