// The GUI backend's driver for the chooser, and its probe of the X display.
#pragma once

#include <string>

#include "platform/ui/seam/UiDriver.h"

// "gui": chosen unasked when DISPLAY is set and its X server answers.
extern const UiDriver kGuiDriver;

// True when an X server accepts a connection at `display` (":0", "host:1.0").
bool DisplayAnswers(const std::string& display);
