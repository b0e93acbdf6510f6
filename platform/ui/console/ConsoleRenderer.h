// Draws the open windows on the terminal with newt: the background window as root text, dialogs and boxes as newt windows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/console/ConsoleText.h"
#include "platform/ui/seam/UiBackend.h"
#include "platform/win/WinUserTypes.h"

// Character cells: the console reports fonts of 8 x 16 pixels, so a dialog
// unit is a quarter of a column and an eighth of a row, as with the
// system font. A dialog larger than the screen is drawn compressed to fit.
class ConsoleRenderer {
public:
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 16;

    explicit ConsoleRenderer(const ConsoleText& text) : m_text(text) {}
    ~ConsoleRenderer();
    ConsoleRenderer(const ConsoleRenderer&) = delete;
    ConsoleRenderer& operator=(const ConsoleRenderer&) = delete;

    // What the user scrolled or where the caret stands, kept per control across redraws.
    struct ControlView {
        int caret = 0;     // an edit: the caret (characters from the start)
        bool selectionLive = false;  // an edit: the class library's selection applies (nothing moved the caret since the focus came)
        int top = 0;       // a list or multi-line edit: the first line shown
        int rows = 1;      // its height in rows as last drawn
    };
    ControlView& View(HWND control) { return m_views[control]; }
    void Forget(HWND control) { m_views.erase(control); }

    // Draws `dialogs` (bottom first) from scratch and refreshes the terminal
    // (only what changed is sent). `ops` holds the presented painting of windows.
    void Render(const UiHost& host, const std::vector<HWND>& dialogs,
                const std::map<HWND, std::vector<DrawOp>>& ops);
    // Sends the whole screen again (Ctrl+L, a resize).
    void Touch();
    // Drops newt's windows (before the terminal is given back or resized).
    void Clear();
    // newt started again (a resize): its colours are set again.
    void NewScreen() { m_colorsSet = false; }

    // A window text with its "&" prefixes resolved; `mnemonic` is the index of the marked character, -1 none.
    static std::string StripPrefix(const std::string& text, bool noPrefix, int& mnemonic);
    // Lines of `text` (Windows-1252) wrapped at `width` characters; breaks at CR LF and LF.
    static std::vector<std::string> Wrap(const std::string& text, int width);

private:
    struct Cells {
        int col = 0, row = 0, width = 1, height = 1;
    };
    struct Placed {
        const UiWindow* window = nullptr;
        Cells cells;  // relative to the dialog's inner area
        // The free columns around it on its row (a button's text may need more than its cells).
        int freeLeft = 0, freeRight = 0;
        double scale = 1.0 / kCellWidth;  // cells per pixel of the dialog (less when it is drawn compressed)
        int buttonCol = -1;                // a push button: its column, laid out with the others of its row
        std::string buttonText;            // a push button: the text between its brackets
        const Placed* headOf = nullptr;    // a label of column heads: the list whose columns it heads
    };
    // The columns of a list with tab stops, in cells from the start of its entries' text.
    struct Column {
        int start = 0, width = 1;
    };
    static std::vector<Column> ListColumns(const Placed& list, int& textCol);
    // `text` shortened to `width` so that what tells entries apart stays: a path keeps its drive
    // and its end ("C:\...\AutoCAD 2000i"), any other text its start and end.
    static std::string Shorten(const std::string& text, int width);
    struct Mark {  // a mnemonic letter drawn in its own colour
        int col = 0, row = 0;
        std::string text;
        bool active = false;
        int color = 0;  // another colour set than a mnemonic's (0: the mnemonic's)
    };
    void DrawBackground(const UiWindow& dialog, const std::vector<DrawOp>& ops);
    void DrawDialog(const UiHost& host, const UiWindow& dialog, const std::map<HWND, std::vector<DrawOp>>& ops,
                    bool top);
    void DrawBox(const UiHost& host, const UiWindow& box, bool top);
    // What a terminal changes of the template's layout: a text takes the place of a picture it
    // cannot show, a text of several lines the free rows it needs, a line stops before the frame,
    // column heads go over their list's columns.
    static void LayOut(std::vector<Placed>& placed, int width, int height);
    // The push buttons of each row side by side, never into each other or the frame.
    static void LayOutButtons(std::vector<Placed>& placed, int width);
    // Opens a newt window with a new form to fill; `isTop`: the topmost window, whose focus and cursor count.
    void OpenWindow(int left, int top, int width, int height, const std::string& caption, bool isTop);
    // Draws the form filled and, on the topmost window, puts newt's focus and the cursor where the focus is.
    void FinishForm(bool isTop);
    // One control in the form being filled; `left`, `top`: the dialog's inner area on the screen.
    void DrawControl(const UiHost& host, const Placed& placed, const std::map<HWND, std::vector<DrawOp>>& ops,
                     int left, int top);
    // What each kind of control is drawn from: the control, its cells, whether it has the focus, and
    // where the dialog's inner area starts on the screen (for the marks and the cursor).
    struct Slot {
        const UiWindow& window;
        const Placed& placed;
        bool focused;
        int left, top;
    };
    void DrawStatic(const Slot& s, const std::vector<DrawOp>* presented);
    void DrawEdit(const Slot& s);
    void DrawMultiLineEdit(const Slot& s);
    void DrawListBox(const Slot& s);
    void DrawButton(const Slot& s);
    void DrawCheckBox(const Slot& s, bool radio);
    void DrawPushButton(const Slot& s, bool isDefault);
    void DrawProgress(const Slot& s);
    void DrawComboBox(const Slot& s);
    // The arrows in column `column` of `cell` that say lines lie above or below the `cell.height` shown from `top`.
    void AddScrollMarks(const Cells& cell, int column, int top, int count);
    void AddLabel(int col, int row, const std::string& ansi, int width, int colorset);
    void AddMark(int absCol, int absRow, const std::string& shown, int index, bool active);
    std::string Show(const std::string& ansi) const { return m_text.ToTerminal(ansi); }
    void DrawHelpLine();

    const ConsoleText& m_text;
    std::map<HWND, ControlView> m_views;
    std::vector<void*> m_forms;  // newtComponent forms, one per open newt window
    void* m_form = nullptr;      // the form being filled
    // Of the topmost dialog: the component of the focused control, and where the cursor goes otherwise.
    void* m_focusComponent = nullptr;
    int m_cursorCol = -1, m_cursorRow = -1;
    bool m_cursorVisible = false;
    std::vector<Mark> m_marks;
    bool m_colorsSet = false;
    // The screen (columns, rows) each dialog was first drawn on: after a resize it is centred again.
    std::map<HWND, std::pair<int, int>> m_drawnOn;
};
