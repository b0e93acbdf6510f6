// Code modules of the simulated machine: the host shared object behind a Windows path (dlopen/dlsym).
#include "platform/win/CodeModule.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinError.h"

namespace {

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

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "code modules are loaded on x86-64 and AArch64 hosts only"
#endif

// True when the file is a shared object of this machine whose header, program
// headers and loadable segments all lie inside the file. The host loader maps
// segments without checking them against the file's size, so a cut or damaged
// payload file would crash the process on first touch instead of failing.
bool IsWholeSharedObject(const std::string& hostPath, off_t fileSize)
{
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    Elf64_Ehdr header{};
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_type != ET_DYN || header.e_machine != kMachine || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phnum == 0)
        return false;
    const uint64_t size = static_cast<uint64_t>(fileSize);
    const uint64_t tableEnd = header.e_phoff + static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
    if (header.e_phoff > size || tableEnd > size)
        return false;
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof(Elf64_Phdr));
        if (::pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment))
            return false;
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    }
    return true;
}

bool IsCodeModule(HMODULE module)
{
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    return modules.handles.count(module) != 0;
}

}  // namespace

namespace win {

HMODULE LoadCodeModule(LPCSTR path, DWORD /*flags*/)
{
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
    void* handle = IsWholeSharedObject(host, info.st_size) ? ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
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
    void* symbol = ::dlsym(module, name);
    if (symbol == nullptr)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return symbol;
}

bool FreeCodeModule(HMODULE module, BOOL& freed)
{
    CodeModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    auto it = modules.handles.find(module);
    if (it == modules.handles.end())
        return false;
    modules.handles.erase(it);
    freed = ::dlclose(module) == 0 ? TRUE : FALSE;
    return true;
}

}  // namespace win
