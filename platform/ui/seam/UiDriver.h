// A user-interface backend as the chooser sees it, and the chooser the class library takes its backend from.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/seam/UiBackend.h"

// One backend of the build. Each backend library defines its driver in its own
// folder; the one file that picks a backend at start lists the drivers the
// build links, in the order they are tried when VELMORIX_UI names none.
struct UiDriver {
    const char* name;  // as VELMORIX_UI names it: "gui", "console", "script"
    // True when the backend can serve this run without being named (a display that
    // answers, say); null for a backend that runs only when VELMORIX_UI names it.
    bool (*usableUnasked)();
    // VELMORIX_UI is "name:ARGUMENT" (the scripted backend's answer file), never the bare name.
    bool takesArgument;
    // Makes the backend; on failure returns null, one line in `error` and the exit code in `exitCode`.
    std::unique_ptr<UiBackend> (*create)(const std::string& argument, std::string& error, int& exitCode);
};

// Makes the backend for this run: one line in `error` and the exit code in `exitCode` on failure.
using UiBackendFactory = std::unique_ptr<UiBackend> (*)(std::string& error, int& exitCode);

// The chooser registers itself here when it is linked (before main() runs), so that the
// class library, which links no backend, can take the backend of the run from it.
void SetUiBackendChooser(UiBackendFactory chooser);
// The registered chooser, null when none is linked.
UiBackendFactory UiBackendChooser();
