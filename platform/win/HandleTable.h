// The table of the platform layer's handles: every kind of object (file, find, process, ...) behind one HANDLE space.
#pragma once

#include <memory>

#include "platform/win/WinTypes.h"

namespace win {

// What a handle stands for; later areas add their kinds here.
enum class HandleKind {
    File,     // an open file of CreateFile
    Find,     // an enumeration of FindFirstFile
    Process,  // a started process
    Thread,   // a started thread
    Event,    // a synchronisation object
    Other,    // anything else closed by CloseHandle
};

// An object behind a handle; its destructor releases what it holds when the
// last user (CloseHandle or a call still running on another thread) lets go.
class HandleObject {
public:
    explicit HandleObject(HandleKind kind) : m_kind(kind) {}
    virtual ~HandleObject() = default;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;

    HandleKind Kind() const { return m_kind; }

private:
    HandleKind m_kind;
};

// Enters an object and returns its new handle (never reused within the process).
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);
// The object behind `handle` if it is open and of `kind`, else null.
std::shared_ptr<HandleObject> LookUpHandle(HANDLE handle, HandleKind kind);
// The object behind `handle` of any kind, else null.
std::shared_ptr<HandleObject> LookUpAnyHandle(HANDLE handle);
// Removes the handle; false when it is not open.
bool UnregisterHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookUpHandleAs(HANDLE handle, HandleKind kind)
{
    return std::static_pointer_cast<T>(LookUpHandle(handle, kind));
}

}  // namespace win
