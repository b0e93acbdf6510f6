// The resource module in force, language libraries and string-table texts of the class library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx/CString.h"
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

// A language library: a resource-only PE module. Null (with the last error
// set) when the file is missing or is not a well-formed module.
HMODULE LoadLibrary(LPCSTR path);
BOOL FreeLibrary(HMODULE module);

// LoadStringA: copies at most size-1 bytes and a NUL; returns the length copied, 0 when there is no string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);
// The string `id` of the resource module in force; false (and `out` emptied) when it has none.
bool AfxLoadString(UINT id, CString& out);
// The class library's numbered inserts: every "%1" (and "%2") of string `id` replaced.
void AfxFormatString1(CString& out, UINT id, const char* insert1);
void AfxFormatString2(CString& out, UINT id, const char* insert1, const char* insert2);
