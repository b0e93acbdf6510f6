// The terminal emulator of the console tests.
#include "VtScreen.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Encodes one code point by its size, the reverse of the decoding in Feed. U+2500, for example,
// takes the three-byte branch: 0x2500 >> 12 is 2, giving E2, the middle six bits are 0x14, giving
// 94, and the low six are 0, giving 80.
std::string Utf8(char32_t ch)
{
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

// The DEC line-drawing set as Unicode box characters.
char32_t LineDrawing(char32_t ch)
{
    switch (ch) {
    case 'j': return U'┘';
    case 'k': return U'┐';
    case 'l': return U'┌';
    case 'm': return U'└';
    case 'n': return U'┼';
    case 'q': return U'─';
    case 't': return U'├';
    case 'u': return U'┤';
    case 'v': return U'┴';
    case 'w': return U'┬';
    case 'x': return U'│';
    case 'a': return U'▒';
    case '`': return U'◆';
    case '~': return U'·';
    // Digits, capitals and blanks have no entry and pass unchanged, so text written while the set
    // is active survives.
    default: return ch;
    }
}

// Splits the parameters at semicolons and keeps an omitted one as -1, so that a command can tell
// it from a written 0. "12;5" gives {12, 5}, ";5" gives {-1, 5}, and an empty string gives {-1}.
std::vector<int> Numbers(const std::string& params)
{
    std::vector<int> out;
    std::string current;
    // The added semicolon closes the last number, which has no separator of its own.
    for (char c : params + ";") {
        if (c == ';') {
            out.push_back(current.empty() ? -1 : std::atoi(current.c_str()));
            current.clear();
        } else if (c >= '0' && c <= '9') {
            current += c;
        }
    }
    return out;
}

// A missing, omitted or zero parameter takes the fallback, so the result is positive whenever the
// fallback is. Callers can subtract 1 from a position without going below 0.
int Arg(const std::vector<int>& n, size_t i, int fallback)
{
    return i < n.size() && n[i] > 0 ? n[i] : fallback;
}

}  // namespace

// The scroll region starts as the whole screen, and its bottom is inclusive. Both sizes must be at
// least 1, because the cursor always stands on a cell. The saved grid stays empty until the
// alternate screen is first entered.
VtScreen::VtScreen(int columns, int rows) : m_columns(columns), m_rows(rows)
{
    m_cells.assign(static_cast<size_t>(rows), std::u32string(static_cast<size_t>(columns), U' '));
    m_bottom = rows - 1;
}

// Keeps the top left part of each grid: rows are cut or added at the bottom, columns at the right,
// and lines are not wrapped anew. The saved main screen is resized too, so that it fits when it
// comes back.
void VtScreen::Resize(int columns, int rows)
{
    m_columns = columns;
    m_rows = rows;
    for (auto* grid : {&m_cells, &m_saved}) {
        if (grid->empty() && grid == &m_saved)
            continue;
        grid->resize(static_cast<size_t>(rows), std::u32string(static_cast<size_t>(columns), U' '));
        for (auto& line : *grid)
            line.resize(static_cast<size_t>(columns), U' ');
    }
    // The old region could reach past the new last row, so it becomes the whole screen again.
    m_top = 0;
    m_bottom = rows - 1;
    Clamp();
}

// The grid is indexed without range checks, so the cursor is brought back inside after moves that
// may overshoot.
void VtScreen::Clamp()
{
    m_row = std::clamp(m_row, 0, m_rows - 1);
    m_col = std::clamp(m_col, 0, m_columns - 1);
}

// Removing the top row moves everything below it up by one. The blank row inserted at the bottom
// index then pushes the rows under the region back to their places. With region 1 to 3, row 2
// becomes 1, row 3 becomes 2, row 3 is blank and row 4 stays.
void VtScreen::ScrollUp(int top, int bottom, int count)
{
    for (int i = 0; i < count; ++i) {
        m_cells.erase(m_cells.begin() + top);
        m_cells.insert(m_cells.begin() + bottom, std::u32string(static_cast<size_t>(m_columns), U' '));
    }
}

// The mirror of ScrollUp: the bottom row goes first, so that the insertion at the top leaves the
// rows under the region where they were.
void VtScreen::ScrollDown(int top, int bottom, int count)
{
    for (int i = 0; i < count; ++i) {
        m_cells.erase(m_cells.begin() + bottom);
        m_cells.insert(m_cells.begin() + top, std::u32string(static_cast<size_t>(m_columns), U' '));
    }
}

// Scrolls only when the cursor is on the region's last row. Under the region it just moves down
// and stops at the screen's last row. The column stays, since returning to column 0 is the
// carriage return's work.
void VtScreen::LineFeed()
{
    if (m_row == m_bottom)
        ScrollUp(m_top, m_bottom, 1);
    else if (m_row < m_rows - 1)
        ++m_row;
}

void VtScreen::ReverseIndex()
{
    if (m_row == m_top)
        ScrollDown(m_top, m_bottom, 1);
    else if (m_row > 0)
        --m_row;
}

void VtScreen::Put(char32_t ch)
{
    if (m_lineDrawing[m_shift])
        ch = LineDrawing(ch);
    // The wrap is put off until another character comes. On 80 columns the 80th character leaves
    // the cursor in column 79, and the 81st goes to column 0 of the next line. Filling the bottom
    // right cell therefore does not scroll the screen.
    if (m_wrapPending) {
        m_wrapPending = false;
        m_col = 0;
        LineFeed();
    }
    std::u32string& line = m_cells[static_cast<size_t>(m_row)];
    // In insert mode the rest of the line moves right, and the resize drops the cell pushed past
    // the edge.
    if (m_insert) {
        line.insert(line.begin() + m_col, ch);
        line.resize(static_cast<size_t>(m_columns));
    } else {
        line[static_cast<size_t>(m_col)] = ch;
    }
    if (m_col == m_columns - 1)
        m_wrapPending = true;
    else
        ++m_col;
}

void VtScreen::Csi(const std::string& params, char final, bool privateMode)
{
    const std::vector<int> n = Numbers(params);
    m_wrapPending = false;
    if (privateMode) {
        if (final != 'h' && final != 'l')
            return;
        for (int mode : n) {
            if (mode == 1049 || mode == 1047 || mode == 47) {
                const bool on = final == 'h';
                // Only a real change of screen copies the grids. A repeated switch on would
                // otherwise save the alternate screen over the main one.
                if (on && !m_alternate) {
                    m_saved = m_cells;
                    m_cells.assign(static_cast<size_t>(m_rows), std::u32string(static_cast<size_t>(m_columns), U' '));
                    m_savedRow = m_row;
                    m_savedCol = m_col;
                } else if (!on && m_alternate) {
                    m_cells = m_saved;
                    m_row = m_savedRow;
                    m_col = m_savedCol;
                }
                m_alternate = on;
            }
        }
        return;
    }
    switch (final) {
    case 'A': m_row = std::max(m_row - Arg(n, 0, 1), 0); break;
    case 'B': m_row = std::min(m_row + Arg(n, 0, 1), m_rows - 1); break;
    case 'C': m_col = std::min(m_col + Arg(n, 0, 1), m_columns - 1); break;
    case 'D': m_col = std::max(m_col - Arg(n, 0, 1), 0); break;
    case 'G': m_col = Arg(n, 0, 1) - 1; break;
    case 'd': m_row = Arg(n, 0, 1) - 1; break;
    case 'H':
    case 'f':
        // Positions in the sequence count from 1, the grid from 0: "3;10H" goes to row 2, column
        // 9, and a bare "H" to the top left. Values past the edge are caught by Clamp at the end.
        m_row = Arg(n, 0, 1) - 1;
        m_col = Arg(n, 1, 1) - 1;
        break;
    case 'J': {
        const int mode = n.empty() || n[0] < 0 ? 0 : n[0];
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < m_columns; ++c) {
                // Both directions include the cursor's own cell, and the cursor does not move.
                const bool after = r > m_row || (r == m_row && c >= m_col);
                const bool before = r < m_row || (r == m_row && c <= m_col);
                if (mode == 2 || mode == 3 || (mode == 0 && after) || (mode == 1 && before))
                    Cell(r, c) = U' ';
            }
        }
        break;
    }
    case 'K': {
        const int mode = n.empty() || n[0] < 0 ? 0 : n[0];
        for (int c = 0; c < m_columns; ++c) {
            if (mode == 2 || (mode == 0 && c >= m_col) || (mode == 1 && c <= m_col))
                Cell(m_row, c) = U' ';
        }
        break;
    }
    case 'L':
        // Uses the part of the region from the cursor's row down, so the lines above stay. Outside
        // the region the command does nothing.
        if (m_row >= m_top && m_row <= m_bottom)
            ScrollDown(m_row, m_bottom, Arg(n, 0, 1));
        break;
    case 'M':
        if (m_row >= m_top && m_row <= m_bottom)
            ScrollUp(m_row, m_bottom, Arg(n, 0, 1));
        break;
    case 'S': ScrollUp(m_top, m_bottom, Arg(n, 0, 1)); break;
    case 'T': ScrollDown(m_top, m_bottom, Arg(n, 0, 1)); break;
    case 'P': {
        std::u32string& line = m_cells[static_cast<size_t>(m_row)];
        // No more cells can go than the line has from the cursor on; the resize fills the right
        // end with blanks.
        const int count = std::min(Arg(n, 0, 1), m_columns - m_col);
        line.erase(static_cast<size_t>(m_col), static_cast<size_t>(count));
        line.resize(static_cast<size_t>(m_columns), U' ');
        break;
    }
    case '@': {
        std::u32string& line = m_cells[static_cast<size_t>(m_row)];
        line.insert(static_cast<size_t>(m_col), static_cast<size_t>(Arg(n, 0, 1)), U' ');
        line.resize(static_cast<size_t>(m_columns));
        break;
    }
    case 'X':
        // Blanks cells in place; unlike 'P', it pulls nothing in from the right.
        for (int c = m_col; c < std::min(m_columns, m_col + Arg(n, 0, 1)); ++c)
            Cell(m_row, c) = U' ';
        break;
    case 'r':
        m_top = Arg(n, 0, 1) - 1;
        m_bottom = Arg(n, 1, m_rows) - 1;
        // A region of fewer than two rows, or one past the screen, becomes the whole screen. On 24
        // rows "5;20r" gives rows 4 to 19, and "5;30r" gives 0 to 23.
        if (m_top >= m_bottom || m_bottom >= m_rows) {
            m_top = 0;
            m_bottom = m_rows - 1;
        }
        m_row = 0;
        m_col = 0;
        break;
    case 'h':
    case 'l':
        for (int mode : n) {
            if (mode == 4)
                m_insert = final == 'h';
        }
        break;
    case 's':
        m_savedRow = m_row;
        m_savedCol = m_col;
        break;
    case 'u':
        m_row = m_savedRow;
        m_col = m_savedCol;
        break;
    default:
        break;  // colours (m), window operations (t), reports: nothing to keep
    }
    Clamp();
}

// The parser's state lives in members, so a sequence or a UTF-8 character may be split between two
// calls, as happens when the terminal is read in blocks.
void VtScreen::Feed(const std::string& bytes)
{
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        switch (m_state) {
        case State::Ground:
            if (m_utf8Need > 0) {
                if ((b & 0xC0) == 0x80) {
                    m_utf8 += byte;
                    if (--m_utf8Need == 0) {
                        const auto* u = reinterpret_cast<const unsigned char*>(m_utf8.data());
                        char32_t ch = 0;
                        if (m_utf8.size() == 2)
                            ch = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
                        else if (m_utf8.size() == 3)
                            ch = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
                        else
                            ch = ((u[0] & 0x07u) << 18) | ((u[1] & 0x3Fu) << 12) | ((u[2] & 0x3Fu) << 6) | (u[3] & 0x3Fu);
                        Put(ch);
                    }
                    continue;
                }
                // The character was cut short. It shows as one replacement mark, and the present
                // byte is then handled on its own: C3 followed by 'A' gives the mark and an A.
                m_utf8Need = 0;
                Put(U'\uFFFD');
            }
            if (b == 0x1B) {
                m_state = State::Escape;
            } else if (b == '\r') {
                m_col = 0;
                m_wrapPending = false;
            } else if (b == '\n' || b == 0x0B || b == 0x0C) {
                m_wrapPending = false;
                LineFeed();
            } else if (b == '\b') {
                m_wrapPending = false;
                m_col = std::max(0, m_col - 1);
            } else if (b == '\t') {
                // Goes to the next multiple of 8, so column 3 leads to 8 and column 8 to 16, but
                // not past the last column.
                m_col = std::min(m_columns - 1, (m_col / 8 + 1) * 8);
            } else if (b == 0x0E) {
                m_shift = 1;
            } else if (b == 0x0F) {
                m_shift = 0;
            } else if (b < 0x20 || b == 0x7F) {
                // BEL and other controls: nothing on the screen
            } else if (b >= 0xC0) {
                m_utf8.assign(1, byte);
                m_utf8Need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            } else if (b >= 0x80) {
                Put(U'\uFFFD');
            } else {
                Put(b);
            }
            break;
        case State::Escape:
            // Set first, so that an escape of a single letter, known or not, ends here; the longer
            // sequences replace it below.
            m_state = State::Ground;
            switch (byte) {
            case '[': m_state = State::Csi; m_params.clear(); break;
            case ']': m_state = State::Osc; break;
            case '(': m_state = State::Charset; m_charsetSlot = 0; break;
            case ')': m_state = State::Charset; m_charsetSlot = 1; break;
            case '7': m_savedRow = m_row; m_savedCol = m_col; break;
            case '8': m_row = m_savedRow; m_col = m_savedCol; break;
            case 'D': LineFeed(); break;
            case 'E': m_col = 0; LineFeed(); break;
            case 'M': ReverseIndex(); break;
            case 'c':
                m_cells.assign(static_cast<size_t>(m_rows), std::u32string(static_cast<size_t>(m_columns), U' '));
                m_row = m_col = 0;
                break;
            default: break;  // keypad modes and the like
            }
            break;
        case State::Csi:
            if (b >= 0x40 && b <= 0x7E) {
                // The mark is cut off before the numbers are read. Sequences with '>' count as
                // private too, so that their final letter does not run as an ordinary command.
                const bool privateMode = !m_params.empty() && (m_params[0] == '?' || m_params[0] == '>');
                Csi(privateMode ? m_params.substr(1) : m_params, byte, privateMode);
                m_state = State::Ground;
            } else {
                m_params += byte;
            }
            break;
        case State::Charset:
            // '0' selects line drawing for the slot; another letter returns it to plain
            // characters.
            m_lineDrawing[m_charsetSlot] = byte == '0';
            m_state = State::Ground;
            break;
        case State::Osc:
            // The string's text is dropped. It ends with BEL or with ESC and a backslash; ESC
            // before another byte goes on with the string.
            if (b == 0x07)
                m_state = State::Ground;
            else if (b == 0x1B)
                m_state = State::OscEscape;
            break;
        case State::OscEscape:
            m_state = byte == '\\' ? State::Ground : State::Osc;
            break;
        }
    }
}

// Empty rows are kept as empty strings, so an index here is a row of the screen.
std::vector<std::string> VtScreen::Lines() const
{
    std::vector<std::string> out;
    for (const std::u32string& line : m_cells) {
        std::string text;
        for (char32_t ch : line)
            text += Utf8(ch);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out.push_back(text);
    }
    return out;
}

// Each row ends with a newline, so Contains does not find a phrase that is wrapped over two rows.
std::string VtScreen::Text() const
{
    std::string out;
    for (const std::string& line : Lines())
        out += line + "\n";
    return out;
}
