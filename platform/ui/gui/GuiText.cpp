// Texts at the GUI's edge: code-page conversion, mnemonics, line breaking and tab stops.
#include "platform/ui/gui/GuiText.h"

#include "platform/win/CodePage.h"

namespace GuiText {

std::string Utf8(const std::string& ansi)
{
    return win::Utf8FromAnsi(ansi);
}

std::string Ansi(const std::string& utf8)
{
    // Every character the code page holds is kept; the others are dropped.
    return win::AnsiFromUtf8(utf8, win::Unmapped::Drop);
}

Mnemonic ParseMnemonic(const std::string& ansi)
{
    Mnemonic m;
    for (size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] == '&' && i + 1 < ansi.size()) {
            ++i;
            if (ansi[i] != '&' && m.underline < 0)
                m.underline = static_cast<int>(m.shown.size());
        }
        m.shown += ansi[i];
    }
    return m;
}

std::vector<std::string> EditLines(const std::string& ansi, bool wrap, int width,
                                   const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < ansi.size(); ++i) {
        const char c = ansi[i];
        if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') {
            paragraphs.emplace_back();
            ++i;
        } else if (c == '\r' || c == '\n') {
            paragraphs.back() += ' ';
        } else {
            paragraphs.back() += c;
        }
    }
    if (!wrap)
        return paragraphs;

    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        size_t i = 0;
        if (paragraph.empty())
            lines.emplace_back();
        while (i < paragraph.size()) {
            // The next word with the blanks that follow it.
            size_t end = paragraph.find(' ', i);
            end = end == std::string::npos ? paragraph.size() : paragraph.find_first_not_of(' ', end);
            if (end == std::string::npos)
                end = paragraph.size();
            const std::string word = paragraph.substr(i, end - i);
            std::string bare = word;
            while (!bare.empty() && bare.back() == ' ')
                bare.pop_back();
            if (measure(line + bare) <= width) {
                line += word;
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                continue;  // the word again, on a line of its own
            } else {
                // A word wider than the line: as many characters as fit (at least one).
                size_t take = 1;
                while (take < bare.size() && measure(bare.substr(0, take + 1)) <= width)
                    ++take;
                if (take >= bare.size()) {
                    line = word;
                } else {
                    lines.push_back(bare.substr(0, take));
                    i += take;
                    continue;
                }
            }
            i = end;
        }
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Lines of a static or button text: broken at LF (a CR before it dropped) and, with `wrap`, at blanks.
// `offsets` receives where each line starts in `text`.
std::vector<std::string> LabelLines(const std::string& text, bool wrap, int width,
                                    const std::function<int(const std::string&)>& measure, std::vector<size_t>& offsets)
{
    std::vector<std::string> lines;
    offsets.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        if (!wrap) {
            lines.push_back(paragraph);
            offsets.push_back(start);
        } else {
            size_t i = 0;
            do {
                // As many words as fit; at least one word (cut at a character when it alone is too wide).
                size_t fit = i;
                size_t next = i;
                while (next < paragraph.size()) {
                    size_t blank = paragraph.find(' ', next);
                    if (blank == std::string::npos)
                        blank = paragraph.size();
                    if (measure(paragraph.substr(i, blank - i)) > width && fit > i)
                        break;
                    fit = blank;
                    next = blank + 1;
                    if (measure(paragraph.substr(i, blank - i)) > width)
                        break;
                }
                if (fit == i)
                    fit = paragraph.size();
                lines.push_back(paragraph.substr(i, fit - i));
                offsets.push_back(start + i);
                i = fit;
                while (i < paragraph.size() && paragraph[i] == ' ')
                    ++i;
            } while (i < paragraph.size());
        }
        start = end + 1;
    }
    return lines;
}

std::vector<Piece> TabbedPieces(const std::string& ansi, const std::vector<int>& stops, int defaultStop,
                                const std::function<int(const std::string&)>& measure)
{
    std::vector<Piece> pieces;
    Piece current;
    size_t nextStop = 0;
    for (char c : ansi) {
        if (c != '\t') {
            current.text += c;
            continue;
        }
        const int end = current.x + measure(current.text);
        pieces.push_back(current);
        int x = end;
        while (nextStop < stops.size() && stops[nextStop] <= end)
            ++nextStop;
        if (nextStop < stops.size()) {
            x = stops[nextStop++];
        } else {
            const int step = stops.size() == 1 ? stops[0] : defaultStop;
            x = step > 0 ? (end / step + 1) * step : end;
        }
        current = Piece{"", x};
    }
    pieces.push_back(current);
    return pieces;
}

}  // namespace GuiText
