// The copy phase at scale: a package of 2,000 files and 100 MB installed by the copy worker in its
// progress dialog (headless user interface), beside plain extraction of the same members as
// `velpack extract` does it, with the same extraction code.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxWin.h"
#include "platform/afx/CWinApp.h"
#include "platform/ui/script/ScriptBackend.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"
#include "res/SetupResources.h"
#include "src/INSTOOL.h"
#include "src/install/CProgressDlg.h"
#include "src/install/CopyWorker.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

CWinApp theApp;

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = (100u << 20) / kFiles;  // 100 MiB in all

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Payload like a module's: pieces of the machine's own programs (code and data, compressible
// about as real DLLs are), each file a different piece.
std::string PayloadSource()
{
    std::string source;
    for (const char* path : {"/usr/bin/cmake", "/usr/bin/ctest", "/usr/bin/gdb", "/usr/bin/perl", "/bin/bash"}) {
        source += ReadHostFile(path);
        if (source.size() >= (24u << 20))
            break;
    }
    if (source.size() < kFileSize * 2)
        source.assign(kFileSize * 2, '\x90');
    return source;
}

// A machine with a package of kFiles members, "Copy.scr" naming each below 20 directories of
// DestDir, and "Uninstal.txt"; removed at exit.
class PackageMachine {
public:
    PackageMachine()
    {
        char pattern[] = "/tmp/velbench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_root = pattern;
        const std::string drive = m_root + "/drive_c";
        std::filesystem::create_directories(drive + "/Work");
        std::filesystem::create_directories(drive + "/members");
        win::SetMachineRoot(m_root);
        SetCurrentDirectory("C:\\");

        const std::string source = PayloadSource();
        std::ofstream script(drive + "/Work/Copy.scr");
        script << "; the files of a large module\n";
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "file%04d.dll", i);
            const size_t offset = (static_cast<size_t>(i) * 7919u * 64u) % (source.size() - kFileSize);
            std::ofstream(drive + "/members/" + name, std::ios::binary) << source.substr(offset, kFileSize);
            // Every fifth file is shared; none is a component that registers (the names are
            // ".dll", but loading them fails at once, as for any file that is no module).
            script << (i % 5 == 0 ? '1' : '0') << name << "=mymod\\part" << (i % 20) << '\\' << name << '\n';
            m_members.push_back(name);
        }
        script.close();
        std::ofstream(drive + "/stub.exe") << "MZ stub";
        std::ofstream(drive + "/Work/Uninstal.txt") << "mymod\\mymod.uns\n";
        const std::string velpack =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/velpack";
        const std::string command = velpack + " build --stub '" + drive + "/stub.exe' --out '" + drive +
                                    "/setup.exe' '" + drive + "/members' >/dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
        std::filesystem::remove_all(drive + "/members");

        WorkDir = "C:\\Work";
        DestDir = "C:\\Dest";
        SystemDir = "C:\\WINDOWS\\SYSTEM32";
        CopyScriptPath = "C:\\Work\\Copy.scr";
        if (LoadArchiveIndex("C:\\setup.exe", PackageArchive) != 0)
            std::abort();
        PackageFile = crt::fopen("C:\\setup.exe", "rb");
        if (PackageFile == nullptr)
            std::abort();
    }
    ~PackageMachine()
    {
        crt::fclose(PackageFile);
        PackageFile = nullptr;
        FreeArchiveIndex(PackageArchive);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // An empty destination for the next run (not timed).
    void ClearDestination() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root + "/drive_c/Dest", ignored);
        std::filesystem::create_directories(m_root + "/drive_c/Dest");
    }
    const std::vector<std::string>& Members() const { return m_members; }
    uint64_t PackageBytes() const { return std::filesystem::file_size(m_root + "/drive_c/setup.exe"); }

private:
    std::string m_root;
    std::vector<std::string> m_members;
};

PackageMachine& Machine()
{
    static PackageMachine machine;
    return machine;
}

// The main window of the run; the progress dialog runs inside it as the driver runs it.
class MainDlg : public CDialog {
public:
    MainDlg() : CDialog(MakeTemplate(), 102) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CProgressDlg dialog;
        dialog.SetWorker(CopyWorker, &WorkerStop);
        dialog.DoModal();
        outcome = dialog.Outcome.load();
        EndDialog(IDOK);
        return TRUE;
    }
    int outcome = -1;

private:
    static DialogTemplate MakeTemplate()
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.title = "Main";
        t.pointSize = 8;
        t.faceName = "MS Sans Serif";
        t.cx = 200;
        t.cy = 100;
        return t;
    }
};

// CPU time of the whole process (all threads) in milliseconds: what the phase costs on a machine
// whose other load only delays the hand-overs between the worker and the user-interface thread.
double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void Label(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize) * kFiles);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}

// The whole phase: the worker's start wait of 200 ms, the line count, and per line the synchronous
// status update, the overwrite check, the extraction, the attempt to register, the shared count
// of every fifth file, the flushed record and the bar.
void BM_CopyPhase_2000Files_100MB(benchmark::State& state)
{
    PackageMachine& machine = Machine();
    if (!AfxSetProgramResources(VelSetupResData(), VelSetupResSize()))
        std::abort();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        machine.ClearDestination();
        if (OpenUninstallScript("C:\\Work\\Uninstal.txt") != 0)
            std::abort();
        std::string error;
        std::unique_ptr<ScriptBackend> backend = ScriptBackend::FromText("", error);
        if (!backend)
            std::abort();
        InstallUiBackend(std::move(backend));
        state.ResumeTiming();

        const double cpuBefore = ProcessCpuMs();
        MainDlg main;
        theApp.m_pMainWnd = &main;
        main.DoModal();
        theApp.m_pMainWnd = nullptr;
        cpu += ProcessCpuMs() - cpuBefore;

        state.PauseTiming();
        InstallUiBackend(nullptr);
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
        if (main.outcome != 0)
            state.SkipWithError("the phase did not complete");
        state.ResumeTiming();
    }
    Label(state);
    state.counters["package_MB"] = static_cast<double>(machine.PackageBytes()) / (1 << 20);
    state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CopyPhase_2000Files_100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same members extracted one after the other to the same paths, as `velpack extract` does
// each: the floor that the worker's own cost is measured against.
void BM_PlainExtraction_2000Files_100MB(benchmark::State& state)
{
    PackageMachine& machine = Machine();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        machine.ClearDestination();
        state.ResumeTiming();
        const double cpuBefore = ProcessCpuMs();
        for (size_t i = 0; i < machine.Members().size(); ++i) {
            const std::string& name = machine.Members()[i];
            const std::string target = "C:\\Dest\\mymod\\part" + std::to_string(i % 20) + "\\" + name;
            if (ExtractArchiveMember(PackageArchive, name.c_str(), PackageFile, target.c_str(), 1) != 0) {
                state.SkipWithError("an extraction failed");
                break;
            }
        }
        cpu += ProcessCpuMs() - cpuBefore;
    }
    Label(state);
    state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainExtraction_2000Files_100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
