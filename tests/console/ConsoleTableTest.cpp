// The dialog manager's table (tests/ui/DialogManagerTable.h) run through the console backend with terminal keys.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <thread>

#include "ConsoleSession.h"
#include "tests/ui/DialogManagerTable.h"

namespace {

// The key a terminal sends for a table key.
std::string KeyBytes(const dmtable::Action& a)
{
    switch (a.key) {
    case UiKey::Tab: return a.shift == UiShift::Yes ? keys::kBackTab : keys::kTab;
    case UiKey::Enter: return keys::kEnter;
    case UiKey::Escape: return keys::kEscape;
    case UiKey::Space: return " ";
    case UiKey::Up: return keys::kUp;
    case UiKey::Down: return keys::kDown;
    case UiKey::Left: return keys::kLeft;
    case UiKey::Right: return keys::kRight;
    }
    return {};
}

// The mnemonic letter of a control of the table dialog (a terminal has no mouse: a click is its letter).
char MnemonicOf(int id)
{
    for (const DialogItemTemplate& item : dmtable::TableTemplate().items) {
        if (static_cast<int>(item.id) != id)
            continue;
        const std::string text = item.text;
        const size_t amp = text.find('&');
        if (amp != std::string::npos && amp + 1 < text.size())
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
    }
    return 0;
}

// Moves the focus to control `id` with Tab, as a user would; false when it never gets there.
bool TabTo(ConsoleSession& session, int id, std::string& log)
{
    for (int i = 0; i < 12; ++i) {
        if (session.Backend().FocusedControlId() == id)
            return true;
        if (!session.Press(keys::kTab))
            return false;
        log += "TAB ";
    }
    return session.Backend().FocusedControlId() == id;
}

// Carries out the row's actions as keys, each one handed on before the next is sent.
void Drive(ConsoleSession& session, const dmtable::Row& row, HWND dialog, std::string& log, std::string& failure)
{
    if (!session.WaitForText("Tabelle")) {
        failure = "the dialog never appeared";
        return;
    }
    for (const dmtable::Action& a : row.actions) {
        std::string bytes;
        switch (a.kind) {
        case dmtable::Action::Kind::Key: bytes = KeyBytes(a); break;
        case dmtable::Action::Kind::Alt: bytes = keys::Alt(a.letter); break;
        case dmtable::Action::Kind::Click: {
            const char letter = MnemonicOf(a.control);
            if (!letter) {
                failure = "control " + std::to_string(a.control) + " has no letter to press";
                return;
            }
            bytes = keys::Alt(letter);
            break;
        }
        case dmtable::Action::Kind::Type:
            if (!TabTo(session, a.control, log)) {
                failure = "the focus does not reach " + std::to_string(a.control);
                return;
            }
            bytes = keys::Paste(a.text);
            break;
        case dmtable::Action::Kind::Select:
            if (!TabTo(session, a.control, log)) {
                failure = "the focus does not reach " + std::to_string(a.control);
                return;
            }
            bytes = std::to_string(a.index + 1);
            break;
        }
        log += "[" + bytes + "] ";
        if (!session.Press(bytes)) {
            failure = "the key " + bytes + " was not handed on";
            return;
        }
    }
    if (row.result == dmtable::kClosedAtEnd)
        ::PostMessage(dialog, WM_CLOSE, 0, 0);  // the close box (afx carries a post from any thread)
}

}  // namespace

// The table dialog, telling another thread its handle once it exists.
class NotedTableDialog : public dmtable::TableDialog {
public:
    std::atomic<HWND> handle{nullptr};
    BOOL OnInitDialog() override
    {
        const BOOL result = dmtable::TableDialog::OnInitDialog();
        handle = m_hWnd;
        return result;
    }
};

// Guards the console's keys: each row of the shared table, typed on a
// terminal, must end the dialog exactly as through the scripted backend
// (commands, focus, texts, checks, selection): the console keeps no dialog
// rules of its own.
TEST(ConsoleTable, EveryRowThroughTerminalKeys)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    for (const dmtable::Row& row : dmtable::Rows()) {
        NotedTableDialog dialog;
        dialog.disabledAtStart = row.disabled;
        std::string log;
        std::string failure;
        std::thread driver([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!dialog.handle.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!dialog.handle.load()) {
                failure = "the dialog was never created";
                return;
            }
            Drive(session, row, dialog.handle.load(), log, failure);
            if (!failure.empty())
                ::PostMessage(dialog.handle.load(), WM_CLOSE, 0, 0);  // a failed row must not leave it open
        });
        const INT_PTR result = dialog.DoModal();
        driver.join();
        const dmtable::Snapshot& s = dialog.snapshot;
        SCOPED_TRACE(std::string(row.name) + "\nkeys: " + log + "\n" + failure + "\n" + session.Screen());
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(s.commands, row.commands);
        EXPECT_EQ(s.focus, row.focus);
        for (const auto& [id, text] : row.texts)
            EXPECT_EQ(s.texts.at(id), text) << "text of " << id;
        for (const auto& [id, check] : row.checks)
            EXPECT_EQ(s.checks.at(id), check) << "check of " << id;
        if (row.listSelection != -2) {
            EXPECT_EQ(s.listSelection, row.listSelection);
        }
        for (const auto& [id, selection] : row.selections)
            EXPECT_EQ(s.selections.at(id), selection) << "selection of " << id;
    }
}
