// The dialog manager's table: user actions on one dialog and what they must lead to, for every user interface to run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/afx/AfxWin.h"
#include "platform/ui/seam/UiHost.h"

// Each row starts from a fresh TableDialog (template 900, built in code),
// carries out its actions as a user would (through the backend's own input:
// answer-file lines, X key and mouse events, terminal keys) and then checks
// what the dialog saw. A row whose dialog is still open at the end is closed
// with the close box (WM_CLOSE), which TableDialog ends with kClosedAtEnd;
// the snapshot is taken as the dialog ends.
namespace dmtable {

constexpr int kTemplateId = 900;
constexpr int kClosedAtEnd = 100;  // the end result of a row that leaves the dialog open

// Control ids of the table dialog, in template (tab) order.
enum : int {
    kLabel = 1000,   // static "&Name:" (no tab stop) before the name edit
    kName = 101,     // edit, WS_GROUP, limit 8
    kNote = 102,     // edit, read-only
    kKeep = 103,     // auto check box "&Merken", WS_GROUP
    kOne = 104,      // auto radio "&Eins", WS_GROUP | WS_TABSTOP, checked at start
    kTwo = 105,      // auto radio "&Zwei"
    kThree = 106,    // auto radio "D&rei"
    kList = 107,     // list box (LBS_NOTIFY) "a", "b", "c", WS_GROUP
    kApply = 108,    // push button "&Anwenden", WS_GROUP
    // IDOK: default push button "OK"; IDCANCEL: push button "Abbrechen".
};

struct Action {
    enum class Kind {
        Key,     // `key` with `shift`
        Alt,     // Alt + `letter`
        Click,   // a mouse click on `control`
        Type,    // the user types `text` into edit `control` (its whole new text)
        Select,  // a click on entry `index` of list `control`
    };
    Kind kind = Kind::Key;
    UiKey key = UiKey::Tab;
    UiShift shift = UiShift::No;
    char letter = 0;
    int control = 0;
    std::string text;
    int index = -1;
};

inline Action Press(UiKey key, UiShift shift = UiShift::No)
{
    Action a;
    a.kind = Action::Kind::Key;
    a.key = key;
    a.shift = shift;
    return a;
}
inline Action Alt(char letter)
{
    Action a;
    a.kind = Action::Kind::Alt;
    a.letter = letter;
    return a;
}
inline Action Click(int control)
{
    Action a;
    a.kind = Action::Kind::Click;
    a.control = control;
    return a;
}
inline Action TypeInto(int control, const std::string& text)
{
    Action a;
    a.kind = Action::Kind::Type;
    a.control = control;
    a.text = text;
    return a;
}
inline Action SelectEntry(int control, int index)
{
    Action a;
    a.kind = Action::Kind::Select;
    a.control = control;
    a.index = index;
    return a;
}

struct Row {
    const char* name;
    std::vector<Action> actions;
    int result;                            // how the dialog ended: IDOK, IDCANCEL or kClosedAtEnd
    std::vector<std::string> commands;     // the notifications it got, in order ("clicked 105", "selchange 107", "change 101")
    int focus;                             // the focused control as it ended (0: none)
    std::map<int, std::string> texts;      // texts of controls (only those listed are checked)
    std::map<int, int> checks;             // check states of buttons (only those listed are checked)
    int listSelection = -2;                // the list's selection (-2: not checked)
    std::vector<int> disabled = {};        // controls disabled as the dialog opens
    // The scripted backend ends the run with this message instead (an answer asked for what the user cannot do).
    const char* scriptError = nullptr;
    std::map<int, std::pair<int, int>> selections = {};  // edits' selections (start, end) as it ended (only those listed)
};

// What the dialog saw, taken as it ends.
struct Snapshot {
    int result = 0;
    std::vector<std::string> commands;
    int focus = 0;
    std::map<int, std::string> texts;
    std::map<int, int> checks;
    int listSelection = -1;
    std::map<int, std::pair<int, int>> selections;
};

inline DialogItemTemplate TableItem(const char* cls, int id, const char* text, DWORD style, short x, short y, short cx,
                                    short cy)
{
    DialogItemTemplate item;
    item.windowClass = cls;
    item.id = static_cast<DWORD>(static_cast<WORD>(id));
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

inline DialogTemplate TableTemplate()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.title = "Tabelle";
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.cx = 220;
    t.cy = 150;
    t.items = {
        TableItem("STATIC", kLabel, "&Name:", SS_LEFT, 7, 9, 40, 8),
        TableItem("EDIT", kName, "", WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 50, 7, 100, 12),
        TableItem("EDIT", kNote, "fest", WS_TABSTOP | ES_READONLY | WS_BORDER, 50, 23, 100, 12),
        TableItem("BUTTON", kKeep, "&Merken", WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 40, 80, 10),
        TableItem("BUTTON", kOne, "&Eins", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 7, 55, 60, 10),
        TableItem("BUTTON", kTwo, "&Zwei", BS_AUTORADIOBUTTON, 7, 67, 60, 10),
        TableItem("BUTTON", kThree, "D&rei", BS_AUTORADIOBUTTON, 7, 79, 60, 10),
        TableItem("LISTBOX", kList, "", WS_GROUP | WS_TABSTOP | LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 100, 40, 60, 40),
        TableItem("BUTTON", kApply, "&Anwenden", WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 7, 128, 60, 14),
        TableItem("BUTTON", IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 128, 50, 14),
        TableItem("BUTTON", IDCANCEL, "Abbrechen", WS_TABSTOP | BS_PUSHBUTTON, 150, 128, 60, 14),
    };
    return t;
}

// The dialog of the table: records its notifications and, as it ends, a snapshot.
class TableDialog : public CDialog {
public:
    TableDialog() : CDialog(TableTemplate(), kTemplateId) {}

    Snapshot snapshot;
    std::vector<int> disabledAtStart;  // the row's `disabled`

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (int id : disabledAtStart)
            GetDlgItem(id)->EnableWindow(FALSE);
        SendDlgItemMessage(kName, EM_LIMITTEXT, 8, 0);
        for (const char* entry : {"a", "b", "c"})
            SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        SendDlgItemMessage(kOne, BM_SETCHECK, BST_CHECKED, 0);
        m_ready = true;
        return TRUE;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (m_ready) {
            if (code == BN_CLICKED)
                snapshot.commands.push_back("clicked " + std::to_string(id));
            else if (code == LBN_SELCHANGE && id == kList)
                snapshot.commands.push_back("selchange " + std::to_string(id));
            else if (code == LBN_DBLCLK && id == kList)
                snapshot.commands.push_back("dblclk " + std::to_string(id));
            else if (code == EN_CHANGE)
                snapshot.commands.push_back("change " + std::to_string(id));
        }
        if (id == kApply && code == BN_CLICKED)
            return TRUE;  // stays open
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override { End(IDOK); }
    void OnCancel() override { End(IDCANCEL); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE) {
            End(kClosedAtEnd);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CWnd* item = GetDlgItem(id);
        return item ? item->SendMessage(message, wParam, lParam) : 0;
    }
    void End(int result)
    {
        snapshot.result = result;
        CWnd* focus = CWnd::GetFocus();
        snapshot.focus = focus ? focus->GetDlgCtrlID() : 0;
        for (int id : {static_cast<int>(kName), static_cast<int>(kNote)}) {
            CString text;
            GetDlgItemText(id, text);
            snapshot.texts[id] = text.str();
            const LRESULT sel = SendDlgItemMessage(id, EM_GETSEL, 0, 0);
            snapshot.selections[id] = {LOWORD(static_cast<DWORD>(sel)), HIWORD(static_cast<DWORD>(sel))};
        }
        for (int id : {static_cast<int>(kKeep), static_cast<int>(kOne), static_cast<int>(kTwo), static_cast<int>(kThree)})
            snapshot.checks[id] = static_cast<int>(SendDlgItemMessage(id, BM_GETCHECK, 0, 0));
        snapshot.listSelection = static_cast<int>(SendDlgItemMessage(kList, LB_GETCURSEL, 0, 0));
        EndDialog(result);
    }
    bool m_ready = false;
};

// The table. The dialog starts with the focus on the name edit (the first tab stop) and "Eins" checked.
inline std::vector<Row> Rows()
{
    using K = UiKey;
    const UiShift S = UiShift::Yes;
    std::vector<Row> rows = {
        {"Tab moves to the next tab stop", {Press(K::Tab)}, kClosedAtEnd, {}, kNote, {}, {}},
        {"Tab enters a radio group at its checked button and skips the rest of the group",
         {Press(K::Tab), Press(K::Tab), Press(K::Tab), Press(K::Tab)}, kClosedAtEnd, {}, kList, {}, {}},
        {"Shift+Tab from the first tab stop wraps to the last", {Press(K::Tab, S)}, kClosedAtEnd, {}, IDCANCEL, {}, {}},
        {"Tab wraps from the last tab stop to the first", {Press(K::Tab, S), Press(K::Tab)}, kClosedAtEnd, {}, kName,
         {}, {}},
        {"Down within a radio group moves and checks the next button",
         {Press(K::Tab), Press(K::Tab), Press(K::Tab), Press(K::Down)}, kClosedAtEnd, {"clicked 105"}, kTwo, {},
         {{kOne, 0}, {kTwo, 1}, {kThree, 0}}},
        {"Up wraps within the group", {Press(K::Tab), Press(K::Tab), Press(K::Tab), Press(K::Up)}, kClosedAtEnd,
         {"clicked 106"}, kThree, {}, {{kOne, 0}, {kThree, 1}}},
        {"Arrows stay within a group of one", {Press(K::Tab), Press(K::Tab), Press(K::Down)}, kClosedAtEnd, {}, kKeep,
         {}, {{kKeep, 0}}},
        {"Enter in an edit presses the default button", {Press(K::Enter)}, IDOK, {"clicked 1"}, kName, {}, {}},
        {"Enter on a focused push button presses that button",
         {Press(K::Tab, S), Press(K::Tab, S), Press(K::Tab, S), Press(K::Enter)}, kClosedAtEnd, {"clicked 108"}, kApply,
         {}, {}},
        {"Enter on the focused Cancel button cancels", {Press(K::Tab, S), Press(K::Enter)}, IDCANCEL, {"clicked 2"},
         IDCANCEL, {}, {}},
        {"Escape is Cancel", {Press(K::Escape)}, IDCANCEL, {"clicked 2"}, kName, {}, {}},
        {"Space presses the focused check box", {Press(K::Tab), Press(K::Tab), Press(K::Space)}, kClosedAtEnd,
         {"clicked 103"}, kKeep, {}, {{kKeep, 1}}},
        {"Alt + the letter of a label focuses the control after it", {Press(K::Tab), Alt('n')}, kClosedAtEnd, {},
         kName, {}, {}},
        {"Alt + the letter of a check box clicks it", {Alt('M'), Alt('m')}, kClosedAtEnd, {"clicked 103", "clicked 103"},
         kKeep, {}, {{kKeep, 0}}},
        {"Alt + the letter of a radio button checks it", {Alt('r')}, kClosedAtEnd, {"clicked 106"}, kThree, {},
         {{kOne, 0}, {kThree, 1}}},
        {"Alt + the letter of a push button presses it", {Alt('a')}, kClosedAtEnd, {"clicked 108"}, kApply, {}, {}},
        {"Alt + a letter no control has does nothing", {Alt('q')}, kClosedAtEnd, {}, kName, {}, {}},
        {"Typing stops at the length limit and sends EN_CHANGE", {TypeInto(kName, "Abcdefghijk")}, kClosedAtEnd,
         {"change 101"}, kName, {{kName, "Abcdefgh"}, {kNote, "fest"}}, {}},
        {"A click on a radio button checks it and clears the others of its group", {Click(kTwo)}, kClosedAtEnd,
         {"clicked 105"}, kTwo, {}, {{kOne, 0}, {kTwo, 1}, {kThree, 0}}},
        {"Selecting an entry notifies; Down moves the selection",
         {SelectEntry(kList, 0), Press(K::Down)}, kClosedAtEnd, {"selchange 107", "selchange 107"}, kList, {}, {}, 1},
        {"A click on a push button focuses and presses it", {Click(kApply)}, kClosedAtEnd, {"clicked 108"}, kApply, {},
         {}},
    };
    // Escape asks for Cancel only while the Cancel button can be pressed: the system beeps otherwise.
    Row escape{"Escape with a disabled Cancel button does nothing", {Press(K::Escape)}, kClosedAtEnd, {}, kName, {}, {}};
    escape.disabled = {IDCANCEL};
    escape.scriptError = "Escape would press 900:2, which is disabled";
    rows.push_back(escape);
    // The focus that comes by keyboard selects an edit's whole text, so that typing replaces it.
    Row tab{"Tab into an edit selects its whole text", {Press(K::Tab)}, kClosedAtEnd, {}, kNote, {}, {}};
    tab.selections = {{kNote, {0, 4}}};
    rows.push_back(tab);
    Row mnemonic{"Alt + the letter of a label selects the whole text of the edit after it",
                 {TypeInto(kName, "Abc"), Press(K::Tab), Alt('n')}, kClosedAtEnd, {"change 101"}, kName,
                 {{kName, "Abc"}}, {}};
    mnemonic.selections = {{kName, {0, 3}}};
    rows.push_back(mnemonic);
    Row replace{"Typing after Tab replaces the selected text",
                {TypeInto(kName, "Abc"), Alt('m'), Press(K::Tab, S), Press(K::Tab, S), TypeInto(kName, "xy")},
                kClosedAtEnd, {"change 101", "clicked 103", "change 101"}, kName, {{kName, "xy"}}, {}};
    rows.push_back(replace);
    return rows;
}

}  // namespace dmtable
