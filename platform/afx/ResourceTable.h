// The table of loaded resource modules behind the module handles (internal to the class library).
#pragma once

#include <memory>

#include "platform/afx/ResourceModule.h"
#include "platform/win/WinTypes.h"

// Takes ownership of a parsed language library and gives its handle.
HMODULE AfxAdoptLibrary(std::unique_ptr<CResourceModule> module);
// Destroys the library behind the handle; false when it is not a loaded library.
bool AfxReleaseLibrary(HMODULE module);
