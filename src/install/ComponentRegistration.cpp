// Self-registration of installed COM components: files named ".dll" or ".ocx" run their DllRegisterServer.
#include "src/install/ComponentRegistration.h"

#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/win/Crt.h"
#include "platform/win/WinOle.h"

namespace {

using RegisterServerProc = HRESULT(STDAPICALLTYPE*)();

}  // namespace

int IsComponentFile(const char* path)
{
    if (path == nullptr)
        return 0;
    // The file name begins after the last separator (or the drive's colon).
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    const char* extension = std::strrchr(name, '.');
    if (extension == nullptr)
        return 0;
    return crt::_stricmp(extension, ".dll") == 0 || crt::_stricmp(extension, ".ocx") == 0 ? 1 : 0;
}

int RegisterComponent(const char* path)
{
    if (OleInitialize(nullptr) < 0)
        return 0;
    // No system error dialogs while loading; the earlier mode is not restored.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    int result = 0;
    HMODULE module = LoadLibraryEx(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (reinterpret_cast<uintptr_t>(module) >= 32) {
        FARPROC entry = GetProcAddress(module, "DllRegisterServer");
        if (entry != nullptr)
            result = reinterpret_cast<RegisterServerProc>(entry)() >= 0 ? 1 : 0;
        FreeLibrary(module);
    }
    OleUninitialize();
    return result;
}
