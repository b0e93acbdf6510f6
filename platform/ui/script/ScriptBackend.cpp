// The scripted backend: carries out the answer file's actions and writes the transcript.
#include "platform/ui/script/ScriptBackend.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/afx/CDialog.h"
#include "platform/afx/UiThread.h"

namespace {

const char* KindName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Dialog: return "DIALOG";
    case WindowKind::Button: return "BUTTON";
    case WindowKind::Edit: return "EDIT";
    case WindowKind::Static: return "STATIC";
    case WindowKind::ListBox: return "LISTBOX";
    case WindowKind::ComboBox: return "COMBOBOX";
    case WindowKind::Progress: return "PROGRESS";
    case WindowKind::Other: return "OTHER";
    }
    return "OTHER";
}

std::string Hex(DWORD value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

std::string PenText(const PenSpec& pen)
{
    const char* style = pen.style == PS_NULL ? "null" : pen.style == PS_DASH ? "dash" : pen.style == PS_DOT ? "dot" : "solid";
    return std::string(style) + "/" + std::to_string(pen.width) + "/" + Transcript::Color(pen.color);
}

std::string BrushText(const BrushSpec& brush)
{
    return brush.hollow ? "hollow" : Transcript::Color(brush.color);
}

bool HasProgressBar(const WindowRecord& dialog)
{
    for (const WindowRecord* child : dialog.children) {
        if (child->kind == WindowKind::Progress)
            return true;
    }
    return false;
}

// The buttons a message box of `type` offers.
std::vector<int> BoxButtons(UINT type)
{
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

}  // namespace

std::unique_ptr<ScriptBackend> ScriptBackend::FromText(const std::string& answers, std::string& error,
                                                       const std::string& transcriptPath)
{
    std::unique_ptr<ScriptBackend> backend(new ScriptBackend);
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

std::unique_ptr<UiBackend> ScriptBackend::Open(const std::string& answerPath, const std::string& transcriptPath,
                                               std::string& error, int& exitCode)
{
    exitCode = kScriptExitBadAnswerFile;
    std::ifstream in(answerPath, std::ios::binary);
    if (!in) {
        error = "velmorix script: the answer file '" + answerPath + "' cannot be read";
        return nullptr;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::unique_ptr<ScriptBackend> backend = FromText(content.str(), error, transcriptPath);
    if (!backend) {
        error = "velmorix script: " + answerPath + ": " + error;
        return nullptr;
    }
    if (const char* screen = std::getenv("VELMORIX_SCREEN"); screen && *screen) {
        int w = 0;
        int h = 0;
        char x = 0;
        char rest = 0;
        if (std::sscanf(screen, "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1 ||
            w > 100000 || h > 100000) {
            error = "velmorix script: VELMORIX_SCREEN='" + std::string(screen) + "' is not WIDTHxHEIGHT";
            return nullptr;
        }
        backend->m_screen = SIZE{w, h};
    }
    if (const char* timeout = std::getenv("VELMORIX_SCRIPT_TIMEOUT"); timeout && *timeout) {
        const int seconds = std::atoi(timeout);
        if (seconds > 0)
            backend->m_stallTimeout = std::chrono::seconds(seconds);
    }
    backend->m_transcript.Write("start screen=" + std::to_string(backend->m_screen.cx) + "x" +
                                std::to_string(backend->m_screen.cy) + " answers=" +
                                std::to_string(backend->m_answers.size()));
    return backend;
}

std::string ScriptBackend::Name(const WindowRecord& window)
{
    if (window.IsDialog() || !window.parent)
        return std::to_string(window.templateId);
    return std::to_string(window.parent->templateId) + ":" + std::to_string(window.controlId);
}

void ScriptBackend::Fail(const std::string& message)
{
    m_transcript.Write("error " + message);
    std::fprintf(stderr, "velmorix script: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(kScriptExitMismatch);
}

std::string ScriptBackend::Describe(const Answer* answer) const
{
    if (!answer)
        return "the answer file has no answer left";
    return "the next answer is line " + std::to_string(answer->line) + ": " + answer->source;
}

void ScriptBackend::DialogCreated(WindowRecord& dialog)
{
    m_transcript.Write("open " + Name(dialog) + " " + Transcript::Quote(dialog.text) +
                       " owner=" + (dialog.parent ? Name(*dialog.parent) : std::string("none")) +
                       " rect=" + Transcript::Rect(dialog.rect));
}

void ScriptBackend::LogControl(const WindowRecord& c)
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
        if (c.textLimit > 0)
            line += " limit=" + std::to_string(c.textLimit);
        line += " text=" + Transcript::Quote(c.text);
        break;
    case WindowKind::Static:
        if (c.imageId >= 0)
            line += " image=" + std::to_string(c.imageId);
        else
            line += " text=" + Transcript::Quote(c.text);
        break;
    case WindowKind::Dialog:
    case WindowKind::ComboBox:
    case WindowKind::Other:
        line += " class=" + Transcript::Quote(c.className) + " text=" + Transcript::Quote(c.text);
        break;
    }
    m_transcript.Write(line);
}

void ScriptBackend::DialogShown(WindowRecord& dialog)
{
    m_updates[dialog.handle] = Updates{};
    WindowRecord* focus = LookupWindow(UiThread::Get().Focus());
    m_transcript.Write("show " + Name(dialog) + " " + Transcript::Quote(dialog.text) + " rect=" +
                       Transcript::Rect(dialog.rect) + (dialog.maximized ? " maximized" : "") +
                       " focus=" + (focus ? Name(*focus) : std::string("none")));
    for (const WindowRecord* child : dialog.children)
        LogControl(*child);
}

void ScriptBackend::DialogEnded(WindowRecord& dialog, INT_PTR result)
{
    m_updates.erase(dialog.handle);
    m_transcript.Write("end " + Name(dialog) + " result=" + std::to_string(result) +
                       (dialog.shown ? "" : " (never shown)"));
}

void ScriptBackend::WindowChanged(WindowRecord& w, WindowChange what)
{
    const std::string name = Name(w);
    switch (what) {
    case WindowChange::Text:
        if (w.kind == WindowKind::Static && w.parent) {
            Updates& u = m_updates[w.parent->handle];
            const uint64_t serial = UiThread::Get().DispatchSerial();
            if (u.lastSerial != serial) {
                ++u.total;
                u.lastSerial = serial;
            }
            auto last = u.lastSerialOf.find(w.controlId);
            if (last == u.lastSerialOf.end() || last->second != serial) {
                ++u.perControl[w.controlId];
                u.lastSerialOf[w.controlId] = serial;
            }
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
    case WindowChange::ListItems:
        m_transcript.Write("list " + name + " count=" + std::to_string(w.items.size()));
        return;
    case WindowChange::ListSelection:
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
        if (w.IsDialog())
            m_transcript.Write("icon " + name + " big=" + std::to_string(reinterpret_cast<uintptr_t>(w.bigIcon)) +
                               " small=" + std::to_string(reinterpret_cast<uintptr_t>(w.smallIcon)));
        else
            m_transcript.Write("image " + name + " " + std::to_string(w.imageId));
        return;
    case WindowChange::Placement:
        m_transcript.Write("placement " + name + " rect=" + Transcript::Rect(w.rect) + (w.maximized ? " maximized" : ""));
        return;
    }
}

int ScriptBackend::ShowMessageBox(WindowRecord* owner, const std::string& text, const std::string& caption, UINT type)
{
    m_transcript.Write("box owner=" + (owner ? Name(*owner) : std::string("none")) + " flags=" + Hex(type) +
                       " caption=" + Transcript::Quote(caption) + " text=" + Transcript::Quote(text));
    const Answer* answer = NextAnswer();
    const bool matches = answer && answer->target == Answer::Target::Box &&
                         (!answer->boxText || text.find(*answer->boxText) != std::string::npos) &&
                         (!answer->boxCaption || caption.find(*answer->boxCaption) != std::string::npos);
    if (!matches)
        Fail("unexpected message box " + Transcript::Quote(caption) + ": " + Describe(answer));
    const std::vector<int> offered = BoxButtons(type);
    if (std::find(offered.begin(), offered.end(), answer->button) == offered.end()) {
        std::string names;
        for (int id : offered)
            names += std::string(names.empty() ? "" : ", ") + ButtonName(id);
        Fail("answer line " + std::to_string(answer->line) + ": the box offers " + names + ", not " +
             ButtonName(answer->button));
    }
    ++m_next;
    UiThread::Get().NextDispatch();
    m_transcript.Write("answer line " + std::to_string(answer->line) + ": " + ButtonName(answer->button));
    return answer->button;
}

void ScriptBackend::Draw(WindowRecord& window, const DrawOp& op)
{
    const std::string name = Name(window);
    switch (op.kind) {
    case DrawOp::Kind::Rectangle:
    case DrawOp::Kind::Ellipse:
        m_transcript.Write("draw " + name + (op.kind == DrawOp::Kind::Rectangle ? " rect " : " ellipse ") +
                           Transcript::Rect(op.rect) + " pen=" + PenText(op.pen) + " brush=" + BrushText(op.brush));
        return;
    case DrawOp::Kind::Fill:
        m_transcript.Write("draw " + name + " fill " + Transcript::Rect(op.rect) + " " + Transcript::Color(op.color));
        return;
    case DrawOp::Kind::Image:
        m_transcript.Write("draw " + name + " image " + std::to_string(op.imageId) + " at=" +
                           std::to_string(op.origin.x) + "," + std::to_string(op.origin.y));
        return;
    case DrawOp::Kind::Text: {
        // What of the line lies inside the clipping rectangle, whole characters only.
        const SIZE cell = TextExtent(op.font, "x");
        std::string shown;
        const bool clip = !(op.format & DT_NOCLIP);
        const bool rowInside = !clip || (op.origin.y >= op.rect.top && op.origin.y + cell.cy <= op.rect.bottom);
        for (size_t i = 0; rowInside && i < op.text.size(); ++i) {
            const LONG left = op.origin.x + static_cast<LONG>(i) * cell.cx;
            if (!clip || (left >= op.rect.left && left + cell.cx <= op.rect.right))
                shown += op.text[i];
        }
        m_transcript.Write("draw " + name + " text " + Transcript::Quote(op.text) + " at=" + std::to_string(op.origin.x) +
                           "," + std::to_string(op.origin.y) + " clip=" + Transcript::Rect(op.rect) + " font=" +
                           Transcript::Quote(op.font.face) + "/" + std::to_string(cell.cy) + " color=" +
                           Transcript::Color(op.color) + (op.bkMode == TRANSPARENT ? " transparent" : " opaque") +
                           " format=" + Hex(op.format) + " shown=" + Transcript::Quote(shown));
        return;
    }
    }
}

SIZE ScriptBackend::TextExtent(const FontSpec& font, const std::string& text)
{
    const int height = font.height > 0 ? font.height : 16;
    const int width = (3 * height + 4) / 5;  // ceil(0.6 * height)
    return SIZE{static_cast<LONG>(width * static_cast<int>(text.size())), height};
}

bool ScriptBackend::AnswerDue(const WindowRecord& dialog, bool& waitsForUpdates) const
{
    waitsForUpdates = false;
    const Answer* answer = NextAnswer();
    if (!answer || answer->target != Answer::Target::Dialog || answer->dialogId != dialog.templateId)
        return false;
    if (answer->whenDialog) {
        bool open = false;
        for (CDialog* d : UiThread::Get().ModalStack()) {
            const WindowRecord* other = LookupWindow(d->m_hWnd);
            open = open || (other && other->shown && other->templateId == answer->whenDialog);
        }
        if (!open) {
            waitsForUpdates = true;
            return false;
        }
    }
    if (answer->afterUpdates > 0) {
        auto it = m_updates.find(dialog.handle);
        int count = 0;
        if (it != m_updates.end()) {
            if (answer->afterControl) {
                auto c = it->second.perControl.find(answer->afterControl);
                count = c == it->second.perControl.end() ? 0 : c->second;
            } else {
                count = it->second.total;
            }
        }
        if (count < answer->afterUpdates) {
            waitsForUpdates = true;
            return false;
        }
    }
    return true;
}

WindowRecord& ScriptBackend::Control(WindowRecord& dialog, const Answer& answer, int id, bool mustBeUsable)
{
    WindowRecord* control = dialog.FindChild(id);
    const std::string where = "answer line " + std::to_string(answer.line) + ": ";
    if (!control)
        Fail(where + "dialog " + Name(dialog) + " has no control " + std::to_string(id));
    if (mustBeUsable && !control->enabled)
        Fail(where + "control " + Name(*control) + " is disabled; the user cannot use it");
    if (mustBeUsable && !control->visible)
        Fail(where + "control " + Name(*control) + " is hidden; the user cannot use it");
    return *control;
}

void ScriptBackend::Apply(WindowRecord& dialog, const Answer& answer)
{
    ++m_next;
    UiThread::Get().NextDispatch();
    m_idleSince = std::chrono::steady_clock::now();
    m_transcript.Write("answer line " + std::to_string(answer.line) + ": " + answer.source);
    const std::string where = "answer line " + std::to_string(answer.line) + ": ";
    auto command = [&](int id, WORD code, HWND from) {
        DispatchToWindow(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(from));
    };
    switch (answer.action) {
    case Answer::Action::Set: {
        WindowRecord& edit = Control(dialog, answer, answer.control, true);
        if (edit.kind != WindowKind::Edit)
            Fail(where + "control " + Name(edit) + " is a " + KindName(edit.kind) + ", not an edit");
        if (edit.style & ES_READONLY)
            Fail(where + "edit " + Name(edit) + " is read-only");
        std::string text = answer.text;
        if (edit.textLimit > 0 && static_cast<int>(text.size()) > edit.textLimit)
            text.resize(static_cast<size_t>(edit.textLimit));  // typing stops at the limit
        DispatchToWindow(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    case Answer::Action::Select:
    case Answer::Action::DoubleClick: {
        WindowRecord& list = Control(dialog, answer, answer.control, true);
        if (list.kind != WindowKind::ListBox)
            Fail(where + "control " + Name(list) + " is a " + KindName(list.kind) + ", not a list box");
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
        DispatchToWindow(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        const int id = list.controlId;
        const HWND handle = list.handle;
        if (list.style & LBS_NOTIFY)
            command(id, LBN_SELCHANGE, handle);
        // The double click is always reported: the file dialog's lists rely on it without LBS_NOTIFY.
        if (answer.action == Answer::Action::DoubleClick && LookupWindow(handle))
            command(id, LBN_DBLCLK, handle);
        return;
    }
    case Answer::Action::Check: {
        WindowRecord& button = Control(dialog, answer, answer.control, true);
        if (button.kind != WindowKind::Button)
            Fail(where + "control " + Name(button) + " is a " + KindName(button.kind) + ", not a button");
        const DWORD type = button.style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON)
            DispatchToWindow(button, BM_SETCHECK, static_cast<WPARAM>(answer.index), 0);
        command(button.controlId, BN_CLICKED, button.handle);
        return;
    }
    case Answer::Action::Click: {
        WindowRecord& button = Control(dialog, answer, answer.control, true);
        if (button.kind != WindowKind::Button)
            Fail(where + "control " + Name(button) + " is a " + KindName(button.kind) + ", not a button");
        command(button.controlId, BN_CLICKED, button.handle);
        return;
    }
    case Answer::Action::Enter: {
        WindowRecord* focus = LookupWindow(UiThread::Get().Focus());
        int id = IDOK;
        if (focus && focus->parent == &dialog && focus->kind == WindowKind::Button &&
            ((focus->style & BS_TYPEMASK) == BS_PUSHBUTTON || (focus->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON))
            id = focus->controlId;
        else if (WindowRecord* def = dialog.DefaultButton())
            id = def->controlId;
        WindowRecord* button = dialog.FindChild(id);
        if (button && (!button->enabled || !button->visible))
            Fail(where + "Enter would press " + Name(*button) + ", which is disabled or hidden");
        command(id, BN_CLICKED, button ? button->handle : nullptr);
        return;
    }
    case Answer::Action::Escape: {
        WindowRecord* cancel = dialog.FindChild(IDCANCEL);
        command(IDCANCEL, BN_CLICKED, cancel ? cancel->handle : nullptr);
        return;
    }
    case Answer::Action::Close:
        DispatchToWindow(dialog, WM_CLOSE, 0, 0);
        return;
    case Answer::Action::Press:
        Fail(where + "a box answer while dialog " + Name(dialog) + " is open");
    }
}

WindowRecord* ScriptBackend::AnswerTarget(IdleKind kind) const
{
    const Answer* answer = NextAnswer();
    if (!answer || answer->target != Answer::Target::Dialog)
        return nullptr;
    const std::vector<CDialog*>& stack = UiThread::Get().ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        WindowRecord* dialog = LookupWindow((*it)->m_hWnd);
        if (!dialog || dialog->templateId != answer->dialogId)
            continue;
        if (dialog->shown && dialog->enabled && (kind == IdleKind::ModalLoop || (*it)->RunByWorker()))
            return dialog;
        return nullptr;
    }
    return nullptr;
}

bool ScriptBackend::TakeInput()
{
    const Answer* answer = NextAnswer();
    if (!answer || answer->target != Answer::Target::Dialog || (answer->afterUpdates == 0 && answer->whenDialog == 0))
        return false;
    WindowRecord* dialog = AnswerTarget(IdleKind::ModalLoop);
    bool waits = false;
    if (!dialog || !dialog->shown || !AnswerDue(*dialog, waits))
        return false;
    Apply(*dialog, *answer);
    return true;
}

void ScriptBackend::FireTimer()
{
    UiThread& ui = UiThread::Get();
    const uint64_t due = ui.NextTimerDue();
    if (due > m_clock)
        m_clock = due;
    m_idleSince = std::chrono::steady_clock::now();
    ui.FireNextTimer(m_clock, [&](HWND window, UINT_PTR id) {
        WindowRecord* record = LookupWindow(window);
        m_transcript.Write("timer " + (record ? Name(*record) : std::string("?")) + " " + std::to_string(id) +
                           " t=" + std::to_string(m_clock));
    });
}

void ScriptBackend::Idle(IdleKind kind)
{
    UiThread& ui = UiThread::Get();
    const auto now = std::chrono::steady_clock::now();
    const UiThread::Activity activity = ui.Poll();
    if (activity.epoch != m_lastEpoch) {
        m_lastEpoch = activity.epoch;
        m_idleSince = now;
    }
    CDialog* top = ui.TopModal();
    WindowRecord* dialog = top ? LookupWindow(top->m_hWnd) : nullptr;
    bool waitsForUpdates = false;
    if (WindowRecord* target = AnswerTarget(kind)) {
        if (AnswerDue(*target, waitsForUpdates)) {
            Apply(*target, *NextAnswer());
            return;
        }
    }
    if (activity.queued)
        return;
    const bool timers = kind == IdleKind::ModalLoop && ui.HasTimers();
    const bool waitingForThread = kind == IdleKind::ThreadWait && !(top && top->RunByWorker());
    if (activity.freeWorkers > 0 || waitingForThread) {
        if (ui.WaitForEvent(activity.epoch, std::chrono::milliseconds(timers ? 10 : 50)))
            return;
        if (timers) {
            FireTimer();
            return;
        }
        if (now - m_idleSince > m_stallTimeout)
            Fail("stalled: nothing happened for " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_stallTimeout).count()) +
                 " s while waiting for a worker thread");
        return;
    }
    if (timers) {
        FireTimer();
        return;
    }
    if (!dialog)
        Fail("nothing can happen: no dialog is open and no worker runs; " + Describe(NextAnswer()));
    if (waitsForUpdates)
        Fail("the next answer waits for status updates or a dialog, but nothing runs that could bring them; " +
             Describe(NextAnswer()));
    Fail("unexpected dialog " + Name(*dialog) + " " + Transcript::Quote(dialog->text) + ": " + Describe(NextAnswer()));
}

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
