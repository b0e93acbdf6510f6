// The machine's own environment variables, as the registry of the machine keeps them for its programs.
#include "platform/win/MachineEnvironment.h"

#include <sys/stat.h>

#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "platform/win/WinReg.h"

namespace win::detail {

namespace {

bool ReadText(HKEY root, const char* subkey, const char* name, std::string& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buffer[MAX_PATH * 4] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value.assign(buffer);
    return true;
}

}  // namespace

bool MachineEnvironmentValue(const char* name, std::string& value)
{
    struct stat st {};
    if (stat((MachineRoot() + "/registry.db").c_str(), &st) != 0)
        return false;
    // The look-up is no failure of the caller's: its last error stays as it was.
    const DWORD lastError = GetLastError();
    const bool found =
        ReadText(HKEY_CURRENT_USER, "Environment", name, value) ||
        ReadText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", name, value);
    SetLastError(lastError);
    return found;
}

}  // namespace win::detail
