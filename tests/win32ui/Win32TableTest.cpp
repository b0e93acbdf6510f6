// The dialog manager's table (tests/ui/DialogManagerTable.h) run through the native backend with
// real X input under Wine: keys and Alt+letters pressed, texts typed and entries and buttons clicked
// with xdotool, so the system's controls and the dialog manager meet as a user meets them.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "Win32Driver.h"
#include "tests/ui/DialogManagerTable.h"

using namespace wintest;

namespace {

const char* KeyName(UiKey key)
{
    switch (key) {
    case UiKey::Tab: return "Tab";
    case UiKey::Enter: return "Return";
    case UiKey::Escape: return "Escape";
    case UiKey::Space: return "space";
    case UiKey::Up: return "Up";
    case UiKey::Down: return "Down";
    case UiKey::Left: return "Left";
    case UiKey::Right: return "Right";
    }
    return "";
}

// The screen point of entry `index` of a list box (user-interface thread).
std::vector<std::string> ClickEntry(Win32Backend& backend, HWND list, int index)
{
    int x = 0;
    int y = 0;
    void* native = backend.NativeWindow(list);
    if (!native || !probe::ListEntryPoint(native, index, x, y))
        return {};
    return {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
}

// Typing a character at a time notifies after each one; the table counts a typed text as one change.
std::vector<std::string> Collapsed(const std::vector<std::string>& commands)
{
    std::vector<std::string> out;
    for (const std::string& c : commands) {
        if (!out.empty() && out.back() == c && c.rfind("change ", 0) == 0)
            continue;
        out.push_back(c);
    }
    return out;
}

TEST(Win32Table, EveryRowThroughRealXInput)
{
    NativeUi ui;
    ASSERT_TRUE(ui.Ok());
    for (const dmtable::Row& row : dmtable::Rows()) {
        SCOPED_TRACE(row.name);
        dmtable::TableDialog dialog;
        dialog.disabledAtStart = row.disabled;
        std::vector<std::string> failures;
        std::atomic<bool> driverDone{false};
        std::thread driver([&] {
            DoneOnExit done(driverDone);
            auto open = [&] {
                const UiWindow* w = dialog.GetSafeHwnd() ? DialogManager::Get().Find(dialog.GetSafeHwnd()) : nullptr;
                return w && w->shown && HasKeyboard(ui.Backend(), w);
            };
            if (!WaitFor(open)) {
                failures.push_back("the dialog is never shown");
                return;
            }
            probe::RunXdotool(RunOnUiThread([&] { return MoveOver(ui.Backend(), dialog.GetSafeHwnd()); }));
            WaitInputDone(ui.Backend());
            for (const dmtable::Action& a : row.actions) {
                if (!RunOnUiThread(open))
                    break;
                std::vector<std::string> args;
                switch (a.kind) {
                case dmtable::Action::Kind::Key:
                    args = {"key", std::string(a.shift == UiShift::Yes ? "shift+" : "") + KeyName(a.key)};
                    break;
                case dmtable::Action::Kind::Alt:
                    args = {"key", std::string("alt+") +
                                       static_cast<char>(std::tolower(static_cast<unsigned char>(a.letter)))};
                    break;
                case dmtable::Action::Kind::Click:
                    args = RunOnUiThread(
                        [&] { return ClickAt(ui.Backend(), dialog.GetDlgItem(a.control)->GetSafeHwnd()); });
                    break;
                case dmtable::Action::Kind::Type:
                    // The user types into the focused edit (the row's edit has the focus).
                    args = {"type", "--delay", "5", a.text};
                    break;
                case dmtable::Action::Kind::Select:
                    args = RunOnUiThread(
                        [&] { return ClickEntry(ui.Backend(), dialog.GetDlgItem(a.control)->GetSafeHwnd(), a.index); });
                    break;
                }
                if (args.empty() || !probe::RunXdotool(args))
                    failures.push_back("xdotool failed");
                WaitInputDone(ui.Backend());
            }
            // The close box's keyboard way: Alt+F4 is WM_CLOSE through the system's window menu.
            if (RunOnUiThread(open)) {
                probe::RunXdotool({"key", "alt+F4"});
                WaitInputDone(ui.Backend());
            }
        });
        dialog.DoModal();
        ServeUntilDone(driverDone);
        driver.join();
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        const dmtable::Snapshot& s = dialog.snapshot;
        EXPECT_EQ(s.result, row.result);
        EXPECT_EQ(Collapsed(s.commands), row.commands);
        EXPECT_EQ(s.focus, row.focus);
        for (const auto& [id, text] : row.texts)
            EXPECT_EQ(s.texts.at(id), text) << id;
        for (const auto& [id, check] : row.checks)
            EXPECT_EQ(s.checks.at(id), check) << id;
        if (row.listSelection != -2) {
            EXPECT_EQ(s.listSelection, row.listSelection);
        }
        for (const auto& [id, selection] : row.selections)
            EXPECT_EQ(s.selections.at(id), selection) << "selection of " << id;
    }
}

}  // namespace
