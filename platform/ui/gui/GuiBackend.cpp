// The GUI backend: windows from the class library's view, painting as recorded, input to the dialog manager.
#include "platform/ui/gui/GuiBackend.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/gui/GuiDisplay.h"
#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiPainter.h"
#include "platform/ui/gui/GuiSnapshot.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiText.h"
#include "platform/ui/gui/GuiWaker.h"

namespace {

// Static styles beyond the ones the class library names (public values).
constexpr DWORD kSsBlackRect = 0x4;
constexpr DWORD kSsWhiteFrame = 0x9;
constexpr DWORD kSsEtchedFrame = 0x12;
constexpr DWORD kWsExClientEdge = 0x200;

// Virtual keys the dialog manager takes as UiKey.
constexpr int kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20;
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E;

// The waker outlives every backend: FLTK may still hold an awake call for it.
GuiWaker& ProcessWaker()
{
    // Built on the first call, which the constructor below makes, and shared by each backend the
    // process creates after that.
    static GuiWaker waker;
    return waker;
}

// An empty face keeps the default of GuiControl::Font, and a height of zero or less becomes 11;
// weight and slant pass through unchanged.
GuiControl::Font FontOf(const FontSpec& spec)
{
    GuiControl::Font f;
    if (!spec.face.empty())
        f.face = spec.face;
    f.height = spec.height > 0 ? spec.height : 11;
    f.weight = spec.weight;
    f.italic = spec.italic;
    return f;
}

}  // namespace

// The display comes first: if it cannot be opened, the caller gets null, exit code 2 and the text
// GuiDisplay::Open left in `error`. On success exitCode is not touched, so the caller must not
// read it then.
std::unique_ptr<GuiBackend> GuiBackend::Open(std::string& error, int& exitCode)
{
    if (!GuiDisplay::Open(error)) {
        exitCode = 2;
        return nullptr;
    }
    GuiWaker::Init();
    std::unique_ptr<GuiBackend> backend(new GuiBackend);
    // An unset or empty variable leaves m_shotDir empty, and Capture then returns at once.
    if (const char* shots = std::getenv("VELMORIX_GUI_SHOTS"); shots && *shots)
        backend->SetShotDirectory(shots);
    return backend;
}

GuiBackend::GuiBackend() : m_waker(ProcessWaker())
{
}

GuiBackend::~GuiBackend()
{
    for (auto& [handle, shown] : m_windows)
        shown.window->hide();
    m_windows.clear();
    // No event loop may run after this, so the requests that take the windows off the screen are
    // sent to the display here.
    Fl::flush();
}

FontMetrics GuiBackend::MeasureFont(const FontSpec& font)
{
    const GuiFonts::Metrics m = GuiFonts::Measure(font.face, font.height, font.weight, font.italic);
    return FontMetrics{m.height, m.averageWidth};
}

SIZE GuiBackend::TextExtent(const FontSpec& font, const std::string& text)
{
    // Select has to come first, because fl_height() reads FLTK's current font. The height is that
    // of one line of the font, whatever the text holds.
    GuiFonts::Select(font.face, font.height, font.weight, font.italic);
    return SIZE{GuiFonts::Width(GuiText::Utf8(text)), fl_height()};
}

SIZE GuiBackend::ScreenSize()
{
    int w = 0;
    int h = 0;
    GuiDisplay::ScreenSize(w, h);
    return SIZE{w, h};
}

uint64_t GuiBackend::Clock()
{
    // Milliseconds since this backend was built. The steady clock does not jump when the system
    // time is changed, so the deadlines Pump compares with this value keep their meaning.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
}

// Null comes back only for a negative id. An id without bits gives an empty image, which is kept
// like a real one, so callers must be ready for a picture with nothing in it.
const GuiImage* GuiBackend::Image(int id) const
{
    if (id < 0)
        return nullptr;
    // The bits come from the resource module in force, else the program's own; the image is
    // kept per module, since a language library may bring its own picture under the same id.
    std::vector<uint8_t> dib;
    uintptr_t module = 0;
    // The lookup runs on every call, even for a kept image, because the module it reports is half
    // of the key.
    const bool found = Host().BitmapBits(id, dib, module);
    const auto key = std::make_pair(module, id);
    auto kept = m_images.find(key);
    if (kept != m_images.end())
        return &kept->second;
    GuiImage image;
    if (found)
        image = GuiImage::FromDib(dib.data(), dib.size());
    // Map elements do not move when others are added, so the returned pointer stays valid while
    // m_images keeps the entry.
    return &m_images.emplace(key, std::move(image)).first->second;
}

// Decides who carries the default frame in StateOf. With OK as the default button and the focus on
// Cancel, this is true and Cancel alone is framed; with the focus in an edit it is false and OK is
// framed. A focus in another dialog does not count.
bool GuiBackend::FocusOnPushButton(const UiWindow& control) const
{
    const UiWindow* focus = Host().Find(Host().Focus());
    return focus && focus->Dialog() == control.Dialog() && focus->kind == WindowKind::Button && focus->IsPushButton();
}

// Takes a fresh copy of everything the widget draws from, so a widget never reads the UiWindow
// itself. WindowCreated uses it to make the widgets and UpdateControl to refresh them.
GuiControlState GuiBackend::StateOf(const UiWindow& c) const
{
    GuiControlState s;
    // A provisional value: both callers replace it with the widget id before the state reaches a
    // widget.
    s.id = c.controlId;
    s.x = c.rect.left;
    s.y = c.rect.top;
    s.width = c.rect.right - c.rect.left;
    s.height = c.rect.bottom - c.rect.top;
    s.text = c.text;
    s.enabled = c.enabled;
    s.visible = c.visible;
    s.focused = Host().Focus() == c.handle;
    s.border = (c.style & WS_BORDER) || (c.exStyle & kWsExClientEdge);
    s.vscroll = (c.style & WS_VSCROLL) != 0;
    s.hscroll = (c.style & WS_HSCROLL) != 0;
    s.scrollAlways = c.kind == WindowKind::ListBox && (c.style & LBS_DISABLENOSCROLL) != 0;
    switch (c.kind) {
    case WindowKind::Static: {
        // The type is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole. Types 0x4 to 0x9 and 0x10 to 0x12 become frames; a type matched by
        // neither test is drawn as text.
        const DWORD type = c.style & SS_TYPEMASK;
        if (type == SS_BITMAP || type == SS_ICON) {
            s.kind = GuiControlState::Kind::Picture;
            if (const GuiImage* image = Image(c.imageId))
                s.image = *image;  // a missing bitmap leaves the picture empty
        } else if ((type >= kSsBlackRect && type <= kSsWhiteFrame) || (type >= 0x10 && type <= kSsEtchedFrame)) {
            s.kind = GuiControlState::Kind::Frame;
        } else {
            s.kind = GuiControlState::Kind::Text;
            s.align = type == SS_CENTER ? 1 : type == SS_RIGHT ? 2 : 0;
            s.noPrefix = (c.style & SS_NOPREFIX) != 0;
        }
        break;
    }
    case WindowKind::Button: {
        const DWORD type = c.style & BS_TYPEMASK;
        if (type == BS_GROUPBOX)
            s.kind = GuiControlState::Kind::GroupBox;
        else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
            s.kind = GuiControlState::Kind::CheckBox;
        else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            s.kind = GuiControlState::Kind::RadioButton;
        else
            s.kind = GuiControlState::Kind::PushButton;
        // The default frame: on the focused push button, else on the dialog's default button (as drawn by the system).
        s.isDefault = s.kind == GuiControlState::Kind::PushButton && (FocusOnPushButton(c) ? s.focused : type == BS_DEFPUSHBUTTON);
        s.multiLineButton = (c.style & BS_MULTILINE) != 0;
        s.flat = (c.style & BS_FLAT) != 0;
        s.check = c.check;
        break;
    }
    case WindowKind::Edit:
        s.kind = GuiControlState::Kind::Edit;
        s.multiLine = (c.style & ES_MULTILINE) != 0;
        s.readOnly = (c.style & ES_READONLY) != 0;
        s.selStart = c.selStart;
        s.selEnd = c.selEnd;
        // Once the caret has moved, the selection kept by the class library no longer applies:
        // both ends collapse to the caret, which draws as a plain insertion point. The clamp
        // covers a text that became shorter since the position was stored.
        if (auto caret = m_carets.find(c.handle); caret != m_carets.end() && !caret->second.selectionLive)
            s.selStart = s.selEnd = std::clamp(caret->second.pos, 0, static_cast<int>(c.text.size()));
        break;
    case WindowKind::ListBox: {
        s.kind = GuiControlState::Kind::ListBox;
        s.items = c.items;
        s.selection = c.curSel;
        // The cast is needed because MeasureFont is not const in the interface while this method
        // is.
        const FontMetrics m = const_cast<GuiBackend*>(this)->MeasureFont(c.Dialog()->font);
        // Tab stops are in dialog units, four to an average character width. With an average width
        // of 6 pixels, a stop at 32 lies at 32 * 6 / 4 = 48 pixels.
        for (int stop : c.tabStops)
            s.tabStops.push_back(MulDiv(stop, m.averageWidth, 4));
        // A list box that uses tab stops but was given none gets a single one at 32 dialog units.
        if ((c.style & LBS_USETABSTOPS) && s.tabStops.empty())
            s.tabStops.push_back(MulDiv(32, m.averageWidth, 4));
        break;
    }
    case WindowKind::Progress:
        s.kind = GuiControlState::Kind::Progress;
        s.rangeLower = c.rangeLower;
        s.rangeUpper = c.rangeUpper;
        s.pos = c.pos;
        break;
    case WindowKind::ComboBox:
        s.kind = GuiControlState::Kind::ComboBox;
        s.items = c.items;
        s.selection = c.curSel;
        break;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::Other:
        s.kind = GuiControlState::Kind::Other;
        break;
    }
    return s;
}

// Builds the FLTK window and one widget per child but does not show it; WindowShown does that
// after refreshing everything. Children are registered here and nowhere else, so a control missing
// from `children` now gets no widget later.
void GuiBackend::WindowCreated(const UiWindow& dialog)
{
    const HWND handle = dialog.handle;
    GuiDialogWindow::Frame frame;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set: a window
    // with a border alone has no caption.
    frame.caption = (dialog.style & WS_CAPTION) == WS_CAPTION;
    frame.modalFrame = frame.caption || (dialog.style & (DS_MODALFRAME | WS_DLGFRAME));
    Shown shown;
    shown.box = dialog.kind == WindowKind::MsgBox;
    shown.boxType = dialog.boxType;
    shown.name = shown.box ? "box" : std::to_string(dialog.templateId);
    // The callback keeps the handle and not the UiWindow, since an event may wait in the queue
    // until after the dialog is gone; the handle can then be looked up and found missing.
    shown.window = std::make_unique<GuiDialogWindow>(
        dialog.rect.left, dialog.rect.top, dialog.rect.right - dialog.rect.left, dialog.rect.bottom - dialog.rect.top,
        dialog.text, frame, FontOf(dialog.font), [this, handle](const GuiEvent& e) { OnEvent(handle, e); });
    for (const UiWindow* child : dialog.children) {
        GuiControlState s = StateOf(*child);
        // Controls are found by handle; the widget's id is its place in the dialog.
        s.id = static_cast<int>(shown.controlIds.size()) + 1;
        // The id was computed before this insertion enlarged the map, so the children get 1, 2, 3
        // and so on in their order.
        shown.controlIds[child->handle] = s.id;
        GuiControl* widget = shown.window->AddControl(s);
        (void)widget;
    }
    // From here on the entry stays at one address in the map until it is erased. Present relies on
    // this, because its paint callbacks point at the lists stored inside.
    Shown& stored = m_windows[handle] = std::move(shown);
    if (stored.box && (stored.boxType & MB_ICONMASK)) {
        // The box's icon stands left of its text, as the class library laid it out.
        const UiWindow* label = dialog.FindChild(-1);
        // The label's top serves as the icon's distance from both the left and the top edge;
        // without a label it is 11 pixels.
        const int top = label ? label->rect.top : 11;
        const unsigned icon = stored.boxType & MB_ICONMASK;
        stored.window->SetClientPaint([top, icon](int ox, int oy) { GuiStyle::BoxIcon(icon, ox + top, oy + top); });
    }
}

void GuiBackend::Place(const UiWindow& dialog, GuiDialogWindow& window)
{
    // A maximised window covers the screen with its client area (its frame lies outside).
    if (dialog.maximized) {
        const SIZE screen = ScreenSize();
        window.SetClientRect(0, 0, screen.cx, screen.cy);
        return;
    }
    window.SetClientRect(dialog.rect.left, dialog.rect.top, dialog.rect.right - dialog.rect.left,
                         dialog.rect.bottom - dialog.rect.top);
}

void GuiBackend::WindowShown(const UiWindow& dialog)
{
    auto found = m_windows.find(dialog.handle);
    if (found == m_windows.end())
        return;
    GuiDialogWindow& window = *found->second.window;
    for (const UiWindow* child : dialog.children)
        UpdateControl(*child);
    // What OnInitDialog changed before the dialog was shown.
    window.SetCaption(dialog.text);
    window.SetInputEnabled(dialog.enabled);
    Place(dialog, window);
    // The X window comes into being with show(), so the owner hint below, which needs the ids of
    // both windows, cannot be set earlier. Caption, input state and place are set before it so
    // that the window first appears in its final form.
    window.show();
    // A window manager keeps a dialog above its owner (the background window above all).
    if (GuiDialogWindow* owner = dialog.parent ? WindowOf(dialog.parent->handle) : nullptr; owner && owner->shown())
        XSetTransientForHint(fl_display, fl_xid(&window), fl_xid(owner));
    // X refuses the input focus to a window that is not yet viewable, so the wait comes before the
    // keyboard is taken.
    window.wait_for_expose();
    if (dialog.enabled)
        window.TakeKeyboardFocus();
    // The focus may have moved without a notification (a box takes it as it opens): the old one is drawn without it.
    UpdateFocus();
    UpdateActive();
    // This only asks for a picture; Capture takes it in a later Pump.
    found->second.shotDue = true;
    Fl::flush();
}

void GuiBackend::UpdateActive()
{
    HWND active = nullptr;
    const std::vector<UiModal> modals = Host().Modals();
    // Searches from the newest modal back and stops at the first one that is shown and has a
    // window here. One that is open but not yet shown is passed over, so its owner stays active
    // until then.
    for (auto it = modals.rbegin(); it != modals.rend() && !active; ++it) {
        if (it->window->shown && m_windows.count(it->window->handle))
            active = it->window->handle;
    }
    // With no modal found, all windows are marked active.
    for (auto& [handle, shown] : m_windows)
        shown.window->SetActive(active == nullptr || handle == active);
}

// The one way a control's changes reach its widget. It does nothing when the dialog has no window
// here or the control had no widget made for it, so callers need not check.
void GuiBackend::UpdateControl(const UiWindow& control)
{
    const UiWindow* dialog = control.Dialog();
    auto found = m_windows.find(dialog->handle);
    if (found == m_windows.end())
        return;
    Shown& shown = found->second;
    auto id = shown.controlIds.find(control.handle);
    if (id == shown.controlIds.end())
        return;
    GuiControl* widget = shown.window->Control(id->second);
    if (!widget)
        return;
    GuiControlState s = StateOf(control);
    s.id = id->second;
    widget->Update(s);
}

void GuiBackend::UpdateFocus()
{
    const HWND now = Host().Focus();
    // Makes repeated calls cheap and keeps a second notification for the same focus from resetting
    // the caret below.
    if (now == m_focus)
        return;
    const HWND before = m_focus;
    m_focus = now;
    // An edit that gains the focus starts with its caret at the end and the class library's
    // selection in force, so the first character typed replaces that selection.
    if (const UiWindow* edit = now ? Host().Find(now) : nullptr; edit && edit->kind == WindowKind::Edit)
        m_carets[now] = Caret{static_cast<int>(edit->text.size()), true};
    // Both the control that lost the focus and the one that gained it are redrawn. The old one may
    // have been destroyed meanwhile, hence the lookup by handle.
    for (HWND h : {before, now}) {
        const UiWindow* w = h ? Host().Find(h) : nullptr;
        if (!w || w->IsDialog())
            continue;
        // The default frame may move with the focus: every push button of the dialog again.
        for (const UiWindow* c : w->Dialog()->children) {
            if (c != w && c->kind == WindowKind::Button && c->IsPushButton())
                UpdateControl(*c);
        }
        UpdateControl(*w);
    }
}

void GuiBackend::WindowChanged(const UiWindow& window, WindowChange what)
{
    if (!window.IsDialog()) {
        // Text set by the program puts the caret at the end and brings the selection back into
        // force. While EditText hands over typed text, m_typing holds this off, as EditText places
        // the caret itself.
        if (what == WindowChange::Text && window.kind == WindowKind::Edit && !m_typing)
            m_carets[window.handle] = Caret{static_cast<int>(window.text.size()), true};
        UpdateControl(window);
        if (what == WindowChange::Focus)
            UpdateFocus();
        return;
    }
    auto found = m_windows.find(window.handle);
    if (found == m_windows.end())
        return;
    GuiDialogWindow& w = *found->second.window;
    switch (what) {
    case WindowChange::Text:
        w.SetCaption(window.text);
        break;
    case WindowChange::Enabled:
        w.SetInputEnabled(window.enabled);
        if (window.enabled && w.shown())
            w.TakeKeyboardFocus();  // its modal child ended: the owner has the keyboard again
        break;
    case WindowChange::Visible:
        // Being visible is not enough: until the dialog has been shown, opening it is left to
        // WindowShown, which prepares the contents first.
        if (window.visible && window.shown)
            w.show();
        else if (!window.visible)
            w.hide();
        break;
    case WindowChange::Placement:
        Place(window, w);
        break;
    case WindowChange::Focus:
        UpdateFocus();
        break;
    // These changes concern the controls, so for the dialog itself a repaint is enough.
    case WindowChange::Style:
    case WindowChange::ReadOnly:
    case WindowChange::ListItems:
    case WindowChange::ListSelection:
    case WindowChange::Check:
    case WindowChange::Progress:
    case WindowChange::Image:
    case WindowChange::Font:
        w.redraw();
        break;
    }
}

void GuiBackend::WindowDestroyed(const UiWindow& dialog, INT_PTR /*result*/)
{
    auto found = m_windows.find(dialog.handle);
    if (found == m_windows.end())
        return;
    // Carets are kept by handle, and a later control that got the same handle value must not
    // inherit one.
    for (const auto& [control, id] : found->second.controlIds)
        m_carets.erase(control);
    // Ownership is taken out of the entry first, because erasing it would otherwise delete the
    // window at once, perhaps in the middle of one of its own events.
    GuiDialogWindow* window = found->second.window.release();
    m_windows.erase(found);
    // Input waiting for the window goes with it.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [&](const auto& e) { return e.first == dialog.handle; }),
                   m_events.end());
    // The window's paint callbacks point into the entry just erased, so it must not be drawn
    // again: it is hidden before anything else happens to it.
    window->hide();
    Fl::delete_widget(window);  // FLTK deletes it when no event of it is being handled
    if (m_focus && !Host().Find(m_focus))
        m_focus = nullptr;
    // Runs after the entry is erased, so the destroyed window can no longer be chosen as the
    // active one.
    UpdateActive();
}

// Stores a copy of the whole recorded painting and installs a callback that replays it whenever
// FLTK repaints. A dialog's painting fills its client area; a control's painting stands in for the
// widget's look.
void GuiBackend::Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t /*firstNew*/)
{
    const UiWindow* dialog = window.Dialog();
    auto found = m_windows.find(dialog->handle);
    if (found == m_windows.end())
        return;
    Shown& shown = found->second;
    // Pictures are resolved at each repaint and not when recorded, so a change of the resource
    // module shows at the next one.
    auto images = [this](int id) { return Image(id); };
    if (window.IsDialog()) {
        if (shown.box)
            return;  // a box is drawn from its controls and flags
        shown.ops = ops;
        shown.shotDue = true;
        // The callback points at the stored list, which lives as long as the window's entry in
        // m_windows.
        std::vector<DrawOp>* list = &shown.ops;
        shown.window->SetClientPaint([list, images](int ox, int oy) { GuiPainter::Present(*list, ox, oy, images); });
        return;
    }
    auto id = shown.controlIds.find(window.handle);
    if (id == shown.controlIds.end())
        return;
    GuiControl* widget = shown.window->Control(id->second);
    if (!widget)
        return;
    shown.shotDue = true;
    // A control the program paints shows its painting instead of its own look;
    // one whose painting drew nothing keeps the look of its class.
    if (ops.empty()) {
        shown.controlOps.erase(window.handle);
        widget->SetOwnerPaint(nullptr);
        return;
    }
    std::vector<DrawOp>& list = shown.controlOps[window.handle] = ops;
    widget->SetOwnerPaint([&list, images](int ox, int oy) { GuiPainter::Present(list, ox, oy, images); });
}

GuiDialogWindow* GuiBackend::WindowOf(HWND dialog) const
{
    auto found = m_windows.find(dialog);
    return found == m_windows.end() ? nullptr : found->second.window.get();
}

void GuiBackend::OnEvent(HWND dialog, const GuiEvent& e)
{
    m_events.emplace_back(dialog, e);
}

void GuiBackend::Wake()
{
    m_waker.Wake();
}

// Carries out at most one user action and returns true if it did. A waiting event is taken without
// any wait; otherwise the call waits for FLTK until the deadline, a wake or some event, and then
// tries once more. False therefore does not prove that the deadline has passed.
bool GuiBackend::Pump(uint64_t until)
{
    if (DispatchOne())
        return true;
    double seconds = 0;
    if (until == kForever) {
        // Fl::wait takes seconds, so "forever" is a wait of about eleven and a half days, after
        // which the call returns like any other.
        seconds = 1e6;
    } else if (until != kNoWait) {
        // Deadlines are on the scale of Clock(). With `until` at 1500 and the clock at 1200 the
        // wait is 0.3 seconds; a deadline already past gives 0, and the test keeps the unsigned
        // subtraction from wrapping.
        const uint64_t now = Clock();
        seconds = until > now ? static_cast<double>(until - now) / 1000.0 : 0.0;
    }
    Fl::flush();
    // Comes after the flush, which draws what is pending, and before the wait, so the picture
    // shows the state the user is looking at.
    Capture();
    Fl::wait(seconds);
    m_waker.RunPending();
    return DispatchOne();
}

void GuiBackend::Capture()
{
    if (m_shotDir.empty())
        return;
    for (auto& [handle, shown] : m_windows) {
        // A window not on the screen keeps its request, and the picture is taken once it is shown.
        if (!shown.shotDue || !shown.window->shown())
            continue;
        // Cleared before the limit is tested, so a window that has used up its four pictures does
        // not stay due.
        shown.shotDue = false;
        if (shown.shots >= 4)
            continue;
        ++shown.shots;
        const GuiSnapshot picture = GuiSnapshot::Of(*shown.window);
        char name[32];
        // The number runs across all windows and so gives the order of the pictures: the third one
        // taken, of template 102, is 003-102.ppm.
        std::snprintf(name, sizeof name, "%03d-", ++m_shotSeq);
        std::string error;
        if (!picture.WritePpm(m_shotDir + "/" + name + shown.name + ".ppm", error))
            std::fprintf(stderr, "velmorix gui: the picture %s cannot be written\n", error.c_str());
    }
}

bool GuiBackend::DispatchOne()
{
    while (!m_events.empty()) {
        // The event is copied and removed before it is carried out, because a handler may run a
        // nested Pump that takes further events, or destroy a window and so erase from this queue.
        auto [dialog, e] = m_events.front();
        m_events.pop_front();
        // Events of a dialog that no longer exists are dropped without being counted, and the next
        // one is tried.
        if (!Host().Find(dialog))
            continue;
        Dispatch(dialog, e);
        // Counted after the action returns, so actions of a modal loop it opened are counted
        // before it.
        ++m_actions;
        return true;
    }
    return false;
}

GuiBackend::Caret& GuiBackend::CaretOf(const UiWindow& edit)
{
    auto found = m_carets.find(edit.handle);
    if (found == m_carets.end())
        found = m_carets.emplace(edit.handle, Caret{static_cast<int>(edit.text.size()), true}).first;
    // The text may have changed since the position was stored, so it is brought back into range at
    // each use; callers can index the text with it.
    found->second.pos = std::clamp(found->second.pos, 0, static_cast<int>(edit.text.size()));
    return found->second;
}

void GuiBackend::EditText(const UiWindow& edit, const std::string& typed, int before, int after)
{
    // The edit's own editing: the typed text replaces the selection the class library set (all of the
    // text after Tab, say) until the caret moves; else it goes in at the caret, and Backspace/Delete
    // take the character before/after it. The whole new text goes to the dialog manager.
    const std::string& text = edit.text;
    const int length = static_cast<int>(text.size());
    Caret& caret = CaretOf(edit);
    int a = caret.pos;
    int b = caret.pos;
    // The selection may run in either direction and may reach past the text, so its ends are put
    // in order and clamped.
    const int selA = std::clamp(std::min(edit.selStart, edit.selEnd), 0, length);
    const int selB = std::clamp(std::max(edit.selStart, edit.selEnd), 0, length);
    if (caret.selectionLive && selA < selB) {
        a = selA;
        b = selB;
    } else {
        // For "abcd" with the caret at 2, Backspace gives a = 1 and b = 2, which leaves "acd" with
        // the caret at 1; Delete gives a = 2 and b = 3, which leaves "abd" with the caret at 2.
        a = std::max(0, a - before);
        b = std::min(length, b + after);
    }
    // Backspace at the start or Delete at the end changes nothing, so the program gets no change
    // of text.
    if (typed.empty() && a == b)
        return;
    const std::string changed = text.substr(0, static_cast<size_t>(a)) + typed + text.substr(static_cast<size_t>(b));
    // Type can run the program's handlers, which may destroy the edit. The handle and the finished
    // text are therefore copied first, and `edit`, `text` and `caret` are not used afterwards.
    const HWND handle = edit.handle;
    m_typing = true;
    (void)Host().Type(handle, changed);
    m_typing = false;
    if (const UiWindow* now = Host().Find(handle)) {
        // The caret goes behind the typed text, but not beyond what the class library actually
        // kept, which may be shorter than what was sent.
        m_carets[handle] = Caret{std::min(a + static_cast<int>(typed.size()), static_cast<int>(now->text.size())), false};
        UpdateControl(*now);
    }
}

void GuiBackend::Dispatch(HWND dialog, const GuiEvent& e)
{
    const UiWindow* d = Host().Find(dialog);
    if (!d)
        return;
    auto found = m_windows.find(dialog);
    // Turns a widget id back into the control. Null means that the dialog has no window here, the
    // id is unknown or the control is gone.
    auto child = [&](int widgetId) -> const UiWindow* {
        if (found == m_windows.end())
            return nullptr;
        for (const auto& [handle, id] : found->second.controlIds) {
            if (id == widgetId)
                return Host().Find(handle);
        }
        return nullptr;
    };
    const UiWindow* focus = Host().Find(Host().Focus());
    // A focus in another dialog counts as none, so a character queued for this dialog cannot end
    // up in a different dialog's edit.
    if (focus && focus->Dialog() != d)
        focus = nullptr;
    switch (e.kind) {
    case GuiEvent::Kind::Click:
        if (const UiWindow* c = child(e.control))
            (void)Host().Click(c->handle);
        return;
    case GuiEvent::Kind::Focus:
        if (const UiWindow* c = child(e.control)) {
            const HWND handle = c->handle;
            (void)Host().SetFocus(handle);
            // A click leaves no selection: the caret stands where the click put it (here: the end).
            if (const UiWindow* edit = Host().Find(handle); edit && edit->kind == WindowKind::Edit) {
                // Set after SetFocus, whose notification may have put the selection in force; a
                // click has to win over that.
                m_carets[handle] = Caret{static_cast<int>(edit->text.size()), false};
                UpdateControl(*edit);
            }
        }
        return;
    case GuiEvent::Kind::Select:
    case GuiEvent::Kind::DoubleClick:
        if (const UiWindow* c = child(e.control))
            (void)Host().Select(c->handle, e.index, e.kind == GuiEvent::Kind::DoubleClick);
        return;
    case GuiEvent::Kind::Close:
        (void)Host().Close(dialog);
        return;
    case GuiEvent::Kind::Char:
        if (focus && focus->kind == WindowKind::Edit)
            EditText(*focus, e.text, 0, 0);
        return;
    case GuiEvent::Kind::Key:
        break;
    }

    const UiShift shift = e.shift ? UiShift::Yes : UiShift::No;
    // Keys a focused list box or edit uses itself.
    if (focus && focus->kind == WindowKind::ListBox && !e.alt) {
        const int count = static_cast<int>(focus->items.size());
        // Here -2 means that the list does not use the key. -1 will not do, because Down or End in
        // an empty list yields it.
        int next = -2;
        switch (e.key) {
        case kVkUp: next = std::max(0, focus->curSel - 1); break;
        case kVkDown: next = std::min(count - 1, focus->curSel + 1); break;
        case kVkHome: next = 0; break;
        case kVkEnd: next = count - 1; break;
        case kVkPrior: next = std::max(0, focus->curSel - 5); break;
        // A page is five items whatever the height of the list: from item 7 of 10, Page Down gives
        // min(9, 12) = 9.
        case kVkNext: next = std::min(count - 1, focus->curSel + 5); break;
        default: break;
        }
        if (next != -2) {
            // A key that leads nowhere, such as Up on the first item, is still used up here and
            // does not go on to the dialog manager.
            if (count > 0 && next != focus->curSel)
                (void)Host().Select(focus->handle, next, false);
            return;
        }
    }
    if (focus && focus->kind == WindowKind::Edit && !e.alt) {
        const int length = static_cast<int>(focus->text.size());
        Caret& caret = CaretOf(*focus);
        switch (e.key) {
        case kVkBack: EditText(*focus, "", 1, 0); return;
        case kVkDelete: EditText(*focus, "", 0, 1); return;
        // Each caret key also ends the live selection, so the next character is inserted and no
        // longer replaces it.
        case kVkLeft: caret = Caret{std::max(0, caret.pos - 1), false}; UpdateControl(*focus); return;
        case kVkRight: caret = Caret{std::min(length, caret.pos + 1), false}; UpdateControl(*focus); return;
        case kVkHome: caret = Caret{0, false}; UpdateControl(*focus); return;
        case kVkEnd: caret = Caret{length, false}; UpdateControl(*focus); return;
        default: break;
        }
        if (e.key == kVkSpace || (e.key >= '0' && e.key <= 'Z'))
            return;  // the character follows as Char
        // Up and Down stop here in a multi-line edit instead of going to the dialog manager.
        if ((focus->style & ES_MULTILINE) && (e.key == kVkUp || e.key == kVkDown))
            return;
    }
    // Reached by keys that a focused list box or edit left over, such as Tab, Enter and Escape, by
    // combinations with Alt, and by keys pressed while another kind of control or none has the
    // focus.
    switch (e.key) {
    case kVkTab: (void)Host().Key(dialog, UiKey::Tab, shift); return;
    case kVkReturn: (void)Host().Key(dialog, UiKey::Enter, shift); return;
    case kVkEscape: (void)Host().Key(dialog, UiKey::Escape, shift); return;
    case kVkSpace: (void)Host().Key(dialog, UiKey::Space, shift); return;
    case kVkUp: (void)Host().Key(dialog, UiKey::Up, shift); return;
    case kVkDown: (void)Host().Key(dialog, UiKey::Down, shift); return;
    case kVkLeft: (void)Host().Key(dialog, UiKey::Left, shift); return;
    case kVkRight: (void)Host().Key(dialog, UiKey::Right, shift); return;
    default: break;
    }
    // A letter or digit: the mnemonic (with Alt, or on a control that takes no characters).
    if ((e.key >= 'A' && e.key <= 'Z') || (e.key >= '0' && e.key <= '9')) {
        const bool typing = focus && (focus->kind == WindowKind::Edit);
        if (e.alt || !typing)
            (void)Host().Mnemonic(dialog, static_cast<char>(e.key));
    }
}
