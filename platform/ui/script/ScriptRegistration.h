// The scripted backend's driver for the chooser.
#pragma once

#include "platform/ui/seam/UiDriver.h"

// "script:ANSWERFILE": only when named; the transcript goes where VELMORIX_TRANSCRIPT says.
extern const UiDriver kScriptDriver;
