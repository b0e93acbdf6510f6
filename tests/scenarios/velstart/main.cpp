// velstart: starts a Windows command line as another program does (CreateProcess without an application
// name, so the system finds the program in the line), optionally while an active object of a ProgID is
// registered as a running host registers it, and exits with the child's exit code. The native scenario
// runs start registered commands and "host is running" stories under Wine through it.
//   velstart [--as-host PROGID] [--program PATH] -- COMMAND LINE
// With --program the child is PATH and gets the command line as it stands (as CreateProcess with
// an application name gives it).
//
// A test helper of the native build written on the system's own header alone (it includes none of
// ours): its host object lives in the multithreaded apartment, so that the setup's calls into it
// are served while this program waits for the child (an apartment thread would have to pump
// messages, as a real host application does).
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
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
    std::fputs("usage: velstart [--as-host PROGID] [--program PATH] -- COMMAND LINE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string progId;
    std::string program;
    int at = 1;
    for (;;) {
        if (at + 1 < argc && std::string(argv[at]) == "--as-host") {
            progId = argv[at + 1];
            at += 2;
        } else if (at + 1 < argc && std::string(argv[at]) == "--program") {
            program = argv[at + 1];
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
    if (!progId.empty()) {
        RevokeActiveObject(registration, nullptr);
        CoUninitialize();
    }
    return static_cast<int>(code);
}
