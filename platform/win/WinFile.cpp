// Win32 file and directory functions over the machine root.
#include "platform/win/WinFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/win/CodePage.h"
#include "platform/win/HandleTable.h"
#include "platform/win/HostFile.h"
#include "platform/win/Machine.h"
#include "platform/win/MachineState.h"
#include "platform/win/WinError.h"

using win::detail::WinPath;

namespace {

// An open file of CreateFile.
class FileObject : public win::HandleObject {
public:
    // Takes over `fd`: from here on only the destructor closes it. The two flags keep the access
    // the handle was opened with, and ReadFile, WriteFile and SetFileTime check them before
    // touching the descriptor.
    FileObject(int fd, bool read, bool write)
        : win::HandleObject(win::HandleKind::File), m_fd(fd), m_read(read), m_write(write)
    {
    }
    // Runs when the last shared_ptr goes. A call that has looked the handle up holds its own
    // reference, so the descriptor stays open until that call returns, even if the handle is
    // closed meanwhile.
    ~FileObject() override { close(m_fd); }

    // The descriptor is only lent. A caller must keep its shared_ptr while using it and must not
    // close it.
    int Fd() const { return m_fd; }
    bool CanRead() const { return m_read; }
    bool CanWrite() const { return m_write; }

private:
    int m_fd;
    bool m_read;
    bool m_write;
};

// The entries of one FindFirstFile enumeration, taken when it starts.
class FindObject : public win::HandleObject {
public:
    FindObject() : win::HandleObject(win::HandleKind::Find) {}

    // Filled completely by FindFirstFile before the handle is registered and not changed
    // afterwards, so later changes in the directory do not show up in a running enumeration.
    std::vector<WIN32_FIND_DATA> entries;
    // Index of the entry that FindNextFile hands out next. It equals entries.size() once the
    // enumeration is used up.
    size_t next = 0;
    // Guards `next`, so that two threads sharing one find handle do not get the same entry.
    std::mutex mutex;
};

// Always returns FALSE, so a BOOL function can set its error and leave in one statement. Functions
// that return a handle or a DWORD call SetLastError themselves, because their failure value
// differs.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Turns a Windows path into its parsed form and the host path behind it. On failure the last error
// is already set, so callers return their failure value without setting it again. On success the
// last error is left alone.
bool Resolve(LPCSTR path, WinPath& parsed, std::string& host)
{
    DWORD error = ERROR_SUCCESS;
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The order matters: HostPathOf works on what ParseWindowsPath filled in, and the short
    // circuit skips it when parsing failed. Either one reports its reason through `error`.
    if (!win::detail::ParseWindowsPath(path, parsed, error) || !win::detail::HostPathOf(parsed, host, error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

bool Resolve(LPCSTR path, std::string& host)
{
    WinPath parsed;
    return Resolve(path, parsed, host);
}

// Resolve for a change of the entry: outside the machine's own drives every change is denied.
bool ResolveForChange(LPCSTR path, WinPath& parsed, std::string& host)
{
    if (!Resolve(path, parsed, host)) {
        return false;
    }
    // Checked on the host path, after resolution, so the decision rests on where the path really
    // leads and not on how it was spelled.
    if (!win::detail::MayChange(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool ResolveForChange(LPCSTR path, std::string& host)
{
    WinPath parsed;
    return ResolveForChange(path, parsed, host);
}

// Copies `text` into a caller's buffer with the Win32 size rule: the length
// on success, the size needed (with the NUL) when the buffer is too small.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // The two results cannot be confused, since success is always less than `size` and the other
    // is always greater than or equal to it when a buffer is given. For "C:\WINDOWS" (10
    // characters) a size of 11 copies and returns 10, while a size of 10 writes nothing and
    // returns 11. A null buffer serves to ask for the size.
    if (buffer == nullptr || size < text.size() + 1) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Yields null for an unknown handle and for one of another kind, so a find handle passed to
// ReadFile is refused as invalid.
std::shared_ptr<FileObject> FileOf(HANDLE handle)
{
    return win::LookUpHandleAs<FileObject>(handle, win::HandleKind::File);
}

// Builds one find record from the entry at `host`, listed under `name`. The two are separate
// because the "." and ".." records need those names whatever the directory is called. False means
// the entry cannot be listed, and FindFirstFile then leaves it out instead of failing.
bool FindDataOf(const std::string& host, const std::string& name, WIN32_FIND_DATA& data)
{
    struct stat st;
    // stat follows symbolic links, so a link is listed with the type, size and times of its
    // target, and one whose target is gone is left out.
    if (stat(host.c_str(), &st) != 0) {
        return false;
    }
    std::string ansi = win::AnsiFromUtf8(name);
    // cFileName has room for MAX_PATH bytes including the NUL, so the longest name that fits has
    // MAX_PATH - 1. The length is taken after conversion, because that is the form stored.
    if (ansi.size() >= MAX_PATH) {
        return false;
    }
    // Clears the fields that are not set below, such as the reserved words and the alternate name,
    // and leaves the size of a directory at 0.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = win::detail::AttributesOf(host, st);
    FILETIME write = win::detail::FileTimeFromTimespec(st.st_mtim);
    data.ftLastWriteTime = write;
    data.ftLastAccessTime = win::detail::FileTimeFromTimespec(st.st_atim);
    // The write time stands in for the creation time when the file cannot be opened below, for
    // example for lack of read permission.
    data.ftCreationTime = write;
    // O_NONBLOCK keeps a listing from hanging: opening a FIFO for reading would otherwise wait for
    // a writer.
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        data.ftCreationTime = win::detail::CreationTimeOf(fd, st);
        close(fd);
    }
    if (!S_ISDIR(st.st_mode)) {
        uint64_t size = static_cast<uint64_t>(st.st_size);
        // The 64-bit size is split into two words: 5368709120 bytes (5 GiB) gives high 1 and low
        // 1073741824.
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::memcpy(data.cFileName, ansi.c_str(), ansi.size() + 1);
    return true;
}

// Matches a name against a pattern of "*" and "?" without regard to case.
bool MatchesPattern(const char* pattern, const char* name)
{
    // `star` is the last "*" seen and `resume` the place in the name where the text after that
    // star was last tried. Going back to the latest star alone is enough, so the match needs
    // neither recursion nor extra memory.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        // The star is tested before the literal comparison and first stands for no characters at
        // all; it grows only when a later mismatch comes back to it.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   win::detail::UpperAnsi(static_cast<unsigned char>(*pattern)) ==
                       win::detail::UpperAnsi(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // Lets the star take one more character and retries the rest of the pattern. With
            // "*ab" against "aab", the first "a" matches, "b" fails on the second "a", so the star
            // takes the first "a" and "ab" then matches the remainder.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, and only stars can match nothing: "a*" matches "a", while "a?" does
    // not.
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// Whether `host` is an entry that the layer lets no one remove or replace.
DWORD RemovalError(const std::string& host, const struct stat& st)
{
    // Both the entry's own read-only state and its parent's count, since removing an entry also
    // changes the directory that holds it. RemoveDirectory and DeleteFile share this rule.
    if (win::detail::IsReadOnly(host, st) || win::detail::ParentIsReadOnly(host)) {
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Copies from the current position of `from` to its end. When it returns false, errno still
// belongs to the failed read or write, and the caller must save it before its next system call.
bool CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        ssize_t done = 0;
        // write may accept fewer bytes than asked for, so the rest of the block is offered again
        // before more is read. Otherwise bytes would be missing from the middle of the copy.
        while (done < n) {
            ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

BOOL CreateDirectory(LPCSTR path, void* /*securityAttributes*/)
{
    std::string host;
    if (!ResolveForChange(path, host)) {
        return FALSE;
    }
    struct stat st;
    // Anything already at the path counts, a file as well as a directory.
    if (stat(host.c_str(), &st) == 0) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    struct stat parent;
    std::string parentPath = win::detail::HostParent(host);
    // Just one level is created. A missing parent, or one that is a file, is reported as a bad
    // path, which differs from the code for an existing target.
    if (stat(parentPath.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    if (win::detail::IsReadOnly(parentPath, parent)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (mkdir(host.c_str(), 0777) != 0) {
        // The parent was there a moment ago, so ENOENT means it vanished between the check and
        // mkdir; the caller gets the same code as for a parent missing from the start.
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : win::detail::ErrorFromErrno(errno));
    }
    // The creation time is attached through a descriptor, so the new directory is opened briefly.
    // A failure here does not undo or fail the creation.
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        win::detail::StoreCreationTime(fd, win::detail::Now());
        close(fd);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR path)
{
    WinPath parsed;
    std::string host;
    if (!ResolveForChange(path, parsed, host)) {
        return FALSE;
    }
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link to a directory is not taken for a
    // directory and ends in ERROR_DIRECTORY below.
    if (lstat(host.c_str(), &st) != 0) {
        return Fail(win::detail::MissingError(host));
    }
    if (!S_ISDIR(st.st_mode)) {
        return Fail(ERROR_DIRECTORY);
    }
    // No parts means the path names the root of a drive, which is never removed.
    if (parsed.parts.empty()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (DWORD error = RemovalError(host, st)) {
        return Fail(error);
    }
    // Windows holds the current directory open, so it cannot be removed.
    if (win::detail::IsCurrentDirectory(parsed)) {
        return Fail(ERROR_SHARING_VIOLATION);
    }
    if (rmdir(host.c_str()) != 0) {
        // POSIX allows rmdir to report a directory that still has entries as EEXIST, so in this
        // call that value means "not empty" and not "already exists".
        return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : win::detail::ErrorFromErrno(errno));
    }
    return TRUE;
}

BOOL DeleteFile(LPCSTR path)
{
    std::string host;
    if (!ResolveForChange(path, host)) {
        return FALSE;
    }
    struct stat st;
    // With lstat, and unlink below, a symbolic link is deleted itself and its target is untouched.
    // A link whose target is gone can be deleted too.
    if (lstat(host.c_str(), &st) != 0) {
        return Fail(win::detail::MissingError(host));
    }
    if (S_ISDIR(st.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (DWORD error = RemovalError(host, st)) {
        return Fail(error);
    }
    if (unlink(host.c_str()) != 0) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    return TRUE;
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    std::string from;
    // The source only has to resolve, as it is merely read. The target must also lie where changes
    // are allowed.
    if (!Resolve(existing, from)) {
        return FALSE;
    }
    std::string to;
    if (!ResolveForChange(target, to)) {
        return FALSE;
    }
    struct stat source;
    if (stat(from.c_str(), &source) != 0) {
        return Fail(win::detail::MissingError(from));
    }
    if (S_ISDIR(source.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat dest;
    if (stat(to.c_str(), &dest) == 0) {
        if (failIfExists) {
            return Fail(ERROR_FILE_EXISTS);
        }
        if (S_ISDIR(dest.st_mode) || win::detail::IsReadOnly(to, dest)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        // Two different paths can lead to the same file. This must be caught before the target is
        // opened, because CREATE_ALWAYS would empty the file before a byte of it was read.
        if (dest.st_dev == source.st_dev && dest.st_ino == source.st_ino) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    // Taken from the source before the target is opened, and stored on the target as the last
    // step.
    DWORD attributes = win::detail::AttributesOf(from, source);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    // Opening through the common path applies the rules for new files in read-only directories.
    win::detail::OpenRequest request;
    request.write = true;
    request.disposition = CREATE_ALWAYS;
    win::detail::OpenResult opened;
    DWORD error = ERROR_SUCCESS;
    if (!win::detail::OpenHostFile(target, request, opened, error)) {
        close(in);
        return Fail(error);
    }
    bool ok = CopyContent(in, opened.fd);
    // Saved at once, because the close calls that follow may overwrite errno before the error is
    // reported.
    int copyError = errno;
    close(in);
    if (ok) {
        // Set after the content, since each write would move the modification time again. The copy
        // thus carries the source's access and write times as they were before the copy read it.
        struct timespec times[2] = {source.st_atim, source.st_mtim};
        futimens(opened.fd, times);
    }
    close(opened.fd);
    if (!ok) {
        return Fail(win::detail::ErrorFromErrno(copyError));
    }
    // Goes by the host path that the open produced, after the descriptor is closed. It runs only
    // for a complete copy, and its result does not affect the success of the call.
    win::detail::StoreAttributes(opened.hostPath, attributes & ~FILE_ATTRIBUTE_DIRECTORY);
    return TRUE;
}

namespace {

// Common body of MoveFile and MoveFileEx; `replace` decides whether another file at the target is
// an error. Both ends must allow changes, since a move takes an entry from one directory and adds
// it to another.
BOOL MoveOrReplace(LPCSTR existing, LPCSTR target, bool replace)
{
    std::string from;
    if (!ResolveForChange(existing, from)) {
        return FALSE;
    }
    WinPath targetPath;
    std::string to;
    if (!ResolveForChange(target, targetPath, to)) {
        return FALSE;
    }
    struct stat source;
    if (lstat(from.c_str(), &source) != 0) {
        return Fail(win::detail::MissingError(from));
    }
    struct stat dest;
    if (lstat(to.c_str(), &dest) == 0) {
        // Device and inode together identify a file on the host. When both paths lead to the same
        // one, as in a change from "readme.txt" to "README.TXT", the target is not an obstacle and
        // the checks below let it pass.
        const bool sameEntry = dest.st_dev == source.st_dev && dest.st_ino == source.st_ino;
        if (!sameEntry && !replace) {
            return Fail(ERROR_ALREADY_EXISTS);
        }
        // A file is replaced in one step; a directory or a read-only file is not replaced.
        if (!sameEntry && (S_ISDIR(dest.st_mode) || S_ISDIR(source.st_mode) || win::detail::IsReadOnly(to, dest))) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        // Only the case of the name changes: take the new name as written.
        if (!targetPath.parts.empty()) {
            // Only the last part is taken from the argument, converted to the host's UTF-8; the
            // directory stays as it was resolved. Without this, rename could be given the old
            // spelling twice and change nothing.
            to = win::detail::HostParent(to) + "/" + win::Utf8FromAnsi(targetPath.parts.back());
        }
    }
    struct stat parent;
    std::string parentPath = win::detail::HostParent(to);
    if (stat(parentPath.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    // Both directories change, so neither may be read-only. The read-only state of the source
    // itself is not checked: a read-only file can be renamed.
    if (win::detail::ParentIsReadOnly(from) || win::detail::IsReadOnly(parentPath, parent)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // rename swaps the name in a single step, so a reader finds either the old file or the new one
    // at the target.
    if (rename(from.c_str(), to.c_str()) == 0) {
        return TRUE;
    }
    // EXDEV means that the two paths lie on different host file systems, the one case in which the
    // move goes on by other means.
    if (errno != EXDEV) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    // Another host file system: files move as a copy, directories cannot.
    if (S_ISDIR(source.st_mode)) {
        return Fail(ERROR_NOT_SAME_DEVICE);
    }
    if (!CopyFile(existing, target, TRUE)) {
        return FALSE;
    }
    // The source goes only after the copy has succeeded, so a failed copy leaves it in place. This
    // path is not a single step: for a moment both files exist.
    if (unlink(from.c_str()) != 0) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    return TRUE;
}

}  // namespace

BOOL MoveFile(LPCSTR existing, LPCSTR target)
{
    return MoveOrReplace(existing, target, false);
}

BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags)
{
    // Other bits in `flags` have no effect.
    return MoveOrReplace(existing, target, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
}

DWORD GetFileAttributes(LPCSTR path)
{
    std::string host;
    if (!Resolve(path, host)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        // ENOENT does not tell whether the file or a directory on the way is missing, so
        // MissingError picks the code from the host path. Other errors are translated directly.
        SetLastError(errno == ENOENT ? win::detail::MissingError(host) : win::detail::ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return win::detail::AttributesOf(host, st);
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes)
{
    std::string host;
    if (!ResolveForChange(path, host)) {
        return FALSE;
    }
    struct stat st;
    // Makes sure the entry exists first, so a missing path gets the same codes as in
    // GetFileAttributes.
    if (stat(host.c_str(), &st) != 0) {
        return Fail(errno == ENOENT ? win::detail::MissingError(host) : win::detail::ErrorFromErrno(errno));
    }
    if (!win::detail::StoreAttributes(host, attributes)) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    return TRUE;
}

HANDLE CreateFile(LPCSTR path, DWORD access, DWORD /*shareMode*/, void* /*securityAttributes*/, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    // The valid dispositions run without a gap from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so
    // two comparisons cover them; 0 and 6 are refused before anything is opened.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    win::detail::OpenRequest request;
    // Only the two generic bits are looked at. A handle opened without GENERIC_READ is refused by
    // ReadFile, and one without GENERIC_WRITE by WriteFile and SetFileTime.
    request.read = (access & GENERIC_READ) != 0;
    request.write = (access & GENERIC_WRITE) != 0;
    request.disposition = disposition;
    request.attributes = flagsAndAttributes;
    win::detail::OpenResult opened;
    DWORD error = ERROR_SUCCESS;
    if (!win::detail::OpenHostFile(path, request, opened, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Ownership of the descriptor passes to the FileObject here, so nothing after this line may
    // close it directly.
    HANDLE handle = win::RegisterHandle(std::make_shared<FileObject>(opened.fd, request.read, request.write));
    bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // The last error also carries news on success: for these two dispositions it tells the caller
    // whether the file was there before. It is set last so that no earlier call can leave a stale
    // value in it.
    SetLastError(reportsExisting && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void* /*overlapped*/)
{
    // Cleared before any check, so a caller that ignores the result still sees 0 after a failure.
    if (read != nullptr) {
        *read = 0;
    }
    std::shared_ptr<FileObject> object = FileOf(file);
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (!object->CanRead()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD done = 0;
    char* out = static_cast<char*>(buffer);
    // Repeats until the request is filled or the file ends, because one read may return less. With
    // 10 bytes left and 100 requested, the call succeeds with a count of 10, and the next one
    // succeeds with 0, which is how a caller notices the end.
    while (done < toRead) {
        // The `::` is required: the parameter `read` hides the system function of that name.
        ssize_t n = ::read(object->Fd(), out + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(win::detail::ErrorFromErrno(errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (read != nullptr) {
        *read = done;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void* /*overlapped*/)
{
    if (written != nullptr) {
        *written = 0;
    }
    std::shared_ptr<FileObject> object = FileOf(file);
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (!object->CanWrite()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD done = 0;
    const char* in = static_cast<const char*>(buffer);
    while (done < toWrite) {
        ssize_t n = ::write(object->Fd(), in + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Unlike ReadFile, a failed write reports the bytes that did go out, since they are
            // already in the file.
            if (written != nullptr) {
                *written = done;
            }
            return Fail(win::detail::ErrorFromErrno(errno));
        }
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr) {
        *written = done;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    std::shared_ptr<FileObject> object = FileOf(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high word, the two halves form one signed 64-bit distance. The low half goes through
    // uint32_t so that its sign does not spread over the high half: high -1 and low -10 give -10,
    // high 1 and low 0 give 4294967296. Without it, `distance` alone is signed.
    int64_t move = distanceHigh != nullptr
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
    int whence = SEEK_SET;
    if (method == FILE_CURRENT) {
        whence = SEEK_CUR;
    } else if (method == FILE_END) {
        whence = SEEK_END;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t base = 0;
    // The current position or the end is first turned into an absolute offset, so the target can
    // be checked for being negative before the final seek. Positions beyond the end of the file
    // are not refused here.
    if (whence != SEEK_SET) {
        base = lseek(object->Fd(), 0, whence);
    }
    if (base < 0 || base + move < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(object->Fd(), base + move, SEEK_SET);
    if (position < 0) {
        SetLastError(win::detail::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    uint64_t where = static_cast<uint64_t>(position);
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(where >> 32);
    }
    // The low word of a valid position may equal INVALID_SET_FILE_POINTER, for example at
    // 4294967295. A caller seeing that value has to look at the last error, so success must clear
    // it.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(where & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    std::shared_ptr<FileObject> object = FileOf(file);
    struct stat st;
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (fstat(object->Fd(), &st) != 0) {
        SetLastError(win::detail::ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh != nullptr) {
        *sizeHigh = static_cast<DWORD>(size >> 32);
    }
    // Cleared for the same reason as in SetFilePointer: a file of 4294967295 bytes returns the
    // value of INVALID_FILE_SIZE, and only the last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    std::shared_ptr<FileObject> object = FileOf(file);
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    struct stat st;
    if (fstat(object->Fd(), &st) != 0) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    // Each output is optional. No access right is checked, so a handle opened just for writing can
    // be asked as well.
    if (creation != nullptr) {
        *creation = win::detail::CreationTimeOf(object->Fd(), st);
    }
    if (lastAccess != nullptr) {
        *lastAccess = win::detail::FileTimeFromTimespec(st.st_atim);
    }
    if (lastWrite != nullptr) {
        *lastWrite = win::detail::FileTimeFromTimespec(st.st_mtim);
    }
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    std::shared_ptr<FileObject> object = FileOf(file);
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (!object->CanWrite()) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // A zero FILETIME leaves that time unchanged, as on Windows.
    auto given = [](const FILETIME* time) { return time != nullptr && win::detail::Ticks(*time) != 0; };
    struct timespec times[2];
    // UTIME_OMIT tells futimens to leave that time as it is and to ignore tv_sec, so a time that
    // was not given keeps its value. Index 0 is the access time and index 1 the write time.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (given(lastAccess)) {
        times[0] = win::detail::TimespecFromFileTime(*lastAccess);
    }
    if (given(lastWrite)) {
        times[1] = win::detail::TimespecFromFileTime(*lastWrite);
    }
    if (futimens(object->Fd(), times) != 0) {
        return Fail(win::detail::ErrorFromErrno(errno));
    }
    if (given(creation)) {
        // Where no extended attribute can be stored, the creation time follows the write time.
        win::detail::StoreCreationTime(object->Fd(), *creation);
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    // Takes a handle of any kind. Removing it from the table does not cut off a call in progress,
    // which holds its own reference to the object.
    if (!win::UnregisterHandle(handle)) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data)
{
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text(pattern);
    // Only the last part may hold wildcards; everything before it is resolved as an ordinary
    // directory. "C:\DIR\*.TXT" splits into "C:\DIR\" and "*.TXT", "C:*.TXT" into "C:" and
    // "*.TXT", and "*.TXT" is looked up in ".".
    size_t cut = text.find_last_of("\\/");
    std::string directory;
    std::string name;
    if (cut == std::string::npos) {
        if (text.size() >= 2 && text[1] == ':') {
            directory = text.substr(0, 2);
            name = text.substr(2);
        } else {
            directory = ".";
            name = text;
        }
    } else {
        directory = text.substr(0, cut + 1);
        name = text.substr(cut + 1);
    }
    // A pattern that ends in a separator or is just a drive, such as "C:\DIR\" or "C:", names
    // nothing to look for.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (text.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    WinPath parsed;
    std::string host;
    if (!Resolve(directory.c_str(), parsed, host)) {
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "*.*" stands for every name, with or without a dot.
    std::string match = name == "*.*" ? "*" : name;
    auto find = std::make_shared<FindObject>();
    std::string prefix = host == "/" ? "/" : host + "/";
    // The root of a drive has no "." and ".." entries. Elsewhere they come first and must match
    // the pattern like other names: "*" lists them, "*.TXT" does not.
    if (!parsed.parts.empty()) {
        for (const char* dots : {".", ".."}) {
            WIN32_FIND_DATA entry;
            if (MatchesPattern(match.c_str(), dots) && FindDataOf(prefix + dots, dots, entry)) {
                find->entries.push_back(entry);
            }
        }
    }
    std::vector<WIN32_FIND_DATA> found;
    if (DIR* dir = opendir(host.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string entryName = entry->d_name;
            // Already handled above; taking them here again would list them twice and sort them
            // among the other names.
            if (entryName == "." || entryName == "..") {
                continue;
            }
            WIN32_FIND_DATA item;
            // The name is compared in its ANSI form, the same form the caller's pattern has and
            // the record will show.
            if (MatchesPattern(match.c_str(), win::AnsiFromUtf8(entryName).c_str()) &&
                FindDataOf(prefix + entryName, entryName, item)) {
                found.push_back(item);
            }
        }
        closedir(dir);
    }
    // readdir returns names in no fixed order. Sorting without regard to case makes the result
    // independent of the host file system; the dot entries are kept out so that they stay in
    // front.
    std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
        return strcasecmp(a.cFileName, b.cFileName) < 0;
    });
    find->entries.insert(find->entries.end(), found.begin(), found.end());
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFile goes on with entry 1.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return win::RegisterHandle(find);
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* data)
{
    auto find = win::LookUpHandleAs<FindObject>(handle, win::HandleKind::Find);
    if (!find || data == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    std::lock_guard<std::mutex> lock(find->mutex);
    // Past the end, the caller's record is left untouched, and further calls give the same answer.
    if (find->next >= find->entries.size()) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The kind is checked first, so a file handle passed here by mistake is refused and stays
    // open.
    if (!win::LookUpHandle(handle, win::HandleKind::Find) || !win::UnregisterHandle(handle)) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer)
{
    return CopyOut(win::detail::CurrentDirectoryOf(win::detail::CurrentDrive()).Text(), buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR path)
{
    WinPath parsed;
    std::string host;
    if (!Resolve(path, parsed, host)) {
        return FALSE;
    }
    struct stat st;
    // The directory must exist and be one before it is stored, so a failed call leaves the current
    // directory as it was. Resolve is enough here, as nothing on disk is changed.
    if (stat(host.c_str(), &st) != 0) {
        return Fail(errno == ENOENT ? win::detail::MissingError(host) : win::detail::ErrorFromErrno(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        return Fail(ERROR_DIRECTORY);
    }
    win::detail::SetCurrentDirectoryPath(parsed);
    return TRUE;
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return CopyOut("C:\\WINDOWS\\SYSTEM32", buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return CopyOut("C:\\WINDOWS", buffer, size);
}

DWORD GetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    if (filePart != nullptr) {
        *filePart = nullptr;
    }
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WinPath parsed;
    DWORD error = ERROR_SUCCESS;
    // Works on the text alone and never looks at the disk, so the path need not exist.
    if (!win::detail::ParseWindowsPath(path, parsed, error)) {
        SetLastError(error);
        return 0;
    }
    std::string full = parsed.Text();
    DWORD result = CopyOut(full, buffer, size);
    // CopyOut returns exactly the length only if it copied, so the pointer is never set into an
    // unfilled buffer. For "C:\DIR\A.TXT" the last backslash is at index 6 and the file part
    // starts at buffer + 7. A drive root has no last part, and the pointer stays null.
    if (result == full.size() && filePart != nullptr && !parsed.parts.empty()) {
        *filePart = buffer + full.find_last_of('\\') + 1;
    }
    return result;
}
