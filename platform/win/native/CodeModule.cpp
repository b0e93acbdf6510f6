// Native Win32: code modules are the system's DLLs (LoadLibraryEx, GetProcAddress, FreeLibrary of kernel32).
#include "platform/win/CodeModule.h"

#include <mutex>
#include <set>

#include "platform/win/WinError.h"
#include "platform/win/native/System.h"

namespace {

// The modules this layer loaded, one entry per load as the system counts them, so that
// FreeLibrary tells code modules from the class library's language libraries.
struct CodeModules {
    std::mutex lock;
    std::multiset<void*> handles;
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

namespace win {

HMODULE LoadCodeModule(LPCSTR path, DWORD flags)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* handle = sys::LoadLibraryExA(path, flags);
    if (handle == nullptr) {
        const DWORD error = GetLastError();
        SetLastError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : error);
        return nullptr;
    }
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    modules.handles.insert(handle);
    return handle;
}

void* CodeModuleSymbol(HMODULE module, LPCSTR name)
{
    if (module == nullptr || name == nullptr || !IsCodeModule(module)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return sys::GetProcAddress(module, name);
}

bool FreeCodeModule(HMODULE module, BOOL& freed)
{
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    auto it = modules.handles.find(module);
    if (it == modules.handles.end())
        return false;
    modules.handles.erase(it);
    freed = sys::FreeLibrary(module);
    return true;
}

}  // namespace win
