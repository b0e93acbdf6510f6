// The dialog manager's table (tests/ui/DialogManagerTable.h) run through the GUI with real X input:
// keys and Alt+letters pressed, texts typed and entries and buttons clicked with xdotool under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "GuiDriver.h"
#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiText.h"
#include "tests/ui/DialogManagerTable.h"

using namespace guitest;

namespace {

// Gives the keysym names xdotool expects, which are case-sensitive: Enter is "Return" and Space is
// lower-case "space". A key without a case here yields an empty name, so a table row that uses a
// new UiKey needs a case first.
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
std::vector<std::string> ClickEntry(GuiBackend& backend, HWND list, int index)
{
    // The list's rectangle is relative to its parent's client area, so the parent's window is
    // needed to reach screen coordinates; without one the result is empty.
    const UiWindow* c = DialogManager::Get().Find(list);
    GuiDialogWindow* window = c && c->parent ? backend.WindowOf(c->parent->handle) : nullptr;
    if (!window)
        return {};
    const FontMetrics m = backend.MeasureFont(c->font);
    const int x = window->x() + window->ClientX() + c->rect.left + 10;
    // Aims at the middle of the row: with a line height of 13, entry 2 is clicked 2 + 26 + 6 = 34
    // pixels below the list's top. The index counts from the top visible row, so this holds only
    // for a list that is not scrolled.
    const int y = window->y() + window->ClientY() + c->rect.top + 2 + index * m.height + m.height / 2;
    return {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
}

// The close box of a dialog's caption (user-interface thread).
std::vector<std::string> ClickCloseBox(GuiBackend& backend, HWND dialog)
{
    GuiDialogWindow* window = backend.WindowOf(dialog);
    if (!window)
        return {};
    const int x = window->x() + window->w() - GuiStyle::kFrame - 10;
    const int y = window->y() + GuiStyle::kFrame + 9;
    return {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
}

// Typing a character at a time notifies after each one; the table counts a typed text as one change.
std::vector<std::string> Collapsed(const std::vector<std::string>& commands)
{
    std::vector<std::string> out;
    for (const std::string& c : commands) {
        // Only neighbouring equal "change" entries merge: change 5, change 5, click 1, change 5
        // keeps three. Any other repeated command stays, so a button that fires twice still fails
        // its row.
        if (!out.empty() && out.back() == c && c.rfind("change ", 0) == 0)
            continue;
        out.push_back(c);
    }
    return out;
}

// Each row needs two threads: this one runs the modal dialog and its event loop, while the driver
// sends the row's input through xdotool and waits for it to be handled. Whatever touches windows
// or the dialog manager during the actions is passed back through RunOnUiThread. The dialog's
// snapshot is compared only after the driver has been joined.
TEST(GuiTable, EveryRowThroughRealXInput)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    for (const dmtable::Row& row : dmtable::Rows()) {
        SCOPED_TRACE(row.name);
        dmtable::TableDialog dialog;
        dialog.disabledAtStart = row.disabled;
        // Filled by the driver and read here only after the join, so it needs no lock; reporting
        // from this thread also keeps the row's name from SCOPED_TRACE in the message.
        std::vector<std::string> failures;
        std::atomic<bool> driverDone{false};
        std::thread driver([&] {
            DoneOnExit done(driverDone);
            auto open = [&] {
                const UiWindow* w = dialog.GetSafeHwnd() ? DialogManager::Get().Find(dialog.GetSafeHwnd()) : nullptr;
                return w && w->shown;
            };
            if (!WaitFor(open)) {
                failures.push_back("the dialog is never shown");
                return;
            }
            WaitInputDone(ui.Backend());
            for (const dmtable::Action& a : row.actions) {
                // An earlier action may have closed the dialog, and the remaining ones would then
                // have no control to aim at.
                if (!RunOnUiThread(open))
                    break;
                std::vector<std::string> args;
                switch (a.kind) {
                case dmtable::Action::Kind::Key:
                    args = {"key", std::string(a.shift == UiShift::Yes ? "shift+" : "") + KeyName(a.key)};
                    break;
                case dmtable::Action::Kind::Alt:
                    // Lower case keeps Shift out of the chord: 'N' is sent as "alt+n".
                    args = {"key", std::string("alt+") +
                                       static_cast<char>(std::tolower(static_cast<unsigned char>(a.letter)))};
                    break;
                case dmtable::Action::Kind::Click:
                    // Only the position is worked out on the user-interface thread; the click is
                    // sent from the driver, leaving that thread free to handle it.
                    args = RunOnUiThread([&] { return ClickAt(ui.Backend(), dialog.GetDlgItem(a.control)->GetSafeHwnd()); });
                    break;
                case dmtable::Action::Kind::Type:
                    // The user types into the focused edit (the row's edit has the focus).
                    args = {"type", "--delay", "5", GuiText::Utf8(a.text)};
                    break;
                case dmtable::Action::Kind::Select:
                    args = RunOnUiThread(
                        [&] { return ClickEntry(ui.Backend(), dialog.GetDlgItem(a.control)->GetSafeHwnd(), a.index); });
                    break;
                }
                if (!RunXdotool(args))
                    failures.push_back("xdotool failed");
                WaitInputDone(ui.Backend());
            }
            // A row whose actions leave the dialog open is ended by its close box, as DoModal
            // would otherwise not return.
            if (RunOnUiThread(open)) {
                RunXdotool(RunOnUiThread([&] { return ClickCloseBox(ui.Backend(), dialog.GetSafeHwnd()); }));
                WaitInputDone(ui.Backend());
            }
        });
        dialog.DoModal();
        // The driver may still be waiting for work on this thread after the dialog has ended, so
        // requests are served until it finishes; joining at once could deadlock.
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
        // -2 marks a row that expects nothing of the list selection; -1 is still compared.
        if (row.listSelection != -2) {
            EXPECT_EQ(s.listSelection, row.listSelection);
        }
        for (const auto& [id, selection] : row.selections)
            EXPECT_EQ(s.selections.at(id), selection) << "selection of " << id;
    }
}

}  // namespace
