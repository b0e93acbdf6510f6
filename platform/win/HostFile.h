// Internal to the platform layer: host files with Windows attributes, creation times and status codes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/win/WinFile.h"

namespace win::detail {

// The Win32 status code of a host errno value.
DWORD ErrorFromErrno(int error);
// ERROR_FILE_NOT_FOUND when the parent directory of a missing `hostPath`
// exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& hostPath);
std::string HostParent(const std::string& hostPath);

// Attributes are kept in the extended attribute user.velmorix.attr. Where the
// file system has no extended attributes, only the read-only bit survives, as
// the missing owner-write permission bit.
DWORD AttributesOf(const std::string& hostPath, const struct stat& st);
bool StoreAttributes(const std::string& hostPath, DWORD attributes);
bool IsReadOnly(const std::string& hostPath, const struct stat& st);
// Whether the directory that holds `hostPath` is marked read-only (no entries may be created or removed).
bool ParentIsReadOnly(const std::string& hostPath);

// 100 ns ticks since 1601 as one number, and back.
uint64_t Ticks(const FILETIME& time);
FILETIME FileTimeOf(uint64_t ticks);
FILETIME FileTimeFromTimespec(const struct timespec& time);
struct timespec TimespecFromFileTime(const FILETIME& time);
FILETIME Now();

// The creation time: user.velmorix.ctime, else the host's birth time, else the last write time.
FILETIME CreationTimeOf(int fd, const struct stat& st);
bool StoreCreationTime(int fd, const FILETIME& time);

// How a file is to be opened, in CreateFile's terms.
struct OpenRequest {
    bool read = false;
    bool write = false;
    bool append = false;
    DWORD disposition = OPEN_EXISTING;
    DWORD attributes = 0;  // of a newly created file
};

struct OpenResult {
    int fd = -1;
    bool existed = false;
    std::string hostPath;
};

// Opens or creates the file behind a Windows path with the layer's rules
// (read-only files and directories, directories refused, creation time kept).
bool OpenHostFile(const char* windowsPath, const OpenRequest& request, OpenResult& result, DWORD& error);

}  // namespace win::detail
