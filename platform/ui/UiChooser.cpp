// The one file that picks the user-interface backend: the drivers this build links, tried in order; it registers itself with the seam.
#include "platform/ui/UiChooser.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/ui/script/RecordingBackend.h"
#include "platform/ui/script/ScriptRegistration.h"
#include "platform/ui/seam/UiDriver.h"
#ifdef VEL_UI_HAVE_GUI
#include "platform/ui/gui/GuiRegistration.h"
#endif
#ifdef VEL_UI_HAVE_CONSOLE
#include "platform/ui/console/ConsoleRegistration.h"
#endif
#ifdef VEL_UI_HAVE_WIN32
#include "platform/ui/win32/Win32Registration.h"
#endif

namespace {

// Every backend the program knows, in the order they are tried when VELMORIX_UI names none.
// CMake defines VEL_UI_HAVE_<NAME> for the backend libraries the build has; a name
// without a driver is a backend this build lacks.
struct KnownBackend {
    const char* name;
    const UiDriver* driver;
};

const KnownBackend kBackends[] = {
    // The native build's own windows come first: natively they are always there.
#ifdef VEL_UI_HAVE_WIN32
    {"win32", &kWin32Driver},
#else
    {"win32", nullptr},
#endif
#ifdef VEL_UI_HAVE_GUI
    {"gui", &kGuiDriver},
#else
    {"gui", nullptr},
#endif
#ifdef VEL_UI_HAVE_CONSOLE
    {"console", &kConsoleDriver},
#else
    {"console", nullptr},
#endif
    {"script", &kScriptDriver},
};

// The backends this build has, as VELMORIX_UI names them ("gui, console or script:ANSWERFILE").
std::string BackendsOfThisBuild()
{
    std::string names;
    for (const KnownBackend& b : kBackends) {
        if (!b.driver)
            continue;
        const std::string name = std::string(b.name) + (b.driver->takesArgument ? ":ANSWERFILE" : "");
        names = names.empty() ? name : names + (&b == &kBackends[std::size(kBackends) - 1] ? " or " : ", ") + name;
    }
    return names;
}

std::unique_ptr<UiBackend> NotInThisBuild(const std::string& name, std::string& error, int& exitCode)
{
    exitCode = 2;
    error = "velmorix: the '" + name + "' user interface is not available in this build; it has " +
            BackendsOfThisBuild();
    return nullptr;
}

// Registered before main() runs: AfxRunApplication takes its backend from the seam's slot.
const bool g_registered = (SetUiBackendChooser(&CreateUiBackendFromEnvironment), true);

}  // namespace

// The backend itself, before a transcript or an answer file of its run is asked for.
static std::unique_ptr<UiBackend> ChooseBackend(std::string& error, int& exitCode)
{
    const char* choice = std::getenv("VELMORIX_UI");
    if (!choice || !*choice) {
        for (const KnownBackend& b : kBackends) {
            if (b.driver && b.driver->usableUnasked && b.driver->usableUnasked())
                return b.driver->create("", error, exitCode);
        }
        return NotInThisBuild("console", error, exitCode);
    }

    const std::string name = choice;
    for (const KnownBackend& b : kBackends) {
        const size_t length = std::strlen(b.name);
        const bool named = name.compare(0, length, b.name) == 0;
        if (!named)
            continue;
        // "script:FILE" takes its argument after the colon; "gui" and "console" stand alone.
        const bool withArgument = name.size() > length && name[length] == ':';
        const bool bare = name.size() == length;
        const bool takesArgument = b.driver && b.driver->takesArgument;
        if (takesArgument ? withArgument : bare) {
            if (!b.driver)
                return NotInThisBuild(name, error, exitCode);
            return b.driver->create(withArgument ? name.substr(length + 1) : "", error, exitCode);
        }
    }
    exitCode = 2;
    error = "velmorix: unknown user interface VELMORIX_UI='" + name + "' (win32, gui, console or script:FILE)";
    return nullptr;
}

std::unique_ptr<UiBackend> CreateUiBackendFromEnvironment(std::string& error, int& exitCode)
{
    (void)g_registered;
    std::unique_ptr<UiBackend> backend = ChooseBackend(error, exitCode);
    // The scripted backend writes its own transcript; any other leaves one (VELMORIX_TRANSCRIPT)
    // and an answer file of the user's actions (VELMORIX_RECORD) when asked to.
    if (!backend || std::strcmp(backend->Name(), "script") == 0)
        return backend;
    const char* transcript = std::getenv("VELMORIX_TRANSCRIPT");
    const char* record = std::getenv("VELMORIX_RECORD");
    const std::string transcriptPath = transcript ? transcript : "";
    const std::string recordPath = record ? record : "";
    if (transcriptPath.empty() && recordPath.empty())
        return backend;
    std::unique_ptr<UiBackend> wrapped = RecordingBackend::Wrap(std::move(backend), transcriptPath, recordPath, error);
    if (!wrapped)
        exitCode = 2;
    return wrapped;
}
