// The user's language settings: the language in which resources of several languages are chosen.
#pragma once

#include "platform/win/WinTypes.h"

using LANGID = WORD;

constexpr LANGID LANG_ENGLISH_US = 0x0409;

// The user's default language: the language part of the user's locale, which the system keeps
// as eight hex digits in "HKEY_CURRENT_USER\Control Panel\International", value "Locale";
// English (United States) when the machine has none.
LANGID GetUserDefaultLangID();
// The primary language of a language id (its low ten bits); 0 is the neutral language.
constexpr WORD PRIMARYLANGID(LANGID language)
{
    return static_cast<WORD>(language & 0x3FF);
}
