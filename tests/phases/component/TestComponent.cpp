// A payload component for the self-registration tests: a shared object built under a ".dll" name whose
// DllRegisterServer leaves a mark file "<its own file>.registered" and returns COMPONENT_RESULT. With
// COMPONENT_STOPS it also sets the 32-bit word whose address the environment variable
// VEL_TEST_STOP_WORD gives (in hexadecimal): a cancel that arrives at a known step of the copy worker.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#ifdef COMPONENT_STOPS
    if (const char* address = std::getenv("VEL_TEST_STOP_WORD")) {
        auto* word = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(std::strtoull(address, nullptr, 16)));
        if (word != nullptr)
            __atomic_store_n(word, 1, __ATOMIC_SEQ_CST);
    }
#endif
    return COMPONENT_RESULT;
}
#else
extern "C" __attribute__((visibility("default"))) int32_t DllCanUnloadNow()
{
    return 0;
}
#endif
