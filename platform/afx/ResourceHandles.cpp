// The resource modules behind module handles: the program's own, the language libraries, and the one in force.
#include "platform/afx/ResourceHandles.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/afx/ResourceTable.h"

namespace {

// Every module handle given out is the address of its CResourceModule. The
// modules are owned here; the handle in force is read by every thread that
// loads a string (the copy worker among them), so it is atomic.
struct ModuleTable {
    std::mutex lock;
    std::unique_ptr<CResourceModule> program;
    // Program resources replaced by a later AfxSetProgramResources stay alive,
    // since a handle to them may still be held.
    std::vector<std::unique_ptr<CResourceModule>> retired;
    std::vector<std::unique_ptr<CResourceModule>> libraries;
};

ModuleTable& Table()
{
    static ModuleTable table;
    return table;
}

std::atomic<HINSTANCE> g_resourceHandle{nullptr};

HINSTANCE HandleOf(const CResourceModule* module)
{
    return const_cast<CResourceModule*>(module);
}

}  // namespace

bool AfxSetProgramResources(const uint8_t* resData, size_t resSize)
{
    std::string error;
    std::unique_ptr<CResourceModule> module = CResourceModule::OpenRes(resData, resSize, error);
    if (!module)
        return false;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HINSTANCE old = HandleOf(table.program.get());
    HINSTANCE now = HandleOf(module.get());
    if (table.program)
        table.retired.push_back(std::move(table.program));
    table.program = std::move(module);
    // The program's resources come into force unless a language library is.
    HINSTANCE expected = old;
    g_resourceHandle.compare_exchange_strong(expected, now);
    return true;
}

HINSTANCE AfxGetInstanceHandle()
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return HandleOf(table.program.get());
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle.load();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    g_resourceHandle.store(module);
}

const CResourceModule* AfxResourceModule(HINSTANCE module)
{
    if (!module)
        return nullptr;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (module == HandleOf(table.program.get()))
        return table.program.get();
    for (const auto& m : table.retired) {
        if (module == HandleOf(m.get()))
            return m.get();
    }
    for (const auto& m : table.libraries) {
        if (module == HandleOf(m.get()))
            return m.get();
    }
    return nullptr;
}

HMODULE AfxAdoptLibrary(std::unique_ptr<CResourceModule> module)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HMODULE handle = HandleOf(module.get());
    table.libraries.push_back(std::move(module));
    return handle;
}

bool AfxReleaseLibrary(HMODULE module)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto it = table.libraries.begin(); it != table.libraries.end(); ++it) {
        if (HandleOf(it->get()) == module) {
            table.libraries.erase(it);
            return true;
        }
    }
    return false;
}
