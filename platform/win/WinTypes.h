// Basic Win32 types, constants and status codes of the platform layer (values as Win32 defines them).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using HLOCAL = void*;
using HINSTANCE = void*;
using HMODULE = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The calling conventions of COM methods and of exported COM functions (DllRegisterServer):
// __stdcall on 32-bit Windows, where the native layer hands out the system's objects; the
// host's own convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define STDMETHODCALLTYPE __stdcall
// With __stdcall the called function removes its arguments from the stack, so a declaration and
// its definition must agree on this macro on 32-bit Windows.
#define STDAPICALLTYPE __stdcall
#else
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#endif

// A BOOL is a plain int and success is any nonzero value, so test a result for zero or nonzero
// instead of comparing it with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// The length counts the terminating null, so a buffer of this size holds a path of at most 259
// characters.
constexpr DWORD MAX_PATH = 260;

// Results and the unlimited time of the wait functions.
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
// A timeout is an ordinary result of a wait, not an error.
constexpr DWORD WAIT_TIMEOUT = 258;
// This has the same value as INFINITE. One is a result and the other a timeout argument, so the
// two must not be mixed up.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Failure is all bits set here, not null, so a null check does not catch it. The cast through
// intptr_t widens -1 to the width of a pointer; reinterpret_cast is not allowed in a constant
// expression, hence inline const and not constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// 100-nanosecond intervals since 1 January 1601 UTC, low word first.
struct FILETIME {
    // The 64-bit count is (high << 32) | low. Two DWORDs need only 4-byte alignment, so combine
    // them by value and do not read the struct through a 64-bit pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Months run from 1 to 12, and days of the week from 0 for Sunday.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Standard and generic access rights (GENERIC_READ and GENERIC_WRITE are with the file functions).
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD WRITE_DAC = 0x00040000;
constexpr DWORD WRITE_OWNER = 0x00080000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
// The read and write sets are both just READ_CONTROL, so these bits cannot tell a read request
// from a write request.
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
// The five rights from DELETE to SYNCHRONIZE together: 0x10000 + 0x20000 + 0x40000 + 0x80000 +
// 0x100000 = 0x1F0000.
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;

// Win32 status codes the program and its tools can meet.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
// The list is not strictly in numeric order, so search by name and by value before adding a code.
constexpr DWORD ERROR_FILE_CORRUPT = 1392;
// Distinct from ERROR_NOT_ENOUGH_MEMORY (8); a test for lack of memory has to consider both.
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_INVALID_DRIVE = 15;
constexpr DWORD ERROR_CURRENT_DIRECTORY = 16;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_CANNOT_MAKE = 82;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
// A full disk has two codes, this one and ERROR_HANDLE_DISK_FULL (39).
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
// LoadCodeModule reports this in place of ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
// CodeModuleSymbol also sets this for a null module or name, and for a module that LoadCodeModule
// did not load.
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_RECOVERED = 1014;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_NOT_REGISTRY_FILE = 1017;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_EXCEPTION_IN_SERVICE = 1064;
constexpr DWORD ERROR_POSSIBLE_DEADLOCK = 1131;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
