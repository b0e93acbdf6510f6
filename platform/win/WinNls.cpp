// The user's and the system's language settings: which language resources and the system's own texts are in.
#include "platform/win/WinNls.h"

#include <cstdlib>

#include "platform/win/WinReg.h"

namespace {

// A language kept as hex digits in a string value (a locale "00000407", a language "0407"); English when none.
LANGID HexLanguage(HKEY root, const char* path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != 0)
        return LANG_ENGLISH_US;
    char text[16] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != 0 || type != REG_SZ)
        return LANG_ENGLISH_US;
    char* end = nullptr;
    const unsigned long language = std::strtoul(text, &end, 16);
    if (end == text || language == 0)
        return LANG_ENGLISH_US;
    return static_cast<LANGID>(language & 0xFFFF);
}

}  // namespace

LANGID GetUserDefaultLangID()
{
    return HexLanguage(HKEY_CURRENT_USER, "Control Panel\\International", "Locale");
}

LANGID GetSystemDefaultUILanguage()
{
    return HexLanguage(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", "InstallLanguage");
}
