// The process-wide record of the last failure of the package tools and the workspace.
#pragma once

#include <cstdint>

#include "platform/afx/CString.h"

struct ErrorStateRecord {
    int32_t Code = 0;
    char SourceText[272] = {};
    char SourceFile[272] = {};
    int32_t Line = -1;
};

extern ErrorStateRecord ErrorState;

// Records a failure and returns its code, so that callers can write `return SetError(...)`.
int32_t SetError(int32_t code, const char* sourceFile, int32_t line);
// Copies the record into each output that is present (buffers of 272 bytes) and returns the code.
int32_t GetError(char* sourceText, char* sourceFile, int32_t* line);
// Returns the recorded code and empties the record.
int32_t ClearError();
// The system's text for RegLastError, else the thread's last error (with its
// trailing line break); returns its length, 0 when there is none.
int GetErrorReason(CString& reason);
// The installation error box: string 7, the reason line when there is one, caption 8.
void ShowInstallError();
// The same box for a failure of the machine's registry itself: string 26 ("the Windows registry
// cannot be updated") with the reason line, so that a registry that is read-only or in use is not
// reported as a damaged installation file.
void ShowRegistryError();
// Whether the last failed registry operation found the registry held by another process
// (ERROR_BUSY once its wait ran out): a failed lookup then says nothing about what is installed.
bool RegistryInUse();
