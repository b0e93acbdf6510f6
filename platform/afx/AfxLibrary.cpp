// LoadLibrary and FreeLibrary of language libraries: resource-only PE modules read through the file layer.
#include "platform/afx/AfxResource.h"

#include <vector>

#include "platform/afx/ResourceTable.h"
#include "platform/win/Crt.h"
#include "platform/win/WinError.h"

namespace {

// The largest language library we read; real ones are a few tens of kilobytes.
constexpr size_t kMaxLibrarySize = 64u << 20;

}  // namespace

HMODULE LoadLibrary(LPCSTR path)
{
    crt::FILE* file = path ? crt::fopen(path, "rb") : nullptr;
    if (!file) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    bool tooLarge = false;
    for (;;) {
        size_t n = crt::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxLibrarySize) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    bool readFailed = crt::ferror(file) != 0;
    crt::fclose(file);
    if (readFailed) {
        SetLastError(ERROR_READ_FAULT);
        return nullptr;
    }
    std::string error;
    std::unique_ptr<CResourceModule> module =
        tooLarge ? nullptr : CResourceModule::OpenPe(bytes.data(), bytes.size(), error);
    if (!module) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    return AfxAdoptLibrary(std::move(module));
}

BOOL FreeLibrary(HMODULE module)
{
    if (AfxReleaseLibrary(module))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
