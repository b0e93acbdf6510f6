// The scripted (headless) backend: answers from an answer file, everything shown written to a transcript.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/script/AnswerFile.h"
#include "platform/ui/script/Transcript.h"
#include "platform/ui/seam/UiBackend.h"
#include "platform/win/WinUserTypes.h"

// Exit codes of a scripted run that did not go as the answer file says.
constexpr int kScriptExitBadAnswerFile = 64;  // the answer file cannot be read, is too large or is malformed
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

    // The transcript's writer for another backend's run (VELMORIX_TRANSCRIPT with the GUI or the
    // console): the same lines, for a screen of `screen`, and no answers of its own (RecordingBackend
    // writes the answer lines). Null with `error` when the transcript cannot be created.
    static std::unique_ptr<ScriptBackend> Recorder(const std::string& transcriptPath, SIZE screen, std::string& error);
    // Appends a line to the transcript.
    void WriteLine(const std::string& line) { m_transcript.Write(line); }
    // Holds the lines back, or writes them after all (see Transcript::Hold).
    void HoldLines(bool hold) { m_transcript.Hold(hold); }
    std::vector<std::string> TakeHeldLines() { return m_transcript.TakeHeld(); }

    const char* Name() const override { return "script"; }
    FontMetrics MeasureFont(const FontSpec& font) override;
    SIZE TextExtent(const FontSpec& font, const std::string& text) override;
    SIZE ScreenSize() override { return m_screen; }
    void WindowCreated(const UiWindow& dialog) override;
    void WindowShown(const UiWindow& dialog) override;
    void WindowChanged(const UiWindow& window, WindowChange what) override;
    void WindowDestroyed(const UiWindow& dialog, INT_PTR result) override;
    void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) override;
    void TimerDue(const UiWindow& window, UINT_PTR id, uint64_t at) override;
    uint64_t Clock() override { return m_clock; }
    bool Pump(uint64_t until) override;
    void Wake() override;
    void Summary(const std::string& summary) override;
    int Finish(int exitCode) override;
    bool FollowsUpdates(int dialogId) const override;
    bool RecordsUpdates() const override { return true; }

    const std::vector<std::string>& TranscriptLines() const { return m_transcript.Lines(); }
    // Answers not used yet.
    size_t AnswersLeft() const { return m_answers.size() - m_next; }
    // Real time without any event after which a waiting run is ended as stalled (VELMORIX_SCRIPT_TIMEOUT).
    void SetStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

private:
    ScriptBackend() = default;
    // Writes `message` as an error line and ends the process with kScriptExitMismatch.
    [[noreturn]] void Fail(const std::string& message);
    const Answer* NextAnswer() const { return m_next < m_answers.size() ? &m_answers[m_next] : nullptr; }
    // Carries out the next answer when it is due; `poll`: only one that waits for a condition.
    bool TryAnswer(bool poll);
    // True when the next answer is for `dialog` and due (its "after" condition is met).
    bool AnswerDue(const UiWindow& dialog, bool& waitsForUpdates) const;
    // The open dialog the next answer is for, when the user can use it now. Null otherwise.
    const UiWindow* AnswerTarget() const;
    void Apply(const UiWindow& dialog, const Answer& answer);
    void PressBox(const UiWindow& box, const Answer& answer);
    const UiWindow& Control(const UiWindow& dialog, const Answer& answer, int id, bool mustBeUsable);
    void Check(UiInput result, const Answer& answer, const std::string& what);
    // The Escape key: the Cancel command; a disabled Cancel button ends the run, as any control the user cannot use.
    void Escape(const UiWindow& dialog, const Answer& answer, const std::string& where);
    std::string Describe(const Answer* answer) const;
    void LogControl(const UiWindow& control);
    // Waits for Wake at most `slice`; true when woken.
    bool WaitForWake(std::chrono::milliseconds slice);
    static std::string Name(const UiWindow& window);

    Transcript m_transcript;
    bool m_recorder = false;  // writes another backend's run: takes no answers
    std::vector<Answer> m_answers;
    size_t m_next = 0;
    SIZE m_screen{1024, 768};
    uint64_t m_clock = 0;
    std::chrono::milliseconds m_stallTimeout{60000};
    std::chrono::steady_clock::time_point m_idleSince = std::chrono::steady_clock::now();
    // Wake from other threads.
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeChanged;
    uint64_t m_wakes = 0;      // guarded by m_wakeMutex
    uint64_t m_seenWakes = 0;  // user-interface thread
    // Status updates of each shown dialog: in total and per control.
    struct Updates {
        int total = 0;
        uint64_t lastSerial = UINT64_MAX;
        std::map<int, int> perControl;
        std::map<int, uint64_t> lastSerialOf;
    };
    std::map<HWND, Updates> m_updates;
};
