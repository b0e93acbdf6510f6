// Message boxes: layout, icons, and their keys (Enter, Escape, Tab, arrows, the buttons' letters).
#include "platform/ui/gui/GuiMessageBox.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>

#include "platform/afx/WinUser.h"
#include "platform/ui/gui/GuiDisplay.h"
#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiText.h"

namespace {

// Builds a message box as a GuiDialogWindow with one label and a row of push buttons, and reduces
// its events to a single answer id. The constructor measures the text and caption, derives the
// client size from them and adds the controls; Show then brings the window up. Events arrive
// through the sink in OnEvent, which either moves the focus or hands an id to Choose, and Result
// reports it. Control ids are button indexes plus kFirstButtonId and are not the answer ids, which
// stay in m_buttons.
constexpr int kMargin = 12;
constexpr int kIcon = 32;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kButtonGap = 6;
constexpr int kFirstButtonId = 1;

}  // namespace

// The order matters beyond the layout: DefaultIndex, m_focus and the control ids are all positions
// in this list. An unknown type gets a lone OK button.
std::vector<GuiMessageBox::Button> GuiMessageBox::ButtonsFor(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abbrechen"}, {IDRETRY, "&Wiederholen"}, {IDIGNORE, "&Ignorieren"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}};
    case MB_YESNO: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Wiederholen"}, {IDCANCEL, "Abbrechen"}};
    default: return {{IDOK, "OK"}};
    }
}

int GuiMessageBox::DefaultIndex(unsigned type)
{
    const int count = static_cast<int>(ButtonsFor(type).size());
    // The default-button bits count in steps of 0x100, so MB_DEFBUTTON3 gives 2. In a Yes/No box
    // that is past the last button, and the first one is used.
    const int wanted = static_cast<int>((type & MB_DEFMASK) >> 8);
    return wanted < count ? wanted : 0;
}

// A box with only OK answers IDOK here, so Escape closes it like the button. Callers must test for
// 0, which is also the value of m_result while no answer exists.
int GuiMessageBox::CancelId(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO:
    case MB_ABORTRETRYIGNORE: return 0;
    default: return IDOK;
    }
}

GuiMessageBox::GuiMessageBox(const std::string& text, const std::string& caption, unsigned type, int ownerX,
                             int ownerY, int ownerW, int ownerH)
    : m_buttons(ButtonsFor(type)), m_type(type)
{
    GuiControl::Font font;
    // Measuring works on the current font, so this must come before fl_height and before the lines
    // are broken.
    GuiFonts::Select(font.face, font.height, font.weight, font.italic);
    const int lineHeight = fl_height();
    const bool icon = (type & MB_ICONMASK) != 0;
    int screenW = 1024;
    int screenH = 768;
    GuiDisplay::ScreenSize(screenW, screenH);

    // The text: broken at line feeds and at blanks to at most five eighths of the screen.
    const int maxText = std::max(100, screenW * 5 / 8);
    auto measure = [](const std::string& ansi) { return GuiFonts::Width(GuiText::Utf8(ansi)); };
    std::vector<size_t> offsets;
    const std::vector<std::string> shown = GuiText::LabelLines(text, true, maxText, measure, offsets);
    const int lines = static_cast<int>(shown.size());
    int widest = 0;
    for (const std::string& line : shown)
        widest = std::max(widest, measure(line));
    const int textX = kMargin + (icon ? kIcon + kMargin : 0);
    const int textW = std::max(widest + 2, 1);
    const int textH = lines * lineHeight;
    const int bodyH = std::max(textH, icon ? kIcon : 0);
    // The shorter of icon and text block decides the offset: one line of 13 pixels beside the
    // 32-pixel icon starts at 12 + 19 / 2 = 21.
    const int textY = kMargin + (bodyH - textH) / 2;
    // Gaps lie only between buttons: three buttons take 3 * 75 + 2 * 6 = 237 pixels.
    const int buttonsW = static_cast<int>(m_buttons.size()) * kButtonW + (static_cast<int>(m_buttons.size()) - 1) * kButtonGap;
    // This replaces the current font, so the text has to be fully measured by now.
    GuiFonts::Select("MS Sans Serif", 11, 700, false);
    const int captionW = GuiFonts::Width(GuiText::Utf8(caption)) + 40;
    const int clientW = std::max({textX + textW + kMargin, buttonsW + 2 * kMargin, captionW});
    const int buttonsY = kMargin + bodyH + kMargin;
    const int clientH = buttonsY + kButtonH + kMargin;
    m_iconX = kMargin;
    m_iconY = kMargin;

    // Centred over the owner: an owner at 100 that is 400 wide and a 300-wide client give 150. The
    // result is negative when the box sticks out beyond the screen's left edge, hence the clamp
    // below.
    int cx = ownerX + (ownerW - clientW) / 2;
    int cy = ownerY + (ownerH - clientH) / 2;
    // The inner max keeps the upper limit from going below 0, so a box wider than the screen
    // starts at the left edge.
    cx = std::clamp(cx, 0, std::max(0, screenW - clientW));
    cy = std::clamp(cy, GuiStyle::kFrame + GuiStyle::kCaption, std::max(0, screenH - clientH));

    m_window = std::make_unique<GuiDialogWindow>(cx, cy, clientW, clientH, caption, GuiDialogWindow::Frame{},
                                                 font, [this](const GuiEvent& e) { OnEvent(e); });
    GuiControlState label;
    label.kind = GuiControlState::Kind::Text;
    // Lies outside the range of the button ids, so OnEvent ignores a click reported for the label.
    label.id = 0xFFFF;
    label.x = textX;
    label.y = textY;
    label.width = textW;
    label.height = textH;
    label.text = text;
    label.noPrefix = true;
    m_window->AddControl(label);
    int bx = (clientW - buttonsW) / 2;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        GuiControlState b;
        b.kind = GuiControlState::Kind::PushButton;
        b.id = kFirstButtonId + static_cast<int>(i);
        b.x = bx;
        b.y = buttonsY;
        b.width = kButtonW;
        b.height = kButtonH;
        b.text = m_buttons[i].text;
        m_window->AddControl(b);
        bx += kButtonW + kButtonGap;
    }
    if (icon)
        m_window->SetClientPaint([this](int ox, int oy) { PaintIcon(ox, oy); });
    // Has to come last, because SetFocus looks up the button controls added above.
    SetFocus(DefaultIndex(type));
}

GuiMessageBox::~GuiMessageBox()
{
    if (m_window)
        m_window->hide();
}

void GuiMessageBox::Show()
{
    // FLTK takes this setting into account when the window is shown, so it precedes show().
    m_window->set_non_modal();
    m_window->show();
    // X refuses the keyboard focus to a window that is not yet viewable, so wait before taking it.
    m_window->wait_for_expose();
    m_window->TakeKeyboardFocus();
}

// Rewrites the state of all buttons, so that exactly one is focused and default. `index` must be
// valid for m_buttons, since Enter later uses m_focus as a subscript unchecked.
void GuiMessageBox::SetFocus(int index)
{
    m_focus = index;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        GuiControl* control = m_window->Control(kFirstButtonId + static_cast<int>(i));
        GuiControlState s = control->State();
        s.focused = static_cast<int>(i) == index;
        s.isDefault = s.focused;  // the focused button of a box is its default
        control->Update(s);
    }
}

void GuiMessageBox::Choose(int id)
{
    // The first answer stands; further clicks or keys that arrive before the box is gone do not
    // change it.
    if (m_result == 0)
        m_result = id;
}

void GuiMessageBox::OnEvent(const GuiEvent& e)
{
    const int count = static_cast<int>(m_buttons.size());
    switch (e.kind) {
    case GuiEvent::Kind::Click:
        if (e.control >= kFirstButtonId && e.control < kFirstButtonId + count)
            Choose(m_buttons[static_cast<size_t>(e.control - kFirstButtonId)].id);
        break;
    case GuiEvent::Kind::Close:
        // Without a cancel answer (Yes/No, for example) the close box does nothing.
        if (CancelId(m_type))
            Choose(CancelId(m_type));
        break;
    case GuiEvent::Kind::Key:
        // Enter and Space both press the focused button.
        if (e.key == 0x0D || e.key == 0x20) {
            Choose(m_buttons[static_cast<size_t>(m_focus)].id);
        } else if (e.key == 0x1B) {
            if (CancelId(m_type))
                Choose(CancelId(m_type));
        } else if (e.key == 0x09 || e.key == 0x25 || e.key == 0x26 || e.key == 0x27 || e.key == 0x28) {
            const bool back = (e.key == 0x09 && e.shift) || e.key == 0x25 || e.key == 0x26;
            // Going back adds count - 1 rather than subtracting 1, so the remainder never turns
            // negative: from 0 of 3 buttons, (0 + 2) % 3 = 2.
            SetFocus((m_focus + (back ? count - 1 : 1)) % count);
        } else if (e.key >= 'A' && e.key <= 'Z') {
            // A button's underlined letter, with or without Alt.
            for (const Button& b : m_buttons) {
                // Letter keys arrive as capitals, so the underlined character is raised before
                // comparing: "&Ja" answers to 'J'. Buttons without a mnemonic have a negative
                // underline and are skipped.
                const GuiText::Mnemonic m = GuiText::ParseMnemonic(b.text);
                if (m.underline >= 0 &&
                    std::toupper(static_cast<unsigned char>(m.shown[static_cast<size_t>(m.underline)])) == e.key) {
                    Choose(b.id);
                    break;
                }
            }
        }
        break;
    case GuiEvent::Kind::Focus:
    case GuiEvent::Kind::Select:
    case GuiEvent::Kind::DoubleClick:
    case GuiEvent::Kind::Char:
        break;
    }
}

// Runs as the window's client paint, so the icon lies beneath the controls. Icon bits that match
// no branch draw nothing, though the layout has reserved the space.
void GuiMessageBox::PaintIcon(int ox, int oy) const
{
    const int x = ox + m_iconX;
    const int y = oy + m_iconY;
    const unsigned icon = m_type & MB_ICONMASK;
    GuiFonts::Select("ARIAL", 24, 700, false);
    // `dy` is the distance from the icon's top to the text baseline, which is where fl_draw puts
    // its y.
    auto centred = [&](const char* glyph, Fl_Color colour, int dy) {
        fl_color(colour);
        const int gw = GuiFonts::Width(glyph);
        fl_draw(glyph, x + (kIcon - gw) / 2, y + dy);
    };
    if (icon == MB_ICONERROR) {
        fl_color(GuiStyle::Rgb(255, 0, 0));
        fl_pie(x, y, kIcon, kIcon, 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID, 3);
        fl_line(x + 10, y + 10, x + 21, y + 21);
        fl_line(x + 21, y + 10, x + 10, y + 21);
        // The line style is global in FLTK; left at 3 pixels, it would thicken lines drawn later.
        fl_line_style(0);
    } else if (icon == MB_ICONWARNING) {
        fl_color(GuiStyle::Rgb(255, 255, 0));
        fl_polygon(x + 16, y + 1, x + 31, y + 30, x + 1, y + 30);
        // The outline follows the fill with the same corners; the other way round the fill would
        // cover it.
        fl_color(FL_BLACK);
        fl_loop(x + 16, y + 1, x + 31, y + 30, x + 1, y + 30);
        centred("!", FL_BLACK, 28);
    } else if (icon == MB_ICONQUESTION || icon == MB_ICONINFORMATION) {
        fl_color(FL_WHITE);
        fl_pie(x, y, kIcon, kIcon, 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x, y, kIcon, kIcon, 0, 360);
        centred(icon == MB_ICONQUESTION ? "?" : "i", GuiStyle::Rgb(0, 0, 255), 25);
    }
}
