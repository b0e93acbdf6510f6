// A user-interface backend wrapped so that its run leaves a transcript (VELMORIX_TRANSCRIPT) and an answer file (VELMORIX_RECORD).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/script/ScriptBackend.h"
#include "platform/ui/seam/UiBackend.h"

// Shows everything through the wrapped backend (the GUI or the console) and writes what the
// scripted backend would write to its transcript; the user's actions become lines of an answer
// file (one per action, typed text as one "set" line, a box by the button that ended it), with a
// comment naming each dialog, so that VELMORIX_UI=script:FILE replays the run. The transcript's
// "answer line N" lines give the line numbers of that file.
class RecordingBackend : public UiBackend {
public:
    // Wraps `inner`; `transcriptPath` and `recordPath` may each be empty (then that is not written).
    // Null with `error` when a file cannot be created.
    static std::unique_ptr<UiBackend> Wrap(std::unique_ptr<UiBackend> inner, const std::string& transcriptPath,
                                           const std::string& recordPath, std::string& error);
    ~RecordingBackend() override;

    const char* Name() const override { return m_inner->Name(); }
    void Attach(UiHost& host) override;
    FontMetrics MeasureFont(const FontSpec& font) override { return m_inner->MeasureFont(font); }
    vel::Size TextExtent(const FontSpec& font, const std::string& text) override { return m_inner->TextExtent(font, text); }
    vel::Size ScreenSize() override { return m_inner->ScreenSize(); }
    void WindowCreated(const UiWindow& dialog) override;
    void WindowShown(const UiWindow& dialog) override;
    void WindowChanged(const UiWindow& window, WindowChange what) override;
    void WindowDestroyed(const UiWindow& window, intptr_t result) override;
    void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) override;
    void TimerDue(const UiWindow& window, uintptr_t id, uint64_t at) override;
    uint64_t Clock() override { return m_inner->Clock(); }
    bool Pump(uint64_t until) override;
    void Wake() override { m_inner->Wake(); }
    bool FollowsUpdates(int dialogId) const override { return m_inner->FollowsUpdates(dialogId); }
    bool RecordsUpdates() const override { return m_transcript != nullptr || m_inner->RecordsUpdates(); }
    void Summary(const std::string& summary) override;
    int Finish(int exitCode) override;

    // The class library as the wrapped backend sees it: look-ups pass through, input is recorded.
    class RecordingHost;

private:
    RecordingBackend() = default;
    // One user action carried out: its answer line (`text` for a "set" that later typing replaces).
    void Record(const UiWindow& dialog, const std::string& action, vel::WindowHandle typedInto = nullptr);
    // Writes the answer lines not written yet (a "set" once the typing into its edit has ended).
    void FlushPending();
    bool WriteRecordFile();

    std::unique_ptr<UiBackend> m_inner;
    std::unique_ptr<ScriptBackend> m_transcript;  // the transcript's writer, taking no answers
    std::unique_ptr<RecordingHost> m_host;
    std::string m_recordPath;
    std::vector<std::string> m_lines;     // the answer file so far
    std::string m_comment;                // the last comment written (naming a dialog or box)
    std::string m_pending;                // a "set" line while its edit is typed into
    vel::WindowHandle m_pendingEdit = nullptr;
    int m_pendingDialog = 0;
    std::string m_pendingTitle;
    bool m_recordFailed = false;
};
