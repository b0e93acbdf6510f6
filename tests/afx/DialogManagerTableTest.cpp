// The dialog manager's table (tests/ui/DialogManagerTable.h) run through the scripted backend's answer file.
#include "ScriptUi.h"

#include "tests/ui/DialogManagerTable.h"

namespace {

const char* KeyName(const dmtable::Action& a)
{
    switch (a.key) {
    case UiKey::Tab: return a.shift == UiShift::Yes ? "SHIFT+TAB" : "TAB";
    case UiKey::Enter: return "ENTER";
    case UiKey::Escape: return "ESCAPE";
    case UiKey::Space: return "SPACE";
    case UiKey::Up: return "UP";
    case UiKey::Down: return "DOWN";
    case UiKey::Left: return "LEFT";
    case UiKey::Right: return "RIGHT";
    }
    return "?";
}

// The row's actions as lines of an answer file.
std::string AnswerLines(const dmtable::Row& row)
{
    const std::string prefix = "dialog " + std::to_string(dmtable::kTemplateId) + " ";
    std::string out;
    for (const dmtable::Action& a : row.actions) {
        switch (a.kind) {
        case dmtable::Action::Kind::Key: out += prefix + "key " + KeyName(a) + "\n"; break;
        case dmtable::Action::Kind::Alt: out += prefix + "alt " + std::string(1, a.letter) + "\n"; break;
        case dmtable::Action::Kind::Click: out += prefix + "click " + std::to_string(a.control) + "\n"; break;
        case dmtable::Action::Kind::Type:
            out += prefix + "set " + std::to_string(a.control) + " \"" + a.text + "\"\n";
            break;
        case dmtable::Action::Kind::Select:
            out += prefix + "select " + std::to_string(a.control) + " #" + std::to_string(a.index) + "\n";
            break;
        }
    }
    if (row.result == dmtable::kClosedAtEnd)
        out += prefix + "close\n";
    return out;
}

}  // namespace

// Guards the keyboard, focus, group and mnemonic rules of the one dialog
// manager every backend uses: each row of the shared table, carried out as
// answers, must end the dialog as the row says, with its notifications,
// focus, texts and checks.
TEST(DialogManagerTable, EveryRowThroughTheScriptedBackend)
{
    for (const dmtable::Row& row : dmtable::Rows()) {
        const std::string answers = AnswerLines(row);
        if (row.scriptError) {
            SCOPED_TRACE(std::string(row.name) + "\n" + answers);
            EXPECT_EXIT(
                {
                    ScriptUi ui(answers);
                    dmtable::TableDialog dialog;
                    dialog.disabledAtStart = row.disabled;
                    dialog.DoModal();
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(kScriptExitMismatch), row.scriptError);
            continue;
        }
        ScriptUi ui(answers);
        dmtable::TableDialog dialog;
        dialog.disabledAtStart = row.disabled;
        const INT_PTR result = dialog.DoModal();
        const dmtable::Snapshot& s = dialog.snapshot;
        SCOPED_TRACE(std::string(row.name) + "\n" + answers + ui.All());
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
        EXPECT_EQ(ui.Backend().AnswersLeft(), 0u);
    }
}
