// Drawing and mouse input of one dialog control in the classic look.
#include "platform/ui/gui/GuiControl.h"

#include <FL/Fl.H>
#include <FL/Fl_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiText.h"

namespace {

// Converts to UTF-8 before measuring, so widths match the text drawn from the same conversion. The
// result depends on the font selected at that moment: call SelectFont() first.
int MeasureAnsi(const std::string& ansi)
{
    return GuiFonts::Width(GuiText::Utf8(ansi));
}

}  // namespace

// Builds the FLTK group at the window position of the control and creates the scroll bars once,
// from the style flags of this first state. A later Update() changes how the bars look and behave
// but creates none.
GuiControl::GuiControl(const GuiControlState& state, const Font& font, int originX, int originY, Sink sink)
    : Fl_Group(originX + state.x, originY + state.y, std::max(state.width, 1), std::max(state.height, 1)),
      m_state(state), m_font(font), m_originX(originX), m_originY(originY), m_sink(std::move(sink))
{
    // No box is drawn by FLTK: draw() and the painters it calls fill the background where the
    // control has one.
    box(FL_NO_BOX);
    clip_children(1);
    // The group's constructor has made it the current group, so a bar created here becomes its
    // child and is deleted with it. The 0, 0 position is provisional, since Place() sets the real
    // one.
    if (state.vscroll && (state.kind == GuiControlState::Kind::Edit || state.kind == GuiControlState::Kind::ListBox)) {
        m_scroll = new Fl_Scrollbar(0, 0, GuiStyle::kScrollBar, 10);
        m_scroll->type(FL_VERTICAL);
        m_scroll->callback(ScrollCallback, this);
        m_scroll->color(GuiStyle::Face());
        m_scroll->clear_visible_focus();
    }
    if (state.hscroll && state.kind == GuiControlState::Kind::ListBox) {
        m_hscroll = new Fl_Scrollbar(0, 0, 10, GuiStyle::kScrollBar);
        m_hscroll->type(FL_HORIZONTAL);
        m_hscroll->callback(HScrollCallback, this);
        m_hscroll->color(GuiStyle::Face());
        m_hscroll->clear_visible_focus();
        // Stays hidden until LayoutListBars() has measured the entries.
        m_hscroll->hide();
    }
    // Must follow the bars: it stops later widgets from being added to this control and makes its
    // parent current again.
    end();
    Place();
}

// Turns the state's dialog coordinates into window coordinates and lays out the bars. It relies on
// m_state being up to date, so Update() assigns the state first.
void GuiControl::Place()
{
    // A width or height of zero or less becomes 1, as in the constructor.
    int w = std::max(m_state.width, 1);
    int h = std::max(m_state.height, 1);
    // A picture control takes the size of its bitmap, as the system sizes it.
    if (m_state.kind == GuiControlState::Kind::Picture && !m_state.image.Empty()) {
        w = m_state.image.width;
        h = m_state.image.height;
    }
    // Resizing a group also moves its children, so the bars are placed after this call and not
    // before.
    resize(m_originX + m_state.x, m_originY + m_state.y, w, h);
    if (m_scroll) {
        const int inset = m_state.border ? 2 : 0;
        // The bar sits inside the two-pixel border, along the right edge. For a list box,
        // LayoutListBars() sets this rectangle again below, leaving room for a horizontal bar.
        m_scroll->resize(x() + w - inset - GuiStyle::kScrollBar, y() + inset, GuiStyle::kScrollBar,
                         std::max(1, h - 2 * inset));
    }
    if (m_state.kind == GuiControlState::Kind::ListBox)
        LayoutListBars(static_cast<int>(m_state.items.size()), ListContentWidth());
    if (m_state.visible)
        show();
    else
        hide();
}

// Replaces the whole state, corrects the scroll position for the new contents, then lays out and
// redraws. The comparisons with the old state have to come before the assignment.
void GuiControl::Update(const GuiControlState& state)
{
    const bool listChanged = state.items != m_state.items;
    // A control that moves, resizes, appears or goes uncovers the dialog behind it.
    const bool uncovers = state.x != m_state.x || state.y != m_state.y || state.width != m_state.width ||
                          state.height != m_state.height || state.visible != m_state.visible ||
                          state.kind == GuiControlState::Kind::Picture || state.kind == GuiControlState::Kind::Frame;
    m_state = state;
    // A list that no longer reaches the old top entry is shown from its start; otherwise the
    // position is kept. With m_top at 12, a new list of 5 entries resets it to 0, while one of 20
    // leaves it at 12 for the steps below to adjust.
    if (listChanged && m_top >= static_cast<int>(m_state.items.size()))
        m_top = 0;
    // Keep the selected entry in view.
    if (m_state.kind == GuiControlState::Kind::ListBox && m_state.selection >= 0) {
        // Scrolls by the least amount needed. With 7 lines shown from entry 0, selecting entry 9
        // gives a top of 9 - 7 + 1 = 3, so entry 9 becomes the last line; selecting an entry above
        // the top makes it the first line.
        const int visible = std::max(1, VisibleLines());
        if (m_state.selection < m_top)
            m_top = m_state.selection;
        else if (m_state.selection >= m_top + visible)
            m_top = m_state.selection - visible + 1;
    }
    Place();
    redraw();
    // The parent has to repaint the background the control has left. Pictures and frames ask for
    // this at every update, because a frame paints only its outline and a picture without a bitmap
    // paints nothing, so neither erases what was there before.
    if (uncovers && parent())
        parent()->redraw();
}

// A non-empty function replaces the whole look, scroll bars included; an empty one brings back the
// control's own drawing.
void GuiControl::SetOwnerPaint(std::function<void(int, int)> paint)
{
    m_ownerPaint = std::move(paint);
    redraw();
}

// The current font is shared by all drawing, and the window's caption selects another one, so a
// method selects the control's font before it measures or draws text.
void GuiControl::SelectFont() const
{
    GuiFonts::Select(m_font.face, m_font.height, m_font.weight, m_font.italic);
}

// Leaves the control's font selected as a side effect. The result is at least 1 because
// VisibleLines() and handle() divide by it.
int GuiControl::LineHeight() const
{
    SelectFont();
    return std::max(1, fl_height());
}

// Counts whole lines only: a bordered control 100 pixels high with 13-pixel lines and no
// horizontal bar gives (100 - 4) / 13 = 7. It can return 0, so its callers raise the result to 1.
int GuiControl::VisibleLines() const
{
    const int inset = m_state.border ? 2 : 0;
    const int bar = HorizontalBarShown() ? GuiStyle::kScrollBar : 0;
    // Depends on whether the horizontal bar is visible now, so LayoutListBars() shows or hides
    // that bar before it has the lines counted.
    return std::max(0, (h() - 2 * inset - bar) / LineHeight());
}

void GuiControl::HScrollCallback(Fl_Widget* w, void* data)
{
    // FLTK callbacks are plain functions, so the control comes in as the user data given at
    // construction.
    auto* self = static_cast<GuiControl*>(data);
    self->m_left = static_cast<Fl_Scrollbar*>(w)->value();
    self->redraw();
}

// Measures every entry with its tabs expanded, in the same way as DrawList() places them. The two
// must agree, or the horizontal bar would stop short of the text or run past it.
int GuiControl::ListContentWidth() const
{
    SelectFont();
    // A tab stop is eight average letters wide. The 52 letters divided by 26 give twice the
    // average, and adding 1 before halving rounds it: a width of 338 gives 13, then 14 / 2 = 7, so
    // stops are 56 pixels apart.
    const int defaultStop = 8 * ((static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    int widest = 0;
    for (const std::string& item : m_state.items) {
        for (const GuiText::Piece& piece : GuiText::TabbedPieces(item, m_state.tabStops, defaultStop, MeasureAnsi))
            widest = std::max(widest, piece.x + MeasureAnsi(piece.text));
    }
    return widest + 4;  // the entry's margins
}

// Decides which bars are shown, places them and limits both scroll positions to the contents. It
// runs from Place() and again on each DrawList(), so the bars fit the entries being painted.
void GuiControl::LayoutListBars(int total, int contentWidth)
{
    const int inset = m_state.border ? 2 : 0;
    const int innerW = std::max(0, w() - 2 * inset);
    const int innerH = std::max(0, h() - 2 * inset);
    const int lineHeight = LineHeight();
    const int bar = GuiStyle::kScrollBar;
    // One bar takes room from the other direction: decided twice.
    bool vertical = false;
    bool horizontal = false;
    for (int pass = 0; pass < 2; ++pass) {
        // Suppose bars of 16 pixels, an inner area of 100 by 130, and contents 120 wide and 130
        // high. The first pass finds the height sufficient but the width too small; the second
        // sees only 114 pixels of height left and shows the vertical bar too.
        vertical = m_scroll && (m_state.scrollAlways || total * lineHeight > innerH - (horizontal ? bar : 0));
        horizontal = m_hscroll && (m_state.scrollAlways || contentWidth > innerW - (vertical ? bar : 0));
    }
    if (m_scroll) {
        m_scroll->resize(x() + w() - inset - bar, y() + inset, bar, std::max(1, innerH - (horizontal ? bar : 0)));
        if (vertical)
            m_scroll->show();
        else
            m_scroll->hide();
    }
    if (m_hscroll) {
        const int viewW = std::max(1, innerW - (vertical ? bar : 0));
        m_hscroll->resize(x() + inset, y() + h() - inset - bar, viewW, bar);
        // Contents 300 wide in a view of 200 can scroll from 0 to 100. Clamping m_left also pulls
        // the view back when the entries have become narrower.
        const int maxLeft = std::max(0, contentWidth - viewW);
        m_left = std::clamp(m_left, 0, maxLeft);
        // The arguments are position, visible size, first value and total. The total is never
        // below the visible size, so the slider fills the bar when nothing needs scrolling.
        m_hscroll->value(m_left, viewW, 0, std::max(contentWidth, viewW));
        // One click on an arrow moves by the width of an "x". LineHeight() above has already
        // selected the font measured here.
        m_hscroll->linesize(std::max(1, MeasureAnsi("x")));
        if (maxLeft > 0)
            m_hscroll->activate();
        else
            m_hscroll->deactivate();
        if (horizontal)
            m_hscroll->show();
        else
            m_hscroll->hide();
    }
    // Without a vertical bar m_top is left alone, since Update() may still have moved it to show
    // the selection.
    if (!m_scroll)
        return;
    if (!vertical)
        m_top = 0;
    // Comes after both bars are shown or hidden, because the number of visible lines depends on
    // the horizontal one.
    SyncScroll(total);
}

// The bar counts in lines, so its value is directly the index of the first line shown.
void GuiControl::ScrollCallback(Fl_Widget* w, void* data)
{
    auto* self = static_cast<GuiControl*>(data);
    self->m_top = static_cast<Fl_Scrollbar*>(w)->value();
    self->redraw();
}

// Fits the scroll position and the bar to `total` lines. DrawEdit() calls it while painting, when
// the wrapped lines of the text have just been worked out.
void GuiControl::SyncScroll(int total)
{
    if (!m_scroll)
        return;
    const int visible = std::max(1, VisibleLines());
    // The last page stays full: 20 lines with 7 visible allow a top line of at most 13, so a
    // position of 15 is pulled back to 13.
    const int maxTop = std::max(0, total - visible);
    m_top = std::clamp(m_top, 0, maxTop);
    m_scroll->value(m_top, visible, 0, std::max(total, visible));
    m_scroll->linesize(1);
    // A bar with nothing to scroll stays in place but is disabled, and handle() then ignores the
    // wheel too.
    if (total > visible)
        m_scroll->activate();
    else
        m_scroll->deactivate();
}

// Paints the body by kind and then the bars. The body comes first because it fills the area under
// the bars, and because DrawEdit() and DrawList() bring the bars' values up to date on the way.
void GuiControl::draw()
{
    if (!m_state.visible)
        return;
    // Every way out after this point has to pop the clip again, as the owner-paint branch does.
    fl_push_clip(x(), y(), w(), h());
    if (m_ownerPaint) {
        m_ownerPaint(x(), y());
        fl_pop_clip();
        return;
    }
    switch (m_state.kind) {
    case GuiControlState::Kind::Text: DrawText(); break;
    case GuiControlState::Kind::Picture: DrawPicture(); break;
    case GuiControlState::Kind::Frame: DrawFrame(); break;
    case GuiControlState::Kind::Edit: DrawEdit(); break;
    case GuiControlState::Kind::ListBox: DrawList(); break;
    case GuiControlState::Kind::PushButton: DrawPushButton(); break;
    case GuiControlState::Kind::CheckBox: DrawCheck(false); break;
    case GuiControlState::Kind::RadioButton: DrawCheck(true); break;
    case GuiControlState::Kind::GroupBox: DrawGroupBox(); break;
    case GuiControlState::Kind::Progress: DrawProgress(); break;
    case GuiControlState::Kind::ComboBox: DrawComboBox(); break;
    case GuiControlState::Kind::Other:
        fl_color(GuiStyle::Face());
        fl_rectf(x(), y(), w(), h());
        GuiStyle::SunkenBorder(x(), y(), w(), h());
        break;
    }
    // draw_child() paints the bar even if it has no damage of its own, which is needed because the
    // body has just been painted over it.
    if (m_scroll && m_scroll->visible())
        draw_child(*m_scroll);
    if (m_hscroll && m_hscroll->visible()) {
        draw_child(*m_hscroll);
        if (m_scroll && m_scroll->visible()) {
            // The corner between the two bars.
            const int inset = m_state.border ? 2 : 0;
            fl_color(GuiStyle::Face());
            fl_rectf(x() + w() - inset - GuiStyle::kScrollBar, y() + h() - inset - GuiStyle::kScrollBar,
                     GuiStyle::kScrollBar, GuiStyle::kScrollBar);
        }
    }
    fl_pop_clip();
}

// Splits the label into lines and paints each with its alignment and, where it falls in that line,
// the mnemonic's underline. Static texts and multi-line buttons may wrap at `lw`.
void GuiControl::DrawLabel(const std::string& ansi, int lx, int ly, int lw, int lh, int align, bool prefix,
                           bool enabled)
{
    SelectFont();
    GuiText::Mnemonic m;
    if (prefix)
        m = GuiText::ParseMnemonic(ansi);
    else
        m.shown = ansi;
    std::vector<size_t> offsets;
    const bool wrap = m_state.kind == GuiControlState::Kind::Text ||
                      (m_state.kind == GuiControlState::Kind::PushButton && m_state.multiLineButton);
    const std::vector<std::string> lines = GuiText::LabelLines(m.shown, wrap, lw, MeasureAnsi, offsets);
    const int lineHeight = fl_height();
    const int total = lineHeight * static_cast<int>(lines.size());
    int top = ly;
    // Lines totalling 26 pixels in a height of 40 start 7 pixels down. Static texts and group box
    // captions start at the top instead.
    if (m_state.kind != GuiControlState::Kind::Text && m_state.kind != GuiControlState::Kind::GroupBox)
        top = ly + (lh - total) / 2;  // buttons: centred vertically
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string utf8 = GuiText::Utf8(lines[i]);
        const int width = GuiFonts::Width(utf8);
        int tx = lx;
        if (align == 1)
            tx = lx + (lw - width) / 2;
        else if (align == 2)
            tx = lx + lw - width;
        // fl_draw() takes the baseline, not the top: with a line height of 13 and a descent of 3,
        // the first line's baseline is 10 pixels below `top`.
        const int baseline = top + static_cast<int>(i) * lineHeight + lineHeight - fl_descent();
        auto paint = [&](int dx, int dy, Fl_Color colour) {
            fl_color(colour);
            fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), tx + dx, baseline + dy);
            // The underline is an index into the whole shown text and is converted to one within
            // this line. For "Save all" with underline 5, split at offsets 0 and 5, the first line
            // gets 5, beyond its 4 characters, and draws nothing; the second gets 0 and underlines
            // the "a".
            const int u = m.underline - static_cast<int>(offsets[i]);
            if (m.underline >= 0 && u >= 0 && u < static_cast<int>(lines[i].size())) {
                // The offset is applied to the Windows-1252 text, where a character is one byte.
                // In the UTF-8 copy it could fall inside a character.
                const int ux = tx + dx + MeasureAnsi(lines[i].substr(0, static_cast<size_t>(u)));
                const int uw = MeasureAnsi(lines[i].substr(static_cast<size_t>(u), 1));
                fl_xyline(ux, baseline + dy + 1, ux + std::max(uw, 1) - 1);
            }
        };
        if (enabled) {
            paint(0, 0, GuiStyle::Text());
        } else {
            // The light copy, one pixel down and right, goes first so that the grey text lies on
            // top and only an edge of it shows.
            paint(1, 1, GuiStyle::Highlight3d());
            paint(0, 0, GuiStyle::GrayText());
        }
    }
}

void GuiControl::DrawText()
{
    fl_color(GuiStyle::Face());
    fl_rectf(x(), y(), w(), h());
    DrawLabel(m_state.text, x(), y(), w(), h(), m_state.align, !m_state.noPrefix, m_state.enabled);
}

void GuiControl::DrawFrame()
{
    fl_color(GuiStyle::DarkShadow());
    fl_rect(x(), y(), w(), h());
}

void GuiControl::DrawPicture()
{
    if (m_state.image.Empty())
        return;  // a missing bitmap leaves the picture empty
    // The pixels are three bytes each with no padding between rows, so the buffer has to hold
    // width * height * 3 bytes.
    fl_draw_image(m_state.image.rgb.data(), x(), y(), m_state.image.width, m_state.image.height, 3);
}

void GuiControl::DrawEdit()
{
    // A read-only edit gets the grey background but keeps the normal text colour; only a disabled
    // one has grey text.
    const bool grey = m_state.readOnly || !m_state.enabled;
    fl_color(grey ? GuiStyle::Face() : GuiStyle::WindowBg());
    fl_rectf(x(), y(), w(), h());
    const int inset = m_state.border ? 2 : 0;
    if (m_state.border)
        GuiStyle::SunkenBorder(x(), y(), w(), h());
    const int scrollWidth = m_scroll ? GuiStyle::kScrollBar : 0;
    const int tx = x() + inset + 1;
    // Leaves one pixel free on each side of the text. A bordered edit 100 wide with a 16-pixel bar
    // has 100 - 4 - 2 - 16 = 78 pixels for it.
    const int tw = std::max(1, w() - 2 * inset - 2 - scrollWidth);
    SelectFont();
    const int lineHeight = fl_height();
    fl_push_clip(x() + inset, y() + inset, std::max(0, w() - 2 * inset - scrollWidth), std::max(0, h() - 2 * inset));
    fl_color(m_state.enabled ? GuiStyle::Text() : GuiStyle::GrayText());
    if (m_state.multiLine) {
        const std::vector<std::string> lines =
            GuiText::EditLines(m_state.text, true, tw, MeasureAnsi);
        // Has to run before the loop, since it may lower m_top when the text has become shorter.
        SyncScroll(static_cast<int>(lines.size()));
        for (int i = m_top, row = 0; i < static_cast<int>(lines.size()); ++i, ++row) {
            const int ly = y() + inset + row * lineHeight;
            // Lines below the control are skipped; a line that is partly visible is cut by the
            // clip.
            if (ly > y() + h())
                break;
            const std::string utf8 = GuiText::Utf8(lines[static_cast<size_t>(i)]);
            fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), tx, ly + lineHeight - fl_descent());
        }
    } else {
        // One line, vertically centred; a text wider than the box shows its end while it has the focus.
        const std::string utf8 = GuiText::Utf8(m_state.text);
        int width = GuiFonts::Width(utf8);
        int sx = tx;
        // Shifts the text left until its end is one pixel short of the right limit, leaving that
        // pixel for the caret. With tx 3, tw 80 and a width of 100, sx is -18 and the text ends at
        // 82.
        if (m_state.focused && width > tw)
            sx = tx + tw - width - 1;
        const int ly = y() + (h() - lineHeight) / 2;
        const int baseline = ly + lineHeight - fl_descent();
        // The selection may run backwards or past the text, so it is ordered and clamped, which
        // also keeps substr() within range. In a text of 5 characters, a start of 9 and an end of
        // 2 give a = 2 and b = 5.
        const int a = std::clamp(std::min(m_state.selStart, m_state.selEnd), 0, static_cast<int>(m_state.text.size()));
        const int b = std::clamp(std::max(m_state.selStart, m_state.selEnd), 0, static_cast<int>(m_state.text.size()));
        if (m_state.focused && b > a) {
            const int ax = sx + MeasureAnsi(m_state.text.substr(0, static_cast<size_t>(a)));
            const int bx = sx + MeasureAnsi(m_state.text.substr(0, static_cast<size_t>(b)));
            fl_color(GuiStyle::Selection());
            fl_rectf(ax, ly, bx - ax, lineHeight);
        }
        fl_color(m_state.enabled ? GuiStyle::Text() : GuiStyle::GrayText());
        fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), sx, baseline);
        // The whole text is already drawn, so the selected part is painted again over it in its
        // own colour, at the x position where the highlight starts.
        if (m_state.focused && b > a) {
            const std::string part = GuiText::Utf8(m_state.text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
            fl_color(GuiStyle::SelectionText());
            fl_draw(part.c_str(), static_cast<int>(part.size()),
                    sx + MeasureAnsi(m_state.text.substr(0, static_cast<size_t>(a))), baseline);
        }
        if (m_state.focused && !m_state.readOnly) {
            // The caret stands at selEnd, not at the larger end, so a selection made backwards has
            // it on the left.
            const int cx = sx + MeasureAnsi(m_state.text.substr(0, static_cast<size_t>(std::clamp(
                                    m_state.selEnd, 0, static_cast<int>(m_state.text.size())))));
            fl_color(GuiStyle::Text());
            fl_yxline(cx, ly, ly + lineHeight - 1);
        }
    }
    fl_pop_clip();
}

void GuiControl::DrawList()
{
    fl_color(m_state.enabled ? GuiStyle::WindowBg() : GuiStyle::Face());
    fl_rectf(x(), y(), w(), h());
    const int inset = m_state.border ? 2 : 0;
    if (m_state.border)
        GuiStyle::SunkenBorder(x(), y(), w(), h());
    // Must come before the widths below, as it decides which bars are visible and limits m_top and
    // m_left.
    LayoutListBars(static_cast<int>(m_state.items.size()), ListContentWidth());
    const int scrollWidth = VerticalBarShown() ? GuiStyle::kScrollBar : 0;
    const int scrollHeight = HorizontalBarShown() ? GuiStyle::kScrollBar : 0;
    const int lx = x() + inset;
    const int lw = std::max(0, w() - 2 * inset - scrollWidth);
    SelectFont();
    const int lineHeight = fl_height();
    fl_push_clip(lx, y() + inset, lw, std::max(0, h() - 2 * inset - scrollHeight));
    // The same calculation as in ListContentWidth(); change both together.
    const int defaultStop = 8 * ((static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    for (int i = m_top, row = 0; i < static_cast<int>(m_state.items.size()); ++i, ++row) {
        const int ly = y() + inset + row * lineHeight;
        if (ly >= y() + h())
            break;
        const bool selected = i == m_state.selection;
        if (selected) {
            fl_color(GuiStyle::Selection());
            // The highlight spans the visible width and does not move with m_left; only the text
            // does.
            fl_rectf(lx, ly, lw, lineHeight);
        }
        fl_color(selected ? GuiStyle::SelectionText() : m_state.enabled ? GuiStyle::Text() : GuiStyle::GrayText());
        for (const GuiText::Piece& piece :
             GuiText::TabbedPieces(m_state.items[static_cast<size_t>(i)], m_state.tabStops, defaultStop, MeasureAnsi)) {
            const std::string utf8 = GuiText::Utf8(piece.text);
            // The 2 is the left half of the 4 pixels of margin that ListContentWidth() adds.
            fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), lx + 2 + piece.x - m_left,
                    ly + lineHeight - fl_descent());
        }
        if (selected && m_state.focused)
            GuiStyle::FocusRect(lx, ly, lw, lineHeight);
    }
    fl_pop_clip();
}

void GuiControl::DrawPushButton()
{
    fl_color(GuiStyle::Face());
    fl_rectf(x(), y(), w(), h());
    int bx = x(), by = y(), bw = w(), bh = h();
    if (m_state.isDefault) {
        // The default button: a black frame around the raised button.
        fl_color(GuiStyle::DarkShadow());
        fl_rect(bx, by, bw, bh);
        // The rest of the button is drawn one pixel further in on each side, so the black frame
        // stays visible.
        ++bx;
        ++by;
        bw -= 2;
        bh -= 2;
    }
    if (m_state.flat) {
        fl_color(GuiStyle::DarkShadow());
        fl_rect(bx, by, bw, bh);
    } else {
        GuiStyle::RaisedBorder(bx, by, bw, bh, m_pressed);
    }
    // A pressed button moves its label one pixel down and right, while the focus rectangle stays
    // where it is.
    const int shift = m_pressed ? 1 : 0;
    DrawLabel(m_state.text, bx + 3 + shift, by + 2 + shift, bw - 6, bh - 4, 1, true, m_state.enabled);
    if (m_state.focused)
        GuiStyle::FocusRect(bx + 3, by + 3, bw - 6, bh - 6);
}

void GuiControl::DrawCheck(bool radio)
{
    fl_color(GuiStyle::Face());
    fl_rectf(x(), y(), w(), h());
    const int size = 13;
    const int bx = x();
    const int by = y() + (h() - size) / 2;
    if (radio) {
        fl_color(GuiStyle::WindowBg());
        fl_pie(bx, by, size, size, 0, 360);
        fl_color(GuiStyle::Shadow());
        // FLTK counts angles anticlockwise from three o'clock, so this half is the upper left and
        // the next one the lower right. Dark above and light below make the circle look sunken.
        fl_arc(bx, by, size, size, 45, 225);
        fl_color(GuiStyle::Highlight3d());
        fl_arc(bx, by, size, size, 225, 405);
        if (m_state.check) {
            fl_color(GuiStyle::Text());
            fl_pie(bx + 4, by + 4, 5, 5, 0, 360);
        }
    } else {
        fl_color(m_state.enabled ? GuiStyle::WindowBg() : GuiStyle::Face());
        fl_rectf(bx, by, size, size);
        GuiStyle::SunkenBorder(bx, by, size, size);
        if (m_state.check) {
            fl_color(m_state.check == 2 ? GuiStyle::GrayText() : GuiStyle::Text());
            // The tick is drawn three times, each one pixel lower, to make its strokes thick. The
            // indeterminate state uses the same tick in grey.
            for (int i = 0; i < 3; ++i) {
                fl_line(bx + 3, by + 5 + i, bx + 5, by + 7 + i);
                fl_line(bx + 5, by + 7 + i, bx + 9, by + 3 + i);
            }
        }
    }
    DrawLabel(m_state.text, bx + size + 4, y(), w() - size - 4, h(), 0, true, m_state.enabled);
    if (m_state.focused)
        GuiStyle::FocusRect(bx + size + 3, y(), std::max(1, w() - size - 3), h());
}

void GuiControl::DrawGroupBox()
{
    SelectFont();
    // The top edge of the box runs through the middle of the caption's line.
    const int half = fl_height() / 2;
    fl_color(GuiStyle::Shadow());
    fl_rect(x(), y() + half, w() - 1, h() - half - 1);
    fl_color(GuiStyle::Highlight3d());
    // The light rectangle, one pixel down and right of the dark one, gives the engraved look.
    fl_rect(x() + 1, y() + half + 1, w() - 1, h() - half - 1);
    if (!m_state.text.empty()) {
        const std::string shown = GuiText::ParseMnemonic(m_state.text).shown;
        const int width = MeasureAnsi(shown);
        fl_color(GuiStyle::Face());
        // Blanks the edge behind the caption, with two pixels to spare on each side. The width is
        // measured on the text without its mnemonic mark, as that is what appears.
        fl_rectf(x() + 8, y(), width + 4, fl_height());
        DrawLabel(m_state.text, x() + 10, y(), w() - 12, fl_height(), 0, true, m_state.enabled);
    }
}

void GuiControl::DrawProgress()
{
    fl_color(GuiStyle::Face());
    fl_rectf(x(), y(), w(), h());
    fl_color(GuiStyle::Shadow());
    fl_rect(x(), y(), w(), h());
    const int span = m_state.rangeUpper - m_state.rangeLower;
    // An empty or reversed range shows an empty bar and keeps the division below from dividing by
    // zero.
    if (span <= 0)
        return;
    const int inner = w() - 4;
    const int pos = std::clamp(m_state.pos, m_state.rangeLower, m_state.rangeUpper) - m_state.rangeLower;
    // The product is computed in 64 bits, as a large range could overflow an int. With an inner
    // width of 200 and a range of 0 to 100, position 33 fills 66 pixels.
    const int filled = static_cast<int>(static_cast<long long>(inner) * pos / span);
    // Blocks of two thirds of the bar's height with a gap of two pixels, as the classic bar draws:
    // always whole blocks (the last one begun is drawn whole), cut only by the bar's end.
    const int block = std::max(2, (h() - 4) * 2 / 3);
    fl_color(GuiStyle::Selection());
    // For a bar 19 pixels high a block is 10 wide and the step 12, so 66 filled pixels give six
    // blocks, the last from 60 to 70. At 200 of 200 the last starts at 192 and is cut to 8.
    for (int bx = 0; bx < filled; bx += block + 2)
        fl_rectf(x() + 2 + bx, y() + 2, std::min(block, inner - bx), h() - 4);
}

void GuiControl::DrawComboBox()
{
    // The template's height includes the dropped list; the closed box is one line high.
    SelectFont();
    const int fieldH = std::min(h(), fl_height() + 8);
    fl_color(m_state.enabled ? GuiStyle::WindowBg() : GuiStyle::Face());
    fl_rectf(x(), y(), w(), fieldH);
    GuiStyle::SunkenBorder(x(), y(), w(), fieldH);
    const int bw = GuiStyle::kScrollBar;
    const int bx = x() + w() - 2 - bw;
    fl_color(GuiStyle::Face());
    fl_rectf(bx, y() + 2, bw, fieldH - 4);
    GuiStyle::RaisedBorder(bx, y() + 2, bw, fieldH - 4, false);
    fl_color(m_state.enabled ? GuiStyle::Text() : GuiStyle::GrayText());
    const int cx = bx + bw / 2;
    const int cy = y() + fieldH / 2;
    fl_polygon(cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 2);
    // An index outside the list, such as -1 for no selection, falls back to the control's text.
    const std::string shown = m_state.selection >= 0 && m_state.selection < static_cast<int>(m_state.items.size())
                                  ? m_state.items[static_cast<size_t>(m_state.selection)]
                                  : m_state.text;
    const std::string utf8 = GuiText::Utf8(shown);
    // Keeps a long entry from running over the arrow button.
    fl_push_clip(x() + 2, y() + 2, std::max(0, bx - x() - 2), fieldH - 4);
    fl_color(m_state.enabled ? GuiStyle::Text() : GuiStyle::GrayText());
    fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), x() + 4, y() + (fieldH + fl_height()) / 2 - fl_descent());
    fl_pop_clip();
}

// Turns mouse input into GuiEvents for the sink. The control does not change its own selection,
// check mark or text: those change when Update() brings a new state. Only the scroll position and
// the pressed look are handled here.
int GuiControl::handle(int event)
{
    if (!m_state.visible)
        return 0;
    // The bars come first, so a push on one of them neither selects the entry at that height nor
    // sends a Focus event.
    if (m_scroll && m_scroll->visible() && Fl::event_inside(m_scroll) &&
        (event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE || event == FL_MOUSEWHEEL))
        return m_scroll->handle(event);
    if (m_hscroll && m_hscroll->visible() && Fl::event_inside(m_hscroll) &&
        (event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE || event == FL_MOUSEWHEEL))
        return m_hscroll->handle(event);
    switch (event) {
    case FL_PUSH: {
        // A push on a disabled control, or with another mouse button, counts as handled and has no
        // effect.
        if (!m_state.enabled || Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        GuiEvent focus;
        focus.kind = GuiEvent::Kind::Focus;
        focus.control = m_state.id;
        switch (m_state.kind) {
        case GuiControlState::Kind::PushButton:
        case GuiControlState::Kind::CheckBox:
        case GuiControlState::Kind::RadioButton:
            // Buttons only show the press here; their Click is sent on release.
            m_pressed = true;
            redraw();
            return 1;
        case GuiControlState::Kind::ListBox: {
            const int inset = m_state.border ? 2 : 0;
            // With 13-pixel lines, a push 30 pixels below the inner top edge is row 2; if the list
            // is scrolled to entry 5, that is entry 7.
            const int row = (Fl::event_y() - y() - inset) / LineHeight();
            const int index = m_top + row;
            // The focus is reported before the entry, and also when the push lands below the last
            // entry and selects nothing.
            m_sink(focus);
            if (row >= 0 && index < static_cast<int>(m_state.items.size())) {
                GuiEvent pick;
                // The first push of a double click arrives as a Select, and the second as a
                // DoubleClick in place of another Select.
                pick.kind = Fl::event_clicks() > 0 ? GuiEvent::Kind::DoubleClick : GuiEvent::Kind::Select;
                pick.control = m_state.id;
                pick.index = index;
                m_sink(pick);
            }
            return 1;
        }
        case GuiControlState::Kind::Edit:
        case GuiControlState::Kind::ComboBox:
            m_sink(focus);
            return 1;
        // Returning 0 lets the parent offer the push to another control at the same place, such as
        // one inside a group box.
        case GuiControlState::Kind::Text:
        case GuiControlState::Kind::Picture:
        case GuiControlState::Kind::Frame:
        case GuiControlState::Kind::GroupBox:
        case GuiControlState::Kind::Progress:
        case GuiControlState::Kind::Other:
            return 0;
        }
        return 0;
    }
    case FL_DRAG:
        if (m_pressed != (Fl::event_inside(this) != 0) && Fl::pushed() == this) {
            m_pressed = Fl::event_inside(this) != 0;
            redraw();
        }
        return 1;
    case FL_RELEASE:
        if (m_pressed) {
            // Cleared before the sink is called, so an update made by the receiver already finds
            // the button raised.
            m_pressed = false;
            redraw();
            if (Fl::event_inside(this)) {
                GuiEvent click;
                click.kind = GuiEvent::Kind::Click;
                click.control = m_state.id;
                m_sink(click);
            }
        }
        return 1;
    case FL_MOUSEWHEEL:
        if (m_scroll && m_scroll->active()) {
            // Three lines per wheel step. The bar's maximum is the last allowed top line set by
            // SyncScroll(), so 20 lines with 7 visible stop at 13.
            m_scroll->value(std::clamp(m_top + Fl::event_dy() * 3, 0, static_cast<int>(m_scroll->maximum())));
            // Setting the value from code does not run the callback, so m_top is copied here.
            m_top = m_scroll->value();
            redraw();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
