// Reading of the package's version files: one line at a time, within a fixed length.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win/Crt.h"

// A line of "Acad.ver" or "Core.ver" holds at most 254 characters, one of "Module.ver" at most 511.
constexpr int VersionLineLimit = 254;
constexpr int ModuleLineLimit = 511;

enum class LineRead {
    Read,     // `line` holds the line without its line end
    End,      // the file ended before any character of a line
    TooLong,  // the line goes on beyond `limit` characters (it is not cut into pieces)
    Failed,   // the file could not be read
};

// Reads the next line of a text-mode stream, at most `limit` characters.
[[nodiscard]] LineRead ReadVersionLine(crt::FILE* file, CString& line, int limit);

// Scans up to three signed decimal integers from `text` as "%d%d%d" does:
// white space is skipped before each number and the scan stops at the first
// text that is no number. Numbers not reached are 0. Returns how many were
// read, or -1 when a number does not fit 32 bits.
[[nodiscard]] int ScanVersionNumbers(const char* text, int& major, int& minor, int& release);
