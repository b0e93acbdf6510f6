// Full registry paths: the root key's name (full or short, any case) and the subkey path.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/WinReg.h"

namespace win {

// Splits "ROOT\subkey" (full root names or the short forms HKLM, HKCU, HKCR,
// HKU, HKCC, any case) into the root and the subkey path.
bool SplitRegistryKeyPath(std::string_view path, HKEY& root, std::string& subkey);
// The full name of a root handle ("HKEY_LOCAL_MACHINE" ...).
const char* RegistryRootName(HKEY root);

}  // namespace win
