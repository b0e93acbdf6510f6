// Code modules: the payload .dll and .ocx files whose exported functions the program calls (self-registration).
#pragma once

#include "platform/win/WinTypes.h"

namespace win {

// Loads the code module behind a Windows path with every symbol bound now (`flags` as
// LoadLibraryEx takes them). Null with the last error set: ERROR_MOD_NOT_FOUND for a missing
// file, ERROR_BAD_EXE_FORMAT for a file that is not a code module of this machine.
HMODULE LoadCodeModule(LPCSTR path, DWORD flags);
// An exported function of a loaded code module; null with ERROR_PROC_NOT_FOUND when the
// handle is not a loaded code module or the module has no such export.
void* CodeModuleSymbol(HMODULE module, LPCSTR name);
// Whether `module` is a loaded code module; if it is, it is unloaded once and `freed` says
// whether the unloading succeeded.
bool FreeCodeModule(HMODULE module, BOOL& freed);

}  // namespace win
