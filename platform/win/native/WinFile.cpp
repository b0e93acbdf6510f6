// Native Win32: files and directories of kernel32 on the real file system.
#include "platform/win/WinFile.h"

#include "platform/win/HandleTable.h"
#include "platform/win/native/System.h"

// Passes file, directory, search and path calls to the system with their arguments unchanged, and
// hands back its result directly. The wrappers do no work after the system call, so a caller can
// read the last error right after a failure. CloseHandle is the exception in its routing: it asks
// the platform layer's handle table first and turns to the system only when the handle is not
// found there.
BOOL CreateDirectory(LPCSTR path, void* securityAttributes)
{
    return sys::CreateDirectoryA(path, securityAttributes);
}

BOOL RemoveDirectory(LPCSTR path)
{
    return sys::RemoveDirectoryA(path);
}

BOOL DeleteFile(LPCSTR path)
{
    return sys::DeleteFileA(path);
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    return sys::CopyFileA(existing, target, failIfExists);
}

BOOL MoveFile(LPCSTR existing, LPCSTR target)
{
    return sys::MoveFileA(existing, target);
}

BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags)
{
    // The flags go through untranslated, so the header's constant must have the system's value; a
    // mismatch stops the build.
    static_assert(MOVEFILE_REPLACE_EXISTING == sys::MoveReplaceExisting);
    return sys::MoveFileExA(existing, target, flags);
}

DWORD GetFileAttributes(LPCSTR path)
{
    return sys::GetFileAttributesA(path);
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes)
{
    return sys::SetFileAttributesA(path, attributes);
}

HANDLE CreateFile(LPCSTR path, DWORD access, DWORD shareMode, void* securityAttributes, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile)
{
    return sys::CreateFileA(path, access, shareMode, securityAttributes, disposition, flagsAndAttributes,
                            templateFile);
}

// At the end of a file a synchronous read succeeds with *read set to 0, so loops must test the
// count as well as the result.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void* overlapped)
{
    return sys::ReadFile(file, buffer, toRead, read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void* overlapped)
{
    return sys::WriteFile(file, buffer, toWrite, written, overlapped);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    return sys::SetFilePointer(file, distance, distanceHigh, method);
}

// The result is only the low half of the size: a file of 4 GiB plus 10 bytes returns 10 and stores
// 1 in *sizeHigh.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    return sys::GetFileSize(file, sizeHigh);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    return sys::GetFileTime(file, creation, lastAccess, lastWrite);
}

// A null time pointer leaves that time of the file as it is.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    return sys::SetFileTime(file, creation, lastAccess, lastWrite);
}

// The class library's threads live in the platform layer's own handle table; every other
// handle is the system's.
BOOL CloseHandle(HANDLE handle)
{
    // The table must be asked first: a handle found there is not the system's and must not be
    // passed on to it.
    if (win::UnregisterHandle(handle))
        return TRUE;
    return sys::CloseHandle(handle);
}

// A search handle is released with FindClose, not with CloseHandle.
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data)
{
    return sys::FindFirstFileA(pattern, data);
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data)
{
    return sys::FindNextFileA(find, data);
}

BOOL FindClose(HANDLE find)
{
    return sys::FindClose(find);
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer)
{
    return sys::GetCurrentDirectoryA(size, buffer);
}

BOOL SetCurrentDirectory(LPCSTR path)
{
    return sys::SetCurrentDirectoryA(path);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return sys::GetSystemDirectoryA(buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return sys::GetWindowsDirectoryA(buffer, size);
}

DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    return sys::GetFullPathNameA(path, size, buffer, filePart);
}
