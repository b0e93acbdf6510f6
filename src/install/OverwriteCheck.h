// The decision whether the copy worker may write a file over an existing one, by file time and by asking.
#pragma once

#include <atomic>

#include "platform/win/WinTypes.h"

class CProgressDlg;

// The last answer given for each case (0 none, 1 Yes, 2 Yes for all, 3 No);
// once a case holds 2 it is not asked again in this process.
extern std::atomic<int> AnswerOlder;
extern std::atomic<int> AnswerSame;
extern std::atomic<int> AnswerNewer;

// 0: write the file; 1: leave the existing file; -1: the member is not in the
// package or the existing file's times cannot be read (the file is left too).
// `noQuestion` (bit 1 of the copy-script flags) replaces an older or equally
// old file and keeps a newer one without asking. A question runs modally on
// the calling thread and is registered with `progress` (may be null) so that
// its Cancel can end it.
int CheckOverwrite(const char* targetPath, const char* memberName, CProgressDlg* progress, int noQuestion);
// Reads the three times of an existing file (opened for reading, shared for
// reading); 1 on success, 0 when it cannot be opened or read.
int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// (b - a) in whole seconds, both taken as local time at one-second resolution.
long long CompareFileTimes(const FILETIME& a, const FILETIME& b);
