// The user's language settings: the language in which resources of several languages are chosen.
#pragma once

#include "platform/win/WinTypes.h"

using LANGID = WORD;

constexpr LANGID LANG_ENGLISH_US = 0x0409;
constexpr LANGID LANG_GERMAN_GERMANY = 0x0407;
constexpr WORD LANG_GERMAN = 0x07;

// The user's default language: the language part of the user's locale, which the system keeps
// as eight hex digits in "HKEY_CURRENT_USER\Control Panel\International", value "Locale";
// English (United States) when the machine has none.
LANGID GetUserDefaultLangID();
// The language of the system's own user interface (its message-box buttons, say): the language
// the system was installed in, kept as four hex digits in
// "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Nls\Language", value "InstallLanguage";
// English (United States) when the machine has none.
LANGID GetSystemDefaultUILanguage();
// The primary language of a language id (its low ten bits); 0 is the neutral language.
constexpr WORD PRIMARYLANGID(LANGID language)
{
    return static_cast<WORD>(language & 0x3FF);
}
