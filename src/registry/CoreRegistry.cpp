// Compositions of the core product's registry paths.
#include "src/registry/CoreRegistry.h"

// Joins fixed key names, release and register id with backslashes; the full paths put the root
// name first.
CString CoreSettingsSubkey(const char* release, const char* registerId)
{
    // The leading CString makes each + join text, since two char pointers cannot be added.
    return CString(CoreSettingsKey) + "\\" + release + "\\" + registerId;
}

CString CoreSettingsPath(const char* release, const char* registerId)
{
    return CString(CoreRootName) + "\\" + CoreSettingsSubkey(release, registerId);
}

CString CoreSharedPath(const char* release, const char* registerId)
{
    return CString(CoreRootName) + "\\" + CoreSharedKey + "\\" + release + "\\" + registerId;
}
