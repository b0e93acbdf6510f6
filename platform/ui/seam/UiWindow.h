// What a backend sees of a window: a read-only view of its state, kept by the class library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/seam/UiDraw.h"
#include "platform/win/WindowTypes.h"

// The predefined window classes the library implements itself.
enum class WindowKind {
    Dialog,      // a dialog box made from a template
    MsgBox,      // a message box: caption in `text`, flags in `boxType`; its text is the static child -1, its buttons the button children
    Button,
    Edit,
    Static,
    ListBox,
    ComboBox,
    Progress,    // "msctls_progress32"
    Other,       // any other class name: kept, shown as a plain rectangle
};

// A window as the class library keeps it. Backends get it as `const UiWindow&`
// on the user-interface thread and never change it: the user's actions go to
// the dialog manager (UiHost), which changes the window and notifies.
struct UiWindow {
    vel::WindowHandle handle = nullptr;
    WindowKind kind = WindowKind::Other;
    std::string className;
    int controlId = 0;     // the control id within its dialog (IDC_STATIC is -1); 0 for a dialog
    int templateId = 0;    // a dialog: the id of its template (0 for a message box)
    uint32_t style = 0;    // WS_*, BS_*, ES_*, SS_*, LBS_* as the template gives them (WS_VISIBLE/WS_DISABLED: see visible/enabled)
    uint32_t exStyle = 0;
    uint32_t boxType = 0;  // a message box: its MB_ flags
    std::string text;      // Windows-1252; a dialog's caption
    vel::Rect rect{};      // a dialog: screen coordinates; a control: client coordinates of its dialog
    UiWindow* parent = nullptr;           // a control: its dialog; a dialog: its owner (null: none)
    std::vector<UiWindow*> children;      // a dialog's controls in template (tab) order
    bool enabled = true;
    bool visible = false;
    bool shown = false;                   // a dialog: shown to the user (after WM_INITDIALOG)
    bool maximized = false;
    FontSpec font;                        // the font the window draws its text with
    int bigIcon = 0, smallIcon = 0;       // a dialog: icon resource ids set with WM_SETICON, 0 none
    int imageId = -1;                     // a static picture: resource id of its bitmap or icon, -1 none

    // List box.
    std::vector<std::string> items;
    int curSel = -1;
    std::vector<int> tabStops;            // dialog units
    // Button.
    int check = 0;                        // BST_UNCHECKED, BST_CHECKED
    // Edit.
    int textLimit = 0;                    // 0: no limit
    int selStart = 0, selEnd = 0;
    // Progress bar.
    int rangeLower = 0, rangeUpper = 100, pos = 0, step = 10;

    bool IsDialog() const { return kind == WindowKind::Dialog || kind == WindowKind::MsgBox; }
    // The dialog this window is (a dialog) or belongs to (a control).
    const UiWindow* Dialog() const { return IsDialog() || !parent ? this : parent; }
    UiWindow* FindChild(int id) const;
    // The first control of the dialog with a BS_DEFPUSHBUTTON style, else null.
    UiWindow* DefaultButton() const;
    bool IsPushButton() const;
    bool IsRadioButton() const;
    // "&x" in `text`: the mnemonic letter, upper case; 0 when none ("&&" is no mnemonic).
    char Mnemonic() const;
};
