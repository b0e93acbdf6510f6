// The scripted backend: carries out the answer file's actions and writes the transcript.
#include "platform/ui/script/ScriptBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/ui/seam/UiFatalExit.h"

namespace {

// The words returned here go into the transcript's "control" lines and into the messages of Apply
// that name a control of the wrong kind, so changing one changes both.
const char* KindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Dialog: return "DIALOG";
    case WindowKind::MsgBox: return "MESSAGEBOX";
    case WindowKind::Button: return "BUTTON";
    case WindowKind::Edit: return "EDIT";
    case WindowKind::Static: return "STATIC";
    case WindowKind::ListBox: return "LISTBOX";
    case WindowKind::ComboBox: return "COMBOBOX";
    case WindowKind::Progress: return "PROGRESS";
    case WindowKind::Other: return "OTHER";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // newly added kind also ends up here until it gets its own case.
    return "OTHER";
}

// Upper-case digits without padding: a value of 16 gives "0x10". The longest result for 32 bits is
// "0x" plus eight digits plus the terminator, 11 bytes, which the buffer holds.
std::string Hex(DWORD value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

// Gives style/width/colour. A style other than null, dash or dot is written as "solid", so
// distinct styles outside those three look alike in the transcript.
std::string PenText(const PenSpec& pen)
{
    const char* style = pen.style == PS_NULL ? "null" : pen.style == PS_DASH ? "dash" : pen.style == PS_DOT ? "dot" : "solid";
    return std::string(style) + "/" + std::to_string(pen.width) + "/" + Transcript::Color(pen.color);
}

std::string BrushText(const BrushSpec& brush)
{
    // A hollow brush hides its colour: two hollow brushes with different colours give the same
    // text.
    return brush.hollow ? "hollow" : Transcript::Color(brush.color);
}

// Looks at the direct children only. WindowChanged uses the answer to decide whether a static's
// new text is written as a numbered "status" line or as a plain "text" line.
bool HasProgressBar(const UiWindow& dialog)
{
    for (const UiWindow* child : dialog.children) {
        if (child->kind == WindowKind::Progress)
            return true;
    }
    return false;
}

// The buttons a message box of `type` offers.
std::vector<int> BoxButtons(UINT type)
{
    // The flags of a box also carry its icon and default button, so the button set is masked out
    // first. The list only words the failure message in WindowCreated; whether a button really
    // exists is tested there with FindChild.
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}


// The box's text: its static control.
std::string BoxText(const UiWindow& box)
{
    // The label is looked up by control id -1. A box without one has an empty text, which an
    // answer that asks for some part of the text then does not match.
    const UiWindow* label = box.FindChild(-1);
    return label ? label->text : std::string();
}

}  // namespace

// Builds a backend from answers already in memory. It writes no "start" line, since Open may still
// change the screen size that belongs in it. With an empty `transcriptPath` no transcript is
// opened, but the answers are parsed all the same.
std::unique_ptr<ScriptBackend> ScriptBackend::FromText(const std::string& answers, std::string& error,
                                                       const std::string& transcriptPath)
{
    std::unique_ptr<ScriptBackend> backend(new ScriptBackend);
    // The transcript is opened before the answers are parsed, so that a parse error can still be
    // written to it.
    if (!transcriptPath.empty() && !backend->m_transcript.Open(transcriptPath)) {
        error = "velmorix script: the transcript " + transcriptPath + " cannot be created";
        return nullptr;
    }
    if (!ParseAnswerFile(answers, backend->m_answers, error)) {
        backend->m_transcript.Write("error " + error);
        return nullptr;
    }
    return backend;
}

// Makes a backend that only writes: it holds no answers, and `m_recorder` makes WindowCreated
// return before it would demand one for a message box. With no answers, Finish finds nothing left
// over and writes the "exit" line with the code it is given.
std::unique_ptr<ScriptBackend> ScriptBackend::Recorder(const std::string& transcriptPath, SIZE screen,
                                                       std::string& error)
{
    std::unique_ptr<ScriptBackend> backend(new ScriptBackend);
    if (!backend->m_transcript.Open(transcriptPath)) {
        error = "velmorix: the transcript " + transcriptPath + " (VELMORIX_TRANSCRIPT) cannot be created";
        return nullptr;
    }
    backend->m_recorder = true;
    backend->m_screen = screen;
    backend->m_transcript.Write("start screen=" + std::to_string(screen.cx) + "x" + std::to_string(screen.cy));
    return backend;
}

std::unique_ptr<UiBackend> ScriptBackend::Open(const std::string& answerPath, const std::string& transcriptPath,
                                               std::string& error, int& exitCode)
{
    // Set before the first check, so that each null return below carries it. It keeps this value
    // on success too, so the caller may use it only when null is returned.
    exitCode = kScriptExitBadAnswerFile;
    std::string content;
    if (!ReadAnswerFile(answerPath, content, error)) {
        error = "velmorix script: " + error;
        return nullptr;
    }
    std::unique_ptr<ScriptBackend> backend = FromText(content, error, transcriptPath);
    if (!backend) {
        error = "velmorix script: " + answerPath + ": " + error;
        return nullptr;
    }
    if (const char* screen = std::getenv("VELMORIX_SCREEN"); screen && *screen) {
        int w = 0;
        int h = 0;
        char x = 0;
        char rest = 0;
        // Exactly three conversions must succeed. "800x600" gives three; "800x" gives two, and
        // "800x600a" gives four because the last %c picks up the trailing character. Both are
        // refused, as are sizes below 1 or above 100000.
        if (std::sscanf(screen, "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1 ||
            w > 100000 || h > 100000) {
            error = "velmorix script: VELMORIX_SCREEN='" + std::string(screen) + "' is not WIDTHxHEIGHT";
            return nullptr;
        }
        backend->m_screen = SIZE{w, h};
    }
    if (const char* timeout = std::getenv("VELMORIX_SCRIPT_TIMEOUT"); timeout && *timeout) {
        // Text that is no number yields 0, and 0 or a negative number leaves the default timeout
        // in place instead of failing the run.
        const int seconds = std::atoi(timeout);
        if (seconds > 0)
            backend->m_stallTimeout = std::chrono::seconds(seconds);
    }
    // Written last, so the line shows the screen size really in force and appears only for a run
    // that starts. An example is "start screen=800x600 answers=3".
    backend->m_transcript.Write("start screen=" + std::to_string(backend->m_screen.cx) + "x" +
                                std::to_string(backend->m_screen.cy) + " answers=" +
                                std::to_string(backend->m_answers.size()));
    return backend;
}

// How the transcript names a window: a dialog by its template id, a control as parent:control, so
// control 5 in dialog 100 is "100:5".
std::string ScriptBackend::Name(const UiWindow& window)
{
    // The dialog test has to come first, because an owned dialog has a parent as well and would
    // otherwise be named like a control.
    if (window.IsDialog() || !window.parent)
        return std::to_string(window.templateId);
    return std::to_string(window.parent->templateId) + ":" + std::to_string(window.controlId);
}

// Ends the run: the transcript gets the message, stderr gets it too and is flushed, then
// UiFatalExit is called. Callers depend on this not returning. WindowCreated, for example,
// dereferences `answer` right after a check that fails on null, and Pump has no return statement
// after its last call.
void ScriptBackend::Fail(const std::string& message)
{
    m_transcript.Write("error " + message);
    std::fprintf(stderr, "velmorix script: %s\n", message.c_str());
    std::fflush(stderr);
    UiFatalExit(kScriptExitMismatch);
}

// Words the state of the answer file for failure messages. Null is allowed and means that the
// answers are used up, so the result of NextAnswer can be passed straight in.
std::string ScriptBackend::Describe(const Answer* answer) const
{
    if (!answer)
        return "the answer file has no answer left";
    return "the next answer is line " + std::to_string(answer->line) + ": " + answer->source;
}

// Computes the metrics from the height alone, without asking for a real font, so layouts and
// transcripts come out the same on each machine. A height of 0 or below counts as 16.
FontMetrics ScriptBackend::MeasureFont(const FontSpec& font)
{
    const int height = font.height > 0 ? font.height : 16;
    // Integer form of the rounding up: height 16 gives (48 + 4) / 5 = 10 for 9.6, and height 10
    // gives (30 + 4) / 5 = 6 for exactly 6.
    return FontMetrics{height, (3 * height + 4) / 5};  // ceil(0.6 * height)
}

// Each byte counts as one character of the average width, so five characters at height 16 measure
// 50 by 16. Line breaks get no special treatment, and an empty text has width 0 but the full
// height.
SIZE ScriptBackend::TextExtent(const FontSpec& font, const std::string& text)
{
    const FontMetrics m = MeasureFont(font);
    return SIZE{static_cast<LONG>(m.averageWidth * static_cast<int>(text.size())), m.height};
}

// Writes the new window to the transcript and, for a message box, checks at once that the next
// answer fits it. The answer is only looked at here; PressBox takes it later, when TryAnswer finds
// the box usable. The "box" line comes before the checks so that a failing run still shows which
// box appeared.
void ScriptBackend::WindowCreated(const UiWindow& dialog)
{
    if (dialog.kind == WindowKind::MsgBox) {
        const std::string text = BoxText(dialog);
        m_transcript.Write("box owner=" + (dialog.parent ? Name(*dialog.parent) : std::string("none")) +
                           " flags=" + Hex(dialog.boxType) + " caption=" + Transcript::Quote(dialog.text) +
                           " text=" + Transcript::Quote(text));
        if (m_recorder)
            return;  // the user answers it
        // A box takes the next answer: it must be for this box.
        const Answer* answer = NextAnswer();
        // Text and caption are matched as parts, and a condition the answer leaves out matches
        // anything. A box saying "Delete the file?" is met by an answer with the text "file" and
        // no caption.
        const bool matches = answer && answer->target == Answer::Target::Box &&
                             (!answer->boxText || text.find(*answer->boxText) != std::string::npos) &&
                             (!answer->boxCaption || dialog.text.find(*answer->boxCaption) != std::string::npos);
        if (!matches)
            Fail("unexpected message box " + Transcript::Quote(dialog.text) + ": " + Describe(answer));
        // `answer` is not null from here on, since Fail has ended the run otherwise. The button is
        // looked for among the box's real children, so a mismatch is reported now and not only
        // when it is pressed.
        if (!dialog.FindChild(answer->button)) {
            std::string names;
            for (int id : BoxButtons(dialog.boxType))
                names += std::string(names.empty() ? "" : ", ") + ButtonName(id);
            Fail("answer line " + std::to_string(answer->line) + ": the box offers " + names + ", not " +
                 ButtonName(answer->button));
        }
        return;
    }
    m_transcript.Write("open " + Name(dialog) + " " + Transcript::Quote(dialog.text) +
                       " owner=" + (dialog.parent ? Name(*dialog.parent) : std::string("none")) +
                       " rect=" + Transcript::Rect(dialog.rect));
}

// Writes the full state of one control on one line: kind, enabled and visible first, then what
// matters for that kind. WindowShown calls it for each child; after that WindowChanged reports
// only differences, so a reader needs these lines as the starting point.
void ScriptBackend::LogControl(const UiWindow& c)
{
    std::string line = "control " + Name(c) + " " + KindName(c.kind) + (c.enabled ? " enabled" : " disabled") +
                       (c.visible ? " visible" : " hidden");
    switch (c.kind) {
    case WindowKind::ListBox: {
        line += " sel=" + std::to_string(c.curSel) + " items=[";
        for (size_t i = 0; i < c.items.size(); ++i)
            line += (i ? "," : "") + Transcript::Quote(c.items[i]);
        line += "]";
        break;
    }
    case WindowKind::Progress:
        line += " pos=" + std::to_string(c.pos) + " range=" + std::to_string(c.rangeLower) + ".." +
                std::to_string(c.rangeUpper);
        break;
    case WindowKind::Button: {
        // The button type is a number in the low bits of the style and not a set of flags, so it
        // is masked out and compared whole. Push buttons and group boxes have no check state worth
        // writing.
        const DWORD type = c.style & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
            line += " check=" + std::to_string(c.check);
        if (type == BS_DEFPUSHBUTTON)
            line += " default";
        line += " text=" + Transcript::Quote(c.text);
        break;
    }
    case WindowKind::Edit:
        if (c.style & ES_READONLY)
            line += " readonly";
        // A limit of 0 or less is left out of the line, so a missing "limit" means that none is
        // recorded for the edit.
        if (c.textLimit > 0)
            line += " limit=" + std::to_string(c.textLimit);
        line += " text=" + Transcript::Quote(c.text);
        break;
    case WindowKind::Static:
        // A negative image id means that the static shows text. Image 0 is a valid image and is
        // written as one.
        if (c.imageId >= 0)
            line += " image=" + std::to_string(c.imageId);
        else
            line += " text=" + Transcript::Quote(c.text);
        break;
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::ComboBox:
    case WindowKind::Other:
        line += " class=" + Transcript::Quote(c.className) + " text=" + Transcript::Quote(c.text);
        break;
    }
    m_transcript.Write(line);
}

// Tells whether an "after N" answer for this dialog is still to come. The search starts at
// `m_next`, so the result turns false once the last such answer has been taken. Answers that have
// only a "when" condition do not count.
bool ScriptBackend::FollowsUpdates(int dialogId) const
{
    for (size_t i = m_next; i < m_answers.size(); ++i) {
        if (m_answers[i].dialogId == dialogId && m_answers[i].afterUpdates > 0)
            return true;
    }
    return false;
}

void ScriptBackend::WindowShown(const UiWindow& dialog)
{
    if (dialog.kind == WindowKind::MsgBox)
        return;  // written when created
    // Counting for "after N" starts when the dialog is shown: whatever WindowChanged counted while
    // the dialog was being set up is thrown away here.
    m_updates[dialog.handle] = Updates{};
    const UiWindow* focus = Host().Find(Host().Focus());
    m_transcript.Write("show " + Name(dialog) + " " + Transcript::Quote(dialog.text) + " rect=" +
                       Transcript::Rect(dialog.rect) + (dialog.maximized ? " maximized" : "") +
                       " focus=" + (focus ? Name(*focus) : std::string("none")));
    // Comes after the "show" line and follows the order of `children`, which fixes the order of
    // the "control" lines in the transcript.
    for (const UiWindow* child : dialog.children)
        LogControl(*child);
}

// Handles dialogs, boxes and single controls alike. A control gets a "destroy" line unless it
// belongs to a message box, whose parts never appear in the transcript.
void ScriptBackend::WindowDestroyed(const UiWindow& dialog, INT_PTR result)
{
    if (!dialog.IsDialog()) {
        if (dialog.Dialog()->kind != WindowKind::MsgBox)
            m_transcript.Write("destroy " + Name(dialog));
        return;
    }
    if (dialog.kind == WindowKind::MsgBox)
        return;  // its answer line says how it ended
    m_updates.erase(dialog.handle);
    // The suffix marks a dialog that ended before it was shown, and so has an "open" line but no
    // "show" line.
    m_transcript.Write("end " + Name(dialog) + " result=" + std::to_string(result) +
                       (dialog.shown ? "" : " (never shown)"));
}

// Turns one change into one transcript line. For the text of a static it also keeps the counters
// in `m_updates` that AnswerDue compares with "after N", so that part must run even though the
// line written for it differs from dialog to dialog.
void ScriptBackend::WindowChanged(const UiWindow& w, WindowChange what)
{
    if (w.Dialog()->kind == WindowKind::MsgBox)
        return;  // a box is one line of the transcript
    const std::string name = Name(w);
    switch (what) {
    case WindowChange::Text:
        if (w.kind == WindowKind::Static && w.parent) {
            Updates& u = m_updates[w.parent->handle];
            const uint64_t serial = Host().DispatchSerial();
            // All text changes made under one dispatch serial count as one update. If a single
            // dispatch sets control 10, then 11, then 10 again, `total` rises by 1, and so do the
            // counts of 10 and of 11.
            if (u.lastSerial != serial) {
                ++u.total;
                u.lastSerial = serial;
            }
            // The same rule is kept for each control separately, because an "after N CTRL" answer
            // counts only the dispatches that touched that control.
            auto last = u.lastSerialOf.find(w.controlId);
            if (last == u.lastSerialOf.end() || last->second != serial) {
                ++u.perControl[w.controlId];
                u.lastSerialOf[w.controlId] = serial;
            }
            // Only the wording depends on the progress bar; the counting above is done for dialogs
            // without one too. The number is the running total, so several lines from one dispatch
            // carry the same number.
            if (HasProgressBar(*w.parent)) {
                m_transcript.Write("status " + name + " #" + std::to_string(u.total) + " " + Transcript::Quote(w.text));
                return;
            }
        }
        m_transcript.Write("text " + name + " " + Transcript::Quote(w.text));
        return;
    case WindowChange::Enabled:
        m_transcript.Write("enable " + name + (w.enabled ? " on" : " off"));
        return;
    case WindowChange::Visible:
        m_transcript.Write("visible " + name + (w.visible ? " on" : " off"));
        return;
    case WindowChange::Focus:
        m_transcript.Write("focus " + name);
        return;
    case WindowChange::Style:
        m_transcript.Write("style " + name + " " + Hex(w.style));
        return;
    case WindowChange::ReadOnly:
        m_transcript.Write("readonly " + name + ((w.style & ES_READONLY) ? " on" : " off"));
        return;
    case WindowChange::ListItems:
        m_transcript.Write("list " + name + " count=" + std::to_string(w.items.size()));
        return;
    case WindowChange::ListSelection:
        // A negative selection means none. Any other value must be a valid index into `items` by
        // the time the change is reported, as the entry's text is read from there.
        if (w.curSel < 0)
            m_transcript.Write("select " + name + " none");
        else
            m_transcript.Write("select " + name + " #" + std::to_string(w.curSel) + " " +
                               Transcript::Quote(w.items[static_cast<size_t>(w.curSel)]));
        return;
    case WindowChange::Check:
        m_transcript.Write("check " + name + " " + std::to_string(w.check));
        return;
    case WindowChange::Progress:
        m_transcript.Write("progress " + name + " pos=" + std::to_string(w.pos) + " range=" +
                           std::to_string(w.rangeLower) + ".." + std::to_string(w.rangeUpper) +
                           " step=" + std::to_string(w.step));
        return;
    case WindowChange::Image:
        // A dialog has a big and a small icon, while a control has a single image, hence two forms
        // for the same change.
        if (w.IsDialog())
            m_transcript.Write("icon " + name + " big=" + std::to_string(w.bigIcon) + " small=" +
                               std::to_string(w.smallIcon));
        else
            m_transcript.Write("image " + name + " " + std::to_string(w.imageId));
        return;
    case WindowChange::Placement:
        m_transcript.Write("placement " + name + " rect=" + Transcript::Rect(w.rect) + (w.maximized ? " maximized" : ""));
        return;
    case WindowChange::Font:
        return;  // the fonts of controls are not part of the transcript
    }
}

// `ops` holds the window's drawing so far and only the entries from `firstNew` on are written, so
// earlier ones are not repeated. With `firstNew` equal to the size nothing is written.
void ScriptBackend::Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew)
{
    const std::string name = Name(window);
    for (size_t i = firstNew; i < ops.size(); ++i) {
        const DrawOp& op = ops[i];
        switch (op.kind) {
        case DrawOp::Kind::Rectangle:
        case DrawOp::Kind::Ellipse:
            m_transcript.Write("draw " + name + (op.kind == DrawOp::Kind::Rectangle ? " rect " : " ellipse ") +
                               Transcript::Rect(op.rect) + " pen=" + PenText(op.pen) + " brush=" + BrushText(op.brush));
            break;
        case DrawOp::Kind::Fill:
            m_transcript.Write("draw " + name + " fill " + Transcript::Rect(op.rect) + " " + Transcript::Color(op.color));
            break;
        case DrawOp::Kind::Image:
            m_transcript.Write("draw " + name + " image " + std::to_string(op.imageId) + " at=" +
                               std::to_string(op.origin.x) + "," + std::to_string(op.origin.y));
            break;
        case DrawOp::Kind::Text: {
            // What of the line lies inside the clipping rectangle, whole characters only.
            const SIZE cell = TextExtent(op.font, "x");
            std::string shown;
            const bool clip = !(op.format & DT_NOCLIP);
            // Vertically it is all or nothing: a row that sticks out above or below the rectangle
            // shows no characters at all. Without clipping the whole text is shown.
            const bool rowInside = !clip || (op.origin.y >= op.rect.top && op.origin.y + cell.cy <= op.rect.bottom);
            for (size_t c = 0; rowInside && c < op.text.size(); ++c) {
                // With cells 10 wide, origin 0 and a rectangle from 0 to 25, the characters at 0
                // and 10 fit; the third would cover 20 to 30 and is dropped. The line still
                // carries the full text beside this visible part.
                const LONG left = op.origin.x + static_cast<LONG>(c) * cell.cx;
                if (!clip || (left >= op.rect.left && left + cell.cx <= op.rect.right))
                    shown += op.text[c];
            }
            m_transcript.Write("draw " + name + " text " + Transcript::Quote(op.text) + " at=" +
                               std::to_string(op.origin.x) + "," + std::to_string(op.origin.y) +
                               " clip=" + Transcript::Rect(op.rect) + " font=" + Transcript::Quote(op.font.face) + "/" +
                               std::to_string(cell.cy) + " color=" + Transcript::Color(op.color) +
                               (op.bkMode == TRANSPARENT ? " transparent" : " opaque") + " format=" + Hex(op.format) +
                               " shown=" + Transcript::Quote(shown));
            break;
        }
        }
    }
}

void ScriptBackend::TimerDue(const UiWindow& window, UINT_PTR id, uint64_t at)
{
    m_transcript.Write("timer " + Name(window) + " " + std::to_string(id) + " t=" + std::to_string(at));
}

// Says whether the next answer may be applied to `dialog` now. `waitsForUpdates` separates the two
// kinds of "no": it is true when the answer is for this dialog but its condition is not met yet,
// and false when the answer is not for it or none is left. Pump uses that difference to word its
// failure.
bool ScriptBackend::AnswerDue(const UiWindow& dialog, bool& waitsForUpdates) const
{
    waitsForUpdates = false;
    const Answer* answer = NextAnswer();
    if (!answer || answer->target != Answer::Target::Dialog || answer->dialogId != dialog.templateId)
        return false;
    // Looks through all open modals and not only the top one, so the dialog named by "when" may
    // lie under another. It has to be shown already; being created is not enough.
    if (answer->whenDialog) {
        bool open = false;
        for (const UiModal& m : Host().Modals())
            open = open || (m.window->shown && m.window->kind == WindowKind::Dialog &&
                            m.window->templateId == answer->whenDialog);
        if (!open) {
            waitsForUpdates = true;
            return false;
        }
    }
    if (answer->afterUpdates > 0) {
        auto it = m_updates.find(dialog.handle);
        // No entry in `m_updates`, or none for the wanted control, counts as zero updates.
        int count = 0;
        if (it != m_updates.end()) {
            if (answer->afterControl) {
                auto c = it->second.perControl.find(answer->afterControl);
                count = c == it->second.perControl.end() ? 0 : c->second;
            } else {
                count = it->second.total;
            }
        }
        // The count only has to reach the wanted number. An "after 3" answer is still due at 5, so
        // it is not missed when updates arrive faster than Pump looks.
        if (count < answer->afterUpdates) {
            waitsForUpdates = true;
            return false;
        }
    }
    return true;
}

// Finds the control an answer names and fails the run if the user could not use it. Fail does not
// come back, so the reference returned is to an existing child. Disabled is tested before hidden,
// and a control that is both is reported as disabled.
const UiWindow& ScriptBackend::Control(const UiWindow& dialog, const Answer& answer, int id, bool mustBeUsable)
{
    const UiWindow* control = dialog.FindChild(id);
    const std::string where = "answer line " + std::to_string(answer.line) + ": ";
    if (!control)
        Fail(where + "dialog " + Name(dialog) + " has no control " + std::to_string(id));
    if (mustBeUsable && !control->enabled)
        Fail(where + "control " + Name(*control) + " is disabled; the user cannot use it");
    if (mustBeUsable && !control->visible)
        Fail(where + "control " + Name(*control) + " is hidden; the user cannot use it");
    return *control;
}

// Makes any result but Done fatal. Callers for which a key without effect is acceptable turn
// Ignored into Done before they call this.
void ScriptBackend::Check(UiInput result, const Answer& answer, const std::string& what)
{
    if (result != UiInput::Done)
        Fail("answer line " + std::to_string(answer.line) + ": " + what + ": " + UiInputName(result));
}

// Shared by the "escape" action and by the Escape key given as a key action, so both fail with the
// same words. A disabled Cancel gets its own message because the plain result would not say which
// button was meant.
void ScriptBackend::Escape(const UiWindow& dialog, const Answer& answer, const std::string& where)
{
    const UiInput r = Host().Key(dialog.handle, UiKey::Escape);
    if (r == UiInput::Disabled) {
        const UiWindow* cancel = dialog.FindChild(IDCANCEL);
        Fail(where + "Escape would press " + (cancel ? Name(*cancel) : std::string("Cancel")) + ", which is disabled");
    }
    Check(r, answer, "Escape");
}

// Carries out one answer on a dialog: it marks the answer as used, writes it to the transcript,
// checks that the control is of the right kind and passes the input to the host. A wrong control
// or a refused input ends the run through Fail or Check.
void ScriptBackend::Apply(const UiWindow& dialog, const Answer& answer)
{
    // Must happen before the input. The handlers it runs may open a dialog or a message box, and
    // WindowCreated then reads the next answer; without this step it would find the one being
    // carried out. The transcript line is written early for the same reason, ahead of whatever the
    // input causes.
    ++m_next;
    m_idleSince = std::chrono::steady_clock::now();
    m_transcript.Write("answer line " + std::to_string(answer.line) + ": " + answer.source);
    const std::string where = "answer line " + std::to_string(answer.line) + ": ";
    UiHost& host = Host();
    switch (answer.action) {
    case Answer::Action::Set: {
        const UiWindow& edit = Control(dialog, answer, answer.control, true);
        if (edit.kind != WindowKind::Edit)
            Fail(where + "control " + Name(edit) + " is a " + KindName(edit.kind) + ", not an edit");
        if (edit.style & ES_READONLY)
            Fail(where + "edit " + Name(edit) + " is read-only");
        Check(host.Type(edit.handle, answer.text), answer, "typing into " + Name(edit));
        return;
    }
    case Answer::Action::Select:
    case Answer::Action::DoubleClick: {
        const UiWindow& list = Control(dialog, answer, answer.control, true);
        if (list.kind != WindowKind::ListBox)
            Fail(where + "control " + Name(list) + " is a " + KindName(list.kind) + ", not a list box");
        // An index of -1 asks for a search by exact text, and the first match wins: with entries
        // "a", "b", "b" the text "b" picks 1, and the last can be reached only by number. A given
        // number must be below the entry count, so 3 is refused for three entries.
        int index = answer.index;
        if (index < 0) {
            for (size_t i = 0; i < list.items.size() && index < 0; ++i) {
                if (list.items[i] == answer.text)
                    index = static_cast<int>(i);
            }
            if (index < 0)
                Fail(where + "list box " + Name(list) + " has no entry " + Transcript::Quote(answer.text));
        } else if (index >= static_cast<int>(list.items.size())) {
            Fail(where + "list box " + Name(list) + " has " + std::to_string(list.items.size()) + " entries");
        }
        Check(host.Select(list.handle, index, answer.action == Answer::Action::DoubleClick), answer,
              "selecting in " + Name(list));
        return;
    }
    case Answer::Action::Check: {
        const UiWindow& button = Control(dialog, answer, answer.control, true);
        // Any kind of button passes this test; whether its check state can be set is left to the
        // result of SetCheck.
        if (button.kind != WindowKind::Button)
            Fail(where + "control " + Name(button) + " is a " + KindName(button.kind) + ", not a button");
        Check(host.SetCheck(button.handle, answer.index), answer, "checking " + Name(button));
        return;
    }
    case Answer::Action::Click: {
        const UiWindow& button = Control(dialog, answer, answer.control, true);
        if (button.kind != WindowKind::Button)
            Fail(where + "control " + Name(button) + " is a " + KindName(button.kind) + ", not a button");
        Check(host.Click(button.handle), answer, "clicking " + Name(button));
        return;
    }
    case Answer::Action::Focus: {
        const UiWindow& control = Control(dialog, answer, answer.control, true);
        Check(host.SetFocus(control.handle), answer, "focusing " + Name(control));
        return;
    }
    case Answer::Action::Enter: {
        const UiInput r = host.Key(dialog.handle, UiKey::Enter);
        // Works out which button to name in the message: the focused push button if it belongs to
        // this dialog, else the default button, else OK. It has no influence on what Enter did.
        if (r == UiInput::Disabled || r == UiInput::Hidden) {
            const UiWindow* focus = host.Find(host.Focus());
            const UiWindow* button = focus && focus->parent == &dialog && focus->IsPushButton() ? focus
                                     : dialog.DefaultButton() ? dialog.DefaultButton()
                                                              : dialog.FindChild(IDOK);
            Fail(where + "Enter would press " + (button ? Name(*button) : std::string("?")) +
                 ", which is disabled or hidden");
        }
        // Unlike the key action below, an ignored Enter is not forgiven here: it fails the run.
        Check(r, answer, "Enter");
        return;
    }
    case Answer::Action::Escape:
        Escape(dialog, answer, where);
        return;
    case Answer::Action::Key: {
        // Sent through the same path as the "escape" action, so an Escape that does nothing is an
        // error, though other ignored keys are let pass.
        if (static_cast<UiKey>(answer.key) == UiKey::Escape) {
            Escape(dialog, answer, where);
            return;
        }
        // A key that does nothing here (an arrow in a group of one) is no fault of the answer file.
        const UiInput r =
            host.Key(dialog.handle, static_cast<UiKey>(answer.key), answer.shift ? UiShift::Yes : UiShift::No);
        Check(r == UiInput::Ignored ? UiInput::Done : r, answer, "the key");
        return;
    }
    case Answer::Action::Mnemonic: {
        // A letter that nothing in the dialog reacts to is accepted, as with the other keys; the
        // remaining results still fail.
        const UiInput r = host.Mnemonic(dialog.handle, answer.letter);
        Check(r == UiInput::Ignored ? UiInput::Done : r, answer, std::string("Alt+") + answer.letter);
        return;
    }
    case Answer::Action::Close:
        Check(host.Close(dialog.handle), answer, "closing " + Name(dialog));
        return;
    // TryAnswer hands answers for boxes to PressBox, so this case is met only by an answer that
    // targets a dialog and yet has the action Press.
    case Answer::Action::Press:
        Fail(where + "a box answer while dialog " + Name(dialog) + " is open");
    }
}

// The counterpart of Apply for a message box, with the same order: the answer is used up and
// written before the click, since what follows the box may need the next one. WindowCreated has
// already checked the button; should it be gone, NoWindow makes Check fail.
void ScriptBackend::PressBox(const UiWindow& box, const Answer& answer)
{
    ++m_next;
    m_idleSince = std::chrono::steady_clock::now();
    m_transcript.Write("answer line " + std::to_string(answer.line) + ": " + ButtonName(answer.button));
    const UiWindow* button = box.FindChild(answer.button);
    Check(button ? Host().Click(button->handle) : UiInput::NoWindow, answer, "pressing the box's button");
}

// Finds the window the next answer is meant for, going from the top modal down. A box answer takes
// the topmost box, whose text WindowCreated has already compared; a dialog answer takes the
// topmost dialog with its template id.
const UiWindow* ScriptBackend::AnswerTarget() const
{
    const Answer* answer = NextAnswer();
    if (!answer)
        return nullptr;
    const std::vector<UiModal> modals = Host().Modals();
    for (auto it = modals.rbegin(); it != modals.rend(); ++it) {
        const UiWindow* window = it->window;
        const bool isBox = window->kind == WindowKind::MsgBox;
        if (answer->target == Answer::Target::Box ? !isBox : (isBox || window->templateId != answer->dialogId))
            continue;
        // The search ends at the first match even if it is not usable. With dialogs 100, 200, 100
        // from bottom to top and the upper 100 unusable, the result is null and not the lower 100.
        return it->usable ? window : nullptr;
    }
    return nullptr;
}

// Carries out at most one answer and returns true if it did. False covers several cases: no answer
// left, no usable window for it, a condition not yet met, or a poll for an answer that has to wait
// until nothing else is to do.
bool ScriptBackend::TryAnswer(bool poll)
{
    const Answer* answer = NextAnswer();
    if (!answer)
        return false;
    // While polling, only an answer that waits for a condition is taken (at
    // once when it is met), and a box's answer (a box takes the next answer
    // at once, however busy the workers keep the queue); the others wait
    // until nothing else is to do.
    const bool atOnce = answer->target == Answer::Target::Box || answer->afterUpdates > 0 || answer->whenDialog != 0;
    if (poll && !atOnce)
        return false;
    const UiWindow* target = AnswerTarget();
    if (!target)
        return false;
    if (answer->target == Answer::Target::Box) {
        PressBox(*target, *answer);
        return true;
    }
    bool waits = false;
    if (!AnswerDue(*target, waits))
        return false;
    Apply(*target, *answer);
    return true;
}

// Meant to be called from other threads, so the counter is changed under the mutex. A counter
// instead of a bare signal keeps a wake that arrives while nobody is waiting: the next look still
// sees that the numbers differ.
void ScriptBackend::Wake()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    ++m_wakes;
    m_wakeChanged.notify_all();
}

bool ScriptBackend::WaitForWake(std::chrono::milliseconds slice)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // Returns at once if a wake came in since Pump last looked, and the condition also filters out
    // spurious wake-ups. Several wakes before this point count as one, because the next line
    // catches up with all of them.
    const bool woken = m_wakeChanged.wait_for(lock, slice, [&] { return m_wakes != m_seenWakes; });
    m_seenWakes = m_wakes;
    return woken;
}

// One step of the message loop. `until` is kNoWait for a poll, kForever when no timer is set, else
// the time of the next timer. The order matters: an answer first, then queued work, then running
// workers, then the timer, and only when none of these can bring anything does the run fail. True
// means that an answer was carried out; false sends the caller round its loop again.
bool ScriptBackend::Pump(uint64_t until)
{
    if (TryAnswer(until == kNoWait))
        return true;
    if (until == kNoWait)
        return false;
    const auto now = std::chrono::steady_clock::now();
    {
        // What other threads did since the last look is an event; a read of
        // the program's own state never is.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_wakes != m_seenWakes) {
            m_seenWakes = m_wakes;
            m_idleSince = now;
        }
    }
    const UiActivity activity = Host().Activity();
    // Messages still in the queue may change everything below, so they are left to the caller
    // before any waiting or judging.
    if (activity.queued)
        return false;
    const std::vector<UiModal> modals = Host().Modals();
    const UiModal* top = modals.empty() ? nullptr : &modals.back();
    const bool timers = until != kForever;
    // A wait for a thread gives hope of progress only if the top modal is not itself run by a
    // worker. Otherwise the code goes on to the timers and, without any, to the failure below,
    // instead of waiting for the stall timeout.
    const bool waitingForThread = activity.threadWait && !(top && top->runByWorker);
    if (activity.freeWorkers > 0 || waitingForThread) {
        // Waits in short slices of real time, 10 ms with a timer pending and 50 ms without, so
        // that control returns to the caller regularly even if no wake comes.
        if (WaitForWake(std::chrono::milliseconds(timers ? 10 : 50))) {
            m_idleSince = std::chrono::steady_clock::now();
            return false;
        }
        // The idle time runs from the last answer, wake or timer step taken with no worker
        // running. A timer that fires while a worker hangs does not restart it, so a repeating
        // timer cannot hide a stall.
        if (std::chrono::steady_clock::now() - m_idleSince > m_stallTimeout)
            Fail("stalled: nothing happened for " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_stallTimeout).count() / 1000.0)
                     .substr(0, 4) +
                 " s while waiting for a worker thread");
        // Simulated time goes on while a worker runs; a timer is no sign of progress.
        if (timers)
            m_clock = std::max(m_clock, until);
        return false;
    }
    if (timers) {
        // Simulated time jumps straight to the timer without sleeping: from 1000 with a timer at
        // 1500 it becomes 1500. A timer already overdue at 900 leaves it at 1000, so the clock
        // never runs backwards.
        m_clock = std::max(m_clock, until);
        m_idleSince = now;
        return false;
    }
    bool waitsForUpdates = false;
    const UiWindow* dialog = top ? top->window : nullptr;
    // Called only for the flag; its result is ignored. It decides which of the messages below
    // fits.
    if (const UiWindow* target = AnswerTarget())
        AnswerDue(*target, waitsForUpdates);
    // This check also protects the last Fail, which reads `dialog` without a test.
    if (!dialog)
        Fail("nothing can happen: no dialog is open and no worker runs; " + Describe(NextAnswer()));
    if (waitsForUpdates)
        Fail("the next answer waits for status updates or a dialog, but nothing runs that could bring them; " +
             Describe(NextAnswer()));
    Fail("unexpected dialog " + Name(*dialog) + " " + Transcript::Quote(dialog->text) + ": " + Describe(NextAnswer()));
}

void ScriptBackend::Summary(const std::string& summary)
{
    m_transcript.Write(summary);
}

// Answers left over turn the run into a mismatch whatever `exitCode` says: each is written to the
// transcript, stderr names the first, and no "exit" line follows. RecordingBackend passes the
// wrapped backend's code here and ignores the result.
int ScriptBackend::Finish(int exitCode)
{
    if (m_next < m_answers.size()) {
        for (size_t i = m_next; i < m_answers.size(); ++i)
            m_transcript.Write("error answer left over: line " + std::to_string(m_answers[i].line) + ": " +
                               m_answers[i].source);
        std::fprintf(stderr, "velmorix script: %zu answer(s) left over, the first is line %d: %s\n",
                     m_answers.size() - m_next, m_answers[m_next].line, m_answers[m_next].source.c_str());
        return kScriptExitMismatch;
    }
    m_transcript.Write("exit " + std::to_string(exitCode));
    return exitCode;
}
