// Host files with Windows attributes, creation times and status codes.
#include "platform/win/HostFile.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/win/Machine.h"
#include "platform/win/MachineState.h"
#include "platform/win/WinFile.h"

namespace win::detail {

namespace {

// Gives host files the attributes, times and status codes of Windows. What the host cannot express
// is kept in two extended attributes, and the permission bits and host times stand in where these
// are missing. OpenHostFile ties the parts together: it maps the path, checks the attributes of
// the file or its parent, opens the descriptor and, for a new file, stores the creation time and
// attributes. Failures there come back as Win32 codes in its error argument.
constexpr const char* AttributeName = "user.velmorix.attr";
constexpr const char* CreationName = "user.velmorix.ctime";
// FILETIME of 1 January 1970 UTC.
constexpr uint64_t UnixEpochTicks = 116444736000000000ULL;
// The attributes we keep; the directory bit always comes from the host.
constexpr DWORD StoredAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool ReadStoredAttributes(const std::string& hostPath, DWORD& attributes)
{
    // The value is decimal text: "33" means read-only (1) and archive (32). One byte is held back
    // for the terminating null, which getxattr does not add.
    char text[16];
    ssize_t n = getxattr(hostPath.c_str(), AttributeName, text, sizeof text - 1);
    if (n <= 0) {
        return false;
    }
    text[n] = '\0';
    attributes = static_cast<DWORD>(std::strtoul(text, nullptr, 10)) & StoredAttributes;
    return true;
}

// Opens without touching the last-access time (as Windows leaves it by default), where the host lets us.
int OpenNoAccessTime(const std::string& hostPath, int flags, mode_t mode)
{
    int fd = open(hostPath.c_str(), flags | O_NOATIME, mode);
    // The host refuses O_NOATIME with EPERM to anyone but the file's owner or a privileged
    // process. The second try then opens the file normally and may move its access time.
    if (fd < 0 && errno == EPERM) {
        fd = open(hostPath.c_str(), flags, mode);
    }
    return fd;
}

}  // namespace

// Translates codes one by one without looking at the path. ENOENT therefore means a missing file
// here; MissingError is the one that tells a missing directory apart.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EIO: return ERROR_GEN_FAILURE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

// Works on the text alone: "/a/b" gives "/a", while "/a" and a name without a slash give "/".
std::string HostParent(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return hostPath.substr(0, slash);
}

DWORD MissingError(const std::string& hostPath)
{
    struct stat st;
    if (stat(HostParent(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

DWORD AttributesOf(const std::string& hostPath, const struct stat& st)
{
    DWORD attributes = 0;
    bool stored = ReadStoredAttributes(hostPath, attributes);
    // A file without a stored value counts as archive, as a new file does on Windows. A stored 0
    // is respected and ends as FILE_ATTRIBUTE_NORMAL below.
    if (!stored && !S_ISDIR(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_ARCHIVE;
    }
    // A missing owner-write bit adds read-only to whatever is stored: a file of mode 0444 without
    // a stored value gives archive and read-only, 0x21.
    if ((st.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool StoreAttributes(const std::string& hostPath, DWORD attributes)
{
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) {
        return false;
    }
    std::string text = std::to_string(attributes & StoredAttributes);
    // Without extended attributes the permission bits below still carry the read-only bit.
    setxattr(hostPath.c_str(), AttributeName, text.data(), text.size(), 0);
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes all three write bits, while clearing it gives back only the
    // owner's: 0664 becomes 0444, and 0444 becomes 0644.
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (wanted != mode && chmod(hostPath.c_str(), wanted) != 0) {
        return false;
    }
    return true;
}

bool IsReadOnly(const std::string& hostPath, const struct stat& st)
{
    return (AttributesOf(hostPath, st) & FILE_ATTRIBUTE_READONLY) != 0;
}

bool ParentIsReadOnly(const std::string& hostPath)
{
    std::string parent = HostParent(hostPath);
    struct stat st;
    // A parent that cannot be examined counts as not read-only, so the caller's own operation
    // reports the error.
    return stat(parent.c_str(), &st) == 0 && IsReadOnly(parent, st);
}

uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

FILETIME FileTimeFromTimespec(const struct timespec& time)
{
    // One tick is 100 ns: 1 s and 500 ns make 10000000 + 5 ticks, added to UnixEpochTicks.
    // Nanoseconds below a full tick are dropped.
    int64_t ticks = static_cast<int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100 +
                    static_cast<int64_t>(UnixEpochTicks);
    // Times before tick 0 cannot be held in the unsigned FILETIME and become 0.
    return FileTimeOf(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

struct timespec TimespecFromFileTime(const FILETIME& time)
{
    // The top bit is masked off so that the value fits a signed number; the difference is negative
    // for times before the Unix epoch.
    int64_t ticks = static_cast<int64_t>(Ticks(time) & 0x7FFFFFFFFFFFFFFFULL) - static_cast<int64_t>(UnixEpochTicks);
    int64_t seconds = ticks / 10000000;
    int64_t rest = ticks % 10000000;
    // Division rounds towards zero, but tv_nsec must not be negative. One tick before the epoch
    // gives seconds 0 and rest -1, which turn into -1 s and 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    struct timespec out;
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

FILETIME Now()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now);
}

FILETIME CreationTimeOf(int fd, const struct stat& st)
{
    unsigned char bytes[8];
    // A value of any other size is ignored and the host's times are used instead.
    if (fgetxattr(fd, CreationName, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
        uint64_t ticks = 0;
        // Reads the bytes lowest first, as StoreCreationTime writes them, so the value does not
        // depend on the host's byte order.
        for (int i = 7; i >= 0; --i) {
            ticks = (ticks << 8) | bytes[i];
        }
        return FileTimeOf(ticks);
    }
    struct statx sx;
    // A successful statx does not mean that the file system knows a birth time; the returned mask
    // tells.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec birth;
        birth.tv_sec = sx.stx_btime.tv_sec;
        birth.tv_nsec = sx.stx_btime.tv_nsec;
        return FileTimeFromTimespec(birth);
    }
    return FileTimeFromTimespec(st.st_mtim);
}

bool StoreCreationTime(int fd, const FILETIME& time)
{
    uint64_t ticks = Ticks(time);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(ticks >> (8 * i));
    }
    return fsetxattr(fd, CreationName, bytes, sizeof bytes, 0) == 0;
}

bool OpenHostFile(const char* windowsPath, const OpenRequest& request, OpenResult& result, DWORD& error)
{
    if (windowsPath == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::string host;
    if (!HostPathFromWindows(windowsPath, host, error)) {
        return false;
    }
    int flags = O_CLOEXEC;
    if (request.read && request.write) {
        flags |= O_RDWR;
    } else if (request.write) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    if (request.append) {
        flags |= O_APPEND;
    }
    bool truncate = request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING;
    // Reading is allowed everywhere; writing, truncating and creating only on the machine's drives.
    const bool mayChange = MayChange(host);
    // Comes straight before the errno test further down; a call put between a failed stat and that
    // test could change errno.
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        if (request.disposition == CREATE_NEW) {
            error = ERROR_FILE_EXISTS;
            return false;
        }
        // Checked here because the host knows nothing of a stored read-only attribute and would
        // let the open succeed.
        if ((request.write || truncate) && (!mayChange || IsReadOnly(host, st))) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        if (truncate) {
            // O_TRUNC needs write access on the host, so a read-only request that truncates is
            // opened for both.
            if (!request.write) {
                flags = (flags & ~O_ACCMODE) | O_RDWR;
            }
            flags |= O_TRUNC;
        }
        // The mode is 0 because O_CREAT is not among the flags on this path.
        int fd = OpenNoAccessTime(host, flags, 0);
        if (fd < 0) {
            error = ErrorFromErrno(errno);
            return false;
        }
        result.fd = fd;
        result.existed = true;
        result.hostPath = std::move(host);
        return true;
    }
    if (errno != ENOENT) {
        error = ErrorFromErrno(errno);
        return false;
    }
    if (request.disposition == OPEN_EXISTING || request.disposition == TRUNCATE_EXISTING) {
        error = MissingError(host);
        return false;
    }
    struct stat parent;
    std::string parentPath = HostParent(host);
    if (stat(parentPath.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    // A read-only directory takes no new entries in this layer, whatever the host's permissions
    // allow.
    if (!mayChange || IsReadOnly(parentPath, parent)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // O_EXCL makes the open fail if the file has appeared since the stat, so a file made by
    // another process is not taken for a new one.
    int fd = open(host.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        return false;
    }
    // Done while the file still has its write permission, which setting a user extended attribute
    // needs; StoreAttributes below may take it away.
    StoreCreationTime(fd, Now());
    DWORD attributes = request.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // Without requested attributes nothing is stored, because AttributesOf already reports archive
    // for such a file. A read-only request leaves this descriptor writable, since the host checks
    // permissions only at the open.
    if (attributes != 0) {
        StoreAttributes(host, attributes | FILE_ATTRIBUTE_ARCHIVE);
    }
    result.fd = fd;
    result.existed = false;
    result.hostPath = std::move(host);
    return true;
}

}  // namespace win::detail
