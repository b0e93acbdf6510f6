// A backend wrapped for a transcript and an answer file of the user's actions.
#include "platform/ui/script/RecordingBackend.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/ui/script/AnswerFile.h"
#include "platform/ui/script/Transcript.h"

namespace {

// CTRL as the answer file writes it: the names of the ids 1 to 7, else the number.
std::string ControlName(int id)
{
    return id >= 1 && id <= 7 ? ButtonName(id) : std::to_string(id);
}

// The answer file's first line, a comment before the answers.
constexpr size_t kHeaderLines = 1;

const char* KeyName(UiKey key, UiShift shift)
{
    switch (key) {
    case UiKey::Tab: return shift == UiShift::Yes ? "key SHIFT+TAB" : "key TAB";
    case UiKey::Enter: return "enter";
    case UiKey::Escape: return "escape";
    case UiKey::Space: return "key SPACE";
    case UiKey::Up: return "key UP";
    case UiKey::Down: return "key DOWN";
    case UiKey::Left: return "key LEFT";
    case UiKey::Right: return "key RIGHT";
    }
    return "key SPACE";
}

// The box's text: its static control.
std::string BoxText(const UiWindow& box)
{
    const UiWindow* label = box.FindChild(-1);
    return label ? label->text : std::string();
}

}  // namespace

// Passes every look-up through and turns each input the class library carried out into an answer.
class RecordingBackend::RecordingHost : public UiHost {
public:
    RecordingHost(RecordingBackend& owner, UiHost& host) : m_owner(owner), m_host(host) {}

    const UiWindow* Find(vel::WindowHandle window) const override { return m_host.Find(window); }
    std::vector<UiModal> Modals() const override { return m_host.Modals(); }
    vel::WindowHandle Focus() const override { return m_host.Focus(); }
    UiActivity Activity() const override { return m_host.Activity(); }
    uint64_t DispatchSerial() const override { return m_host.DispatchSerial(); }
    bool BitmapBits(int id, std::vector<uint8_t>& dib, uintptr_t& module) const override
    {
        return m_host.BitmapBits(id, dib, module);
    }

    UiInput Click(vel::WindowHandle control) override
    {
        return Carry(control, "click " + ControlIdOf(control), [&] { return m_host.Click(control); });
    }
    UiInput SetCheck(vel::WindowHandle button, int state) override
    {
        return Carry(button, "check " + ControlIdOf(button) + " " + std::to_string(state),
                     [&] { return m_host.SetCheck(button, state); });
    }
    UiInput Type(vel::WindowHandle edit, const std::string& text) override
    {
        return Carry(edit, "set " + ControlIdOf(edit) + " " + Transcript::Quote(text),
                     [&] { return m_host.Type(edit, text); }, edit);
    }
    UiInput Select(vel::WindowHandle list, int index, bool doubleClick) override
    {
        return Carry(list, std::string(doubleClick ? "dblclick " : "select ") + ControlIdOf(list) + " " + EntryOf(list, index),
                     [&] { return m_host.Select(list, index, doubleClick); });
    }
    UiInput SetFocus(vel::WindowHandle control) override
    {
        return Carry(control, "focus " + ControlIdOf(control), [&] { return m_host.SetFocus(control); });
    }
    UiInput Key(vel::WindowHandle dialog, UiKey key, UiShift shift) override
    {
        return Carry(dialog, KeyName(key, shift), [&] { return m_host.Key(dialog, key, shift); });
    }
    UiInput Mnemonic(vel::WindowHandle dialog, char letter) override
    {
        return Carry(dialog, std::string("alt ") + letter, [&] { return m_host.Mnemonic(dialog, letter); });
    }
    UiInput Close(vel::WindowHandle dialog) override
    {
        return Carry(dialog, "close", [&] { return m_host.Close(dialog); });
    }

private:
    // A list entry by its text when no other entry has it (so that a replay on a machine whose
    // list is in another order chooses the same), else by its number.
    std::string EntryOf(vel::WindowHandle list, int index) const
    {
        const UiWindow* w = m_host.Find(list);
        if (!w || index < 0 || static_cast<size_t>(index) >= w->items.size())
            return "#" + std::to_string(index);
        const std::string& text = w->items[static_cast<size_t>(index)];
        const auto same = std::count(w->items.begin(), w->items.end(), text);
        return same == 1 ? Transcript::Quote(text) : "#" + std::to_string(index);
    }

    std::string ControlIdOf(vel::WindowHandle window) const
    {
        const UiWindow* w = m_host.Find(window);
        return w ? ControlName(w->controlId) : std::string("0");
    }

    // Notes the answer before the input runs (its handlers may open and end dialogs, whose
    // lines must come after it), and takes it back when the input was not carried out.
    template <typename Input>
    UiInput Carry(vel::WindowHandle target, const std::string& action, Input input, vel::WindowHandle typedInto = nullptr)
    {
        const UiWindow* window = m_host.Find(target);
        const UiWindow* dialog = window ? window->Dialog() : nullptr;
        // A message box is answered by the button that ends it (see WindowDestroyed).
        if (!dialog || dialog->kind == WindowKind::MsgBox)
            return input();
        const UiModal* usable = nullptr;
        const std::vector<UiModal> modals = m_host.Modals();
        for (const UiModal& modal : modals)
            if (modal.window == dialog && modal.usable)
                usable = &modal;
        if (!usable)
            return input();  // nothing the user can do there: the dialog manager refuses it
        m_owner.Record(*dialog, action, typedInto);
        return input();
    }

    RecordingBackend& m_owner;
    UiHost& m_host;
};

std::unique_ptr<UiBackend> RecordingBackend::Wrap(std::unique_ptr<UiBackend> inner, const std::string& transcriptPath,
                                                  const std::string& recordPath, std::string& error)
{
    std::unique_ptr<RecordingBackend> backend(new RecordingBackend);
    if (!transcriptPath.empty()) {
        backend->m_transcript = ScriptBackend::Recorder(transcriptPath, inner->ScreenSize(), error);
        if (!backend->m_transcript)
            return nullptr;
    }
    backend->m_recordPath = recordPath;
    backend->m_inner = std::move(inner);
    if (!recordPath.empty() && !backend->WriteRecordFile()) {
        error = "velmorix: the answer file " + recordPath + " (VELMORIX_RECORD) cannot be written";
        return nullptr;
    }
    return backend;
}

RecordingBackend::~RecordingBackend() = default;

void RecordingBackend::Attach(UiHost& host)
{
    UiBackend::Attach(host);
    m_host = std::make_unique<RecordingHost>(*this, host);
    m_inner->Attach(*m_host);
    if (m_transcript)
        m_transcript->Attach(host);
}

void RecordingBackend::Record(const UiWindow& dialog, const std::string& action, vel::WindowHandle typedInto)
{
    // Typing into an edit goes on until another action: one "set" with the text it ended with,
    // and what the typing changed is written after it, as a replay of that line writes it.
    if (typedInto != nullptr && typedInto == m_pendingEdit) {
        m_pending = "dialog " + std::to_string(dialog.templateId) + " " + action;
        return;
    }
    FlushPending();
    if (typedInto != nullptr) {
        m_pendingEdit = typedInto;
        m_pendingDialog = dialog.templateId;
        m_pendingTitle = dialog.text;
        m_pending = "dialog " + std::to_string(dialog.templateId) + " " + action;
        if (m_transcript)
            m_transcript->HoldLines(true);
        return;
    }
    m_pendingDialog = dialog.templateId;
    m_pendingTitle = dialog.text;
    m_pending = "dialog " + std::to_string(dialog.templateId) + " " + action;
    FlushPending();
}

void RecordingBackend::FlushPending()
{
    if (m_pending.empty())
        return;
    const std::string comment = "# " + std::to_string(m_pendingDialog) + " " + Transcript::Quote(m_pendingTitle);
    if (comment != m_comment) {
        m_lines.push_back(comment);
        m_comment = comment;
    }
    m_lines.push_back(m_pending);
    if (m_transcript) {
        std::vector<std::string> held = m_transcript->TakeHeldLines();
        m_transcript->HoldLines(false);
        m_transcript->WriteLine("answer line " + std::to_string(m_lines.size() + kHeaderLines) + ": " + m_pending);
        // Of the typing's text changes of the edit only the last one stays, right after the answer.
        const UiWindow* edit = m_pendingEdit ? Host().Find(m_pendingEdit) : nullptr;
        const std::string textPrefix = edit ? "text " + std::to_string(m_pendingDialog) + ":" +
                                                  std::to_string(edit->controlId) + " "
                                            : std::string("\x01");
        std::string lastText;
        for (const std::string& line : held)
            if (line.rfind(textPrefix, 0) == 0)
                lastText = line;
        if (!lastText.empty())
            m_transcript->WriteLine(lastText);
        for (const std::string& line : held)
            if (line.rfind(textPrefix, 0) != 0)
                m_transcript->WriteLine(line);
    }
    m_pending.clear();
    m_pendingEdit = nullptr;
    if (!m_recordPath.empty() && !WriteRecordFile())
        m_recordFailed = true;
}

bool RecordingBackend::WriteRecordFile()
{
    // Written whole after every answer (to a temporary name, then renamed), so that the file
    // holds every answer so far even when the run ends abruptly.
    const std::string temporary = m_recordPath + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fputs("# Answers recorded from an interactive run (VELMORIX_RECORD); replay with "
                         "VELMORIX_UI=script:FILE.\n",
                         file) >= 0;
    for (const std::string& line : m_lines)
        ok = ok && std::fputs((line + "\n").c_str(), file) >= 0;
    ok = std::fclose(file) == 0 && ok;
    // std::filesystem::rename replaces the earlier file on every platform (std::rename does not on Windows).
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, m_recordPath, error);
    if (!ok || error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void RecordingBackend::WindowCreated(const UiWindow& dialog)
{
    FlushPending();
    if (m_transcript)
        m_transcript->WindowCreated(dialog);
    m_inner->WindowCreated(dialog);
}

void RecordingBackend::WindowShown(const UiWindow& dialog)
{
    if (m_transcript)
        m_transcript->WindowShown(dialog);
    m_inner->WindowShown(dialog);
}

void RecordingBackend::WindowChanged(const UiWindow& window, WindowChange what)
{
    if (m_transcript)
        m_transcript->WindowChanged(window, what);
    m_inner->WindowChanged(window, what);
}

void RecordingBackend::WindowDestroyed(const UiWindow& window, intptr_t result)
{
    if (window.kind == WindowKind::MsgBox) {
        // A box is answered by the button that ended it, whichever way the user chose it.
        FlushPending();
        const std::string line = "box " + Transcript::Quote(BoxText(window)) + " " + ButtonName(static_cast<int>(result));
        const std::string comment = "# message box " + Transcript::Quote(window.text);
        if (comment != m_comment) {
            m_lines.push_back(comment);
            m_comment = comment;
        }
        m_lines.push_back(line);
        if (m_transcript)
            m_transcript->WriteLine("answer line " + std::to_string(m_lines.size() + kHeaderLines) + ": " +
                                    ButtonName(static_cast<int>(result)));
        if (!m_recordPath.empty() && !WriteRecordFile())
            m_recordFailed = true;
    } else if (window.IsDialog()) {
        FlushPending();
    }
    if (m_transcript)
        m_transcript->WindowDestroyed(window, result);
    m_inner->WindowDestroyed(window, result);
}

void RecordingBackend::Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew)
{
    if (m_transcript)
        m_transcript->Present(window, ops, firstNew);
    m_inner->Present(window, ops, firstNew);
}

void RecordingBackend::TimerDue(const UiWindow& window, uintptr_t id, uint64_t at)
{
    if (m_transcript)
        m_transcript->TimerDue(window, id, at);
    m_inner->TimerDue(window, id, at);
}

bool RecordingBackend::Pump(uint64_t until)
{
    return m_inner->Pump(until);
}

void RecordingBackend::Summary(const std::string& summary)
{
    FlushPending();
    if (m_transcript)
        m_transcript->Summary(summary);
    m_inner->Summary(summary);
}

int RecordingBackend::Finish(int exitCode)
{
    FlushPending();
    if (m_recordFailed)
        std::fprintf(stderr, "velmorix: the answer file %s (VELMORIX_RECORD) could not be written\n",
                     m_recordPath.c_str());
    const int code = m_inner->Finish(exitCode);
    if (m_transcript)
        (void)m_transcript->Finish(code);
    return code;
}
