// The state of one window of the user-interface thread: what the class library keeps and the backends show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/WinUser.h"

class CWnd;
class CFont;

// The predefined window classes the library implements itself.
enum class WindowKind {
    Dialog,    // a dialog box made from a template
    Button,
    Edit,
    Static,
    ListBox,
    ComboBox,
    Progress,  // "msctls_progress32"
    Other,     // any other class name: kept, shown as a plain rectangle
};

struct WindowRecord {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::Other;
    std::string className;
    int controlId = 0;     // the control id within its dialog; 0 for a dialog
    int templateId = 0;    // for a dialog: the id of its template
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;      // Windows-1252
    RECT rect{};           // a dialog: screen coordinates; a control: client coordinates of its dialog
    WindowRecord* parent = nullptr;
    std::vector<WindowRecord*> children;  // in template (tab) order
    CWnd* wnd = nullptr;                  // the object that receives the messages; null: built-in behaviour only
    std::unique_ptr<CWnd> wrapper;        // the library's own CWnd for a control no object is bound to
    bool enabled = true;
    bool visible = false;
    bool shown = false;                   // a dialog: shown to the user (after WM_INITDIALOG)
    bool needsPaint = false;
    bool needsErase = false;
    bool maximized = false;
    HFONT font = nullptr;
    std::shared_ptr<CFont> ownFont;       // a dialog: the font its template names
    std::shared_ptr<CFont> fontWrapper;   // what GetFont hands out for `font`
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    int imageId = -1;                     // a static picture: resource id of its bitmap or icon, -1 none
    HANDLE image = nullptr;               // a static picture: the image handle set by STM_SETIMAGE

    // List box.
    std::vector<std::string> items;
    int curSel = -1;
    std::vector<int> tabStops;            // dialog units
    // Button.
    int check = BST_UNCHECKED;
    // Edit.
    int textLimit = 0;                    // 0: no limit
    int selStart = 0, selEnd = 0;
    // Progress bar.
    int rangeLower = 0, rangeUpper = 100, pos = 0, step = 10;

    bool IsDialog() const { return kind == WindowKind::Dialog; }
    // The dialog this window is (a dialog) or belongs to (a control).
    const WindowRecord* Dialog() const { return IsDialog() || !parent ? this : parent; }
    WindowRecord* FindChild(int id) const;
    // The first control of the dialog with a BS_DEFPUSHBUTTON style, else null.
    WindowRecord* DefaultButton() const;
};

// The window a handle names, or null when it names none (also for a destroyed window).
// User-interface thread only.
WindowRecord* LookupWindow(HWND window);
