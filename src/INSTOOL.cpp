// The package archive appended to the setup executable: its index, member lookup and extraction.
#include "src/INSTOOL.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "src/Crc32.h"
#include "src/ErrorState.h"
#include "src/MemberChecks.h"
#include "src/LZHUF.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr const char kModule[] = "INSTOOL";
// The marker that opens every member: 11 characters and a NUL.
constexpr char kMemberMarker[12] = "AHRIGSEYO)=";
constexpr size_t kTrailerSize = 6;
constexpr size_t kPathCapacity = 260;  // a Windows path of at most 259 characters and its NUL

// Line numbers of the failure records, one per failing check.
constexpr int kLineOpen = 29;
constexpr int kLineAllocate = 49;
constexpr int kLineSeekFirst = 59;
constexpr int kLineFormat = 95;
constexpr int kLineNotFound = 120;
constexpr int kLineNoMember = 175;
constexpr int kLineStoredCreate = 193;
constexpr int kLineStoredSeek = 197;
constexpr int kLineStoredCopy = 203;      // the stored bytes cannot be read or written
constexpr int kLineStoredClose = 205;
constexpr int kLineCompressedCreate = 219;
constexpr int kLineCompressedSeek = 223;
constexpr int kLineCompressedClose = 229;

bool ReadExact(crt::FILE* file, void* buffer, size_t size)
{
    return crt::fread(buffer, 1, size, file) == size;
}

uint32_t LittleEndian32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void ReleaseArrays(PackageArchiveIndex& archive)
{
    delete[] archive.Names;
    delete[] archive.StoredSizes;
    delete[] archive.FileTimes;
    delete[] archive.DataOffsets;
}

void ZeroRecord(PackageArchiveIndex& archive)
{
    archive = PackageArchiveIndex{};
}

// Reads the member headers that follow the current position into the index; false on any
// format fault (the names read so far stay in the index for the caller to release).
bool ReadMembers(crt::FILE* file, PackageArchiveIndex& archive, long trailerPosition)
{
    for (unsigned i = 0; i < archive.MemberCount; ++i) {
        char marker[sizeof kMemberMarker];
        if (!ReadExact(file, marker, sizeof marker) || marker[sizeof marker - 1] != '\0' ||
            std::strcmp(marker, kMemberMarker) != 0)
            return false;

        uint8_t field[8];
        if (!ReadExact(file, field, 4))
            return false;
        const uint32_t nameLength = LittleEndian32(field);
        // A length beyond the rest of the archive cannot be real; refusing it also keeps a foreign
        // file from making us allocate gigabytes.
        const long position = crt::ftell(file);
        if (position < 0 || position > trailerPosition ||
            nameLength > static_cast<unsigned long>(trailerPosition - position))
            return false;
        // The name is kept NUL-terminated even when the stored bytes hold no NUL.
        char* name = new (std::nothrow) char[nameLength + size_t{1}];
        if (name == nullptr)
            return false;
        archive.Names[i] = name;
        if (!ReadExact(file, name, nameLength))
            return false;
        name[nameLength] = '\0';

        if (!ReadExact(file, field, 8))
            return false;
        archive.FileTimes[i].dwLowDateTime = LittleEndian32(field);
        archive.FileTimes[i].dwHighDateTime = LittleEndian32(field + 4);
        if (!ReadExact(file, field, 4))
            return false;
        archive.StoredSizes[i] = LittleEndian32(field);

        // The data must lie before the trailer and be addressable by a 32-bit offset.
        const long data = crt::ftell(file);
        if (data < 0 || data > trailerPosition || static_cast<unsigned long long>(data) > UINT32_MAX ||
            archive.StoredSizes[i] > static_cast<unsigned long>(trailerPosition - data))
            return false;
        archive.DataOffsets[i] = static_cast<uint32_t>(data);
        if (crt::fseek(file, static_cast<long>(archive.StoredSizes[i]), crt::SEEK_CUR_) != 0)
            return false;
    }
    return crt::ftell(file) == trailerPosition;
}

// Changes whenever an index is loaded or freed, so that a remembered look-up never outlives it.
std::atomic<unsigned> IndexGeneration{0};

// The last member found by this thread: the copy worker looks each member up twice in a row (the
// overwrite check, then the extraction), and the second time costs one comparison.
struct FoundMember {
    const PackageArchiveIndex* archive = nullptr;
    const void* names = nullptr;
    unsigned count = 0;
    unsigned generation = 0;
    unsigned index = 0;
};
thread_local FoundMember LastFound;

int FindMember(const PackageArchiveIndex& archive, const char* name)
{
    if (name == nullptr || archive.Names == nullptr)
        return -1;
    const unsigned generation = IndexGeneration.load();
    if (LastFound.archive == &archive && LastFound.names == archive.Names && LastFound.count == archive.MemberCount &&
        LastFound.generation == generation && archive.Names[LastFound.index] != nullptr &&
        crt::_stricmp(name, archive.Names[LastFound.index]) == 0)
        return static_cast<int>(LastFound.index);
    for (unsigned i = 0; i < archive.MemberCount; ++i) {
        if (archive.Names[i] != nullptr && crt::_stricmp(name, archive.Names[i]) == 0) {
            LastFound = FoundMember{&archive, archive.Names, archive.MemberCount, generation, i};
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The checksum member of the index loaded last (velpack build writes it), for that index only.
struct LoadedChecks {
    const PackageArchiveIndex* archive = nullptr;
    unsigned generation = 0;
    MemberCheckTable checks;
};
LoadedChecks Checks;
std::string DamagedMember;

// The member's check, or null when the package has no checksum member (or the name is not in it).
const MemberCheck* CheckOf(const PackageArchiveIndex& archive, const char* name)
{
    if (Checks.archive != &archive || Checks.generation != IndexGeneration.load() || name == nullptr)
        return nullptr;
    const auto found = Checks.checks.find(MemberCheckKey(name));
    return found == Checks.checks.end() ? nullptr : &found->second;
}

// A member that does not match its check: recorded with its name, ERROR_FILE_CORRUPT as the reason.
int Damaged(const char* name)
{
    DamagedMember = name;
    SetLastError(ERROR_FILE_CORRUPT);
    return SetError(MemberDamagedCode, kModule, MemberDamagedLine);
}

// Reads and parses the checksum member of a loaded index; true when there is none.
bool LoadChecks(crt::FILE* file, const PackageArchiveIndex& archive)
{
    Checks = LoadedChecks{};
    const int member = FindMember(archive, MemberChecksName);
    if (member < 0)
        return true;
    const uint32_t size = archive.StoredSizes[member];
    if (size > (16u << 20) || crt::fseek(file, static_cast<long>(archive.DataOffsets[member]), crt::SEEK_SET_) != 0)
        return false;
    std::string text(size, '\0');
    if (!ReadExact(file, text.data(), size))
        return false;
    MemberCheckTable checks;
    if (!ParseMemberChecks(text, checks))
        return false;
    Checks.archive = &archive;
    Checks.generation = IndexGeneration.load();
    Checks.checks = std::move(checks);
    return true;
}

// Counts and checksums what the decoder writes.
struct WrittenBytes {
    uint32_t crc = 0;
    uint64_t size = 0;
};

void NoteWritten(void* context, const void* data, size_t size)
{
    auto* written = static_cast<WrittenBytes*>(context);
    written->crc = Crc32(written->crc, data, size);
    written->size += size;
}

// The current directory, or an empty text when it does not fit a Windows path.
void RememberDirectory(char (&saved)[kPathCapacity])
{
    if (crt::_getcwd(saved, static_cast<int>(kPathCapacity)) == nullptr)
        saved[0] = '\0';
}

int DriveNumber(char letter)
{
    return std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
}

void RestoreDirectory(const char (&saved)[kPathCapacity])
{
    if (saved[0] == '\0')
        return;
    if (saved[1] == ':')
        crt::_chdrive(DriveNumber(saved[0]));
    crt::_chdir(saved);
}

// Copies the stored bytes of a member into the target as they are; false when the package ends
// before them or a write fails (the last error then gives the system's reason).
bool CopyStored(crt::FILE* package, crt::FILE* target, uint32_t size)
{
    static uint8_t block[65536];
    while (size > 0) {
        const size_t want = size < sizeof block ? size : sizeof block;
        const size_t got = crt::fread(block, 1, want, package);
        if (got != want) {
            if (!crt::ferror(package))
                SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        if (crt::fwrite(block, 1, got, target) != got)
            return false;
        size -= static_cast<uint32_t>(got);
    }
    return true;
}

// Removes what a failed extraction wrote, keeping the failure's system reason as the last error.
void RemovePartialTarget(const char* targetPath)
{
    const DWORD reason = GetLastError();
    (void)DeleteFile(targetPath);
    SetLastError(reason);
}

}  // namespace

int LoadArchiveIndex(const char* path, PackageArchiveIndex& archive)
{
    IndexGeneration.fetch_add(1);
    crt::FILE* file = crt::fopen(path, "rb");
    if (file == nullptr)
        return SetError(-3, kModule, kLineOpen);

    auto formatFailure = [&]() {
        if (archive.Names != nullptr) {
            for (unsigned i = 0; i < archive.MemberCount && archive.Names[i] != nullptr; ++i)
                delete[] archive.Names[i];
        }
        ReleaseArrays(archive);
        crt::fclose(file);
        ZeroRecord(archive);
        return SetError(-1, kModule, kLineFormat);
    };

    // A file too short to hold the trailer is a format fault like any other foreign file.
    uint8_t trailer[kTrailerSize];
    const long trailerPosition = crt::fseek(file, -static_cast<long>(kTrailerSize), crt::SEEK_END_) == 0
                                     ? crt::ftell(file)
                                     : -1;
    if (trailerPosition < 0 || !ReadExact(file, trailer, sizeof trailer)) {
        archive.Names = nullptr;
        archive.StoredSizes = nullptr;
        archive.FileTimes = nullptr;
        archive.DataOffsets = nullptr;
        archive.MemberCount = 0;
        return formatFailure();
    }
    archive.FirstMemberOffset = LittleEndian32(trailer);
    archive.MemberCount = static_cast<uint16_t>(trailer[4] | trailer[5] << 8);

    const size_t count = archive.MemberCount;
    archive.Names = new (std::nothrow) char*[count];
    archive.StoredSizes = new (std::nothrow) uint32_t[count];
    archive.FileTimes = new (std::nothrow) FILETIME[count];
    archive.DataOffsets = new (std::nothrow) uint32_t[count];
    if (!archive.Names || !archive.StoredSizes || !archive.FileTimes || !archive.DataOffsets) {
        ReleaseArrays(archive);
        crt::fclose(file);
        ZeroRecord(archive);
        return SetError(-2, kModule, kLineAllocate);
    }

    if (crt::fseek(file, static_cast<long>(archive.FirstMemberOffset), crt::SEEK_SET_) != 0) {
        ReleaseArrays(archive);
        crt::fclose(file);
        ZeroRecord(archive);
        return SetError(-3, kModule, kLineSeekFirst);
    }
    for (size_t i = 0; i < count; ++i)
        archive.Names[i] = nullptr;

    if (!ReadMembers(file, archive, trailerPosition))
        return formatFailure();
    // A checksum member that cannot be read or is damaged itself: the package is no good.
    if (!LoadChecks(file, archive))
        return formatFailure();
    crt::fclose(file);
    return 0;
}

const char* DamagedMemberName()
{
    return DamagedMember.c_str();
}

int CheckMemberEntry(const PackageArchiveIndex& archive, const char* name)
{
    const MemberCheck* check = CheckOf(archive, name);
    if (check == nullptr)
        return 0;
    const int member = FindMember(archive, name);
    if (member < 0)
        return Damaged(name);
    const FILETIME& time = archive.FileTimes[member];
    if ((static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) != check->time)
        return Damaged(name);
    return 0;
}

int FindArchiveMember(const char* name, const PackageArchiveIndex& archive, uint32_t* dataOffset, uint32_t* storedSize,
                      FILETIME* fileTime)
{
    const int i = FindMember(archive, name);
    if (i < 0)
        return SetError(-1, kModule, kLineNotFound);
    if (dataOffset)
        *dataOffset = archive.DataOffsets[i];
    if (storedSize)
        *storedSize = archive.StoredSizes[i];
    if (fileTime)
        *fileTime = archive.FileTimes[i];
    return 0;
}

void FreeArchiveIndex(PackageArchiveIndex& archive)
{
    IndexGeneration.fetch_add(1);
    if (archive.Names != nullptr) {
        for (unsigned i = 0; i < archive.MemberCount; ++i)
            delete[] archive.Names[i];
    }
    ReleaseArrays(archive);
    // Empty again, so that a second release or a lookup after it cannot reach freed memory.
    ZeroRecord(archive);
}

int ExtractArchiveMember(const PackageArchiveIndex& archive, const char* name, crt::FILE* package,
                         const char* targetPath, int16_t compressed)
{
    const int member = FindMember(archive, name);
    if (member < 0) {
        // A name the checksum member lists was packed: its entry is damaged, not missing.
        if (CheckOf(archive, name) != nullptr)
            return Damaged(name);
        SetLastError(ERROR_FILE_NOT_FOUND);  // the reason of the error box: no such member
        return SetError(-24, kModule, kLineNoMember);
    }
    const uint32_t offset = archive.DataOffsets[member];
    const uint32_t size = archive.StoredSizes[member];
    const FILETIME time = archive.FileTimes[member];

    // Make the target's directory; whether that worked shows when the target is created.
    const char* lastSeparator = std::strrchr(targetPath, '\\');
    if (lastSeparator != nullptr) {
        const size_t length = static_cast<size_t>(lastSeparator - targetPath);
        if (length < kPathCapacity) {
            char directory[kPathCapacity];
            std::memcpy(directory, targetPath, length);
            directory[length] = '\0';
            char saved[kPathCapacity];
            RememberDirectory(saved);
            CreateDirectoryPath(directory);
            if (saved[0] != '\0')
                crt::_chdir(saved);
        }
    }

    crt::FILE* target = crt::fopen(targetPath, "wb");
    if (compressed == 0) {
        if (target == nullptr)
            return SetError(-3, kModule, kLineStoredCreate);
        if (crt::fseek(package, static_cast<long>(offset), crt::SEEK_SET_) != 0) {
            crt::fclose(target);
            return SetError(-3, kModule, kLineStoredSeek);
        }
        // A copy or close that fails (a full disk) leaves no cut-off file behind.
        if (!CopyStored(package, target, size)) {
            crt::fclose(target);
            RemovePartialTarget(targetPath);
            return SetError(-3, kModule, kLineStoredCopy);
        }
        if (crt::fclose(target) != 0) {
            RemovePartialTarget(targetPath);
            return SetError(-3, kModule, kLineStoredClose);
        }
        SetFileTimes(targetPath, time);
        return 0;
    }
    if (target == nullptr)
        return SetError(-3, kModule, kLineCompressedCreate);
    if (crt::fseek(package, static_cast<long>(offset), crt::SEEK_SET_) != 0) {
        crt::fclose(target);
        return SetError(-3, kModule, kLineCompressedSeek);
    }
    // With a checksum member the decoded bytes are checked as they are written.
    const MemberCheck* check = CheckOf(archive, name);
    WrittenBytes written;
    if (check != nullptr)
        crt::SetWriteObserver(target, NoteWritten, &written);
    int result = LzhufDecode(package, target, size);
    crt::SetWriteObserver(target, nullptr, nullptr);
    const uint64_t ticks = static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    if (check != nullptr && (result == 1 || (result == 0 && (written.crc != check->crc ||
                                                               written.size != check->size || ticks != check->time)))) {
        crt::fclose(target);
        (void)DeleteFile(targetPath);
        return Damaged(name);
    }
    const bool closed = crt::fclose(target) == 0;
    if (result == 0 && !closed) {
        RemovePartialTarget(targetPath);
        return SetError(-3, kModule, kLineCompressedClose);
    }
    // A damaged member or a failed write leaves no cut-off or made-up file behind; a wrong
    // signature has written nothing and leaves the empty target.
    if (result != 0) {
        int32_t line = 0;
        GetError(nullptr, nullptr, &line);
        if (line != LzhufSignatureLine)
            RemovePartialTarget(targetPath);
        if (result == 1)
            SetLastError(ERROR_FILE_CORRUPT);  // the member's data is damaged: the error box says so
        return result;
    }
    SetFileTimes(targetPath, time);
    return result;
}

int CreateDirectoryPath(const char* path)
{
    if (std::strlen(path) >= kPathCapacity) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    if (std::strchr(path, '\\') == nullptr)
        return crt::_mkdir(path);
    if (crt::_mkdir(path) == 0)
        return 0;

    char saved[kPathCapacity];
    RememberDirectory(saved);
    if (path[0] != '\0' && path[1] == ':') {
        const int result = crt::_chdrive(DriveNumber(path[0]));
        if (result != 0)
            return result;
    }
    // Every prefix up to a backslash, from the left; existing ones (and "C:") fail harmlessly.
    char prefix[kPathCapacity];
    for (const char* p = std::strchr(path, '\\'); p != nullptr; p = std::strchr(p + 1, '\\')) {
        const size_t length = static_cast<size_t>(p - path);
        std::memcpy(prefix, path, length);
        prefix[length] = '\0';
        crt::_mkdir(prefix);
    }
    crt::_mkdir(path);
    const bool entered = crt::_chdir(path) == 0;
    RestoreDirectory(saved);
    return entered ? 0 : -1;
}

const char* DestFilePath(const char* relativePath)
{
    // A result that does not fit a Windows path is refused with an empty text, so that nothing
    // is ever made of a cut-off path.
    static char buffer[kPathCapacity];
    const int length = std::snprintf(buffer, sizeof buffer, "%s\\%s", static_cast<const char*>(DestDir),
                                     relativePath ? relativePath : "");
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) {
        buffer[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
    return buffer;
}

BOOL SetFileTimes(const char* path, const FILETIME& time)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL set = SetFileTime(file, &time, &time, &time);
    CloseHandle(file);
    return set;
}
