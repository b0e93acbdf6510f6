// CFileDialog as the folder picker of the destination page: template 1536, navigation by the directory list.
#include "ScriptUi.h"

#include "res/SetupResources.h"
#include "tests/support/TempMachine.h"

namespace {

// The picker pattern: the file name hidden and set to "Junk", so OK returns the current directory and "\Junk".
class PathDlg : public CFileDialog {
public:
    explicit PathDlg(const char* initial)
        : CFileDialog(TRUE, nullptr, initial, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLETEMPLATE,
                      "Alle Dateien (*.*)|*.*||")
    {
        m_ofn.Flags &= ~OFN_EXPLORER;
        m_ofn.hInstance = AfxGetInstanceHandle();
        m_ofn.lpTemplateName = MAKEINTRESOURCE(1536);
    }
    BOOL OnInitDialog() override
    {
        CWnd* name = GetDlgItem(IDC_FILE_NAME_EDIT);
        name->ShowWindow(SW_HIDE);
        name->SetWindowText("Junk");
        GetDlgItem(IDC_DIRECTORY_LIST)->SetFocus();
        CFileDialog::OnInitDialog();
        return FALSE;
    }
};

}  // namespace

// Guards the folder picker: it opens in the directory of the initial name, lists the path and
// the sub-directories, moves by double clicks (down into a sub-directory, up to the root), and
// OK gives the directory joined with the hidden name.
TEST(FileDialog, PicksADirectoryByTheDirectoryList)
{
    ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
    vel::test::TempMachine machine;
    machine.MakeDir("Programme/Velmorix R15.0");
    machine.MakeDir("Programme/Andere");
    machine.WriteHostFile("Programme/liesmich.txt", "x");
    {
        ScriptUi ui("dialog 1536 dblclick 1121 \"Velmorix R15.0\"\n"
                    "dialog 1536 click OK\n");
        PathDlg dialog("C:\\Programme\\Velmorix");
        ASSERT_EQ(dialog.DoModal(), IDOK) << ui.All();
        EXPECT_EQ(dialog.GetPathName(), "C:\\Programme\\Velmorix R15.0\\Junk");
        EXPECT_TRUE(ui.Has("control 1536:1121 LISTBOX enabled visible sel=1 items=[\"C:\\\\\",\"Programme\",\"Andere\","
                           "\"Velmorix R15.0\"]"))
            << ui.All();
        EXPECT_TRUE(ui.Has("control 1536:1120 LISTBOX enabled visible sel=-1 items=[\"liesmich.txt\"]")) << ui.All();
        EXPECT_TRUE(ui.Has("control 1536:1152 EDIT enabled hidden text=\"Junk\"")) << ui.All();
        // OFN_HIDEREADONLY hides the read-only box; without OFN_SHOWHELP there is no help button.
        EXPECT_EQ(ui.Lines("control 1536:1040 BUTTON enabled hidden").size(), 1u) << ui.All();
        EXPECT_EQ(ui.Lines("control 1536:1038 BUTTON enabled hidden").size(), 1u) << ui.All();
    }
    {
        ScriptUi ui("dialog 1536 dblclick 1121 #0\n"
                    "dialog 1536 click OK\n");
        PathDlg dialog("C:\\Programme\\x");
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), "C:\\Junk");
    }
    {
        ScriptUi ui("dialog 1536 click CANCEL\n");
        PathDlg dialog("");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}
