// A small terminal emulator for the console tests: what newt writes to the pseudo-terminal, as a grid of characters.
#pragma once

#include <string>
#include <vector>

// Understands what S-Lang sends to an xterm: cursor moves, erasing,
// scroll regions, insert and delete, the alternate screen, the line-drawing
// character set, UTF-8. Attributes and colours are dropped.
class VtScreen {
public:
    VtScreen(int columns, int rows);
    void Feed(const std::string& bytes);
    // The screen as UTF-8 lines, trailing blanks dropped.
    std::vector<std::string> Lines() const;
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    bool Alternate() const { return m_alternate; }
    // The terminal's size changes (the tests resize the pseudo-terminal too).
    void Resize(int columns, int rows);
    int CursorRow() const { return m_row; }
    int CursorColumn() const { return m_col; }

private:
    void Put(char32_t ch);
    void LineFeed();
    void ReverseIndex();
    void ScrollUp(int top, int bottom, int count);
    void ScrollDown(int top, int bottom, int count);
    void Csi(const std::string& params, char final, bool privateMode);
    void Clamp();
    char32_t& Cell(int row, int col) { return m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)]; }

    int m_columns;
    int m_rows;
    std::vector<std::u32string> m_cells;
    std::vector<std::u32string> m_saved;  // the main screen while the alternate one is shown
    int m_row = 0, m_col = 0;
    int m_savedRow = 0, m_savedCol = 0;
    int m_top = 0, m_bottom = 0;  // scroll region, inclusive
    bool m_wrapPending = false;
    bool m_insert = false;
    bool m_alternate = false;
    bool m_lineDrawing[2] = {false, false};
    int m_shift = 0;  // 0: G0 in use, 1: G1
    // Parser state.
    enum class State { Ground, Escape, Csi, Charset, Osc, OscEscape };
    State m_state = State::Ground;
    std::string m_params;
    int m_charsetSlot = 0;
    std::string m_utf8;
    int m_utf8Need = 0;
};
