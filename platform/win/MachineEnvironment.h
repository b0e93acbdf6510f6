// The machine's own environment variables, as the registry of the machine keeps them for its programs.
#pragma once

#include <string>

namespace win::detail {

// The value of `name` in the machine's environment: the user's (key
// Environment of HKEY_CURRENT_USER) before the system's (key
// SYSTEM\CurrentControlSet\Control\Session Manager\Environment of
// HKEY_LOCAL_MACHINE). False when
// neither names it or the machine has no registry yet (none is created).
bool MachineEnvironmentValue(const char* name, std::string& value);

}  // namespace win::detail
