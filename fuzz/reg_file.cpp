// Fuzz target: the registry file parser on arbitrary bytes (any encoding, any line structure).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/RegFile.h"
#include "platform/win/RegistryPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    win::RegFileDocument document;
    std::string error;
    const bool parsed = win::ParseRegFile(std::string_view(reinterpret_cast<const char*>(data), size), document, error);
    // A refusal always names its line; a parsed file never holds a key outside the known roots.
    if (!parsed && error.rfind("line ", 0) != 0)
        __builtin_trap();
    if (parsed) {
        for (const win::RegFileKey& key : document.keys) {
            HKEY root = nullptr;
            std::string subkey;
            if (!win::SplitRegistryKeyPath(key.path, root, subkey))
                __builtin_trap();
        }
    }
    return 0;
}
