// Full registry paths: the names of the root keys.
#include "platform/win/RegistryPath.h"

#include "platform/win/RegistryStore.h"

namespace win {

// The part before the first backslash is folded to upper case and compared with both forms:
// "hklm\Software" gives HKEY_LOCAL_MACHINE and "Software". Without a backslash the whole path is
// the root name and the subkey is empty. On false, `root` and `subkey` are left as they were.
bool SplitRegistryKeyPath(std::string_view path, HKEY& root, std::string& subkey)
{
    const size_t slash = path.find('\\');
    const std::string name = RegFoldName(path.substr(0, slash));
    const struct {
        const char* full;
        const char* shortName;
        HKEY key;
    } roots[] = {
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},   {"HKEY_USERS", "HKU", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
    };
    for (const auto& r : roots) {
        if (name == r.full || name == r.shortName) {
            root = r.key;
            subkey = slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
            return true;
        }
    }
    return false;
}

// Never returns null: a handle that is not a predefined root gives "Unknown". It also names two
// roots that SplitRegistryKeyPath does not accept.
const char* RegistryRootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS)
        return "HKEY_USERS";
    if (root == HKEY_CURRENT_CONFIG)
        return "HKEY_CURRENT_CONFIG";
    if (root == HKEY_PERFORMANCE_DATA)
        return "HKEY_PERFORMANCE_DATA";
    if (root == HKEY_DYN_DATA)
        return "HKEY_DYN_DATA";
    return "Unknown";
}

}  // namespace win
