// CResourceLibrary: puts a language library in force for every later dialog, bitmap and string.
#pragma once

#include "platform/win/WinTypes.h"

// While the object lives, the loaded library is the resource module in force;
// a library that cannot be loaded leaves the program's own resources in force.
class CResourceLibrary {
public:
    explicit CResourceLibrary(const char* path);
    virtual ~CResourceLibrary();
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    // True when the library loaded and is in force.
    bool IsLoaded() const { return m_library != nullptr; }

private:
    HMODULE m_library = nullptr;
    HINSTANCE m_previous = nullptr;
};
