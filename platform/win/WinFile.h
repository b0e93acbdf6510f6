// Win32 file and directory functions over the machine root (Windows paths, ANSI texts).
#pragma once

#include "platform/win/WinTypes.h"

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// CreateFile access, share and disposition values.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// Each function sets the last error on failure, with the Win32 code.
BOOL CreateDirectory(LPCSTR path, void* securityAttributes);
BOOL RemoveDirectory(LPCSTR path);
BOOL DeleteFile(LPCSTR path);
BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists);
BOOL MoveFile(LPCSTR existing, LPCSTR target);
// MOVEFILE_REPLACE_EXISTING replaces a file at the target in one step (never a directory or a
// read-only file), so a reader sees either the old file or the new one.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags);
DWORD GetFileAttributes(LPCSTR path);
// The program only reads attributes; the tests set them (read-only files and
// directories for the failure paths).
BOOL SetFileAttributes(LPCSTR path, DWORD attributes);

HANDLE CreateFile(LPCSTR path, DWORD access, DWORD shareMode, void* securityAttributes, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void* overlapped);
// Only the tests call SetFilePointer and GetFileSize, to check where ReadFile
// and WriteFile leave a handle.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
// Closes any handle of the platform layer (files, find handles, processes, ...).
BOOL CloseHandle(HANDLE handle);

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// The process's current directory is kept by the platform layer (one per drive, as on Windows).
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
// Only the tests call GetWindowsDirectory, to check the machine's layout that
// GetSystemDirectory's answer lies in.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
