// A payload component for the self-registration tests: a shared object built under a ".dll" name whose
// DllRegisterServer leaves a mark file "<its own file>.registered" and returns COMPONENT_RESULT.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>

#ifdef COMPONENT_RESULT
extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) != 0 && info.dli_fname != nullptr) {
        const std::string mark = std::string(info.dli_fname) + ".registered";
        if (std::FILE* file = std::fopen(mark.c_str(), "w"))
            std::fclose(file);
    }
    return COMPONENT_RESULT;
}
#else
extern "C" __attribute__((visibility("default"))) int32_t DllCanUnloadNow()
{
    return 0;
}
#endif
