// The status-update path of the progress dialog: a worker's synchronous updates (the status
// lines and the bar) per second through the GUI backend on an X server, beside the scripted
// backend, in one run. The GUI benchmark needs a display (scripts/bench.sh gives it an Xvfb).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxWin.h"
#include "platform/ui/gui/GuiBackend.h"
#include "platform/ui/script/ScriptBackend.h"
#include "res/SetupResources.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr int kUpdates = 2000;

// Sends kUpdates status updates and moves the bar with each, then ends the dialog.
UINT UpdateWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->Progress.SetRange(0, static_cast<short>(kUpdates));
    for (int i = 0; i < kUpdates; ++i) {
        if (WorkerStop.load() != 0)
            return 0;
        dlg->SetStatus("Kopiere Datei...", CString(("C:\\Programme\\Velmorix\\data\\file" + std::to_string(i) + ".dat").c_str()));
        dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
        dlg->Progress.SetPos(i);
    }
    dlg->Outcome.store(0);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

void RunPhase(benchmark::State& state)
{
    for (auto _ : state) {
        CProgressDlg dialog;
        dialog.SetWorker(&UpdateWorker, &WorkerStop);
        dialog.DoModal();
        if (dialog.Outcome.load() != 0)
            state.SkipWithError("the worker did not complete");
    }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void BM_UpdatesScripted(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<ScriptBackend> backend = ScriptBackend::FromText("", error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    InstallUiBackend(std::move(backend));
    RunPhase(state);
    InstallUiBackend(nullptr);
}
BENCHMARK(BM_UpdatesScripted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdatesGui(benchmark::State& state)
{
    std::string error;
    int exitCode = 0;
    std::unique_ptr<GuiBackend> backend = GuiBackend::Open(error, exitCode);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    InstallUiBackend(std::move(backend));
    RunPhase(state);
    InstallUiBackend(nullptr);
}
BENCHMARK(BM_UpdatesGui)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!AfxSetProgramResources(VelSetupResData(), VelSetupResSize()))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
