// A dialog of the user-interface layer's tests whose OnInitDialog runs a hook; WM_PING counts and runs another.
#pragma once

#include <atomic>
#include <functional>

#include "ScriptUi.h"

namespace afxtest {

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

}  // namespace afxtest
