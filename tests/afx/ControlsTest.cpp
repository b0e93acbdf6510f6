// Controls and data exchange: list boxes sorted or not, DDX of edits, statics and lists, notifications.
#include "ScriptUi.h"

#include "platform/afx/AfxResource.h"
#include "res/SetupResources.h"

namespace {

class ListDlg : public CDialog {
public:
    explicit ListDlg(DWORD listStyle)
        : CDialog(Template("Liste", {Item("LISTBOX", 1014, "", listStyle)}), 164)
    {
    }
    CListBox list;
    std::vector<std::string> items;
    std::vector<int> results;
    std::function<void(ListDlg&)> fill;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1014, list); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        fill(*this);
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            items.push_back(text.str());
        }
        EndDialog(IDOK);
        return TRUE;
    }
};

std::vector<std::string> RunList(DWORD style, const std::function<void(ListDlg&)>& fill, std::vector<int>* results = nullptr)
{
    ScriptUi ui("");
    ListDlg dialog(style);
    dialog.fill = fill;
    dialog.DoModal();
    if (results)
        *results = dialog.results;
    return dialog.items;
}

}  // namespace

// Guards the two orders of a list box: LBS_SORT sorts without regard to case (equal entries in
// the order added), without it entries stay in the order added; InsertString never sorts.
TEST(Controls, ListBoxSortedOrInOrderOfAdding)
{
    auto add = [](ListDlg& d) {
        for (const char* s : {"ger", "Eng", "deu", "eng"})
            d.list.AddString(s);
        d.list.InsertString(0, "zzz");
    };
    EXPECT_EQ(RunList(LBS_SORT, add), (std::vector<std::string>{"zzz", "deu", "Eng", "eng", "ger"}));
    EXPECT_EQ(RunList(0, add), (std::vector<std::string>{"zzz", "ger", "Eng", "deu", "eng"}));
}

// Guards the searches and the selection bookkeeping: exact search without regard to case
// going round from the start index, prefix selection, LB_ERR for what is not there, and the
// selection following its entry when an entry is inserted before it or deleted.
TEST(Controls, ListBoxSearchesAndSelection)
{
    std::vector<int> r;
    RunList(
        0,
        [](ListDlg& d) {
            CListBox& l = d.list;
            l.AddString("Deutsch");
            l.AddString("English");
            l.AddString("Deutsch");
            d.results = {l.FindStringExact(-1, "deutsch"), l.FindStringExact(0, "DEUTSCH"), l.FindStringExact(2, "Deutsch"),
                         l.FindStringExact(-1, "Deu"),    l.SelectString(-1, "eng"),       l.GetCurSel()};
            l.InsertString(0, "Slovensky");
            d.results.push_back(l.GetCurSel());
            l.DeleteString(2);
            d.results.push_back(l.GetCurSel());
            d.results.push_back(l.SetCurSel(7));
            d.results.push_back(l.GetCurSel());
            CString none;
            d.results.push_back(l.GetText(9, none));
        },
        &r);
    EXPECT_EQ(r, (std::vector<int>{0, 2, 0, LB_ERR, 1, 1, 2, -1, LB_ERR, -1, LB_ERR}));
}

namespace {

// The pattern of a page whose edits enable Continue: EN_CHANGE handler that exchanges data
// both ways, and an OnInitDialog that ends the page when both fields are filled.
class NamesDlg : public CDialog {
public:
    NamesDlg()
        : CDialog(Template("Benutzer", {Item("EDIT", 1010, ""), Item("EDIT", 1011, ""), Item("STATIC", 1012, "Hinweis")}),
                  159)
    {
        MapCommand(EN_CHANGE, 1010, &NamesDlg::UpdateContinueState);
        MapCommand(EN_CHANGE, 1011, &NamesDlg::UpdateContinueState);
    }
    CString company, user, hint;
    CButton next;
    int changes = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDOK, next);
        DDX_Text(pDX, 1010, company);
        DDV_MaxChars(pDX, company, 8);
        DDX_Text(pDX, 1011, user);
        DDX_Text(pDX, 1012, hint);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        UpdateContinueState();
        if (!company.IsEmpty() && !user.IsEmpty())
            EndDialog(IDOK);
        return TRUE;
    }
    void UpdateContinueState()
    {
        ++changes;
        UpdateData(TRUE);
        const bool filled = !company.IsEmpty() && !user.IsEmpty();
        next.EnableWindow(filled);
        hint = filled ? "Jetzt" : "Fehlt";
        UpdateData(FALSE);
    }
};

}  // namespace

// Guards data exchange with notifications: filling the fields in OnInitDialog sends no
// EN_CHANGE into the exchange (which would wipe the second field), typing does, and a
// field's length limit stops typing.
TEST(Controls, DataExchangeWithChangeNotifications)
{
    {
        ScriptUi ui("");
        NamesDlg dialog;
        dialog.company = "Firma";
        dialog.user = "Name";
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.user, "Name");
        EXPECT_EQ(dialog.changes, 1);
    }
    {
        ScriptUi ui("dialog 159 set 1010 \"Velmorix GmbH\"\n"
                    "dialog 159 set 1011 \"Anna\"\n"
                    "dialog 159 set 1011 \"\"\n"
                    "dialog 159 set 1011 \" \"\n"
                    "dialog 159 click OK\n");
        NamesDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.company, "Velmorix");  // cut at the limit of 8, as typing stops there
        EXPECT_EQ(dialog.user, " ");
        EXPECT_EQ(ui.Lines("enable 159:1"), (std::vector<std::string>{"enable 159:1 on", "enable 159:1 off", "enable 159:1 on"}));
        EXPECT_TRUE(ui.Has("control 159:1012 STATIC enabled visible text=\"Fehlt\"")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0);
    }
}

namespace {

class LanguageDlg : public CDialog {
public:
    LanguageDlg() : CDialog(163) { MapCommand(LBN_SELCHANGE, 1014, &LanguageDlg::OnSelChange); }
    CListBox list;
    CButton next;
    CString selected;
    int selChanges = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1014, list);
        DDX_Control(pDX, IDOK, next);
        DDX_LBString(pDX, 1014, selected);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        list.AddString("Slovensky");
        list.AddString("Deutsch");
        list.AddString("English");
        list.SetCurSel(0);
        return TRUE;
    }
    void OnSelChange()
    {
        ++selChanges;
        next.EnableWindow(list.GetCurSel() != LB_ERR);
    }
};

}  // namespace

// Guards dialogs made from the program's own resources: the template in force is found by id,
// its sorted list box sorts, a selection by the user notifies, and DDX_LBString gives its text.
TEST(Controls, DialogFromTheProgramsResources)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    ScriptUi ui("dialog 163 select 1014 \"English\"\n"
                "dialog 163 click OK\n");
    LanguageDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.selected, "English");
    EXPECT_EQ(dialog.selChanges, 1);
    EXPECT_TRUE(ui.Has("control 163:1014 LISTBOX enabled visible sel=0 items=[\"Deutsch\",\"English\",\"Slovensky\"]"))
        << ui.All();
    EXPECT_EQ(ui.Lines("open 163 \"Select language, Sprache w\xC3\xA4hlen, V\xC3\xBD" "ber jazyka\"").size(), 1u)
        << ui.All();
}
