// Reference counts of shared files in the system's shared-file table (SharedDLLs).
#include "src/install/SharedCount.h"

#include "platform/win/WinReg.h"
#include "src/registry/CRegistry.h"
#include "src/uninstall/PriorState.h"

namespace {

// The read and the write of one count form one registry transaction, so two
// installers counting the same file cannot both read the old count. Kept short:
// nothing inside it waits for the user-interface thread.
class CountStep {
public:
    CountStep() : m_begun(RegBeginTransaction() == 0) {}
    ~CountStep()
    {
        if (m_begun)
            RegEndTransaction(TRUE);
    }
    CountStep(const CountStep&) = delete;
    CountStep& operator=(const CountStep&) = delete;

private:
    bool m_begun;
};

}  // namespace

int IncrementSharedCount(const char* path)
{
    return IncrementSharedCount(path, false);
}

int IncrementSharedCount(const char* spelledPath, bool fileExisted)
{
    // One file has one count, however a script spells its path ("a\\b", "a\\.\\b").
    const CString normalised = NormalisedPath(spelledPath);
    const char* path = normalised;
    CountStep step;
    DWORD count = 0;
    CRegistry registry;
    if (!registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr))
        return -1;
    if (registry.OpenKey(SharedDllsKey, KEY_READ)) {
        if (!registry.Read(path, count))
            count = fileExisted ? 1 : 0;
    } else if (fileExisted) {
        count = 1;
    }
    registry.CloseKey();
    count = count + 1;
    if (!registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr))
        return -1;
    if (!registry.OpenKey(SharedDllsKey, KEY_WRITE)) {
        if (!registry.CreateKey(SharedDllsKey, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr))
            return -1;
        if (!registry.OpenKey(SharedDllsKey, KEY_WRITE))
            return -1;
    }
    registry.Write(path, count);
    registry.CloseKey();
    return 0;
}
