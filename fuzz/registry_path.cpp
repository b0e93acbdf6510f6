// Fuzz target: macro expansion of a script text followed by the split of the result as a full registry path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/afx/CString.h"
#include "src/registry/CRegistry.h"
#include "src/registry/MacroExpansion.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr size_t MaxText = 2048;
constexpr size_t MaxValue = 64;

}  // namespace

// Input: the first byte picks the macro whose value is fuzzed, then the value
// up to the first line feed, then the text. The other macros get fixed values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* const macros[] = {MacroDest, MacroDestReg, MacroAcadReg, MacroLanguage, MacroAcad, MacroWindows};
    const char* chosen = macros[data[0] % 6];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    std::string value = newline == std::string::npos ? std::string() : rest.substr(0, newline);
    std::string text = newline == std::string::npos ? rest : rest.substr(newline + 1);
    if (value.size() > MaxValue)
        value.resize(MaxValue);
    if (text.size() > MaxText)
        text.resize(MaxText);
    // CString texts end at their first zero, as the program's texts do.
    value = value.c_str();
    text = text.c_str();

    CString expanded(text.c_str());
    const CString copy = ExpandMacro(expanded, chosen, value.c_str());
    if (copy != expanded)
        __builtin_trap();
    if (std::string(text).find(chosen) == std::string::npos && expanded != CString(text.c_str()))
        __builtin_trap();
    for (const char* macro : macros)
        ExpandMacro(expanded, macro, "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1:409");
    ExpandTime(expanded);
    AcadDir = "C:\\Programme\\AutoCAD";
    SystemDir = "C:\\WINDOWS\\SYSTEM32";
    const CString host = ExpandHostMacros(expanded);

    for (const CString* path : {static_cast<const CString*>(&expanded), &host}) {
        HKEY root = nullptr;
        CString subkey;
        if (ParseRegistryPath(*path, root, subkey)) {
            // The subkey is what follows the first backslash, unchanged.
            const int slash = path->Find('\\');
            if (slash < 0 || subkey != path->Mid(slash + 1))
                __builtin_trap();
        }
    }
    return 0;
}
