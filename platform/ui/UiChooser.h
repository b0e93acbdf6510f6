// The choice of the user-interface backend at start (VELMORIX_UI), and the factories of the backend libraries.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/UiBackend.h"

// Chooses the backend from VELMORIX_UI ("gui", "console", "script:FILE";
// default gui when DISPLAY is set and its X server answers, else console).
// On failure returns null and sets `error` to a one-line message; `exitCode`
// is the code to end with (2 for a backend that cannot start or is not in
// this build, 64 for an answer file that cannot be used).
std::unique_ptr<UiBackend> CreateUiBackendFromEnvironment(std::string& error, int& exitCode);

// True when an X server accepts a connection at `display` (":0", "host:1.0").
bool DisplayAnswers(const std::string& display);

// The factory of each backend library. The chooser calls the ones whose
// library the build links (CMake defines VEL_UI_HAVE_GUI / VEL_UI_HAVE_CONSOLE
// for the chooser when the target velui_gui / velui_console exists).
std::unique_ptr<UiBackend> CreateGuiBackend(std::string& error, int& exitCode);      // velui_gui
std::unique_ptr<UiBackend> CreateConsoleBackend(std::string& error, int& exitCode);  // velui_console
