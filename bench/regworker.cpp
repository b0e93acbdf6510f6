// The registry value phase at scale: a script of 10,000 value lines run by the worker in its
// progress dialog (headless user interface), beside the same lines' registry calls and records alone.
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxWin.h"
#include "platform/afx/CWinApp.h"
#include "platform/ui/script/ScriptBackend.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"
#include "res/SetupResources.h"
#include "src/install/CProgressDlg.h"
#include "src/registry/RegistryFunctions.h"
#include "src/registry/RegistryWorker.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

CWinApp theApp;

namespace {

constexpr int kLines = 10000;

// A machine with a workspace holding "Reg.scr" and "Uninstal.txt", removed at exit. The script
// is what a large module writes: its settings below the core's key (every tenth line a shared
// value, counted below SharedRegPath), numbers and texts with macros, 100 values per key.
class ScriptMachine {
public:
    ScriptMachine()
    {
        char pattern[] = "/tmp/velbench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/drive_c/Work");
        std::filesystem::create_directories(m_root + "/drive_c/Dest");
        win::SetMachineRoot(m_root);
        SetCurrentDirectory("C:\\");
        std::ofstream(m_root + "/drive_c/Work/Uninstal.txt") << "mymod.uns\n";
        WriteScript(100);
        WorkDir = "C:\\Work";
        DestDir = "C:\\Dest";
        DestRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1:409";
        SharedRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\Shared\\R15.0\\ACAD-1:409";
        AcadRegPath = "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:409";
        LanguageCode = "ger";
        RegScriptPath = "C:\\Work\\Reg.scr";
    }
    ~ScriptMachine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // "Reg.scr" with `perKey` values in each key.
    void WriteScript(int perKey) const
    {
        std::ofstream script(m_root + "/drive_c/Work/Reg.scr");
        script << "; values of a large module\n";
        for (int i = 0; i < kLines - 1; ++i) {
            const int key = i / perKey;
            script << (i % 10 == 0 ? '1' : '0') << "$(DEST_REG)\\DEFAULT_SET\\mymod\\Group" << key << "=Value" << i
                   << ';' << (i % 2 == 0 ? "$(DEST)\\mymod\\data" + std::to_string(i) + ";STR" : std::to_string(i) + ";INT")
                   << '\n';
        }
    }

    const std::string& Root() const { return m_root; }

    // A fresh uninstall script for one run.
    static void OpenRecords()
    {
        if (OpenUninstallScript("C:\\Work\\Uninstal.txt") != 0)
            std::abort();
    }
    static void CloseRecords()
    {
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
    }

private:
    std::string m_root;
};

ScriptMachine& Machine()
{
    static ScriptMachine machine;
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
        dialog.SetWorker(RegistryWorker, &WorkerStop);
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

// The whole phase: the worker's start wait of 200 ms, the line count, and per line the
// expansion, the synchronous status update, the write, the flushed record, the count and the bar
// (values written about 100 to a registry transaction).
// The argument is the number of values per key: 100 (100 keys), or all of them in one key.
void BM_RegistryValueScript_10000Lines(benchmark::State& state)
{
    Machine().WriteScript(static_cast<int>(state.range(0)));
    if (!AfxSetProgramResources(VelSetupResData(), VelSetupResSize()))
        std::abort();
    for (auto _ : state) {
        ScriptMachine::OpenRecords();
        std::string error;
        std::unique_ptr<ScriptBackend> backend = ScriptBackend::FromText("", error);
        if (!backend)
            std::abort();
        InstallUiBackend(std::move(backend));
        MainDlg main;
        theApp.m_pMainWnd = &main;
        main.DoModal();
        theApp.m_pMainWnd = nullptr;
        InstallUiBackend(nullptr);
        ScriptMachine::CloseRecords();
        if (main.outcome != 0)
            state.SkipWithError("the phase did not complete");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RegistryValueScript_10000Lines)->Arg(100)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same 10,000 lines' registry work and records without the dialog, the thread and the
// script reading: the floor that the worker's own cost is measured against.
void BM_RegistryCallsAlone_10000Lines(benchmark::State& state)
{
    Machine();
    for (auto _ : state) {
        ScriptMachine::OpenRecords();
        for (int i = 0; i < kLines - 1; ++i) {
            const std::string key =
                std::string(DestRegPath) + "\\DEFAULT_SET\\mymod\\Group" + std::to_string(i / 100);
            const std::string name = "Value" + std::to_string(i);
            const bool text = i % 2 == 0;
            const std::string data = text ? "C:\\Dest\\mymod\\data" + std::to_string(i) : std::to_string(i);
            WriteRegValue(key.c_str(), name.c_str(), data.c_str(), text ? "STR" : "INT");
            LogRegValue(key.c_str(), name.c_str(), i % 10 == 0 ? 1 : 0);
            if (i % 10 == 0) {
                const std::string shared =
                    std::string(SharedRegPath) + "\\DEFAULT_SET\\mymod\\Group" + std::to_string(i / 100);
                IncrementRegCounter(shared.c_str(), name.c_str());
            }
        }
        ScriptMachine::CloseRecords();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RegistryCallsAlone_10000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `velreg import` of the same values (a .reg file, `perKey` values in each key) as a process, timed
// from spawn to exit: the registry's own speed at bulk writes, which the phase is compared with.
void BM_VelregImport_10000Values(benchmark::State& state)
{
    const ScriptMachine& machine = Machine();
    const int perKey = static_cast<int>(state.range(0));
    const std::string file = machine.Root() + "/values.reg";
    {
        std::ofstream out(file, std::ios::binary);
        out << "REGEDIT4\r\n";
        const std::string base = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1:409\\DEFAULT_SET\\mymod\\Group";
        for (int i = 0; i < kLines - 1; ++i) {
            if (i % perKey == 0)
                out << "\r\n[" << base << i / perKey << "]\r\n";
            out << "\"Value" << i << "\"=";
            if (i % 2 == 0) {
                out << "\"C:\\\\Dest\\\\mymod\\\\data" << i << "\"\r\n";
            } else {
                char dword[16];
                std::snprintf(dword, sizeof dword, "%08x", static_cast<unsigned>(i));
                out << "dword:" << dword << "\r\n";
            }
        }
    }
    const std::string command = std::string("'") + VEL_BIN_DIR + "/velreg' --machine '" + machine.Root() + "' import '" + file + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("velreg import failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_VelregImport_10000Values)->Arg(100)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
