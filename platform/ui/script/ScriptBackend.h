// The scripted (headless) backend: answers from an answer file, everything shown written to a transcript.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiBackend.h"
#include "platform/ui/script/AnswerFile.h"
#include "platform/ui/script/Transcript.h"

// Exit codes of a scripted run that did not go as the answer file says.
constexpr int kScriptExitBadAnswerFile = 64;  // the answer file cannot be read or is malformed
constexpr int kScriptExitMismatch = 65;       // an unexpected window, a left-over answer, a stall

// Fixed metrics, so that layouts can be checked: a font of height h pixels
// has characters ceil(0.6 h) pixels wide (every character alike); a font of
// height 0 counts as 16. The screen is 1024 x 768 unless VELMORIX_SCREEN=WxH.
// Timers run on a simulated clock that jumps to the next due timer whenever
// nothing else can happen.
class ScriptBackend : public UiBackend {
public:
    // From the answer file `answerPath`; the transcript goes to `transcriptPath` (none when empty).
    static std::unique_ptr<UiBackend> Open(const std::string& answerPath, const std::string& transcriptPath,
                                           std::string& error, int& exitCode);
    // From the text of an answer file (tests); the transcript is kept in memory (and written to `transcriptPath`).
    static std::unique_ptr<ScriptBackend> FromText(const std::string& answers, std::string& error,
                                                   const std::string& transcriptPath = "");

    const char* Name() const override { return "script"; }
    void DialogCreated(WindowRecord& dialog) override;
    void DialogShown(WindowRecord& dialog) override;
    void DialogEnded(WindowRecord& dialog, INT_PTR result) override;
    void WindowChanged(WindowRecord& window, WindowChange what) override;
    int ShowMessageBox(WindowRecord* owner, const std::string& text, const std::string& caption, UINT type) override;
    void Draw(WindowRecord& window, const DrawOp& op) override;
    SIZE TextExtent(const FontSpec& font, const std::string& text) override;
    SIZE ScreenSize() override { return m_screen; }
    uint64_t TimerClock() override { return m_clock; }
    bool TakeInput() override;
    void Idle(IdleKind kind) override;
    int Finish(int exitCode) override;

    const std::vector<std::string>& TranscriptLines() const { return m_transcript.Lines(); }
    // Answers not used yet.
    size_t AnswersLeft() const { return m_answers.size() - m_next; }
    // Real seconds without any event after which a waiting run is ended as stalled (VELMORIX_SCRIPT_TIMEOUT).
    void SetStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

private:
    ScriptBackend() = default;
    // Writes `message` as an error line and ends the process with kScriptExitMismatch.
    [[noreturn]] void Fail(const std::string& message);
    const Answer* NextAnswer() const { return m_next < m_answers.size() ? &m_answers[m_next] : nullptr; }
    // True when the next answer is for `dialog` and due (its "after" condition is met).
    bool AnswerDue(const WindowRecord& dialog, bool& waitsForUpdates) const;
    // The open dialog the next answer is for, when the user can use it now: shown,
    // enabled (no modal dialog of its own runs) and, while the user-interface
    // thread waits for a worker, run by a worker. Null otherwise.
    WindowRecord* AnswerTarget(IdleKind kind) const;
    void Apply(WindowRecord& dialog, const Answer& answer);
    WindowRecord& Control(WindowRecord& dialog, const Answer& answer, int id, bool mustBeUsable);
    std::string Describe(const Answer* answer) const;
    void LogControl(const WindowRecord& control);
    void FireTimer();
    static std::string Name(const WindowRecord& window);

    Transcript m_transcript;
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    SIZE m_screen{1024, 768};
    uint64_t m_clock = 0;
    std::chrono::milliseconds m_stallTimeout{60000};
    std::chrono::steady_clock::time_point m_idleSince = std::chrono::steady_clock::now();
    uint64_t m_lastEpoch = UINT64_MAX;
    // Status updates of each shown dialog: in total and per control.
    struct Updates {
        int total = 0;
        uint64_t lastSerial = UINT64_MAX;
        std::map<int, int> perControl;
        std::map<int, uint64_t> lastSerialOf;
    };
    std::map<HWND, Updates> m_updates;
};
