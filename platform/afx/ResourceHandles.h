// The resource modules behind module handles: the program's own, the language libraries, and the one in force.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx/ResourceModule.h"
#include "platform/win/WinTypes.h"

// The program's own resources (the compiled Setup.rc embedded in the executable)
// are installed once at start; their handle is AfxGetInstanceHandle().
// Returns false (and keeps nothing) when the bytes do not parse.
bool AfxSetProgramResources(const uint8_t* resData, size_t resSize);

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The parsed resources behind a module handle, or null for a handle that is not a resource module.
const CResourceModule* AfxResourceModule(HINSTANCE module);
