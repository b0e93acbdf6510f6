// The fonts of the GUI backend: explicit face mapping, symbol-font refusal and measured metrics.
#include "platform/ui/gui/GuiFonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

// FLTK keeps the Xft font of the current font in this global (an internal of
// its X11 build); it is read only to check which file was chosen.
extern void* fl_xftfont;

namespace {

std::string Upper(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// FLTK font names carry the style in their first character: ' ' plain, 'B' bold, 'I' italic, 'P' both.
std::string FltkName(const std::string& family, bool bold, bool italic)
{
    const char style = bold && italic ? 'P' : bold ? 'B' : italic ? 'I' : ' ';
    return std::string(1, style) + family;
}


// One FLTK font index per (family, bold, italic), made on first use.
Fl_Font FontIndex(const std::string& name)
{
    static std::map<std::string, Fl_Font> table;
    static Fl_Font next = FL_FREE_FONT;
    auto found = table.find(name);
    if (found != table.end())
        return found->second;
    Fl_Font index = next;
    next = static_cast<Fl_Font>(next + 1);
    // FLTK keeps the pointer, so the name lives in the table's key.
    auto inserted = table.emplace(name, index).first;
    Fl::set_font(index, inserted->first.c_str());
    return index;
}

bool CurrentHasLatinLetters()
{
    auto* font = static_cast<XftFont*>(fl_xftfont);
    if (!font || !font->charset)
        return false;
    return FcCharSetHasChar(font->charset, 'a') && FcCharSetHasChar(font->charset, 'Z') &&
           FcCharSetHasChar(font->charset, 0xE4);
}

}  // namespace

std::string GuiFonts::FamilyFor(const std::string& face, int weight)
{
    const std::string key = Upper(face);
    if (key == "CURIER" || key == "COURIER" || key == "COURIER NEW" || key == "FIXEDSYS")
        return "Liberation Mono";
    if (key == "IMPACT")
        return "DejaVu Sans Condensed";
    if (key == "TIMES NEW ROMAN" || key == "MS SERIF")
        return "Liberation Serif";
    (void)weight;
    // "MS Sans Serif", "ARIAL", "MS Shell Dlg" and every face the table does not know.
    return "Liberation Sans";
}

void GuiFonts::Select(const std::string& face, int pixelHeight, int weight, bool italic)
{
    const bool heavy = Upper(face) == "IMPACT";
    const bool bold = heavy || weight >= 700;
    const int size = std::max(1, pixelHeight > 0 ? pixelHeight : 11);
    fl_font(FontIndex(FltkName(FamilyFor(face, weight), bold, italic)), size);
    if (!CurrentHasLatinLetters())
        fl_font(FontIndex(FltkName("Liberation Sans", bold, italic)), size);
}

GuiFonts::Metrics GuiFonts::CurrentMetrics()
{
    Metrics m;
    m.height = fl_height();
    m.ascent = fl_height() - fl_descent();
    // Windows: the extent of the 52 letters, divided by 26, rounded up by half.
    const double letters = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m.averageWidth = (static_cast<int>(letters) / 26 + 1) / 2;
    return m;
}

GuiFonts::Metrics GuiFonts::Measure(const std::string& face, int pixelHeight, int weight, bool italic)
{
    Select(face, pixelHeight, weight, italic);
    return CurrentMetrics();
}

int GuiFonts::Width(const std::string& utf8)
{
    if (utf8.empty())
        return 0;
    return static_cast<int>(fl_width(utf8.c_str(), static_cast<int>(utf8.size())) + 0.5);
}

std::string GuiFonts::CurrentFile()
{
    auto* font = static_cast<XftFont*>(fl_xftfont);
    FcChar8* file = nullptr;
    if (!font || FcPatternGetString(font->pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return "";
    return reinterpret_cast<const char*>(file);
}
