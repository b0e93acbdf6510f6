// The C runtime of the program: buffered streams with text mode, directory functions and environment.
#include "platform/win/Crt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win/CodePage.h"
#include "platform/win/HostFile.h"
#include "platform/win/Machine.h"
#include "platform/win/MachineEnvironment.h"
#include "platform/win/MachineState.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

// Builds buffered streams on host file descriptors. Reads pass through Fill, and in text mode
// through GetChar; writes gather in PutBytes and reach the host in FlushWrites. A stream never
// holds read-ahead and pending writes together, because each side empties the other's buffer
// before it starts. A registry under one lock decides which streams are still open for fclose,
// _fcloseall and fflush. The file and directory functions call the Win32 layer and turn its last
// error into errno, while the environment functions share one lock around the host's variables.
extern char** environ;

namespace crt {

constexpr size_t BufferSize = 4096;
constexpr int CtrlZ = 0x1A;

// The state of one stream. readPos <= readEnd <= readBuffer.size() holds throughout. While no
// writes are pending, the host position matches readEnd, so the caller's own position is the
// host's minus (readEnd - readPos).
struct FILE {
    int fd = -1;
    std::string path;  // as given to fopen, for the write-fault hook
    bool canRead = false;
    bool canWrite = false;
    bool text = true;
    // Set when a host read returns no bytes. feof also wants the read-ahead used up, so this flag
    // alone does not say that the caller is at the end.
    bool eof = false;
    // Stays set for the life of the stream: fseek clears eof and ctrlZ but not this.
    bool error = false;
    // A text-mode read met CTRL+Z: the file ends there until the next seek.
    bool ctrlZ = false;
    // Raw bytes read ahead of the caller: [readPos, readEnd) are not yet taken.
    std::vector<unsigned char> readBuffer;
    size_t readPos = 0;
    size_t readEnd = 0;
    // Raw bytes written by the caller and not yet handed to the host.
    std::string writeBuffer;
    WriteObserver observer = nullptr;
    void* observerContext = nullptr;
};

namespace {

// The streams fopen has handed out and nobody has closed yet. The mutex guards membership in the
// set; it does not order reads and writes that two threads make on one stream.
struct StreamRegistry {
    std::mutex mutex;
    std::unordered_set<FILE*> open;
};

StreamRegistry& Streams()
{
    static StreamRegistry registry;
    return registry;
}

// Several Win32 errors fold into one errno value, for instance a sharing violation into EACCES. A
// code without a case of its own becomes EINVAL.
int ErrnoFromError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    default: return EINVAL;
    }
}

// Sets errno from the last error of a failed Win32 call and returns -1.
int FailFromLastError()
{
    // Has to run straight after the failed call, since a later Win32 call could replace the last
    // error.
    errno = ErrnoFromError(GetLastError());
    return -1;
}

// The host may take fewer bytes than asked, so the loop goes on where it stopped: if 4096 of 5000
// bytes are taken, the next write starts at byte 4096 with 904 left. A write interrupted by a
// signal is repeated; any other failure ends the loop with part of the data possibly written.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::atomic<WriteFaultHook> g_writeFaultHook{nullptr};

// The status the write-fault hook gives for the next write of `size` bytes, 0 without one.
DWORD InjectedWriteFault(FILE* stream, size_t size)
{
    // Loaded once into a local, so a hook removed by another thread between the test and the call
    // cannot lead to a null call.
    const WriteFaultHook hook = g_writeFaultHook.load();
    if (hook == nullptr) {
        return ERROR_SUCCESS;
    }
    // Seeking by 0 only asks for the host position; the pending bytes are not counted in it.
    const off_t position = lseek(stream->fd, 0, SEEK_CUR);
    return hook(stream->path.c_str(), static_cast<long long>(position), size);
}

// Succeeds at once when nothing is pending, so callers need not check first. The buffer is emptied
// on failure too: a later flush or fclose does not try those bytes again, and the error flag is
// what records their loss.
bool FlushWrites(FILE* stream)
{
    if (stream->writeBuffer.empty()) {
        return true;
    }
    // A nonzero status takes the place of the real write: nothing reaches the host, and both the
    // last error and errno are set from the status.
    if (const DWORD injected = InjectedWriteFault(stream, stream->writeBuffer.size())) {
        stream->writeBuffer.clear();
        stream->error = true;
        SetLastError(injected);
        errno = ErrnoFromError(injected);
        return false;
    }
    bool ok = WriteAll(stream->fd, stream->writeBuffer.data(), stream->writeBuffer.size());
    stream->writeBuffer.clear();
    if (!ok) {
        stream->error = true;
        SetLastError(win::detail::ErrorFromErrno(errno));
    }
    return ok;
}

// Gives back the bytes read ahead, so that the host position is the caller's position.
bool DropReadAhead(FILE* stream)
{
    // Counted before the positions are reset. With 4096 bytes read and 10 taken, unread is 4086
    // and the host goes back from 4096 to 10.
    size_t unread = stream->readEnd - stream->readPos;
    stream->readPos = 0;
    stream->readEnd = 0;
    if (unread > 0 && lseek(stream->fd, -static_cast<off_t>(unread), SEEK_CUR) < 0) {
        stream->error = true;
        return false;
    }
    return true;
}

// Reads more raw bytes, keeping those not yet taken; false at the end or on failure.
bool Fill(FILE* stream)
{
    // Pending writes go out first, so that the read starts behind them and the two buffers are
    // never in use together.
    if (!stream->writeBuffer.empty() && !FlushWrites(stream)) {
        return false;
    }
    if (stream->readBuffer.size() < BufferSize) {
        stream->readBuffer.resize(BufferSize);
    }
    if (stream->readPos > 0) {
        std::memmove(stream->readBuffer.data(), stream->readBuffer.data() + stream->readPos,
                     stream->readEnd - stream->readPos);
        stream->readEnd -= stream->readPos;
        stream->readPos = 0;
    }
    for (;;) {
        // Callers come here only with readPos equal to readEnd, so the step above has freed the
        // whole buffer. With a full buffer this would ask for zero bytes, and the answer 0 would
        // be taken for the end of the file.
        ssize_t n = read(stream->fd, stream->readBuffer.data() + stream->readEnd,
                         stream->readBuffer.size() - stream->readEnd);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            stream->error = true;
            SetLastError(win::detail::ErrorFromErrno(errno));
            return false;
        }
        if (n == 0) {
            stream->eof = true;
            return false;
        }
        stream->readEnd += static_cast<size_t>(n);
        return true;
    }
}

// Takes the next byte without text translation. The buffer is unsigned, so byte 0xFF comes back as
// 255 and not as a negative number.
int RawGet(FILE* stream)
{
    if (stream->readPos == stream->readEnd && !Fill(stream)) {
        return EOF_;
    }
    return stream->readBuffer[stream->readPos++];
}

int RawPeek(FILE* stream)
{
    if (stream->readPos == stream->readEnd && !Fill(stream)) {
        return EOF_;
    }
    return stream->readBuffer[stream->readPos];
}

// One character as the caller sees it. In text mode the bytes a, CR, LF, b give three characters,
// a, LF and b; in binary mode they give all four. A stream not opened for reading gets its error
// flag set.
int GetChar(FILE* stream)
{
    if (!stream->canRead) {
        stream->error = true;
        return EOF_;
    }
    if (stream->ctrlZ) {
        return EOF_;
    }
    int c = RawGet(stream);
    if (c == CtrlZ && stream->text) {
        // Text mode takes CTRL+Z as the end of the file (files of old editors end with one); it stays unread.
        --stream->readPos;
        // With readPos stepped back, ftell reports the place of the mark itself, and the flag
        // keeps later calls from reading it again.
        stream->ctrlZ = true;
        return EOF_;
    }
    if (c == '\r' && stream->text) {
        // CR LF reads as LF; a CR on its own is kept. A peek at the end leaves the end flag clear for now.
        bool wasEof = stream->eof;
        // The peek refills the buffer when the CR was its last byte, so a CR LF pair split between
        // two host reads still becomes one LF.
        if (RawPeek(stream) == '\n') {
            ++stream->readPos;
            return '\n';
        }
        stream->eof = wasEof;
    }
    return c;
}

bool PutBytes(FILE* stream, const char* data, size_t size)
{
    if (!stream->canWrite) {
        stream->error = true;
        return false;
    }
    // The observer gets the caller's bytes before translation and before anything is written: for
    // "a\n" in text mode it sees two bytes, while three go to the file.
    if (stream->observer != nullptr) {
        stream->observer(stream->observerContext, data, size);
    }
    // Reading ahead moved the host past the caller's place; without going back, the new bytes
    // would land behind data the caller has not read. When everything was taken, only the
    // positions are reset and no seek is made.
    if (stream->readEnd > stream->readPos || stream->readPos > 0) {
        if (!DropReadAhead(stream)) {
            return false;
        }
    }
    if (!stream->text) {
        stream->writeBuffer.append(data, size);
    } else {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                stream->writeBuffer += '\r';
            }
            stream->writeBuffer += data[i];
        }
    }
    // Small writes succeed as soon as they are buffered, so a full disk may show only in a later
    // write, in fflush or in fclose. One large write may grow the buffer well past BufferSize and
    // then goes out as a single block.
    if (stream->writeBuffer.size() >= BufferSize) {
        return FlushWrites(stream);
    }
    return true;
}

// The first letter decides whether the file must exist, is emptied or is appended to; the rest
// only adjusts that. "r+b" gives read, write, OPEN_EXISTING and binary, so "+" does not make "r"
// create a file. Of several "b" and "t" the last wins, and other letters are ignored.
bool ParseMode(const char* mode, win::detail::OpenRequest& request, bool& text)
{
    if (mode == nullptr) {
        return false;
    }
    switch (mode[0]) {
    case 'r':
        request.read = true;
        request.disposition = OPEN_EXISTING;
        break;
    case 'w':
        request.write = true;
        request.disposition = CREATE_ALWAYS;
        break;
    case 'a':
        request.write = true;
        request.append = true;
        request.disposition = OPEN_ALWAYS;
        break;
    default: return false;
    }
    text = true;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+') {
            request.read = true;
            request.write = true;
        } else if (*p == 'b') {
            text = false;
        } else if (*p == 't') {
            text = true;
        }
    }
    return true;
}

// The caller must have taken the stream out of the registry, since it is deleted here. The
// descriptor is closed even when the flush fails, and the last error then stays that of the flush.
bool CloseStream(FILE* stream)
{
    bool ok = FlushWrites(stream);
    if (close(stream->fd) != 0 && ok) {
        SetLastError(win::detail::ErrorFromErrno(errno));
        ok = false;
    }
    delete stream;
    return ok;
}

}  // namespace

namespace {
std::atomic<OpenFaultHook> g_openFaultHook{nullptr};
}

void SetOpenFaultHook(OpenFaultHook hook)
{
    g_openFaultHook.store(hook);
}

void SetWriteObserver(FILE* stream, WriteObserver observer, void* context)
{
    if (stream == nullptr) {
        return;
    }
    stream->observer = observer;
    stream->observerContext = context;
}

void SetWriteFaultHook(WriteFaultHook hook)
{
    g_writeFaultHook.store(hook);
}

FILE* fopen(const char* path, const char* mode)
{
    // The hook runs ahead of the argument checks and sees path and mode just as the caller gave
    // them. A nonzero status refuses the open before the host is touched.
    if (const OpenFaultHook hook = g_openFaultHook.load()) {
        if (const DWORD injected = hook(path, mode)) {
            SetLastError(injected);
            errno = ErrnoFromError(injected);
            return nullptr;
        }
    }
    win::detail::OpenRequest request;
    bool text = true;
    if (path == nullptr || !ParseMode(mode, request, text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    win::detail::OpenResult opened;
    DWORD error = ERROR_SUCCESS;
    if (!win::detail::OpenHostFile(path, request, opened, error)) {
        SetLastError(error);
        errno = ErrnoFromError(error);
        return nullptr;
    }
    auto stream = std::make_unique<FILE>();
    stream->fd = opened.fd;
    stream->path = path;
    stream->canRead = request.read;
    stream->canWrite = request.write;
    stream->text = text;
    FILE* result = stream.release();
    StreamRegistry& registry = Streams();
    // Registered only once it is filled in, so _fcloseall and fflush(null) in other threads never
    // meet a half-made stream.
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.open.insert(result);
    return result;
}

int fclose(FILE* stream)
{
    // Removal under the lock gives the stream to one closer: a second fclose, or one that comes
    // after _fcloseall, finds no entry and returns EOF_. The flush and close run after the lock is
    // released.
    StreamRegistry& registry = Streams();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        // A stream that is not open (closed already, e.g. by _fcloseall) is never touched.
        if (stream == nullptr || registry.open.erase(stream) == 0) {
            errno = EINVAL;
            return EOF_;
        }
    }
    return CloseStream(stream) ? 0 : EOF_;
}

int _fcloseall()
{
    std::unordered_set<FILE*> streams;
    {
        StreamRegistry& registry = Streams();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The swap empties the registry in one step, so the streams can be closed without holding
        // the lock while no fclose can still claim them.
        streams.swap(registry.open);
    }
    for (FILE* stream : streams) {
        CloseStream(stream);
    }
    return static_cast<int>(streams.size());
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    if (stream == nullptr || size == 0 || count == 0) {
        return 0;
    }
    // Guards the product below: a size and count that multiply past size_t would wrap to a small
    // total.
    if (count > static_cast<size_t>(-1) / size) {
        stream->error = true;
        return 0;
    }
    size_t total = size * count;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // Text mode goes character by character, because CR LF pairs shrink and CTRL+Z may end the
    // data early. Binary mode below copies whole runs of the buffer.
    if (stream->text) {
        while (done < total) {
            int c = GetChar(stream);
            if (c == EOF_) {
                break;
            }
            out[done++] = static_cast<unsigned char>(c);
        }
        return done / size;
    }
    if (!stream->canRead) {
        stream->error = true;
        return 0;
    }
    while (done < total) {
        if (stream->readPos == stream->readEnd && !Fill(stream)) {
            break;
        }
        size_t n = std::min(total - done, stream->readEnd - stream->readPos);
        std::memcpy(out + done, stream->readBuffer.data() + stream->readPos, n);
        stream->readPos += n;
        done += n;
    }
    // Only whole items count: 10 bytes read with size 4 return 2, though all 10 are in the buffer.
    return done / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    if (stream == nullptr || size == 0 || count == 0) {
        return 0;
    }
    if (count > static_cast<size_t>(-1) / size) {
        stream->error = true;
        return 0;
    }
    // All or nothing: a failure returns 0, even when part of the data has reached the host.
    return PutBytes(stream, static_cast<const char*>(buffer), size * count) ? count : 0;
}

int fgetc(FILE* stream)
{
    return stream == nullptr ? EOF_ : GetChar(stream);
}

int fputc(int c, FILE* stream)
{
    char ch = static_cast<char>(c);
    if (stream == nullptr || !PutBytes(stream, &ch, 1)) {
        return EOF_;
    }
    return static_cast<unsigned char>(ch);
}

// Reads at most size - 1 characters and keeps the LF, so with size 1 it stores just the
// terminator. A last line without LF is returned as it is; null comes at the end only when no
// character was read.
char* fgets(char* buffer, int size, FILE* stream)
{
    if (stream == nullptr || buffer == nullptr || size <= 0) {
        return nullptr;
    }
    int n = 0;
    while (n < size - 1) {
        int c = GetChar(stream);
        if (c == EOF_) {
            if (n == 0 || stream->error) {
                return nullptr;
            }
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[n] = '\0';
    return buffer;
}

int fputs(const char* text, FILE* stream)
{
    if (stream == nullptr || text == nullptr || !PutBytes(stream, text, std::strlen(text))) {
        return EOF_;
    }
    return 0;
}

int fprintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}

int vfprintf(FILE* stream, const char* format, va_list args)
{
    if (stream == nullptr || format == nullptr) {
        return -1;
    }
    // The first pass only measures, but it uses up its argument list, so it works on a copy and
    // leaves args for the second pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return -1;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    // The result counts characters before translation: "5\n" returns 2, though text mode stores
    // three bytes.
    return PutBytes(stream, text.data(), text.size()) ? length : -1;
}

int fseek(FILE* stream, long offset, int origin)
{
    // The program's runtime is a 32-bit one: its offset is a 32-bit long, so a larger one is refused.
    if (stream == nullptr || origin < SEEK_SET_ || origin > SEEK_END_ || offset > INT32_MAX || offset < INT32_MIN) {
        errno = EINVAL;
        return -1;
    }
    // Pending bytes must be in the file before any position is worked out, or SEEK_CUR and
    // SEEK_END would leave them out.
    if (!FlushWrites(stream)) {
        return -1;
    }
    off_t base = 0;
    if (origin == SEEK_CUR_) {
        base = lseek(stream->fd, 0, SEEK_CUR);
        // The host is ahead by what was read but not taken: at host position 4096 with 4086 bytes
        // unread, the caller stands at 10.
        base -= static_cast<off_t>(stream->readEnd - stream->readPos);
    } else if (origin == SEEK_END_) {
        base = lseek(stream->fd, 0, SEEK_END);
    }
    if (base < 0 || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    stream->readPos = 0;
    stream->readEnd = 0;
    if (lseek(stream->fd, base + offset, SEEK_SET) < 0) {
        return -1;
    }
    stream->eof = false;
    stream->ctrlZ = false;
    return 0;
}

// Flushes first so that written bytes count, then subtracts the read-ahead. Positions are raw file
// bytes: after the line a, CR, LF is read in text mode the result is 3, not 2.
long ftell(FILE* stream)
{
    if (stream == nullptr || !FlushWrites(stream)) {
        errno = EINVAL;
        return -1;
    }
    off_t position = lseek(stream->fd, 0, SEEK_CUR);
    if (position < 0) {
        return -1;
    }
    return static_cast<long>(position - static_cast<off_t>(stream->readEnd - stream->readPos));
}

int feof(FILE* stream)
{
    // The end flag may be old: if the file has grown since and Fill has fetched more, the unread
    // bytes keep this at 0.
    return stream != nullptr && (stream->ctrlZ || (stream->eof && stream->readPos == stream->readEnd)) ? 1 : 0;
}

int ferror(FILE* stream)
{
    return stream != nullptr && stream->error ? 1 : 0;
}

int fflush(FILE* stream)
{
    if (stream != nullptr) {
        return FlushWrites(stream) ? 0 : EOF_;
    }
    StreamRegistry& registry = Streams();
    // Held over the whole loop: a closer must first take its stream out of the registry under this
    // lock, so none is deleted while it is being flushed.
    std::lock_guard<std::mutex> lock(registry.mutex);
    bool ok = true;
    for (FILE* open : registry.open) {
        // The flush stands left of && so that the remaining streams are still flushed after one
        // has failed.
        ok = FlushWrites(open) && ok;
    }
    return ok ? 0 : EOF_;
}

int _chdir(const char* path)
{
    return SetCurrentDirectory(path) ? 0 : FailFromLastError();
}

char* _getcwd(char* buffer, int size)
{
    std::string text = win::detail::CurrentDirectoryOf(win::detail::CurrentDrive()).Text();
    if (buffer == nullptr) {
        // With a null buffer the result comes from malloc and is the caller's to free. A size too
        // small for the text is raised to fit, whereas a caller's own buffer that is too small
        // gives ERANGE.
        size_t bytes = std::max(static_cast<size_t>(size > 0 ? size : 0), text.size() + 1);
        char* out = static_cast<char*>(std::malloc(bytes));
        if (out == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        std::memcpy(out, text.c_str(), text.size() + 1);
        return out;
    }
    if (size <= 0 || static_cast<size_t>(size) < text.size() + 1) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

int _chdrive(int drive)
{
    std::string root;
    struct stat st;
    // Drives count from 1 here and from 0 in the machine layer, so 3 becomes index 2. The drive's
    // host directory must exist, or the current drive stays as it was.
    if (drive < 1 || drive > 26 || !win::detail::DriveHostRoot(drive - 1, root) || stat(root.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        errno = EACCES;
        SetLastError(ERROR_INVALID_DRIVE);
        return -1;
    }
    win::detail::SetCurrentDrive(drive - 1);
    return 0;
}

int _getdrive()
{
    return win::detail::CurrentDrive() + 1;
}

int _mkdir(const char* path)
{
    return CreateDirectory(path, nullptr) ? 0 : FailFromLastError();
}

int remove(const char* path)
{
    return DeleteFile(path) ? 0 : FailFromLastError();
}

int rename(const char* from, const char* to)
{
    return MoveFile(from, to) ? 0 : FailFromLastError();
}

const char* getenv(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    std::string ansi;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(win::detail::EnvironmentMutex());
        const char* value = std::getenv(name);
        if (value == nullptr) {
            // Windows names the variables without regard to case.
            size_t length = std::strlen(name);
            for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
                // The "=" right after the name rules out longer names: a search for TEMP does not
                // stop at TEMPDIR=.
                if (strncasecmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
                    value = *entry + length + 1;
                    break;
                }
            }
        }
        if (value != nullptr) {
            // Copied while the lock is held, because a later _putenv may change or free the
            // storage that value points into.
            ansi = win::AnsiFromUtf8(value);
            found = true;
        }
    }
    // A variable the process was not given comes from the machine's own
    // environment (TEMP and TMP of a machine made by velmachine init). Read
    // outside the lock: the registry finds its machine through the environment.
    if (!found && !win::detail::MachineEnvironmentValue(name, ansi)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(win::detail::EnvironmentMutex());
    // Each distinct value keeps its own storage for the life of the process, so a
    // pointer handed out earlier stays readable after the variable has changed.
    static std::map<std::string, std::vector<std::unique_ptr<std::string>>> values;
    auto& kept = values[name];
    // Only the newest value is compared, so a variable going from A to B and back to A keeps three
    // strings. Repeated reads of an unchanged value add none and return the same pointer.
    if (kept.empty() || *kept.back() != ansi) {
        kept.push_back(std::make_unique<std::string>(ansi));
    }
    return kept.back()->c_str();
}

int _putenv(const char* assignment)
{
    if (assignment == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const char* equals = std::strchr(assignment, '=');
    if (equals == nullptr || equals == assignment) {
        errno = EINVAL;
        return -1;
    }
    std::string name(assignment, static_cast<size_t>(equals - assignment));
    // The host's environment holds UTF-8, and getenv converts back to the program's code page.
    std::string value = win::Utf8FromAnsi(equals + 1);
    std::lock_guard<std::mutex> lock(win::detail::EnvironmentMutex());
    // "NAME=" removes the variable, as on Windows.
    int result = value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    return result == 0 ? 0 : -1;
}

int _stricmp(const char* a, const char* b)
{
    return _strnicmp(a, b, static_cast<size_t>(-1));
}

// Folds only A to Z; other bytes, accented letters included, compare by their unsigned value. The
// scan stops at a terminator, which is why _stricmp can pass the largest count. "Temp" and "tempX"
// are equal for count 4, but without a limit give 0 - 'x', that is -120.
int _strnicmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x += 'a' - 'A';
        }
        if (y >= 'A' && y <= 'Z') {
            y += 'a' - 'A';
        }
        if (x != y || x == 0) {
            return x - y;
        }
    }
    return 0;
}

}  // namespace crt
