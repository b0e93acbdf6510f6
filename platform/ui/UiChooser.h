// The choice of the user-interface backend at start (VELMORIX_UI) among the drivers the build links.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/seam/UiBackend.h"

// Chooses the backend from VELMORIX_UI ("win32", "gui", "console", "script:FILE");
// when it names none, the first driver of the build that can serve the run
// unasked (natively win32; else gui when DISPLAY is set and its X server answers, else console).
// On failure returns null and sets `error` to a one-line message; `exitCode`
// is the code to end with (2 for a backend that cannot start or is not in
// this build, 64 for an answer file that cannot be used).
std::unique_ptr<UiBackend> CreateUiBackendFromEnvironment(std::string& error, int& exitCode);
