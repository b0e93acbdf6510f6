// OLE initialisation of a thread and the process error mode.
#pragma once

#include "platform/win/WinTypes.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// Counted per thread: the first call of a thread returns S_OK, each further
// one S_FALSE; every call needs its OleUninitialize. A non-null allocator
// (not supported) is E_INVALIDARG.
HRESULT OleInitialize(LPVOID allocator);
// Undoes one OleInitialize of the calling thread; without one it does nothing.
void OleUninitialize();
// How often the calling thread has initialised OLE without uninitialising it.
int OleInitializeCount();

// Error-mode bits.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Sets the process's error mode and returns the one before. This machine shows
// no system error dialogs, so the mode is only kept.
UINT SetErrorMode(UINT mode);
