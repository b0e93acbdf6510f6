// The machine's running-object table: entries under <root>/rot/, each a file held locked by a live process.
#include "platform/win/RunningObjectTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win/HostFile.h"
#include "platform/win/Machine.h"
#include "platform/win/WinError.h"

namespace win {

namespace {

// An entry this process holds: its file (locked through `fd`) and the object it published.
struct HeldEntry {
    std::string path;
    int fd = -1;
    CLSID clsid{};
    IUnknown* object = nullptr;
};

std::mutex& TableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<DWORD, HeldEntry>& Held()
{
    static std::map<DWORD, HeldEntry> held;
    return held;
}

DWORD NextRegistration()
{
    static std::atomic<DWORD> next{0};
    return ++next;
}

// Stands for an object published by another process: it can only be released.
class RemoteObject final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (!(iid == IID_IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~RemoteObject() = default;
    std::atomic<ULONG> m_count{1};
};

// The entry name's class id part: "{...}" up to the first dot.
std::string ClassIdOfName(const std::string& name)
{
    const size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

bool SameClassId(const std::string& a, const std::string& b)
{
    GUID ga{};
    GUID gb{};
    return GuidFromText(a, ga) && GuidFromText(b, gb) && ga == gb;
}

// The names of the entry files (temporary files of a registration under way are not entries).
std::vector<std::string> EntryNames(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.empty() && name[0] == '{')
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Opens an entry for its lock, or -1. Only a regular file is an entry: opening never blocks (a
// FIFO put there waits for no writer) and follows no link (to a device, say).
int OpenEntry(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularEntry(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a live process holds the entry file `path` locked. A file that is
// gone or cannot be opened counts as not held.
bool IsHeld(const std::string& path)
{
    const int fd = OpenEntry(path);
    if (fd < 0)
        return false;
    bool held = false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    close(fd);  // also drops the probe's own shared lock
    return held;
}

// Removes the entries of `classId` whose holders have ended. The file is
// deleted only while this process holds it locked, so a live entry is never
// removed (entry names are unique; a holder locks its file before it appears).
void RemoveStaleEntries(const std::string& directory, const std::string& classId)
{
    for (const std::string& name : EntryNames(directory)) {
        if (!SameClassId(ClassIdOfName(name), classId))
            continue;
        const std::string path = directory + "/" + name;
        const int fd = OpenEntry(path);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
}

HRESULT FailWithErrno()
{
    SetLastError(detail::ErrorFromErrno(errno));
    return E_FAIL;
}

}  // namespace

std::string RunningObjectTable::Directory()
{
    return MachineRoot() + "/rot";
}

HRESULT RunningObjectTable::Register(IUnknown* object, const CLSID& clsid, DWORD& registration)
{
    const std::string directory = Directory();
    if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST)
        return FailWithErrno();
    const std::string classId = TextFromGuid(clsid);
    RemoveStaleEntries(directory, classId);

    const DWORD number = NextRegistration();
    const std::string suffix = std::to_string(static_cast<long>(getpid())) + "." + std::to_string(number);
    const std::string temporary = directory + "/.new." + suffix;
    const std::string path = directory + "/" + classId + "." + suffix;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return FailWithErrno();
    const std::string content = std::to_string(static_cast<long>(getpid())) + "\n";
    if (flock(fd, LOCK_EX) != 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
        rename(temporary.c_str(), path.c_str()) != 0) {
        const HRESULT result = FailWithErrno();
        unlink(temporary.c_str());
        close(fd);
        return result;
    }
    if (object != nullptr)
        object->AddRef();
    std::lock_guard<std::mutex> lock(TableMutex());
    Held()[number] = HeldEntry{path, fd, clsid, object};
    registration = number;
    return S_OK;
}

HRESULT RunningObjectTable::Revoke(DWORD registration)
{
    HeldEntry entry;
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        auto it = Held().find(registration);
        if (it == Held().end())
            return E_INVALIDARG;
        entry = it->second;
        Held().erase(it);
    }
    // The file goes first, while it is still locked, so no reader sees it unheld.
    unlink(entry.path.c_str());
    close(entry.fd);
    if (entry.object != nullptr)
        entry.object->Release();
    return S_OK;
}

HRESULT RunningObjectTable::Find(const CLSID& clsid, IUnknown** object)
{
    *object = nullptr;
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        for (const auto& [number, entry] : Held()) {
            if (entry.clsid == clsid) {
                IUnknown* own = entry.object != nullptr ? entry.object : new RemoteObject();
                if (entry.object != nullptr)
                    own->AddRef();
                *object = own;
                return S_OK;
            }
        }
    }
    const std::string directory = Directory();
    const std::string classId = TextFromGuid(clsid);
    for (const std::string& name : EntryNames(directory)) {
        if (SameClassId(ClassIdOfName(name), classId) && IsHeld(directory + "/" + name)) {
            *object = new RemoteObject();
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

std::vector<RunningObjectTable::Entry> RunningObjectTable::Entries()
{
    std::vector<Entry> entries;
    const std::string directory = Directory();
    for (const std::string& name : EntryNames(directory)) {
        Entry entry;
        GUID guid{};
        if (!GuidFromText(ClassIdOfName(name), guid) || !IsRegularEntry(directory + "/" + name))
            continue;
        entry.classId = TextFromGuid(guid);
        const size_t dot = name.find('.');
        entry.processId = std::strtol(name.c_str() + dot + 1, nullptr, 10);
        entry.live = IsHeld(directory + "/" + name);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace win
