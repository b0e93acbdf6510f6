// velstart: starts a Windows command line as another program does (CreateProcess without an application
// name, so the system finds the program in the line), optionally while an active object of a ProgID is
// registered as a running host registers it, and exits with the child's exit code. The native scenario
// runs start registered commands and "host is running" stories under Wine through it.
//   velstart [--as-host PROGID] [--program PATH] [--deny-write KEY]... [--hold FILE]... -- COMMAND LINE
// With --program the child is PATH and gets the command line as it stands (as CreateProcess with
// an application name gives it). --deny-write gives the existing key KEY (HKEY_LOCAL_MACHINE\...)
// a protected access list that lets everyone read it and no one write to it, make keys below it or
// delete it: a key locked as another program or an administrator can lock one, which the system
// refuses whatever the user's rights (the fault injection's registry faults under Wine). --hold
// keeps the existing file FILE open while the child runs, shared for reading only, as a running
// program holds its own files: the system refuses to write, delete or rename it whatever the rights.
//
// A test helper of the native build written on the system's own header alone (it includes none of
// ours): its host object lives in the multithreaded apartment, so that the setup's calls into it
// are served while this program waits for the child (an apartment thread would have to pump
// messages, as a real host application does).
#include <cstdio>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <oleauto.h>

namespace {

// A host application's object in the running-object table: it only counts references.
class HostObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = IsEqualIID(iid, IID_IUnknown) ? this : nullptr;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_count)); }

private:
    LONG m_count = 1;
};

int Usage()
{
    std::fputs("usage: velstart [--as-host PROGID] [--program PATH] [--deny-write KEY]... [--hold FILE]... -- "
               "COMMAND LINE\n",
               stderr);
    return 2;
}

// Locks the existing key `path` (below HKEY_LOCAL_MACHINE) against writing; false on failure.
bool DenyWrite(const std::string& path)
{
    const std::string root = "HKEY_LOCAL_MACHINE\\";
    if (path.compare(0, root.size(), root) != 0)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(root.size()).c_str(), 0, READ_CONTROL | WRITE_DAC, &key) !=
        ERROR_SUCCESS)
        return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    bool locked = false;
    if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        EXPLICIT_ACCESSA entries[2] = {};
        entries[0].grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;
        entries[0].grfAccessMode = DENY_ACCESS;
        entries[1].grfAccessPermissions = KEY_READ;
        entries[1].grfAccessMode = GRANT_ACCESS;
        for (EXPLICIT_ACCESSA& entry : entries) {
            entry.grfInheritance = NO_INHERITANCE;
            entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
            entry.Trustee.ptstrName = static_cast<LPSTR>(everyone);
        }
        PACL list = nullptr;
        if (SetEntriesInAclA(2, entries, nullptr, &list) == ERROR_SUCCESS) {
            locked = SetSecurityInfo(key, SE_REGISTRY_KEY,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, list, nullptr) == ERROR_SUCCESS;
            LocalFree(list);
        }
        FreeSid(everyone);
    }
    RegCloseKey(key);
    return locked;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string progId;
    std::string program;
    std::vector<HANDLE> held;
    int at = 1;
    for (;;) {
        if (at + 1 < argc && std::string(argv[at]) == "--as-host") {
            progId = argv[at + 1];
            at += 2;
        } else if (at + 1 < argc && std::string(argv[at]) == "--program") {
            program = argv[at + 1];
            at += 2;
        } else if (at + 1 < argc && std::string(argv[at]) == "--deny-write") {
            if (!DenyWrite(argv[at + 1])) {
                std::fprintf(stderr, "velstart: cannot lock the key %s against writing (error %lu)\n", argv[at + 1],
                             GetLastError());
                return 3;
            }
            at += 2;
        } else if (at + 1 < argc && std::string(argv[at]) == "--hold") {
            const HANDLE file = CreateFileA(argv[at + 1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                std::fprintf(stderr, "velstart: cannot open %s (error %lu)\n", argv[at + 1], GetLastError());
                return 3;
            }
            held.push_back(file);
            at += 2;
        } else {
            break;
        }
    }
    if (at >= argc || std::string(argv[at]) != "--")
        return Usage();
    const std::string line = GetCommandLineA();
    const size_t dashes = line.find(" -- ");
    if (dashes == std::string::npos)
        return Usage();
    std::string commandLine = line.substr(dashes + 4);

    HostObject host;
    DWORD registration = 0;
    if (!progId.empty()) {
        std::wstring wide(progId.begin(), progId.end());
        CLSID clsid{};
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) || FAILED(CLSIDFromProgID(wide.c_str(), &clsid)) ||
            FAILED(RegisterActiveObject(&host, clsid, ACTIVEOBJECT_STRONG, &registration))) {
            std::fprintf(stderr, "velstart: cannot register a running object of %s\n", progId.c_str());
            return 3;
        }
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "velstart: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (const HANDLE file : held)
        CloseHandle(file);
    if (!progId.empty()) {
        RevokeActiveObject(registration, nullptr);
        CoUninitialize();
    }
    return static_cast<int>(code);
}
