// LoadLibrary and FreeLibrary of language libraries (resource-only PE modules read through the file
// layer), and LoadLibraryEx/GetProcAddress of code modules (the platform layer's, see win/CodeModule.h).
#include "platform/afx/AfxResource.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/ResourceTable.h"
#include "platform/win/CodeModule.h"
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

HMODULE LoadLibraryEx(LPCSTR path, HANDLE /*file*/, DWORD flags)
{
    if (flags & LOAD_LIBRARY_AS_DATAFILE)
        return LoadLibrary(path);
    return win::LoadCodeModule(path, flags);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    return reinterpret_cast<FARPROC>(win::CodeModuleSymbol(module, name));
}

BOOL FreeLibrary(HMODULE module)
{
    BOOL freed = FALSE;
    if (win::FreeCodeModule(module, freed))
        return freed;
    if (AfxReleaseLibrary(module))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
