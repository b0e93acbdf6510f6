// Macro expansion over the installation state.
#include "src/registry/MacroExpansion.h"

#include <ctime>
#include <string>

#include "src/wizard/InstallContext.h"

CString ExpandMacro(CString& text, const char* macro, const char* value)
{
    if (!macro || !*macro)
        return text;
    const std::string name(macro);
    const std::string insert(value ? value : "");
    std::string result = text.str();
    // The program's texts are in a single-byte code page, so a byte search
    // never matches inside a character.
    for (size_t at = result.find(name); at != std::string::npos; at = result.find(name, at + insert.size())) {
        result.replace(at, name.size(), insert);
    }
    text = CString(result);
    return text;
}

CString ExpandTime(CString& text)
{
    CString now;
    // All the digits of the time, also where long has 32 bits (Win32) and past 2038.
    now.Format("%lld", static_cast<long long>(std::time(nullptr)));
    return ExpandMacro(text, MacroTime, now);
}

CString ExpandHostMacros(const CString& text)
{
    CString result = text;
    ExpandMacro(result, MacroAcad, AcadDir);
    ExpandMacro(result, MacroWindows, SystemDir);
    return result;
}
