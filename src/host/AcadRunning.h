// Whether the host product is running: an active automation object of one of its ProgIDs.
#pragma once

#include "platform/win/WinCom.h"

// 1 when one of the host's automation ProgIDs (the version-independent one,
// then those of releases 14 to 18 and "2000", in that order) has an active
// object in the running-object table; else 0. Stops at the first one found.
int IsAcadRunning();
// 1 when the running-object table holds an active object of the class the
// ProgID names; 0 when it holds none or the ProgID is not registered.
int IsProgIdActive(LPCOLESTR progId);
