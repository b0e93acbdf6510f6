// Language libraries and string-table texts of the class library (and, through ResourceHandles.h, the resource module in force).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/afx/CString.h"
#include "platform/afx/ResourceHandles.h"
#include "platform/afx/ResourceModule.h"
#include "platform/win/WinTypes.h"

// A language library: a resource-only PE module. Null (with the last error
// set) when the file is missing or is not a well-formed module.
HMODULE LoadLibrary(LPCSTR path);
// Frees a language library or a code module of LoadLibraryEx.
BOOL FreeLibrary(HMODULE module);

// LoadLibraryEx flags.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x1;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;

using FARPROC = void (*)();

// A code module (a payload .dll or .ocx): the host shared object behind the
// Windows path, loaded with every symbol bound now. The libraries it depends on
// are found as the host's loader finds them (its run path, "$ORIGIN" for its
// own directory). With LOAD_LIBRARY_AS_DATAFILE the file is read as a resource
// module like LoadLibrary does. Null with ERROR_MOD_NOT_FOUND for a missing
// file, ERROR_BAD_EXE_FORMAT for one that is not a shared object of this machine.
HMODULE LoadLibraryEx(LPCSTR path, HANDLE file, DWORD flags);
// An exported function of a code module; null with ERROR_PROC_NOT_FOUND when
// it has none (a language library exports nothing).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// LoadStringA: copies at most size-1 bytes and a NUL; returns the length copied, 0 when there is no string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);
// The string `id` of the resource module in force; false (and `out` emptied) when it has none.
bool AfxLoadString(UINT id, CString& out);
// The class library's numbered inserts: every "%1" (and "%2") of string `id` replaced.
void AfxFormatString1(CString& out, UINT id, const char* insert1);
void AfxFormatString2(CString& out, UINT id, const char* insert1, const char* insert2);
