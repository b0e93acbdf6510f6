// The backend in force and its choice from VELMORIX_UI.
#include "platform/ui/UiBackend.h"

#include <cstdlib>
#include <cstring>

#include "platform/afx/UiThread.h"
#include "platform/ui/script/ScriptBackend.h"

namespace {

// Keeps the one backend in force and builds one from the environment. InstallUiBackend makes the
// switch, and CurrentUiBackend hands out a plain pointer that is valid only until the next switch.
std::unique_ptr<UiBackend> g_backend;

}  // namespace

UiBackend* CurrentUiBackend()
{
    return g_backend.get();
}

void InstallUiBackend(std::unique_ptr<UiBackend> backend)
{
    UiThread& ui = UiThread::Get();
    // The thread's state is reset while the old backend still exists; the assignment below then
    // deletes that backend.
    ui.Reset();
    g_backend = std::move(backend);
    if (g_backend)
        ui.BecomeUiThread();
}

std::unique_ptr<UiBackend> CreateUiBackendFromEnvironment(std::string& error, int& exitCode)
{
    const char* choice = std::getenv("VELMORIX_UI");
    std::string name;
    if (choice && *choice)
        name = choice;
    else
        name = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ? "gui" : "console";

    if (name.rfind("script:", 0) == 0) {
        // The prefix is 7 characters long, so "script:run.txt" leaves "run.txt".
        const std::string answerFile = name.substr(7);
        const char* transcript = std::getenv("VELMORIX_TRANSCRIPT");
        return ScriptBackend::Open(answerFile, transcript ? transcript : "", error, exitCode);
    }
    // Both failures below end with this code.
    exitCode = 2;
    if (name == "gui" || name == "console") {
        error = "velmorix: the '" + name + "' user interface is not available in this build; "
                "use VELMORIX_UI=script:ANSWERFILE";
        return nullptr;
    }
    error = "velmorix: unknown user interface VELMORIX_UI='" + name + "' (gui, console or script:FILE)";
    return nullptr;
}
