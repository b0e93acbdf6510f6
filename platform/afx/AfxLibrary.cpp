// LoadLibrary and FreeLibrary of language libraries (resource-only PE modules read through the file
// layer), and LoadLibraryEx/GetProcAddress of code modules (host shared objects).
#include "platform/afx/AfxResource.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/afx/ResourceTable.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinError.h"

namespace {

// The largest language library we read; real ones are a few tens of kilobytes.
constexpr size_t kMaxLibrarySize = 64u << 20;

// The handles of the code modules loaded now (the host loader's own handles).
struct CodeModules {
    std::mutex lock;
    std::multiset<void*> handles;  // one entry per load, as the loader counts them
};

CodeModules& Modules()
{
    static CodeModules modules;
    return modules;
}

bool IsCodeModule(HMODULE module)
{
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    return modules.handles.count(module) != 0;
}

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
    std::string host;
    DWORD error = ERROR_SUCCESS;
    if (path == nullptr || !win::HostPathFromWindows(path, host, error)) {
        SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : error);
        return nullptr;
    }
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    modules.handles.insert(handle);
    return handle;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == nullptr || name == nullptr || !IsCodeModule(module)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ::dlsym(module, name);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    {
        CodeModules& modules = Modules();
        std::lock_guard<std::mutex> guard(modules.lock);
        auto it = modules.handles.find(module);
        if (it != modules.handles.end()) {
            modules.handles.erase(it);
            return ::dlclose(module) == 0 ? TRUE : FALSE;
        }
    }
    if (AfxReleaseLibrary(module))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
