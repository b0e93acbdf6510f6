// The table of the platform layer's handles, safe to use from several threads.
#include "platform/win/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace win {

namespace {

// Hands out numbers as handles and maps them to shared objects under one mutex. A lookup returns
// its own reference, so an object found by one thread outlives UnregisterHandle on another.
struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
    // Handles run 0x100, 0x104, 0x108 and so on, so the first ones differ from null.
    uintptr_t next = 0x100;
};

Table& Handles()
{
    static Table table;
    return table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object)
{
    Table& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> LookUpAnyHandle(HANDLE handle)
{
    Table& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> LookUpHandle(HANDLE handle, HandleKind kind)
{
    std::shared_ptr<HandleObject> object = LookUpAnyHandle(handle);
    // A handle of another kind gives null, just like a closed one, which lets LookUpHandleAs cast
    // without a check.
    return object && object->Kind() == kind ? object : nullptr;
}

bool UnregisterHandle(HANDLE handle)
{
    std::shared_ptr<HandleObject> object;
    Table& table = Handles();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.objects.end()) {
            return false;
        }
        // Moved out first, so that erase does not run the object's destructor under the lock.
        object = std::move(it->second);
        table.objects.erase(it);
    }
    // The object is released here, outside the lock, so a slow close blocks nobody.
    return true;
}

}  // namespace win
