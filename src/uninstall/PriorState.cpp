// What an item was before this run: the checks that decide which directories and keys the run makes, and the notes a rollback reads.
#include "src/uninstall/PriorState.h"

#include <vector>

#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinReg.h"
#include "src/registry/CRegistry.h"
#include "src/uninstall/UninstallScript.h"

namespace {

// The checks read the machine only to decide what to record: the last error
// (which a later error box shows as its reason) stays as the caller left it.
class KeepLastError {
public:
    KeepLastError() : m_error(GetLastError()) {}
    ~KeepLastError() { SetLastError(m_error); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD m_error;
};

// Only a path that is surely not there counts as missing: one that cannot be looked at (no
// access, say) is taken as there, so that nothing of the machine is recorded as the run's own.
bool Exists(const CString& path)
{
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The prefixes of `path` at each backslash, and the path itself: "C:\a\b" gives "C:", "C:\a", "C:\a\b".
std::vector<CString> Prefixes(const CString& path)
{
    std::vector<CString> prefixes;
    const std::string& text = path.str();
    for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 1)) {
        if (at > 0 && text[at - 1] != '\\')
            prefixes.emplace_back(text.substr(0, at).c_str());
    }
    if (!text.empty() && text.back() != '\\')
        prefixes.emplace_back(text.c_str());
    return prefixes;
}

bool KeyExists(HKEY root, const CString& subkey)
{
    HKEY key = nullptr;
    const LONG status = RegOpenKeyEx(root, subkey, 0, KEY_READ, &key);
    if (status != 0)
        return status != static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    return true;
}

}  // namespace

std::vector<CString> MissingDirectories(const char* path)
{
    KeepLastError keep;
    std::vector<CString> missing;
    const std::vector<CString> prefixes = Prefixes(path);
    // The first prefix is the drive ("C:"), never made by a run.
    for (size_t i = 1; i < prefixes.size(); ++i) {
        // A path too long for the machine is never made, so never recorded.
        if (static_cast<DWORD>(prefixes[i].GetLength()) >= MAX_PATH)
            break;
        if (!Exists(prefixes[i]))
            missing.push_back(prefixes[i]);
    }
    return missing;
}

void LogNewDirectories(const char* path)
{
    for (const CString& directory : MissingDirectories(path))
        (void)LogDirectory(directory);
}

namespace {

// The keys of `keyPath` that do not exist, the outermost first (the root and its direct subkeys aside).
std::vector<CString> MissingRegKeys(const char* keyPath)
{
    KeepLastError keep;
    std::vector<CString> missing;
    HKEY root = nullptr;
    CString subkey;
    if (!ParseRegistryPath(keyPath, root, subkey))
        return missing;
    const std::vector<CString> prefixes = Prefixes(keyPath);
    // Prefix 0 is the root's name, prefix 1 a key right below it ("...\SOFTWARE").
    for (size_t i = 2; i < prefixes.size(); ++i) {
        HKEY prefixRoot = nullptr;
        CString prefixSubkey;
        if (ParseRegistryPath(prefixes[i], prefixRoot, prefixSubkey) && !KeyExists(prefixRoot, prefixSubkey))
            missing.push_back(prefixes[i]);
    }
    return missing;
}

}  // namespace

void NoteNewRegKeys(const char* keyPath)
{
    for (const CString& key : MissingRegKeys(keyPath))
        (void)LogRollbackNote("made key " + key.str());
}

void LogNewRegKeys(const char* keyPath)
{
    for (const CString& key : MissingRegKeys(keyPath))
        (void)LogRegKey(key);
}

CString ParentPath(const char* path)
{
    const CString text(path);
    const int cut = text.ReverseFind('\\');
    return cut > 0 ? text.Left(cut) : CString();
}

bool RegValueExists(const char* keyPath, const char* valueName)
{
    KeepLastError keep;
    HKEY root = nullptr;
    CString subkey;
    if (!ParseRegistryPath(keyPath, root, subkey))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
        return false;
    const LONG status = RegQueryValueEx(key, valueName, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == 0;
}

bool RegKeyExists(const char* keyPath)
{
    KeepLastError keep;
    HKEY root = nullptr;
    CString subkey;
    return ParseRegistryPath(keyPath, root, subkey) && KeyExists(root, subkey);
}

std::string CountNote(const char* keyPath, const char* name)
{
    KeepLastError keep;
    HKEY root = nullptr;
    CString subkey;
    HKEY key = nullptr;
    if (!ParseRegistryPath(keyPath, root, subkey) || RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
        return "count none";
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const LONG status = RegQueryValueEx(key, name, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    if (status == static_cast<LONG>(ERROR_MORE_DATA))
        return "count 0";  // read as 0 by the counters too
    if (status != 0)
        return "count none";
    DWORD count = 0;
    for (DWORD i = size; i > 0; --i)
        count = (count << 8) | data[i - 1];
    return "count " + std::to_string(count);
}

std::string ValueNote(const char* keyPath, const char* valueName)
{
    KeepLastError keep;
    HKEY root = nullptr;
    CString subkey;
    HKEY key = nullptr;
    if (!ParseRegistryPath(keyPath, root, subkey) || RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
        return "value none";
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two reads (another process): read again with its new size.
    for (int attempt = 0; status == 0 && attempt < 4; ++attempt) {
        data.resize(size);
        status = RegQueryValueEx(key, valueName, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (status != static_cast<LONG>(ERROR_MORE_DATA))
            break;
    }
    RegCloseKey(key);
    if (status != 0)
        return "value none";
    data.resize(size);
    static const char digits[] = "0123456789ABCDEF";
    std::string note = "value " + std::to_string(type) + " ";
    note.reserve(note.size() + 2 * data.size());
    for (BYTE byte : data) {
        note += digits[byte >> 4];
        note += digits[byte & 15];
    }
    return note;
}

CString NormalisedPath(const char* path)
{
    KeepLastError keep;
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathName(path, sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer)
        return CString(path);
    return CString(buffer);
}
