// Registry access by full path: each call connects a fresh CRegistry, uses it and closes it.
#include "src/registry/RegistryFunctions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/win/WinReg.h"
#include "src/registry/CRegistry.h"

namespace {

enum class ValueType { String, Number, Other };

ValueType TypeOf(const char* type)
{
    const CString text(type);
    if (text.CompareNoCase("STR") == 0)
        return ValueType::String;
    if (text.CompareNoCase("INT") == 0)
        return ValueType::Number;
    return ValueType::Other;
}

// The C runtime's atoi for a 32-bit int: leading blanks, a sign, decimal
// digits; no digits give 0, and a number out of range is held at the limit.
int32_t TextToInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Opens the key for writing, creating it with every missing key on its path.
bool OpenForWriting(CRegistry& registry, const CString& subkey)
{
    if (registry.OpenKey(subkey, KEY_WRITE))
        return true;
    if (!registry.CreateKey(subkey, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr))
        return false;
    return registry.OpenKey(subkey, KEY_WRITE) != FALSE;
}

// Opens the key of a full registry path for writing, creating it when it is missing.
bool OpenPathForWriting(CRegistry& registry, const char* keyPath)
{
    HKEY root = nullptr;
    CString subkey;
    return ParseRegistryPath(keyPath, root, subkey) && registry.ConnectRoot(root, nullptr) &&
           OpenForWriting(registry, subkey);
}

// Ends the machine-wide step of IncrementRegCounter on every way out.
class CounterStep {
public:
    CounterStep() : m_begun(RegBeginTransaction() == 0) {}
    ~CounterStep()
    {
        if (m_begun)
            RegEndTransaction(TRUE);
    }
    CounterStep(const CounterStep&) = delete;
    CounterStep& operator=(const CounterStep&) = delete;

private:
    bool m_begun;
};

}  // namespace

int CreateRegKey(const char* keyPath)
{
    CRegistry registry;
    if (!OpenPathForWriting(registry, keyPath))
        return -1;
    registry.CloseKey();
    return 0;
}

int WriteRegValue(const char* keyPath, const char* valueName, const char* data, const char* type)
{
    CRegistry registry;
    if (!OpenPathForWriting(registry, keyPath))
        return -1;
    BOOL written = TRUE;
    switch (TypeOf(type)) {
    case ValueType::String:
        written = registry.Write(valueName, data);
        break;
    case ValueType::Number:
        written = registry.Write(valueName, static_cast<DWORD>(TextToInt(data)));
        break;
    case ValueType::Other:
        break;
    }
    registry.CloseKey();
    return written ? 0 : -1;
}

int IncrementRegCounter(const char* keyPath, const char* valueName)
{
    HKEY root = nullptr;
    CString subkey;
    if (!ParseRegistryPath(keyPath, root, subkey))
        return -1;
    // Read and write are one step of the machine's registry: another process
    // raising the same count waits, so neither increment is lost.
    CounterStep step;
    CRegistry registry;
    if (!registry.ConnectRoot(root, nullptr))
        return -1;
    DWORD count = 0;
    if (registry.OpenKey(subkey, KEY_READ))
        registry.Read(valueName, count);
    registry.CloseKey();
    count = count + 1;
    if (!registry.ConnectRoot(root, nullptr))
        return -1;
    if (!OpenForWriting(registry, subkey))
        return -1;
    registry.Write(valueName, count);
    registry.CloseKey();
    return 0;
}

int ReadRegValue(const char* keyPath, const char* valueName, CString& data, const char* type)
{
    HKEY root = nullptr;
    CString subkey;
    if (!ParseRegistryPath(keyPath, root, subkey))
        return -1;
    CRegistry registry;
    if (!registry.ConnectRoot(root, nullptr))
        return -1;
    if (!registry.OpenKey(subkey, KEY_READ))
        return -1;
    int result = 0;
    switch (TypeOf(type)) {
    case ValueType::String:
        if (!registry.Read(valueName, data)) {
            data.Empty();
            result = -1;
        }
        break;
    case ValueType::Number: {
        DWORD value = 0;
        if (!registry.Read(valueName, value))
            result = -1;
        data.Format("%d", static_cast<int>(static_cast<int32_t>(value)));
        break;
    }
    case ValueType::Other:
        break;
    }
    registry.CloseKey();
    return result;
}
