// The C runtime of the program: buffered streams, directory functions and environment over Windows paths.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/win/WinTypes.h"

namespace crt {

// A stream of the Windows C runtime: binary ("b") or text mode (the default),
// where CR LF reads as LF and LF writes as CR LF.
struct FILE;

constexpr int SEEK_SET_ = 0;
constexpr int SEEK_CUR_ = 1;
constexpr int SEEK_END_ = 2;
constexpr int EOF_ = -1;

// Sets the last error (and errno) when the file cannot be opened.
FILE* fopen(const char* path, const char* mode);
// Fault injection for tests: while a hook is set, fopen asks it first and
// fails with the status it returns (0 lets the open go on).
using OpenFaultHook = DWORD (*)(const char* path, const char* mode);
void SetOpenFaultHook(OpenFaultHook hook);
// Fault injection for tests: while a hook is set, every write of a stream's bytes to its file asks
// it first with the path the stream was opened with, the file position and the number of bytes; a
// non-zero status fails that write with it (ERROR_DISK_FULL stands for a full disk).
using WriteFaultHook = DWORD (*)(const char* path, long long position, size_t size);
void SetWriteFaultHook(WriteFaultHook hook);
// Lets `observer` see every byte the caller writes to `stream` (before the text mode's conversion),
// so that what is written can be checked as it is written; a null observer ends it.
using WriteObserver = void (*)(void* context, const void* data, size_t size);
void SetWriteObserver(FILE* stream, WriteObserver observer, void* context);
// EOF for a stream that is not open (never opened or closed already, e.g. by
// _fcloseall); such a pointer is not touched. Other functions need an open stream.
int fclose(FILE* stream);
// Closes every stream opened through fopen; returns how many were closed.
int _fcloseall();
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fgetc(FILE* stream);
int fputc(int c, FILE* stream);
char* fgets(char* buffer, int size, FILE* stream);
int fputs(const char* text, FILE* stream);
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* stream, const char* format, va_list args);
// As in the 32-bit runtime of the program, an offset beyond the range of a 32-bit long fails.
int fseek(FILE* stream, long offset, int origin);
long ftell(FILE* stream);
int feof(FILE* stream);
int ferror(FILE* stream);
int fflush(FILE* stream);
// fgetc, feof, _getdrive and _putenv are not called by the program: the runtime
// keeps them whole beside the calls it does use, and the tests check with them
// what those calls left behind (a stream's position and end, the current
// drive, the environment).

// Directory functions: 0 on success, -1 on failure (with the last error set).
int _chdir(const char* path);
char* _getcwd(char* buffer, int size);
// Drive 1 is A:, 3 is C:.
int _chdrive(int drive);
int _getdrive();
int _mkdir(const char* path);
int remove(const char* path);
int rename(const char* from, const char* to);

// The process environment (host environment; values are Windows-1252 texts).
const char* getenv(const char* name);
int _putenv(const char* assignment);

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

}  // namespace crt
