// The per-thread last-error word, the system message texts and the local heap.
#include "platform/win/WinError.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// One word per thread, so a failure on one thread never overwrites the code another is about to
// read. The functions below write it only when they fail and leave it alone on success; a caller
// should therefore look at their return value first and read the code before making further calls.
thread_local DWORD LastError = ERROR_SUCCESS;

// Pairs a code with a string literal, so the table owns no memory and its texts live as long as
// the program.
struct SystemMessage {
    DWORD code;
    const char* text;
};

// The system's English texts, without the line end that FormatMessage adds.
constexpr SystemMessage SystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_RECOVERED,
     "One of the files in the registry database had to be recovered by use of a log or alternate copy. "
     "The recovery was successful."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is corrupted, "
     "or the system's memory image of the file is corrupted, or the file could not be recovered because "
     "the alternate copy or log was absent or corrupted."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
     "write out, or flush, one of the files that contain the system's image of the registry."},
    {ERROR_NOT_REGISTRY_FILE,
     "The system has attempted to load or restore a file into the registry, but the specified file is not "
     "in a registry file format."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_EXCEPTION_IN_SERVICE, "An exception occurred in the service when handling the control request."},
    {ERROR_POSSIBLE_DEADLOCK, "A potential deadlock condition has been detected."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    {ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
};

// Searches from the start and takes the first match, so the order of the table matters only if a
// code is listed twice. The result points at a literal and must not be freed; null means the code
// has no text. Code 0 is listed, so success has a text like any other code.
const char* SystemMessageText(DWORD code)
{
    for (const SystemMessage& message : SystemMessages) {
        if (message.code == code) {
            return message.text;
        }
    }
    return nullptr;
}

}  // namespace

DWORD GetLastError()
{
    return LastError;
}

// Stores any value unchecked, including codes that have no text in the table; FormatMessage then
// fails for those.
void SetLastError(DWORD code)
{
    LastError = code;
}

// Looks up the text, adds a line end and delivers it either into the caller's buffer or into a new
// block. Returns the number of characters without the terminator, or 0 with the last error set.
// The language is ignored, as there is one set of texts.
DWORD FormatMessage(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer, DWORD size,
                    void* /*arguments*/)
{
    // The table is the sole source, so the system flag must be present and the two other sources
    // absent, even when they are combined with it. Flags not tested here or below, such as
    // FORMAT_MESSAGE_IGNORE_INSERTS, change nothing.
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Holds for both ways of delivery: with FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really the
    // address of the pointer that receives the block, so it is needed there too.
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* base = SystemMessageText(messageId);
    if (base == nullptr) {
        // This replaces the thread's last error, so a caller that passed GetLastError() as the id
        // must have kept the number if it still wants to report it.
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Inserts ("%1") are left as they stand: the texts are asked for without arguments.
    std::string_view text(base);
    // Counts the CR and LF but not the NUL. "Access is denied." has 17 characters, so `length` is
    // 19 and the storage needed is 20 bytes.
    size_t length = text.size() + 2;
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // When allocating, `size` is a minimum rather than a limit: for that 20-byte text, a size
        // of 0 gives a block of 20 bytes and a size of 256 gives one of 256.
        size_t bytes = length + 1 > size ? length + 1 : size;
        // The block passes to the caller, who releases it with LocalFree. On failure the caller's
        // pointer is left as it was.
        char* out = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(out, text.data(), text.size());
        // Three bytes, because the literal's own NUL is copied along and ends the string.
        std::memcpy(out + text.size(), "\r\n", 3);
        *reinterpret_cast<char**>(buffer) = out;
        return static_cast<DWORD>(length);
    }
    // A text is never cut short: with 19 bytes for the 20-byte example the call fails and the
    // buffer stays untouched, with 20 it fits exactly.
    if (size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    std::memcpy(buffer + text.size(), "\r\n", 3);
    return static_cast<DWORD>(length);
}

// Returns a plain C heap block whose address serves as the handle, so it can be used as a pointer
// at once. Of the flags only LMEM_ZEROINIT has an effect; without it the contents are
// indeterminate.
HLOCAL LocalAlloc(UINT flags, size_t bytes)
{
    // malloc(0) may return null, which would look like exhausted memory below. Asking for one byte
    // instead gives a request for nothing a real block that can be freed.
    size_t n = bytes == 0 ? 1 : bytes;
    void* mem = (flags & LMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (mem == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return mem;
}

// Takes blocks from LocalAlloc, including those FormatMessage allocates, and each of them once.
// Null is allowed, since free ignores it. The null result is the sign of success, and the last
// error is not changed.
HLOCAL LocalFree(HLOCAL mem)
{
    std::free(mem);
    return nullptr;
}
