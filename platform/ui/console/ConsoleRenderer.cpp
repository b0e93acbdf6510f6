// The screen from the class library's view of the windows: each time from scratch into S-Lang's screen, which sends only the difference.
#include "platform/ui/console/ConsoleRenderer.h"

#include <newt.h>
#include <slang.h>

#include <algorithm>
#include <cmath>

namespace {

// Static styles beyond the ones the class library names (public values).
constexpr DWORD kSsBlackRect = 0x4;
// The filled rectangles and plain frames run from 0x4 to 0x9 and the etched ones from 0x10 to
// 0x12, so the code tests for both groups as ranges.
constexpr DWORD kSsWhiteFrame = 0x9;
constexpr DWORD kSsEtchedHorz = 0x10;
constexpr DWORD kSsEtchedFrame = 0x12;
// The type of a static is a number in the low five bits, not a set of flags: it has to be masked
// out and compared as a whole. A style of 0x50000012 has type 0x12, an etched frame.
constexpr DWORD kSsTypeMask = 0x1F;
constexpr DWORD kEsPassword = 0x20;
constexpr int kBstIndeterminate = 2;

// The mnemonic letter's colours: on a control, and on the focused one.
constexpr int kMarkColor = NEWT_COLORSET_CUSTOM(1);
// Render gives these custom sets their colours. They must not be 0, because a Mark with colour 0
// falls back to one of the two mnemonic colours.
constexpr int kActiveMarkColor = NEWT_COLORSET_CUSTOM(2);
// The selected text of the focused edit (all of it after Tab, as the system selects it).
constexpr int kSelectionColor = NEWT_COLORSET_CUSTOM(3);

// newt's windows nest at most 20 deep.
constexpr size_t kMaxWindows = 18;

// The key help, shorter where the terminal is narrow (80 columns take the middle one).
const char* const kHelp[] = {
    (" Tab/Shift+Tab: next/previous   Enter: default button   Esc: cancel   letter or Alt+letter: button   "
     "digits: list entry"),
    " Tab/Shift+Tab: move  Enter: default  Esc: cancel  letter: button  1-9: entry",
    " Tab/Shift+Tab: move  Enter: default  Esc: cancel  letter: button",
    " Tab: move  Enter: default  Esc: cancel  letter: button",
};

newtComponent Form(void* form)
{
    // The cast holds because OpenWindow is what fills m_form and m_forms, and it stores only what
    // newtForm returned.
    return static_cast<newtComponent>(form);
}

bool IsBackground(const UiWindow& dialog)
{
    // WS_CAPTION consists of two bits, so the whole mask is compared; a dialog with just one of
    // them, a plain border, still counts as having no caption. For a background window Render
    // draws the presented texts and none of its controls.
    return dialog.kind == WindowKind::Dialog && (dialog.style & WS_CAPTION) != WS_CAPTION &&
           (dialog.maximized || !dialog.parent);
}

int Clamp(int value, int low, int high)
{
    // When `high` is below `low`, `low` wins: Clamp(5, 1, 0) is 1. Sizes computed for a very small
    // terminal therefore still end at the lower bound.
    return std::max(low, std::min(value, high));
}

// Expands tabs of a list entry to the list's stops (dialog units, four to a column).
std::string ExpandTabs(const std::string& item, const UiWindow& list)
{
    std::vector<int> stops;
    for (int stop : list.tabStops)
        stops.push_back(std::max(1, stop / 4));
    if (stops.empty() && (list.style & LBS_USETABSTOPS))
        stops.push_back(8);
    std::string out;
    for (char c : item) {
        if (c != '\t') {
            out += c;
            continue;
        }
        const int at = static_cast<int>(out.size());
        int next = -1;
        for (int stop : stops) {
            if (stop > at) {
                next = stop;
                break;
            }
        }
        // With no stops at all, tabs go to multiples of 8: text 5 characters long continues at (5
        // / 8 + 1) * 8 = 8, after 3 blanks. Text already standing on a multiple moves on to the
        // next one, so a tab yields at least one blank.
        if (next < 0) {
            // Past the last given stop the distance of the last two (or of the only one) repeats.
            const int every = stops.size() >= 2 ? std::max(1, stops.back() - stops[stops.size() - 2])
                              : stops.empty()   ? 8
                                                : stops.back();
            next = (at / every + 1) * every;
        }
        out.append(static_cast<size_t>(next - at), ' ');
    }
    return out;
}

// The characters of a UTF-8 text.
size_t Utf8Length(const std::string& text)
{
    // Continuation bytes (10xxxxxx) are left out, so the three bytes of an arrow count as one
    // character.
    size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string Fit(const std::string& text, int width)
{
    if (width <= 0)
        return {};
    if (static_cast<int>(text.size()) <= width)
        return text;
    // Bytes are taken for cells here, which holds for the text before Show converts it. Cutting
    // after a conversion to UTF-8 could split a character.
    return text.substr(0, static_cast<size_t>(width));
}

std::string Pad(const std::string& text, int width)
{
    // The result is exactly `width` bytes long, or empty for a width of 0 or less. The blanks at
    // the end let a label's colours cover its whole row.
    std::string out = Fit(text, width);
    if (static_cast<int>(out.size()) < width)
        out.append(static_cast<size_t>(width - static_cast<int>(out.size())), ' ');
    return out;
}

// A button's text on one line: the lines of a multi-line button joined.
std::string OneLine(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        // "Yes\r\nto all" becomes "Yes / to all": the carriage return is dropped and the line feed
        // turns into the separator.
        if (text[i] == '\n') {
            out += " / ";
            continue;
        }
        out += text[i];
    }
    return out;
}

// A frame one row high: a line across its cells.
std::string HorizontalLine(int width, bool utf8)
{
    // Built cell by cell, since the line character takes three bytes in UTF-8. For the same reason
    // the result goes to newtLabel directly and not through AddLabel, which would cut it by bytes.
    std::string line;
    for (int i = 0; i < width; ++i)
        line += utf8 ? "\xE2\x94\x80" : "-";
    return line;
}

}  // namespace

ConsoleRenderer::~ConsoleRenderer()
{
    // The forms and windows belong to newt and have to go while it still runs. ConsoleBackend
    // declares the terminal before the renderer, so the renderer is destroyed first.
    Clear();
}

std::string ConsoleRenderer::Shorten(const std::string& text, int width)
{
    if (width <= 0)
        return {};
    if (static_cast<int>(text.size()) <= width)
        return text;
    // Too narrow for "..." and anything beside it, so only the end of the text is kept.
    if (width <= 3)
        return text.substr(text.size() - static_cast<size_t>(width));
    // A path: its drive or first part, "...", and as much of its end as fits.
    const size_t first = text.find('\\');
    // For "C:\Programs\Tools\Editor" and width 18, the head is "C:\..." and 12 characters remain
    // for the end, "Tools\Editor". It is cut to start at its separator, giving "C:\...\Editor". A
    // backslash that is the last character does not make the text a path.
    if (first != std::string::npos && first + 1 < text.size()) {
        const std::string head = text.substr(0, first + 1) + "...";
        const int tail = width - static_cast<int>(head.size());
        // A long first part can leave few cells for the end, or even a negative number. The head
        // is then given up and the text's last width - 3 characters follow the dots.
        if (tail >= 4) {
            // The end from a separator on, when one lies in it: "C:\...\AutoCAD 2000".
            std::string end = text.substr(text.size() - static_cast<size_t>(tail));
            const size_t separator = end.find('\\');
            return separator != std::string::npos && separator + 1 < end.size() ? head + end.substr(separator)
                                                                                 : head + end;
        }
        return "..." + text.substr(text.size() - static_cast<size_t>(width - 3));
    }
    // Else its start and its end, where entries of one list tend to differ.
    const int keepEnd = (width - 3) / 2;
    const int keepStart = width - 3 - keepEnd;
    return text.substr(0, static_cast<size_t>(keepStart)) + "..." + text.substr(text.size() - static_cast<size_t>(keepEnd));
}

std::vector<ConsoleRenderer::Column> ConsoleRenderer::ListColumns(const Placed& p, int& textCol)
{
    const UiWindow& list = *p.window;
    const int count = static_cast<int>(list.items.size());
    const int digits = count >= 100 ? 3 : count >= 10 ? 2 : 1;
    textCol = p.cells.col + digits + 2;  // the selection sign, the entry's number and a blank come first
    // The last cell of the width is kept for the scroll arrows. A list of 12 entries that is 40
    // cells wide starts its text 4 cells in and has 40 - 1 - 4 = 35 cells for it.
    const int available = std::max(1, p.cells.width - 1 - (textCol - p.cells.col));
    std::vector<int> stops;
    for (int stop : list.tabStops)
        stops.push_back(stop);
    if (stops.empty() && (list.style & LBS_USETABSTOPS))
        stops.push_back(32);
    // A tab stop is in dialog units, four to the average character: in pixels of the
    // dialog twice that (the console's cells are 8 pixels wide), then onto the drawn cells.
    std::vector<Column> columns{Column{0, available}};
    for (int stop : stops) {
        const int start = static_cast<int>(std::lround(stop * (kCellWidth / 4.0) * p.scale));
        // Stops must rise and lie inside the available cells; the first that does not ends the
        // columns, and the text behind it stays in the last one.
        if (start <= columns.back().start || start >= available)
            break;
        // One cell of each column but the last stays free, so that entries do not touch. With 35
        // cells available, scale 1/8 and a stop at 100 units, the new column starts at 100 * 2 / 8
        // = 25: the first gets width 24, the second starts at 25 with width 10.
        columns.back().width = std::max(1, start - columns.back().start - 1);
        columns.push_back(Column{start, available - start});
    }
    return columns;
}

std::string ConsoleRenderer::StripPrefix(const std::string& text, bool noPrefix, int& mnemonic)
{
    // `mnemonic` becomes an index into the returned text, or -1 when there is none. "&Save &&
    // E&xit" returns "Save & Exit" with 0: the first marked letter wins, a doubled ampersand
    // stands for itself, and a single one at the very end is kept as text.
    mnemonic = -1;
    if (noPrefix)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && mnemonic < 0)
                mnemonic = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> ConsoleRenderer::Wrap(const std::string& text, int width)
{
    std::vector<std::string> lines;
    // A width of at least 1 makes every round of the loop below move forward; with 0 it would
    // never end.
    width = std::max(1, width);
    std::string paragraph;
    auto flush = [&](const std::string& p) {
        // An empty paragraph is kept as an empty line, so blank lines in a message survive, and
        // even an empty text yields one line.
        if (p.empty()) {
            lines.emplace_back();
            return;
        }
        size_t at = 0;
        while (at < p.size()) {
            size_t length = std::min(p.size() - at, static_cast<size_t>(width));
            if (at + length < p.size()) {
                // Break after the last blank that fits, else after a hyphen inside the word;
                // only a word longer than the line without either is cut.
                const size_t blank = p.rfind(' ', at + length);
                // The search includes the cell just past the width, because a blank there is
                // trimmed anyway. "one two three" at width 7 finds the blank at index 7, takes 8
                // characters and stores "one two"; the next line starts at "three" and not with a
                // blank.
                if (blank != std::string::npos && blank > at) {
                    length = blank - at + 1;
                } else {
                    // A hyphen is printed, so unlike a blank it must lie within the width itself.
                    const size_t hyphen = p.rfind('-', at + length - 1);
                    if (hyphen != std::string::npos && hyphen > at)
                        length = hyphen - at + 1;
                }
            }
            std::string line = p.substr(at, length);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            at += length;
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            flush(paragraph);
            paragraph.clear();
            continue;
        }
        paragraph += c == '\t' ? ' ' : c;
    }
    // The last paragraph has no line feed after it and is added here. A text that ends in a line
    // feed gets an empty last line this way.
    flush(paragraph);
    return lines;
}

void ConsoleRenderer::Clear()
{
    // newt keeps its windows as a stack and a pop takes the newest, so forms and windows are
    // removed in reverse order of opening. No refresh happens in between, otherwise the user would
    // see the screen being taken apart on each Render.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) {
        newtFormDestroy(Form(*it));
        newtPopWindowNoRefresh();
    }
    m_forms.clear();
    m_form = nullptr;
}

void ConsoleRenderer::Touch()
{
    // S-Lang normally sends only what differs from its idea of the terminal. This makes it
    // distrust that idea, so that the next refresh sends the whole screen; until then nothing is
    // written.
    SLsmg_touch_screen();
}

void ConsoleRenderer::AddLabel(int col, int row, const std::string& ansi, int width, int colorset)
{
    if (width <= 0)
        return;
    // The text is padded before Show converts it, because Pad counts bytes. Position and width are
    // relative to the open window, unlike those of AddMark, and colour set 0 leaves newt's usual
    // label colours.
    newtComponent label = newtLabel(col, row, Show(Pad(ansi, width)).c_str());
    if (colorset)
        newtLabelSetColors(label, colorset);
    newtFormAddComponent(Form(m_form), label);
}

void ConsoleRenderer::AddMark(int absCol, int absRow, const std::string& shown, int index, bool active)
{
    // An index outside the text is simply ignored. Callers rely on this for -1, no mnemonic, and
    // for a letter lost when the text was cut or wrapped.
    if (index < 0 || index >= static_cast<int>(shown.size()))
        return;
    // Only noted here: a newt component cannot colour a single letter of its text, so Render
    // writes the marks over the finished forms. Hence the position counts from the screen's corner
    // and not the window's.
    m_marks.push_back(Mark{absCol + index, absRow, Show(shown.substr(static_cast<size_t>(index), 1)), active});
}

void ConsoleRenderer::DrawBackground(const UiWindow& dialog, const std::vector<DrawOp>& ops)
{
    (void)dialog;
    int columns = SLtt_Screen_Cols;
    int rows = SLtt_Screen_Rows;
    for (const DrawOp& op : ops) {
        // Of the presented painting only text reaches the terminal; the other shapes matter just
        // for the circle test below.
        if (op.kind != DrawOp::Kind::Text || op.text.empty())
            continue;
        int col = op.origin.x / kCellWidth;
        int row = op.origin.y / kCellHeight;
        std::string text = op.text;
        // A single letter inside a circle is the registered-trademark sign, in the circle's cell.
        if (text == "R") {
            for (const DrawOp& e : ops) {
                // The middle of the letter is compared with the circle's sides, one cell wider on
                // both, because the letter and the circle are measured in pixels and may round to
                // neighbouring cells.
                const int cx = op.origin.x + kCellWidth / 2;
                if (e.kind == DrawOp::Kind::Ellipse && cx >= e.rect.left - kCellWidth && cx <= e.rect.right + kCellWidth) {
                    text = "\xAE";
                    col = (e.rect.left + e.rect.right) / 2 / kCellWidth;
                    row = (e.rect.top + e.rect.bottom) / 2 / kCellHeight;
                    break;
                }
            }
        }
        // The bottom row belongs to the help line.
        if (row < 0 || row >= rows - 1)
            continue;
        int first = 0;
        int last = static_cast<int>(text.size());
        if (!(op.format & DT_NOCLIP)) {
            // Only cells that lie wholly inside the clip rectangle count: the left edge is rounded
            // up and the right edge down. With cells 8 pixels wide and a rectangle from 12 to 30,
            // columns 2 up to but not including 3 remain.
            const int clipLeft = (op.rect.left + kCellWidth - 1) / kCellWidth;
            const int clipRight = op.rect.right / kCellWidth;
            first = std::max(0, clipLeft - col);
            last = std::min(last, clipRight - col);
        }
        // Without clipping by the operation the text must still end at the terminal's last column,
        // and below, text starting left of the screen loses its hidden characters.
        last = std::min(last, columns - col);
        if (col + first < 0)
            first = -col;
        if (last <= first)
            continue;
        const std::string shown = Show(text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
        newtDrawRootText(col + first, row, shown.c_str());
    }
}

void ConsoleRenderer::AddScrollMarks(const Cells& cell, int column, int top, int count)
{
    // A text that fits needs no arrows. Otherwise both places get a label, a blank at an end that
    // is reached: 10 lines in 4 rows with the top at 6 show the upper arrow only, since 6 + 4 is
    // not below 10.
    if (count <= cell.height)
        return;
    const std::string up = m_text.Utf8() ? "\xE2\x86\x91" : "^";
    const std::string down = m_text.Utf8() ? "\xE2\x86\x93" : "v";
    newtComponent form = Form(m_form);
    newtFormAddComponent(form, newtLabel(cell.col + column, cell.row, top > 0 ? up.c_str() : " "));
    newtFormAddComponent(form, newtLabel(cell.col + column, cell.row + cell.height - 1,
                                         top + cell.height < count ? down.c_str() : " "));
}

void ConsoleRenderer::DrawControl(const UiHost& host, const Placed& placed,
                                  const std::map<HWND, std::vector<DrawOp>>& ops, int left, int top)
{
    const UiWindow& c = *placed.window;
    const Slot slot{c, placed, host.Focus() == c.handle, left, top};
    // The layout may give a control another height than its rectangle suggests, so the rows really
    // drawn are noted with its view on each Render.
    m_views[c.handle].rows = placed.cells.height;
    switch (c.kind) {
    case WindowKind::Static: {
        auto presented = ops.find(c.handle);
        DrawStatic(slot, presented != ops.end() ? &presented->second : nullptr);
        return;
    }
    case WindowKind::Edit:
        // ES_MULTILINE decides between two kinds of drawing: several rows of labels that scroll as
        // a whole, or a single newt entry with a caret.
        if (c.style & ES_MULTILINE)
            DrawMultiLineEdit(slot);
        else
            DrawEdit(slot);
        return;
    case WindowKind::ListBox: DrawListBox(slot); return;
    case WindowKind::Button: DrawButton(slot); return;
    case WindowKind::Progress: DrawProgress(slot); return;
    case WindowKind::ComboBox: DrawComboBox(slot); return;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::Other:
        return;
    }
}

void ConsoleRenderer::DrawStatic(const Slot& s, const std::vector<DrawOp>* presented)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    const DWORD type = c.style & kSsTypeMask;
    if (type == SS_BITMAP || type == SS_ICON)
        return;  // pictures have no place on a text screen
    // Only a frame flattened to one row is drawn, as a line. A taller one shows nothing, and
    // neither does one of at most two cells.
    if ((type >= kSsBlackRect && type <= kSsWhiteFrame) || (type >= kSsEtchedHorz && type <= kSsEtchedFrame)) {
        if (cell.height == 1 && cell.width > 2)
            newtFormAddComponent(Form(m_form),
                                 newtLabel(cell.col, cell.row, HorizontalLine(cell.width, m_text.Utf8()).c_str()));
        return;
    }
    if (s.placed.headOf) {
        // Column heads: each head over its column of the list below.
        std::vector<std::string> heads;
        std::string head;
        const std::string& text = c.text;
        // The loop runs one step past the end so that the last head is closed like the others. Two
        // blanks or more separate heads while a single one belongs to the head: "File name  Size"
        // gives "File name" and "Size".
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool gap = i == text.size() || (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ');
            if (!gap) {
                head += text[i];
                continue;
            }
            while (!head.empty() && head.back() == ' ')
                head.pop_back();
            if (!head.empty())
                heads.push_back(head);
            head.clear();
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
        }
        int textCol = 0;
        const std::vector<Column> columns = ListColumns(*s.placed.headOf, textCol);
        // Heads can be matched to columns only when there are equally many. Otherwise the label
        // falls through and is drawn as ordinary text.
        if (heads.size() == columns.size()) {
            for (size_t k = 0; k < heads.size(); ++k) {
                const std::string shown = Shorten(heads[k], columns[k].width);
                AddLabel(textCol + columns[k].start, cell.row, shown, static_cast<int>(shown.size()), 0);
            }
            return;
        }
    }
    std::vector<std::string> lines;
    int mnemonic = -1;
    bool custom = false;
    // Text the program painted itself replaces the control's own text, one line for each text
    // operation in the order presented. Painting without text does not count, and the control's
    // text is then used.
    if (presented) {
        for (const DrawOp& op : *presented) {
            if (op.kind == DrawOp::Kind::Text) {
                lines.push_back(op.text);
                custom = true;
            }
        }
    }
    if (!custom) {
        const std::string shown = StripPrefix(c.text, (c.style & SS_NOPREFIX) != 0, mnemonic);
        // A single row shows the lines joined by OneLine, because wrapping would leave only the
        // first of them visible.
        lines = cell.height == 1 ? std::vector<std::string>{OneLine(shown)} : Wrap(shown, cell.width);
    }
    for (int i = 0; i < cell.height && i < static_cast<int>(lines.size()); ++i) {
        std::string line = Fit(lines[static_cast<size_t>(i)], cell.width);
        int offset = 0;
        if (type == SS_CENTER)
            offset = (cell.width - static_cast<int>(line.size())) / 2;
        else if (type == SS_RIGHT)
            offset = cell.width - static_cast<int>(line.size());
        AddLabel(cell.col + offset, cell.row + i, line, static_cast<int>(line.size()), 0);
        // The mnemonic is an index into the whole text and therefore fits the first line only.
        // Should the letter stand further on, AddMark finds the index outside the line and marks
        // nothing.
        if (i == 0 && mnemonic >= 0)
            AddMark(s.left + cell.col + offset, s.top + cell.row, line, mnemonic, false);
    }
}

void ConsoleRenderer::DrawMultiLineEdit(const Slot& s)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    ControlView& view = m_views[c.handle];
    // The last column is left to the scroll arrows, so the text wraps one cell earlier.
    const int width = std::max(1, cell.width - 1);
    const std::vector<std::string> lines = Wrap(c.text, width);
    const int count = static_cast<int>(lines.size());
    // The view outlives the forms, which are rebuilt on each Render, and the text may have become
    // shorter since. With 30 lines in 10 rows the top goes no further than 20, which keeps the
    // last page full.
    view.top = Clamp(view.top, 0, std::max(0, count - cell.height));
    const int colorset = s.focused ? NEWT_COLORSET_ACTTEXTBOX : NEWT_COLORSET_TEXTBOX;
    for (int i = 0; i < cell.height; ++i) {
        // Rows past the end get an empty label padded to the full width, so that the text box's
        // colour fills the whole field.
        const int line = view.top + i;
        AddLabel(cell.col, cell.row + i, line < count ? lines[static_cast<size_t>(line)] : std::string(), width,
                 colorset);
    }
    AddScrollMarks(cell, width, view.top, count);
    if (s.focused) {
        // The cursor at the text's first line is the sign of its focus, read-only or not
        // (its colours alone may not differ on every terminal).
        m_cursorCol = s.left + cell.col;
        m_cursorRow = s.top + cell.row;
        m_cursorVisible = true;
    }
}

void ConsoleRenderer::DrawEdit(const Slot& s)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    ControlView& view = m_views[c.handle];
    const bool readOnly = (c.style & ES_READONLY) != 0;
    int flags = NEWT_FLAG_SCROLL;
    // newt's flag gives the entry its disabled look. Such an entry is not made the focus component
    // further down either.
    if (readOnly || !c.enabled)
        flags |= NEWT_FLAG_DISABLED;
    if (c.style & kEsPassword)
        flags |= NEWT_FLAG_PASSWORD;
    const std::string value = Show(c.text);
    newtComponent entry = newtEntry(cell.col, cell.row, value.c_str(), cell.width, nullptr, flags);
    // The program may have set a shorter text since the caret was last moved, so it is brought
    // back into the text before it is used.
    view.caret = Clamp(view.caret, 0, static_cast<int>(c.text.size()));
    // The caret in bytes of the shown (converted) text.
    const int bytes = static_cast<int>(Show(c.text.substr(0, static_cast<size_t>(view.caret))).size());
    // newt wants a byte position while the caret counts characters of the unconverted text. On a
    // UTF-8 terminal, caret 2 behind one character of one byte and another of two bytes becomes
    // position 3.
    newtEntrySetCursorPosition(entry, bytes);
    newtFormAddComponent(Form(m_form), entry);
    if (!s.focused)
        return;
    // The selection the focus brought, in its own colour while typing would replace it.
    const int length = static_cast<int>(c.text.size());
    // The selection may have been made backwards, with its start behind its end; minimum and
    // maximum put the ends in order.
    const int selA = Clamp(std::min(c.selStart, c.selEnd), 0, length);
    const int selB = Clamp(std::max(c.selStart, c.selEnd), 0, length);
    // The text must be shorter than the field: a longer one may be scrolled by newt, and the cells
    // of the selection could then not be told from its indices.
    if (view.selectionLive && selA < selB && length < cell.width) {
        const std::string before = Show(c.text.substr(0, static_cast<size_t>(selA)));
        Mark mark;
        // A mark's column counts cells, so in UTF-8 the characters before the selection are
        // counted and not their bytes.
        mark.col = s.left + cell.col + static_cast<int>(m_text.Utf8() ? Utf8Length(before) : before.size());
        mark.row = s.top + cell.row;
        mark.text = Show(c.text.substr(static_cast<size_t>(selA), static_cast<size_t>(selB - selA)));
        mark.color = kSelectionColor;
        m_marks.push_back(mark);
    }
    // An entry that can be edited takes newt's focus, and FinishForm reads the cursor position
    // from it. A read-only or disabled one cannot, so the cursor is placed at its first cell by
    // hand and stays hidden.
    if (!readOnly && c.enabled) {
        m_focusComponent = entry;
        m_cursorVisible = true;
    } else {
        m_cursorCol = s.left + cell.col;
        m_cursorRow = s.top + cell.row;
    }
}

void ConsoleRenderer::DrawListBox(const Slot& s)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    ControlView& view = m_views[c.handle];
    const int count = static_cast<int>(c.items.size());
    const int width = std::max(1, cell.width - 1);
    // The list scrolls just far enough to show the selection: 5 rows with the top at 0 and entry 7
    // selected move the top to 3. With no selection the top stays where it was.
    if (c.curSel >= 0) {
        if (c.curSel < view.top)
            view.top = c.curSel;
        if (c.curSel >= view.top + cell.height)
            view.top = c.curSel - cell.height + 1;
    }
    view.top = Clamp(view.top, 0, std::max(0, count - cell.height));
    const int digits = count >= 100 ? 3 : count >= 10 ? 2 : 1;
    const bool tabbed = !c.tabStops.empty() || (c.style & LBS_USETABSTOPS);
    int textCol = 0;
    const std::vector<Column> columns = tabbed ? ListColumns(s.placed, textCol) : std::vector<Column>{};
    for (int i = 0; i < cell.height; ++i) {
        const int index = view.top + i;
        // Free rows below the last entry are painted too, so the list keeps its colour down to its
        // last row.
        if (index >= count) {
            AddLabel(cell.col, cell.row + i, "", width, s.focused ? NEWT_COLORSET_ACTLISTBOX : NEWT_COLORSET_LISTBOX);
            continue;
        }
        std::string number = std::to_string(index + 1);
        number.insert(0, static_cast<size_t>(digits - static_cast<int>(number.size())), ' ');
        const bool selected = index == c.curSel;
        std::string line = std::string(selected ? ">" : " ") + number + " ";
        if (tabbed) {
            // Each piece in its column, shortened where it is cut so that the entries stay apart.
            const std::string& item = c.items[static_cast<size_t>(index)];
            size_t from = 0;
            for (size_t k = 0; k < columns.size(); ++k) {
                size_t tab = item.find('\t', from);
                // An entry may hold more tabs than the list has columns. Its remaining pieces then
                // share the last column, with their tabs turned into blanks.
                if (k + 1 == columns.size())
                    tab = std::string::npos;  // the last column takes the rest
                std::string piece = item.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
                for (char& ch : piece)
                    ch = ch == '\t' ? ' ' : ch;
                // The column's start is turned into an offset within the line, which begins at the
                // control's first cell. Shorten keeps each piece inside its column, so the line
                // never runs past the next start and filling with blanks is enough.
                const int at = textCol - cell.col + columns[k].start;
                if (static_cast<int>(line.size()) < at)
                    line.append(static_cast<size_t>(at - static_cast<int>(line.size())), ' ');
                line += Shorten(piece, columns[k].width);
                if (tab == std::string::npos)
                    break;
                from = tab + 1;
            }
        } else {
            // Only lists without tab stops come here, so a tab in an entry goes to the next
            // multiple of 8, counted from the start of its text and not from the number before it.
            line += ExpandTabs(c.items[static_cast<size_t>(index)], c);
        }
        const int colorset = selected ? (s.focused ? NEWT_COLORSET_ACTSELLISTBOX : NEWT_COLORSET_SELLISTBOX)
                                      : (s.focused ? NEWT_COLORSET_ACTLISTBOX : NEWT_COLORSET_LISTBOX);
        AddLabel(cell.col, cell.row + i, line, width, colorset);
    }
    AddScrollMarks(cell, width, view.top, count);
    if (s.focused) {
        m_cursorCol = s.left + cell.col;
        // The cursor rests on the selected entry's row, or on the first visible one when nothing
        // is selected. It is not switched on: the list's active colours show the focus.
        m_cursorRow = s.top + cell.row + Clamp((c.curSel >= 0 ? c.curSel : 0) - view.top, 0, cell.height - 1);
    }
}

void ConsoleRenderer::DrawButton(const Slot& s)
{
    // The button type is a number in the low bits, so it is compared as a whole. What is neither a
    // group box, a check box nor a radio button is drawn as a push button.
    const DWORD type = s.window.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
        int mnemonic = -1;
        const std::string shown = OneLine(StripPrefix(s.window.text, false, mnemonic));
        const Cells& cell = s.placed.cells;
        // Of a group box only the caption appears; its frame would cross the cells of the controls
        // inside it.
        AddLabel(cell.col, cell.row, shown, std::min(cell.width, static_cast<int>(shown.size())), 0);
        return;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        DrawCheckBox(s, type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
        return;
    }
    DrawPushButton(s, type == BS_DEFPUSHBUTTON);
}

void ConsoleRenderer::DrawCheckBox(const Slot& s, bool radio)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    int mnemonic = -1;
    const std::string shown = OneLine(StripPrefix(c.text, false, mnemonic));
    // The box and the blank after it take four cells, which leaves cell.width - 4 for the label
    // and puts the mnemonic mark 4 cells in.
    const std::string label = Show(Fit(shown, std::max(0, cell.width - 4)));
    newtComponent box =
        radio ? newtRadiobutton(cell.col, cell.row, label.c_str(), c.check == BST_CHECKED, nullptr)
              : newtCheckbox(cell.col, cell.row, label.c_str(),
                             c.check == BST_CHECKED ? 'X' : c.check == kBstIndeterminate ? '-' : ' ', " X-", nullptr);
    if (!c.enabled)
        newtCheckboxSetFlags(box, NEWT_FLAG_DISABLED, NEWT_FLAGS_SET);
    newtFormAddComponent(Form(m_form), box);
    if (c.enabled)
        AddMark(s.left + cell.col + 4, s.top + cell.row, shown, mnemonic, s.focused);
    if (s.focused)
        m_focusComponent = box;
}

void ConsoleRenderer::DrawPushButton(const Slot& s, bool isDefault)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    int mnemonic = -1;
    const std::string raw = StripPrefix(c.text, false, mnemonic);
    // A push button: " <text>" (newt's compact button) centred in its cells,
    // running into free cells beside it when its text needs them. The lines
    // of a multi-line button: the first on the button, the others below it.
    std::vector<std::string> lines;
    {
        std::string line;
        for (char ch : raw) {
            if (ch == '\r')
                continue;
            if (ch == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        lines.push_back(line);
    }
    // The lines of a button can stand below each other only when it has at least two rows; on a
    // single row they are joined.
    if (lines.size() > 1 && cell.height < 2)
        lines = {OneLine(raw)};
    const int freeLeft = s.placed.freeLeft;
    const int freeRight = s.placed.freeRight;
    // The free cells on both sides may be used as well. A compact button needs three cells beyond
    // its text, a blank and two brackets: "Cancel" takes 9.
    const int span = std::max(cell.width, freeRight - freeLeft);
    std::string text = Fit(lines[0], std::max(1, span - 3));
    int width = static_cast<int>(text.size()) + 3;
    int col = cell.col + (cell.width - width) / 2;
    // Centred first, then pushed into the free range. If the range is too narrow the left limit
    // wins.
    col = Clamp(col, freeLeft, std::max(freeLeft, freeRight - width));
    if (s.placed.buttonCol >= 0 && lines.size() == 1) {
        // Laid out with the other buttons of its row (its arrow serving as a bracket).
        if (!lines[0].empty() && lines[0].front() == '<' && s.placed.buttonText.compare(0, 1, "<") != 0)
            --mnemonic;
        text = s.placed.buttonText;
        width = static_cast<int>(text.size()) + 3;
        // buttonCol is the column of the opening bracket, and newt draws a blank before it, so the
        // component starts one cell earlier.
        col = s.placed.buttonCol - 1;
        if (mnemonic >= static_cast<int>(text.size()))
            mnemonic = -1;
    }
    const int firstRow = cell.row + std::max(0, (cell.height - static_cast<int>(lines.size())) / 2);
    for (size_t i = 1; i < lines.size() && static_cast<int>(i) < cell.height; ++i) {
        const std::string more = Fit(lines[i], span);
        // The further lines are centred under the first one, measured from its opening bracket,
        // and kept clear of the next control on the right.
        const int at = Clamp(col + 1 + (width - 1 - static_cast<int>(more.size())) / 2, 0,
                             std::max(0, freeRight - static_cast<int>(more.size())));
        AddLabel(at, firstRow + static_cast<int>(i), more, static_cast<int>(more.size()),
                 c.enabled ? 0 : NEWT_COLORSET_DISENTRY);
    }
    if (!c.enabled) {
        // A disabled button is a plain label with the brackets written out. It starts at col + 1,
        // where an enabled button has its bracket, so nothing moves when the state changes. The
        // return below leaves it without a mnemonic mark and without the focus.
        AddLabel(col + 1, firstRow, "<" + text + ">", width - 1, NEWT_COLORSET_DISENTRY);
        return;
    }
    newtComponent button = newtCompactButton(col, firstRow, Show(text).c_str());
    newtFormAddComponent(Form(m_form), button);
    AddMark(s.left + col + 2, s.top + firstRow, text, mnemonic, s.focused);
    if (isDefault && !s.focused) {
        // The default button (what Enter presses) shows its brackets in the mark colour.
        const std::string brackets = "<" + text + ">";
        AddMark(s.left + col + 1, s.top + firstRow, brackets, 0, false);
        AddMark(s.left + col + 1, s.top + firstRow, brackets, static_cast<int>(brackets.size()) - 1, false);
    }
    if (s.focused)
        m_focusComponent = button;
}

void ConsoleRenderer::DrawProgress(const Slot& s)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    // An empty range would give a full value of 0 to divide by, so it counts as 1.
    const long long full = std::max(1, c.rangeUpper - c.rangeLower);
    // The scale starts at 0, so the lower end of the range is taken off: position 45 in a range
    // from 20 to 70 is 25 of 50. Positions outside the range stop at its ends.
    const long long amount = Clamp(c.pos - c.rangeLower, 0, static_cast<int>(full));
    newtComponent scale = newtScale(cell.col, cell.row, cell.width, full);
    newtScaleSet(scale, static_cast<unsigned long long>(amount));
    newtFormAddComponent(Form(m_form), scale);
}

void ConsoleRenderer::DrawComboBox(const Slot& s)
{
    const UiWindow& c = s.window;
    const Cells& cell = s.placed.cells;
    // The box is shown closed, as one row: the selected entry in brackets, or the control's own
    // text when no valid entry is selected. The brackets take two of its cells.
    const std::string shown =
        c.curSel >= 0 && c.curSel < static_cast<int>(c.items.size()) ? c.items[static_cast<size_t>(c.curSel)] : c.text;
    AddLabel(cell.col, cell.row, "[" + Fit(shown, std::max(0, cell.width - 2)) + "]",
             std::min(cell.width, static_cast<int>(shown.size()) + 2),
             s.focused ? NEWT_COLORSET_ACTLISTBOX : NEWT_COLORSET_LISTBOX);
    if (s.focused) {
        m_cursorCol = s.left + cell.col;
        m_cursorRow = s.top + cell.row;
    }
}

void ConsoleRenderer::OpenWindow(int left, int top, int width, int height, const std::string& caption, bool isTop)
{
    const std::string shown = Show(caption);
    // The position and size given to newt are those of the inside; the frame is drawn around it.
    // This is why the callers keep `left` and `top` at 1 or more. The new form becomes m_form, to
    // which the drawing functions add their components until the next window opens.
    newtOpenWindow(left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                   shown.empty() ? nullptr : shown.c_str());
    m_form = newtForm(nullptr, nullptr, 0);
    m_forms.push_back(m_form);
    // The windows below are drawn earlier and their controls may have left a focus component or a
    // cursor position behind. Only those of the top window may count, so it starts with none.
    if (isTop) {
        m_focusComponent = nullptr;
        m_cursorCol = m_cursorRow = -1;
        m_cursorVisible = false;
    }
}

void ConsoleRenderer::FinishForm(bool isTop)
{
    newtDrawForm(Form(m_form));
    if (isTop && m_focusComponent) {
        // Making the component current puts S-Lang's cursor where newt wants it. It is read back
        // at once, because later writing, such as the help line and the marks, moves it.
        newtFormSetCurrent(Form(m_form), static_cast<newtComponent>(m_focusComponent));
        m_cursorRow = SLsmg_get_row();
        m_cursorCol = SLsmg_get_column();
    }
}

void ConsoleRenderer::DrawDialog(const UiHost& host, const UiWindow& dialog,
                                 const std::map<HWND, std::vector<DrawOp>>& ops, bool top)
{
    const int columns = SLtt_Screen_Cols;
    const int rows = SLtt_Screen_Rows;
    // Both sizes are divisors further down, so an empty dialog counts as one pixel.
    const int clientW = std::max<int>(1, dialog.rect.right - dialog.rect.left);
    const int clientH = std::max<int>(1, dialog.rect.bottom - dialog.rect.top);
    const int wantW = (clientW + kCellWidth - 1) / kCellWidth;
    const int wantH = (clientH + kCellHeight - 1) / kCellHeight;
    // Beside the window's inside there must be room for the frame, its shadow and, at the bottom,
    // the help line.
    const int width = Clamp(wantW, 1, columns - 3);
    const int height = Clamp(wantH, 1, rows - 4);
    // The 1 added is for the frame, so a dialog at pixel 0 has its inside at column 1. A dialog
    // too wide for the terminal ignores its own position and is centred.
    int left = Clamp(wantW > width ? (columns - width) / 2 : static_cast<int>(dialog.rect.left) / kCellWidth + 1, 1,
                     std::max(1, columns - 2 - width));
    int topRow = Clamp(wantH > height ? 1 : static_cast<int>(dialog.rect.top) / kCellHeight + 1, 1,
                       std::max(1, rows - 3 - height));
    // A dialog placed for another size of the terminal (it was resized since): centred on this one.
    auto drawnOn = m_drawnOn.emplace(dialog.handle, std::make_pair(columns, rows)).first;
    if (drawnOn->second != std::make_pair(columns, rows)) {
        left = std::max(1, (columns - 2 - width) / 2 + 1);
        topRow = std::max(1, (rows - 3 - height) / 2 + 1);
    }
    OpenWindow(left, topRow, width, height, dialog.text, top);

    // Each control's cells: dialog pixels scaled onto the window's cells.
    const double sx = wantW > width ? static_cast<double>(width) / clientW : 1.0 / kCellWidth;
    // Only a direction that does not fit is squeezed, independently of the other. A dialog 800
    // pixels wide is 100 cells; on 80 columns it gets 77, and a control at pixel 200 goes to 200 *
    // 77 / 800 = 19.25, column 19.
    const double sy = wantH > height ? static_cast<double>(height) / clientH : 1.0 / kCellHeight;
    std::vector<Placed> placed;
    for (const UiWindow* child : dialog.children) {
        if (!child->visible)
            continue;
        Placed p;
        p.window = child;
        const RECT& r = child->rect;
        Cells& cell = p.cells;
        cell.col = static_cast<int>(std::lround(r.left * sx));
        // Both edges are rounded, not the width, so controls that share an edge in pixels also
        // share it in cells. With 8 pixels to a cell, 8 to 20 and 20 to 36 become columns 1 to 3
        // and 3 to 5, without a gap or an overlap.
        cell.width = std::max(1, static_cast<int>(std::lround(r.right * sx)) - cell.col);
        const bool multiRow = child->kind == WindowKind::ListBox ||
                              (child->kind == WindowKind::Button && (child->style & BS_MULTILINE) &&
                               child->text.find('\n') != std::string::npos) ||
                              (child->kind == WindowKind::Edit && (child->style & ES_MULTILINE)) ||
                              (child->kind == WindowKind::Static && (r.bottom - r.top) * sy >= 1.5);
        if (multiRow) {
            cell.height = std::max(1, static_cast<int>(std::lround((r.bottom - r.top) * sy)));
            cell.row = static_cast<int>(std::lround((r.top + r.bottom) / 2.0 * sy - cell.height / 2.0));
        } else {
            cell.height = 1;
            // A control of one row goes where its middle lies, whatever its height in pixels. A
            // label and the edit beside it so meet on the same row even when their tops differ.
            cell.row = static_cast<int>(std::floor((r.top + r.bottom) / 2.0 * sy));
        }
        // Column and row are limited first, because the room left for width and height depends on
        // them. Even a control placed outside the dialog keeps one cell inside it.
        cell.col = Clamp(cell.col, 0, width - 1);
        cell.width = Clamp(cell.width, 1, width - cell.col);
        cell.row = Clamp(cell.row, 0, height - 1);
        cell.height = Clamp(cell.height, 1, height - cell.row);
        p.scale = sx;
        placed.push_back(p);
    }
    // From here on `placed` must not grow or be reordered: headOf and the rows of LayOutButtons
    // point at its elements.
    LayOut(placed, width, height);
    // What is free beside each control on its row.
    for (Placed& p : placed) {
        p.freeLeft = 0;
        p.freeRight = width - 1;  // a column between the last control and the frame
        for (const Placed& other : placed) {
            if (&other == &p)
                continue;
            const bool sameRow = other.cells.row < p.cells.row + p.cells.height &&
                                 p.cells.row < other.cells.row + other.cells.height;
            if (!sameRow)
                continue;
            // Only controls entirely to the right or left narrow the free range. One that overlaps
            // this control in its columns limits neither side.
            if (other.cells.col >= p.cells.col + p.cells.width)
                p.freeRight = std::min(p.freeRight, other.cells.col);
            else if (other.cells.col + other.cells.width <= p.cells.col)
                p.freeLeft = std::max(p.freeLeft, other.cells.col + other.cells.width);
        }
    }
    // A one-line label may run on to the right until the next control of its row.
    for (Placed& p : placed) {
        const DWORD type = p.window->style & kSsTypeMask;
        const bool text = !(type == SS_BITMAP || type == SS_ICON || (type >= kSsBlackRect && type <= kSsWhiteFrame) ||
                            (type >= kSsEtchedHorz && type <= kSsEtchedFrame));
        // Column heads are left out because their places come from the list's columns, not from
        // the label's width.
        if (p.window->kind != WindowKind::Static || p.cells.height != 1 || !text || p.headOf)
            continue;
        int limit = width;
        for (const Placed& other : placed) {
            if (&other == &p || other.window->kind == WindowKind::Static)
                continue;
            const bool sameRow = other.cells.row <= p.cells.row && p.cells.row < other.cells.row + other.cells.height;
            // One cell stays free before the next control. Other statics do not stop the label, as
            // DrawStatic paints no more cells than its line has characters.
            if (sameRow && other.cells.col >= p.cells.col + 1)
                limit = std::min(limit, other.cells.col - 1);
        }
        p.cells.width = std::max(p.cells.width, limit - p.cells.col);
    }
    LayOutButtons(placed, width);
    for (const Placed& p : placed)
        DrawControl(host, p, ops, left, topRow);
    FinishForm(top);
}

void ConsoleRenderer::LayOut(std::vector<Placed>& placed, int width, int height)
{
    auto overlaps = [](const Cells& a, const Cells& b) {
        // Controls that merely touch do not overlap: one ending at column 10 and one starting
        // there are apart.
        return a.col < b.col + b.width && b.col < a.col + a.width && a.row < b.row + b.height &&
               b.row < a.row + a.height;
    };
    auto isPicture = [](const UiWindow& w) {
        const DWORD type = w.style & kSsTypeMask;
        return w.kind == WindowKind::Static && (type == SS_BITMAP || type == SS_ICON);
    };
    auto isFrame = [](const UiWindow& w) {
        const DWORD type = w.style & kSsTypeMask;
        return w.kind == WindowKind::Static &&
               ((type >= kSsBlackRect && type <= kSsWhiteFrame) || (type >= kSsEtchedHorz && type <= kSsEtchedFrame));
    };
    for (Placed& p : placed) {
        const UiWindow& w = *p.window;
        // A line stops a column short of the frame.
        if (isFrame(w) && p.cells.height == 1)
            p.cells.width = std::max(1, std::min(p.cells.width, width - 1 - p.cells.col));
        // A text beside a picture, which a terminal cannot show, takes the picture's columns.
        if (w.kind == WindowKind::Edit && (w.style & ES_MULTILINE)) {
            for (const Placed& picture : placed) {
                if (!isPicture(*picture.window) || picture.cells.col >= p.cells.col)
                    continue;
                const bool rowsMeet = picture.cells.row < p.cells.row + p.cells.height &&
                                      p.cells.row < picture.cells.row + picture.cells.height;
                if (!rowsMeet)
                    continue;
                Cells wider = p.cells;
                // The right edge stays where it was. With a picture at column 1 and a text at
                // column 20 that is 50 wide, the text moves to column 1 and becomes 50 + 19 = 69
                // wide.
                wider.width += wider.col - picture.cells.col;
                wider.col = picture.cells.col;
                bool free = true;
                // The picture's columns are taken only when no other control stands in the wider
                // area; further pictures do not count, since they are not drawn.
                for (const Placed& other : placed)
                    free = free && (&other == &p || &other == &picture || isPicture(*other.window) ||
                                    !overlaps(wider, other.cells));
                if (free)
                    p.cells = wider;
            }
        }
    }
    for (Placed& p : placed) {
        const UiWindow& w = *p.window;
        if (w.kind != WindowKind::Static || isPicture(w) || isFrame(w))
            continue;
        // A text of several lines grows into the free rows below it rather than lose its end.
        if (p.cells.height > 1) {
            int mnemonic = -1;
            const int need = static_cast<int>(Wrap(StripPrefix(w.text, (w.style & SS_NOPREFIX) != 0, mnemonic),
                                                   p.cells.width).size());
            // Growth goes one row at a time and stops at the bottom of the window or at the first
            // row another control reaches into, so a text may gain part of what it needs.
            while (p.cells.height < need && p.cells.row + p.cells.height < height) {
                Cells below{p.cells.col, p.cells.row + p.cells.height, p.cells.width, 1};
                bool free = true;
                for (const Placed& other : placed)
                    free = free && (&other == &p || isPicture(*other.window) || !overlaps(below, other.cells));
                if (!free)
                    break;
                ++p.cells.height;
            }
        }
        // A label of column heads right above a list with tab stops: the heads go over its columns.
        if (p.cells.height == 1 && w.text.find("  ") != std::string::npos) {
            for (const Placed& list : placed) {
                const UiWindow& l = *list.window;
                if (l.kind == WindowKind::ListBox && (!l.tabStops.empty() || (l.style & LBS_USETABSTOPS)) &&
                    list.cells.row == p.cells.row + 1 && std::abs(list.cells.col - p.cells.col) <= 1)
                    p.headOf = &list;
            }
        }
    }
}

void ConsoleRenderer::LayOutButtons(std::vector<Placed>& placed, int width)
{
    // The push buttons of one row, left to right: each where its cells put it, but at least one
    // column after the one before; a row that then runs past the frame moves left as a whole,
    // and only what still does not fit is cut.
    std::map<int, std::vector<Placed*>> rows;
    for (Placed& p : placed) {
        const UiWindow& w = *p.window;
        // Buttons of several rows take no part in this; their buttonCol stays unset and
        // DrawPushButton centres them in their own cells.
        if (w.kind != WindowKind::Button || !w.IsPushButton() || p.cells.height != 1)
            continue;
        int mnemonic = -1;
        std::string text = OneLine(StripPrefix(w.text, false, mnemonic));
        // The button's own arrow stands for a bracket: "Next >" is drawn "<Next >", "< Back" "< Back>".
        if (text.size() > 1 && text.back() == '>')
            text.pop_back();
        if (text.size() > 1 && text.front() == '<')
            text.erase(0, 1);
        p.buttonText = text;
        rows[p.cells.row].push_back(&p);
    }
    for (auto& [row, buttons] : rows) {
        // The children come in the dialog's order, which need not be the order on the screen,
        // while the steps below rely on going from left to right.
        std::sort(buttons.begin(), buttons.end(),
                  [](const Placed* a, const Placed* b) { return a->cells.col < b->cells.col; });
        const int right = width - 1;
        // Each button counts its text, two brackets and the gap after it; the -1 takes back the
        // gap after the last. "OK", "Cancel" and "Help" need 5 + 9 + 7 - 1 = 20 cells.
        int total = -1;
        for (const Placed* b : buttons)
            total += static_cast<int>(b->buttonText.size()) + 2 + 1;
        // Too long for the row: the longest texts lose their ends first.
        while (total > right - 1) {
            Placed* longest = *std::max_element(buttons.begin(), buttons.end(), [](const Placed* a, const Placed* b) {
                return a->buttonText.size() < b->buttonText.size();
            });
            // When even the longest text is down to one character nothing more can be taken, and
            // the loop has to end although the row is still too long.
            if (longest->buttonText.size() <= 1)
                break;
            longest->buttonText.pop_back();
            --total;
        }
        int next = 1;
        for (Placed* b : buttons) {
            const int w = static_cast<int>(b->buttonText.size()) + 2;
            // Centred over the control's own cells; a text wider than these starts to the left of
            // them.
            const int wanted = b->cells.col + (b->cells.width - w) / 2;
            b->buttonCol = std::max(wanted, next);
            next = b->buttonCol + w + 1;
        }
        // next - 1 is the column just behind the last button. In a window 40 wide the limit is 39,
        // so a row that ends at 42 moves left by 3.
        const int overflow = next - 1 - right;
        if (overflow > 0) {
            for (Placed* b : buttons)
                b->buttonCol = std::max(1, b->buttonCol - overflow);
            // Moved left, they must still keep their gaps.
            int at = 1;
            for (Placed* b : buttons) {
                b->buttonCol = std::max(b->buttonCol, at);
                at = b->buttonCol + static_cast<int>(b->buttonText.size()) + 3;
            }
        }
    }
}

void ConsoleRenderer::DrawBox(const UiHost& host, const UiWindow& box, bool top)
{
    const int columns = SLtt_Screen_Cols;
    const int rows = SLtt_Screen_Rows;
    const UINT icon = box.boxType & MB_ICONMASK;
    const char* iconText = icon == MB_ICONHAND          ? "[X]"
                           : icon == MB_ICONQUESTION    ? "[?]"
                           : icon == MB_ICONEXCLAMATION ? "[!]"
                           : icon == MB_ICONASTERISK    ? "[i]"
                                                        : nullptr;
    const int iconWidth = iconText ? 4 : 0;
    // A box is laid out from its texts alone and the rectangles of its children are not used. The
    // message is the text of the child with id -1; without one it is a single empty line.
    const UiWindow* label = box.FindChild(-1);
    // On 80 columns a message with an icon wraps at 80 - 7 - 4 = 69 cells, one without at the
    // limit of 70.
    const int maxText = std::max(10, std::min(70, columns - 3 - 4 - iconWidth));
    std::vector<std::string> lines = Wrap(label ? label->text : std::string(), maxText);
    std::vector<const UiWindow*> buttons;
    for (const UiWindow* child : box.children) {
        if (child->kind == WindowKind::Button && child->visible)
            buttons.push_back(child);
    }
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, static_cast<int>(line.size()));
    int buttonsWidth = 0;
    std::vector<std::string> buttonTexts;
    std::vector<int> mnemonics;
    for (const UiWindow* b : buttons) {
        int m = -1;
        buttonTexts.push_back(OneLine(StripPrefix(b->text, false, m)));
        mnemonics.push_back(m);
        // Three cells belong to newt's compact button, and two more separate it from the one
        // before. "Yes" and "No" take 6 + 5 + 2 = 13.
        buttonsWidth += static_cast<int>(buttonTexts.back().size()) + 3 + (buttonsWidth ? 2 : 0);
    }
    // The widest of message, buttons and caption decides, plus two cells of margin on each side. A
    // 20-character message with an icon, 13 cells of buttons and a 10-character caption give 24 +
    // 4 = 28.
    const int width = Clamp(std::max({textWidth + iconWidth, buttonsWidth, static_cast<int>(box.text.size()) + 4}) + 4,
                            1, columns - 3);
    const int maxLines = std::max(1, rows - 4 - 4);
    // Too long a message loses its last lines, so that the buttons stay on the screen. On 24 rows
    // 16 lines are kept.
    if (static_cast<int>(lines.size()) > maxLines)
        lines.resize(static_cast<size_t>(maxLines));
    // The four further rows are a blank one above the text, one below it, the buttons and a blank
    // one at the bottom; this puts the buttons at height - 2.
    const int height = static_cast<int>(lines.size()) + 4;
    const int left = std::max(1, (columns - width) / 2);
    const int topRow = std::max(1, (rows - 1 - height) / 2);
    OpenWindow(left, topRow, width, height, box.text, top);
    if (iconText)
        AddLabel(2, 1, iconText, 3, 0);
    for (size_t i = 0; i < lines.size(); ++i)
        AddLabel(2 + iconWidth, 1 + static_cast<int>(i), lines[i], static_cast<int>(lines[i].size()), 0);
    int col = std::max(1, (width - buttonsWidth) / 2);
    const int row = height - 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        newtComponent button = newtCompactButton(col, row, Show(buttonTexts[i]).c_str());
        newtFormAddComponent(Form(m_form), button);
        const bool focused = host.Focus() == buttons[i]->handle;
        AddMark(left + col + 2, topRow + row, buttonTexts[i], mnemonics[i], focused);
        if (focused && top)
            m_focusComponent = button;
        // The step repeats the sum above, three cells for the button and two between buttons. Both
        // must agree, or the row is no longer centred.
        col += static_cast<int>(buttonTexts[i].size()) + 3 + 2;
    }
    FinishForm(top);
}

void ConsoleRenderer::DrawHelpLine()
{
    const int columns = SLtt_Screen_Cols;
    SLsmg_gotorc(SLtt_Screen_Rows - 1, 0);
    SLsmg_set_color(NEWT_COLORSET_HELPLINE);
    const char* help = kHelp[0];
    // The variants run from long to short and the first that fits is taken. If none does, the
    // shortest remains and Pad cuts it to the row.
    for (const char* variant : kHelp) {
        help = variant;
        if (static_cast<int>(std::string(variant).size()) <= columns)
            break;
    }
    SLsmg_write_string(const_cast<char*>(Pad(help, columns).c_str()));
}

void ConsoleRenderer::Render(const UiHost& host, const std::vector<HWND>& dialogs,
                             const std::map<HWND, std::vector<DrawOp>>& ops)
{
    // The old forms go before anything else is drawn, because the new ones are built from the
    // windows as they are now. What has to survive, such as scroll positions and carets, is kept
    // in m_views.
    Clear();
    m_marks.clear();
    m_focusComponent = nullptr;
    m_cursorCol = m_cursorRow = -1;
    m_cursorVisible = false;
    if (!m_colorsSet) {
        newtSetColor(kMarkColor, const_cast<char*>("red"), const_cast<char*>("lightgray"));
        newtSetColor(kActiveMarkColor, const_cast<char*>("yellow"), const_cast<char*>("red"));
        newtSetColor(kSelectionColor, const_cast<char*>("white"), const_cast<char*>("blue"));
        m_colorsSet = true;
    }
    SLsmg_set_color(NEWT_COLORSET_ROOT);
    SLsmg_gotorc(0, 0);
    // Only S-Lang's copy of the screen is erased, so the terminal does not flicker.
    SLsmg_erase_eos();

    std::vector<const UiWindow*> shown;
    for (HWND handle : dialogs) {
        const UiWindow* w = host.Find(handle);
        // A handle may belong to a window that is gone or hidden by now; such entries are skipped.
        if (w && w->shown)
            shown.push_back(w);
    }
    const UiWindow* topWindow = nullptr;
    // The last match stays, so the newest window that is not a background is the top one. It alone
    // decides the focus and the cursor.
    for (const UiWindow* w : shown) {
        if (!IsBackground(*w) || w->kind == WindowKind::MsgBox)
            topWindow = w;
    }
    for (const UiWindow* w : shown) {
        if (w->kind == WindowKind::MsgBox) {
            // Windows beyond the limit are left out, as newt could not nest them.
            if (m_forms.size() < kMaxWindows)
                DrawBox(host, *w, w == topWindow);
        } else if (IsBackground(*w)) {
            auto found = ops.find(w->handle);
            if (found != ops.end())
                DrawBackground(*w, found->second);
        } else if (m_forms.size() < kMaxWindows) {
            DrawDialog(host, *w, ops, w == topWindow);
        }
    }
    DrawHelpLine();
    // The mnemonic letters in their colour, then the cursor where the focus is.
    const int cursorRow = m_cursorRow >= 0 ? m_cursorRow : SLtt_Screen_Rows - 1;
    const int cursorCol = m_cursorRow >= 0 ? m_cursorCol : 0;
    // The marks come after the forms, which would otherwise paint over them with their own
    // colours.
    for (const Mark& mark : m_marks) {
        SLsmg_gotorc(mark.row, mark.col);
        SLsmg_set_color(mark.color ? mark.color : mark.active ? kActiveMarkColor : kMarkColor);
        SLsmg_write_string(const_cast<char*>(mark.text.c_str()));
    }
    SLsmg_gotorc(cursorRow, cursorCol);
    if (m_cursorVisible)
        newtCursorOn();
    else
        newtCursorOff();
    // Everything so far went into S-Lang's screen; this sends the difference to the terminal and
    // leaves the cursor where it was last put.
    newtRefresh();
}
