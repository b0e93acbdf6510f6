// Texts at the GUI's edge: Windows-1252 to UTF-8, mnemonics, edit-control line breaking.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace GuiText {

// The window texts are Windows-1252 bytes; FLTK draws UTF-8.
std::string Utf8(const std::string& ansi);
// A UTF-8 text typed by the user as Windows-1252; characters the code page lacks are dropped.
std::string Ansi(const std::string& utf8);

// A control text with "&" mnemonics: the text to show ("&&" is one "&") and
// the byte offset in it of the underlined character, -1 for none.
struct Mnemonic {
    std::string shown;  // Windows-1252
    int underline = -1;
};
Mnemonic ParseMnemonic(const std::string& ansi);

// The lines a multi-line edit control shows: a line ends at CR LF only (a
// lone CR or LF is shown as a blank and breaks nothing); with `wrap` each
// line is broken at blanks to fit `width` pixels as `measure` (of a
// Windows-1252 text) gives them, and a word wider than that at a character.
std::vector<std::string> EditLines(const std::string& ansi, bool wrap, int width,
                                   const std::function<int(const std::string&)>& measure);

// The lines of a static text or button label: broken at LF (a CR before it
// is dropped) and, with `wrap`, at blanks to fit `width` (a word wider than
// that stands alone). `offsets` receives where each line starts in `text`.
std::vector<std::string> LabelLines(const std::string& text, bool wrap, int width,
                                    const std::function<int(const std::string&)>& measure,
                                    std::vector<size_t>& offsets);

// A list-box item with tabs expanded to the given stops (pixels from the
// item's left edge; empty: every 8 average characters, `defaultStop`):
// the pieces and where each starts.
struct Piece {
    std::string text;
    int x = 0;
};
std::vector<Piece> TabbedPieces(const std::string& ansi, const std::vector<int>& stops, int defaultStop,
                                const std::function<int(const std::string&)>& measure);

}  // namespace GuiText
