// The package archive appended to the setup executable: its index, member lookup and extraction.
#pragma once

#include <cstdint>

#include "platform/win/Crt.h"
#include "platform/win/WinTypes.h"

// The in-memory index of the package archive; the four arrays are parallel, one entry a member.
struct PackageArchiveIndex {
    uint32_t FirstMemberOffset = 0;  // > 0 while an index is loaded
    uint16_t MemberCount = 0;
    char** Names = nullptr;          // NUL-terminated names as stored
    uint32_t* StoredSizes = nullptr;
    FILETIME* FileTimes = nullptr;
    uint32_t* DataOffsets = nullptr;  // absolute offset of each member's first stored byte
};

// Reads the archive of the file at `path` into `archive`. 0, or -1/-2/-3 recorded in ErrorState.
[[nodiscard]] int LoadArchiveIndex(const char* path, PackageArchiveIndex& archive);
// 0 and the member's entries, or -1 (recorded) when no member has that name (compared without case).
[[nodiscard]] int FindArchiveMember(const char* name, const PackageArchiveIndex& archive, uint32_t* dataOffset,
                                    uint32_t* storedSize, FILETIME* fileTime);
// Releases the names and arrays and empties the record (so a second release does nothing).
void FreeArchiveIndex(PackageArchiveIndex& archive);

// The failure of a member that does not match the package's checksum member (a damaged package):
// ExtractArchiveMember records it with this code and line, and DamagedMemberName names the member.
constexpr int32_t MemberDamagedCode = -25;
constexpr int32_t MemberDamagedLine = 237;
const char* DamagedMemberName();
// With a checksum member: -25 (recorded as by ExtractArchiveMember) when `name` is listed there but
// its entry is not found or carries another time stamp, so that a damaged index entry is not taken
// for a member the package never had; else 0.
[[nodiscard]] int CheckMemberEntry(const PackageArchiveIndex& archive, const char* name);

// Writes member `name` to `targetPath` (a full Windows path), decoding it when `compressed` is non-zero.
// 0, -24 (no such member), -3 (target, seek, read or write failure; a full disk leaves
// ERROR_DISK_FULL as the last error) or the decoder's 1 (wrong signature, damaged stream); with a
// checksum member, -25 (MemberDamagedCode) for a member whose decoded bytes, size or time stamp
// differ from it or whose listed name is not found (the target is then removed).
// A failure after writing began removes the target, so no cut-off or made-up file stays behind;
// a wrong signature leaves the empty target.
[[nodiscard]] int ExtractArchiveMember(const PackageArchiveIndex& archive, const char* name, crt::FILE* package,
                                       const char* targetPath, int16_t compressed);
// Creates a directory and its missing parents; 0 when it exists afterwards. The current drive and
// directory are the same afterwards. A path of more than 259 characters is refused (non-zero, last
// error ERROR_FILENAME_EXCED_RANGE).
int CreateDirectoryPath(const char* path);
// "%s\%s" of DestDir and a relative path, in a shared 260-byte buffer that each call overwrites.
// A result of more than 259 characters is never cut: the buffer is then empty and the last error
// is ERROR_FILENAME_EXCED_RANGE, so a caller that goes on fails to open "" instead of a wrong file.
const char* DestFilePath(const char* relativePath);
// Sets creation, last-access and last-write time of an existing file; non-zero on success.
BOOL SetFileTimes(const char* path, const FILETIME& time);
