// The native backend's driver for the chooser.
#pragma once

#include "platform/ui/seam/UiDriver.h"

// "win32": real windows on the system's user32; the native build's default, always usable there.
extern const UiDriver kWin32Driver;
