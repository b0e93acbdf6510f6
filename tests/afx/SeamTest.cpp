// The seam between the class library and a backend: the notifications a backend gets, the
// user-interface thread after a backend's end, and the resources the host hands out.
#include "HookDlg.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/DialogManager.h"
#include "res/SetupResources.h"

namespace {

using afxtest::HookDlg;
using afxtest::WM_PING;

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

}  // namespace
