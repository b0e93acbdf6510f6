// The console backend's driver for the chooser.
#pragma once

#include "platform/ui/seam/UiDriver.h"

// "console": the default when no backend before it can start; it needs a terminal.
extern const UiDriver kConsoleDriver;
