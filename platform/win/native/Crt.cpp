// Native Win32: the program's C runtime over the system's (msvcrt streams with their own text mode, directories, environment).
#include "platform/win/Crt.h"

#include <direct.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

namespace crt {

// A stream of the system's runtime and the path it was opened with (for the write-fault hook).
struct FILE {
    // Owned by this wrapper: fopen fills it, and fclose or _fcloseall closes it just before the
    // wrapper is deleted.
    std::FILE* stream = nullptr;
    std::string path;
    // Called with the bytes of each non-empty write; null means that nobody watches. The context
    // is handed back to it as it was given.
    WriteObserver observer = nullptr;
    void* observerContext = nullptr;
};

namespace {

// Holds the wrappers that fopen gave out and that are not closed yet. A pointer found here may be
// closed; any other is refused.
struct StreamRegistry {
    std::mutex mutex;
    std::unordered_set<FILE*> open;
};

// The registry is built at the first call, so a stream opened while other units still initialise
// their globals finds it ready.
StreamRegistry& Streams()
{
    static StreamRegistry registry;
    return registry;
}


// Each use loads the hook once into a local, so the null test and the call see the same pointer
// even if another thread swaps it in between.
std::atomic<OpenFaultHook> g_openFaultHook{nullptr};
std::atomic<WriteFaultHook> g_writeFaultHook{nullptr};

// Several system errors share one errno, so the last error stays the finer of the two: a sharing
// violation and a denied access both give EACCES. Codes not listed become EINVAL.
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

// 0 on success; else -1 with errno from the last error of the failed system call.
int Result(BOOL ok)
{
    if (ok)
        return 0;
    // Read right after the failed call, before another system call can replace the last error.
    errno = ErrnoFromError(GetLastError());
    return -1;
}

// Asks the write-fault hook about `size` bytes at the stream's position; true when the write may go on.
bool WriteAllowed(FILE* stream, size_t size)
{
    const WriteFaultHook hook = g_writeFaultHook.load();
    if (hook == nullptr || size == 0)
        return true;
    // The hook gets the position before the write and the size before any text-mode translation.
    const DWORD injected = hook(stream->path.c_str(), static_cast<long long>(std::ftell(stream->stream)), size);
    if (injected == ERROR_SUCCESS)
        return true;
    SetLastError(injected);
    errno = ErrnoFromError(injected);
    return false;
}

// Writes the caller's bytes (the hook asked first, the observer shown them); true when all went.
bool Write(FILE* stream, const void* data, size_t size)
{
    // The hook comes first, so the observer does not see the bytes of a refused write.
    if (!WriteAllowed(stream, size))
        return false;
    if (stream->observer != nullptr && size > 0)
        stream->observer(stream->observerContext, data, size);
    // With items of one byte the result is a byte count, and a short count is a failure. Zero
    // bytes compare 0 == 0 and succeed.
    return std::fwrite(data, 1, size, stream->stream) == size;
}

}  // namespace

FILE* fopen(const char* path, const char* mode)
{
    // The hook is asked ahead of the null check below, so it must cope with a null path or mode
    // itself. A nonzero answer fails the open before the disk is touched.
    if (const OpenFaultHook hook = g_openFaultHook.load()) {
        if (const DWORD injected = hook(path, mode)) {
            SetLastError(injected);
            errno = ErrnoFromError(injected);
            return nullptr;
        }
    }
    if (path == nullptr || mode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* opened = std::fopen(path, mode);
    if (opened == nullptr)
        return nullptr;  // the runtime set errno, the system the last error
    // The path is copied, so the caller's buffer need not outlive the call.
    FILE* stream = new FILE{opened, path, nullptr, nullptr};
    StreamRegistry& registry = Streams();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.open.insert(stream);
    return stream;
}

void SetOpenFaultHook(OpenFaultHook hook)
{
    g_openFaultHook.store(hook);
}

void SetWriteFaultHook(WriteFaultHook hook)
{
    g_writeFaultHook.store(hook);
}

// These are plain fields without a lock: set them while no other thread writes to the stream. A
// null observer ends the watching.
void SetWriteObserver(FILE* stream, WriteObserver observer, void* context)
{
    stream->observer = observer;
    stream->observerContext = context;
}

int fclose(FILE* stream)
{
    {
        StreamRegistry& registry = Streams();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The erase decides who closes: of two threads with the same pointer, one gets 1 and goes
        // on, the other gets EOF_. A pointer that is not registered is only compared, not
        // dereferenced.
        if (stream == nullptr || registry.open.erase(stream) == 0)
            return EOF_;
    }
    // Closed outside the lock, so a slow flush does not hold up other opens. The wrapper is
    // deleted even when the close fails, so the call cannot be repeated.
    const int result = std::fclose(stream->stream);
    delete stream;
    return result == 0 ? 0 : EOF_;
}

// Only the streams of this layer: the system's own _fcloseall would also close the
// runtime's streams that other parts hold (the transcript of the scripted interface).
int _fcloseall()
{
    std::unordered_set<FILE*> streams;
    {
        StreamRegistry& registry = Streams();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The swap empties the registry in one step, so a later fclose on one of these streams
        // gets EOF_ instead of closing it twice.
        streams.swap(registry.open);
    }
    for (FILE* stream : streams) {
        std::fclose(stream->stream);
        delete stream;
    }
    return static_cast<int>(streams.size());
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    return std::fread(buffer, size, count, stream->stream);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    if (size == 0 || count == 0)
        return 0;
    // All or nothing: ten items of 4 bytes go as one write of 40 bytes, and the result is 10 or 0,
    // not a partial count.
    return Write(stream, buffer, size * count) ? count : 0;
}

int fgetc(FILE* stream)
{
    return std::fgetc(stream->stream);
}

int fputc(int c, FILE* stream)
{
    // Only the low byte is written: 0x141 writes and returns 0x41. Being unsigned, byte 0xFF
    // returns as 255, not as a negative number.
    const unsigned char byte = static_cast<unsigned char>(c);
    return Write(stream, &byte, 1) ? byte : EOF_;
}

char* fgets(char* buffer, int size, FILE* stream)
{
    return std::fgets(buffer, size, stream->stream);
}

int fputs(const char* text, FILE* stream)
{
    return Write(stream, text, std::strlen(text)) ? 0 : EOF_;
}

int fprintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}

int vfprintf(FILE* stream, const char* format, va_list args)
{
    // The arguments are walked twice, and a va_list cannot be reused after a pass, so the
    // measuring pass consumes a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return -1;
    // The extra byte is for the terminator that vsnprintf writes: "ab%d" with 7 has length 3 and
    // needs 4 bytes, and the resize cuts it back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    // The whole text goes as one write, so the hook and the observer see it in one piece.
    return Write(stream, text.data(), text.size()) ? length : -1;
}

int fseek(FILE* stream, long offset, int origin)
{
    return std::fseek(stream->stream, offset, origin);
}

long ftell(FILE* stream)
{
    return std::ftell(stream->stream);
}

int feof(FILE* stream)
{
    return std::feof(stream->stream);
}

int ferror(FILE* stream)
{
    return std::ferror(stream->stream);
}

// The stream must not be null: the C library's "flush everything" form is not offered here.
int fflush(FILE* stream)
{
    return std::fflush(stream->stream);
}

int _chdir(const char* path)
{
    return Result(SetCurrentDirectory(path));
}

char* _getcwd(char* buffer, int size)
{
    // The leading :: picks the system runtime's function; without it this one would call itself.
    return ::_getcwd(buffer, size);
}

int _chdrive(int drive)
{
    if (drive < 1 || drive > 26) {
        // Set directly, since ErrnoFromError would turn ERROR_INVALID_DRIVE into ENOENT.
        errno = EACCES;
        SetLastError(ERROR_INVALID_DRIVE);
        return -1;
    }
    // Drive 3 gives 'A' + 3 - 1 = 'C', so "C:". Without a backslash Windows takes this as the
    // current directory of that drive, not its root.
    const char root[3] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    return Result(SetCurrentDirectory(root));
}

int _getdrive()
{
    return ::_getdrive();
}

int _mkdir(const char* path)
{
    return Result(CreateDirectory(path, nullptr));
}

int remove(const char* path)
{
    return Result(DeleteFile(path));
}

int rename(const char* from, const char* to)
{
    return Result(MoveFile(from, to));
}

const char* getenv(const char* name)
{
    // The pointer leads into the runtime's own environment; copy the text if it must survive a
    // later _putenv.
    return std::getenv(name);
}

int _putenv(const char* assignment)
{
    return ::_putenv(assignment);
}

int _stricmp(const char* a, const char* b)
{
    return ::_stricmp(a, b);
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    return ::_strnicmp(a, b, count);
}

}  // namespace crt
