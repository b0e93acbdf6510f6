// A top-level GUI window: classic frame and caption, the program's paint, controls, and input as events.
#include "platform/ui/gui/GuiDialogWindow.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>

#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiText.h"

namespace {

// Windows virtual-key codes of the keys a dialog uses; 0 for a key without one.
int VirtualKey(int key)
{
    // FLTK's key values differ from the Windows codes for these keys. Both Enter keys give the
    // same code.
    switch (key) {
    case FL_Tab: return 0x09;
    case FL_Enter:
    case FL_KP_Enter: return 0x0D;
    case FL_Escape: return 0x1B;
    case FL_BackSpace: return 0x08;
    case FL_Delete: return 0x2E;
    case FL_Insert: return 0x2D;
    case FL_Left: return 0x25;
    case FL_Up: return 0x26;
    case FL_Right: return 0x27;
    case FL_Down: return 0x28;
    case FL_Home: return 0x24;
    case FL_End: return 0x23;
    case FL_Page_Up: return 0x21;
    case FL_Page_Down: return 0x22;
    case ' ': return 0x20;
    default: break;
    }
    // FLTK reports letter keys in lower case while Windows numbers them by the capital: 'c'
    // becomes 0x43. Digits have the same value in both.
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= '0' && key <= '9')
        return key;
    // F1 maps to 0x70 and the rest follow in order, so F5 is 0x74.
    if (key >= FL_F + 1 && key <= FL_F + 12)
        return 0x70 + (key - FL_F - 1);
    // For a result of 0, handle() sends no Key event, though the key may still produce a Char
    // event.
    return 0;
}

}  // namespace

// Starts as a 1 by 1 window, because the outer size depends on the frame; SetClientRect() works it
// out from the wanted client area.
GuiDialogWindow::GuiDialogWindow(int clientX, int clientY, int clientW, int clientH, const std::string& caption,
                                 Frame frame, const GuiControl::Font& font, GuiControl::Sink sink)
    : Fl_Double_Window(0, 0, 1, 1), m_caption(caption), m_frame(frame), m_font(font), m_sink(std::move(sink))
{
    // Closes the group the base constructor opened, so widgets created elsewhere do not become
    // children of this window. AddControl() opens it again for each control.
    end();
    border(0);
    box(FL_NO_BOX);
    SetClientRect(clientX, clientY, clientW, clientH);
    // The close box of a window manager's frame also asks to close, as ours does.
    callback([](Fl_Widget*, void* data) {
        // This callback replaces FLTK's default, which hides the window. Here closing is only
        // reported, and the receiver decides; a disabled window reports nothing.
        auto* self = static_cast<GuiDialogWindow*>(data);
        GuiEvent close;
        close.kind = GuiEvent::Kind::Close;
        if (self->m_enabled)
            self->m_sink(close);
    }, this);
    const std::string title = GuiText::Utf8(caption);
    // FLTK has to copy the title, since the converted string ends with this function.
    copy_label(title.c_str());
}

// Takes the client area in screen coordinates and grows it by the frame, so the window itself
// starts further up and to the left.
void GuiDialogWindow::SetClientRect(int clientX, int clientY, int clientW, int clientH)
{
    const int left = ClientX();
    const int top = ClientY();
    // The same thickness is used for the right and the bottom edge.
    const int right = m_frame.modalFrame ? GuiStyle::kFrame : 0;
    resize(clientX - left, clientY - top, std::max(1, clientW + left + right), std::max(1, clientH + top + right));
    for (GuiControl* c : m_controls) {
        // State() returns a reference to the member that Update() assigns, so a copy is passed.
        // The state is unchanged; the call serves to place and redraw the control again.
        GuiControlState s = c->State();
        c->Update(s);
    }
}

// Between begin() and end() a new widget becomes a child of this window, which then owns and
// deletes it. The two containers only refer to it.
GuiControl* GuiDialogWindow::AddControl(const GuiControlState& state)
{
    begin();
    auto* control = new GuiControl(state, m_font, ClientX(), ClientY(), m_sink);
    end();
    m_controls.push_back(control);
    // If an id is used twice, Control() finds the later control, while both are still drawn.
    m_byId[state.id] = control;
    return control;
}

GuiControl* GuiDialogWindow::Control(int id) const
{
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

void GuiDialogWindow::SetCaption(const std::string& caption)
{
    m_caption = caption;
    const std::string title = GuiText::Utf8(caption);
    copy_label(title.c_str());
    redraw();
}

// A disabled window swallows keys and mouse input in handle() and shows its caption as inactive,
// even if it is the active window.
void GuiDialogWindow::SetInputEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    redraw();
}

void GuiDialogWindow::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    redraw();
}

void GuiDialogWindow::SetClientPaint(std::function<void(int, int)> paint)
{
    m_clientPaint = std::move(paint);
    redraw();
}

void GuiDialogWindow::TakeKeyboardFocus()
{
    // Before the window is shown there is no X window to give the focus to.
    if (!shown())
        return;
    XSetInputFocus(fl_display, fl_xid(this), RevertToParent, CurrentTime);
    XRaiseWindow(fl_display, fl_xid(this));
    // Sends the requests now instead of leaving them in Xlib's buffer until the next event loop
    // pass.
    XFlush(fl_display);
}

void GuiDialogWindow::DrawCaption()
{
    const int f = GuiStyle::kFrame;
    const int cw = w() - 2 * f;
    // A caption bar shaded from navy to light blue (grey while the window is inactive).
    const bool active = m_enabled && m_active;
    const Fl_Color from = active ? GuiStyle::Caption() : GuiStyle::InactiveCaption();
    const Fl_Color to = active ? GuiStyle::CaptionEnd() : GuiStyle::Rgb(192, 192, 192);
    for (int i = 0; i < cw; ++i) {
        // The weight belongs to the first colour, so it runs from 0 at the left, all `from`, to 1
        // at the right, all `to`. A single column would divide by zero and uses 0.
        fl_color(fl_color_average(to, from, cw > 1 ? float(i) / float(cw - 1) : 0.f));
        fl_yxline(f + i, f, f + GuiStyle::kCaption - 2);
    }
    GuiFonts::Select("MS Sans Serif", 11, 700, false);
    const std::string title = GuiText::Utf8(m_caption);
    fl_color(m_enabled ? FL_WHITE : GuiStyle::Rgb(212, 208, 200));
    // Keeps a long title clear of the close box, which starts 18 pixels from the frame.
    fl_push_clip(f + 2, f, std::max(0, cw - 24), GuiStyle::kCaption - 1);
    fl_draw(title.c_str(), static_cast<int>(title.size()), f + 3, f + (GuiStyle::kCaption - 1 + fl_height()) / 2 - fl_descent());
    fl_pop_clip();
    // The close box: a small raised button with a cross.
    const int bx = w() - f - 18;
    const int by = f + 2;
    fl_color(GuiStyle::Face());
    fl_rectf(bx, by, 16, 14);
    GuiStyle::RaisedBorder(bx, by, 16, 14, m_closePressed);
    fl_color(GuiStyle::Text());
    const int d = m_closePressed ? 1 : 0;
    // Each diagonal is drawn twice, one pixel apart, to make it thicker.
    for (int i = 0; i < 2; ++i) {
        fl_line(bx + 4 + i + d, by + 3 + d, bx + 10 + i + d, by + 9 + d);
        fl_line(bx + 10 + i + d, by + 3 + d, bx + 4 + i + d, by + 9 + d);
    }
}

bool GuiDialogWindow::InCloseBox(int ex, int ey) const
{
    if (!m_frame.caption)
        return false;
    // The same position and size as in DrawCaption(); change both together. In a window 200 wide
    // with a frame of 3, the box covers x from 179 to 194.
    const int bx = w() - GuiStyle::kFrame - 18;
    const int by = GuiStyle::kFrame + 2;
    return ex >= bx && ex < bx + 16 && ey >= by && ey < by + 14;
}

void GuiDialogWindow::draw()
{
    // Only controls changed (status lines, the bar): they draw their own background.
    if ((damage() & ~FL_DAMAGE_CHILD) == 0) {
        // update_child() paints only controls that have damage, so one changed control does not
        // repaint the others. When a control uncovers the background, GuiControl::Update() redraws
        // the window, which takes the full path below.
        for (GuiControl* c : m_controls) {
            if (c->visible())
                update_child(*c);
        }
        return;
    }
    fl_color(GuiStyle::Face());
    fl_rectf(0, 0, w(), h());
    if (m_frame.modalFrame) {
        GuiStyle::RaisedBorder(0, 0, w(), h(), false);
    }
    if (m_frame.caption)
        DrawCaption();
    const int cx = ClientX();
    const int cy = ClientY();
    const int right = m_frame.modalFrame ? GuiStyle::kFrame : 0;
    // Keeps the program's paint and the controls from drawing over the frame and caption.
    fl_push_clip(cx, cy, w() - cx - right, h() - cy - right);
    // Painted before the controls, so that they lie on top of it.
    if (m_clientPaint)
        m_clientPaint(cx, cy);
    for (GuiControl* c : m_controls) {
        if (c->visible())
            draw_child(*c);
    }
    fl_pop_clip();
}

int GuiDialogWindow::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
    // Accepting the focus makes FLTK send the keys to this window, which reports them itself
    // instead of passing them to a control.
    case FL_UNFOCUS:
        return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
        // Returning 1 without an event discards the key.
        if (!m_enabled)
            return 1;
        const int key = Fl::event_key();
        const int state = Fl::event_state();
        GuiEvent e;
        e.kind = GuiEvent::Kind::Key;
        e.key = VirtualKey(key);
        e.shift = (state & FL_SHIFT) != 0;
        e.control_ = (state & FL_CTRL) != 0;
        e.alt = (state & FL_ALT) != 0;
        if (e.key)
            m_sink(e);
        // The character the key types, as Windows follows a key-down with its character.
        const char* text = Fl::event_text();
        const int length = Fl::event_length();
        // Shift and "a" give a Key event with 0x41 and then a Char event with "A". Escape and
        // Backspace produce control characters below 0x20, so they arrive as Key events only, as
        // do combinations with Ctrl or Alt.
        if (!e.control_ && !e.alt && text && length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 &&
            text[0] != 0x7F && Fl::event_key() != FL_Tab && Fl::event_key() != FL_Enter) {
            GuiEvent typed;
            typed.kind = GuiEvent::Kind::Char;
            // FLTK delivers UTF-8, while the events carry Windows-1252 like the rest of the
            // dialog's texts.
            typed.text = GuiText::Ansi(std::string(text, static_cast<size_t>(length)));
            if (!typed.text.empty())
                m_sink(typed);
        }
        return 1;
    }
    case FL_PUSH:
        if (!m_enabled)
            return 1;
        if (InCloseBox(Fl::event_x(), Fl::event_y())) {
            // Only the pressed look changes here; the close request waits for the release.
            m_closePressed = true;
            redraw();
            return 1;
        }
        break;
    case FL_RELEASE:
        // Checked before m_enabled, so the button comes up again even if the window was disabled
        // while it was held down. The Close event needs the pointer still on the box and the
        // window enabled.
        if (m_closePressed) {
            m_closePressed = false;
            redraw();
            if (InCloseBox(Fl::event_x(), Fl::event_y()) && m_enabled) {
                GuiEvent close;
                close.kind = GuiEvent::Kind::Close;
                m_sink(close);
            }
            return 1;
        }
        if (!m_enabled)
            return 1;
        break;
    case FL_DRAG:
    case FL_MOUSEWHEEL:
        if (!m_enabled)
            return 1;
        break;
    default:
        break;
    }
    // What is left goes to FLTK, which passes mouse events on to the control under the pointer and
    // so to GuiControl::handle().
    return Fl_Double_Window::handle(event);
}
