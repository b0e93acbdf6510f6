// The user's language settings: the language in which resources of several languages are chosen.
#include "platform/win/WinNls.h"

#include <cstdlib>

#include "platform/win/WinReg.h"

LANGID GetUserDefaultLangID()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) != 0)
        return LANG_ENGLISH_US;
    char text[16] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != 0 || type != REG_SZ)
        return LANG_ENGLISH_US;
    char* end = nullptr;
    const unsigned long locale = std::strtoul(text, &end, 16);
    if (end == text || locale == 0)
        return LANG_ENGLISH_US;
    return static_cast<LANGID>(locale & 0xFFFF);
}
