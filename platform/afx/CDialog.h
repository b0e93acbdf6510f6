// CDialog: a dialog box made from a template of the resource module in force, run modally.
#pragma once

#include <atomic>
#include <memory>

#include "platform/afx/CWnd.h"
#include "platform/afx/ResourceModule.h"

// DoModal creates the dialog from its template (controls and all), sends
// WM_INITDIALOG (OnInitDialog), shows it and runs a nested modal loop until
// EndDialog; each DoModal stacks its own loop on the ones running below it.
// Running a dialog whose DoModal is already running is a misuse and asserts.
//
// A dialog run modally by a worker thread is created and shown by the
// user-interface thread (its handlers run there) while the worker waits for
// its end; EndDialog may come from the user-interface thread, for example
// from another dialog's handler. EndDialog on a dialog that has not been
// opened yet makes its DoModal end right after OnInitDialog (so that a
// question a worker is about to show can be ended before it appears).
//
// A dialog without a parent is owned by the application's main window (when
// there is one and it is not this dialog). The owner is disabled while the
// dialog runs, as the system does; other open dialogs stay usable.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    // A dialog from a template object (dialogs built in code, tests);
    // `templateId` names it towards the backend.
    CDialog(const DialogTemplate& dialogTemplate, UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Returns the value given to EndDialog, or -1 when the dialog cannot be
    // created (its template is not in the resource module in force).
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();

    UINT GetTemplateId() const { return m_templateId; }
    // True while DoModal runs for this object.
    bool IsRunning() const { return m_running.load(); }
    // True when the dialog runs modally for a thread other than the user-interface thread.
    bool RunByWorker() const { return m_byWorker; }

    CWnd* m_pParentWnd;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The template to create the dialog from: the object given, else `templateId`
    // of the resource module in force. False when there is none.
    virtual bool ResolveTemplate(DialogTemplate& out) const;

private:
    bool Create();       // the window and its controls; false without a template
    void RunInit();      // WM_INITDIALOG and showing
    void Finish();       // leaves the modal stack, tells the backend, destroys the window

    UINT m_templateId;
    std::unique_ptr<DialogTemplate> m_template;  // set when given as an object
    std::atomic<bool> m_running{false};
    bool m_ended = false;                        // guarded by the UiThread lock
    int m_result = -1;
    bool m_endRequested = false;
    int m_requestedResult = 0;
    bool m_byWorker = false;
    int m_runs = 0;                              // DoModal calls so far
    HWND m_disabledOwner = nullptr;              // the owner this dialog disabled while it runs
    HWND m_previousFocus = nullptr;              // where the focus was when it opened; it goes back there
};
