// velguishow: every dialog template of the program's resources filled with sample texts, the
// progress dialog with its question, and a message box of each icon, shown one after the other in
// the GUI. With VELMORIX_GUI_SHOTS=DIR the GUI saves a picture of each (scripts/screenshots.sh).
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/AfxResource.h"
#include "platform/afx/AfxWin.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"
#include "platform/ui/gui/GuiBackend.h"
#include "res/SetupResources.h"
#include "src/install/COverwriteDlg.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

extern char** environ;

namespace {

// Runs xdotool with `args` and waits for it.
void XDo(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "velguishow: xdotool cannot be started\n");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// From a helper thread: waits until a message box is on top, lets it be seen, then presses `key` in it.
void AnswerNextBox(const char* key)
{
    for (int i = 0; i < 2000; ++i) {
        const bool open = RunOnUiThread([] {
            const std::vector<UiModal> modals = DialogManager::Get().Modals();
            return !modals.empty() && modals.back().window->kind == WindowKind::MsgBox &&
                   modals.back().window->shown;
        });
        if (open)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XDo({"key", key});
}

// A template filled with sample content: every edit, list and empty label gets a text that shows
// wrapping, tab stops, umlauts and the characters of the bytes 0x80-0x9F. It ends itself.
class SampleDlg : public CDialog {
public:
    explicit SampleDlg(UINT id) : CDialog(id) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        const UiWindow* self = DialogManager::Get().Find(m_hWnd);
        for (const UiWindow* c : self->children) {
            CWnd* control = GetDlgItem(c->controlId);
            if (!control || c->controlId == -1)
                continue;
            switch (c->kind) {
            case WindowKind::Edit:
                if (c->style & ES_MULTILINE)
                    control->SetWindowText(
                        "Willkommen zur Installation des Moduls \x84" "Demo\x93 f\xFCr Velmorix.\r\n\r\n"
                        "Diese Zeilen enden mit CR LF. Diese hier endet nur mit LF\nund l\xE4uft daher im selben "
                        "Absatz weiter, am Rand umbrochen. Gr\xFC\xDF" "e, \x80 50, \x8A\x9A\x9E.");
                else
                    control->SetWindowText("C:\\Programme\\Velmorix\\M\xF6" "bel");
                break;
            case WindowKind::ListBox: {
                auto* list = static_cast<CListBox*>(control);
                if (c->style & LBS_USETABSTOPS) {
                    list->AddString("AutoCAD 2000\tR15.0\tDeutsch\tC:\\Program Files\\AutoCAD 2000 Deutsch");
                    list->AddString("AutoCAD 2002\tR15.6\tEnglish\tC:\\Program Files\\AutoCAD 2002 English");
                } else {
                    for (const char* item : {"Deutsch", "English", "Fran\xE7" "ais", "\x8Aumava"})
                        list->AddString(item);
                }
                list->SetCurSel(0);
                break;
            }
            case WindowKind::Static:
                if (c->text.empty() && (c->style & SS_TYPEMASK) != SS_BITMAP && (c->style & SS_TYPEMASK) != SS_BLACKFRAME)
                    control->SetWindowText("Die Datei C:\\Programme\\Velmorix\\Bin\\demo.dll existiert bereits und ist "
                                           "\xE4lter als die Datei in dieser Installation!\n\n\xDC" "berschreiben?");
                break;
            default:
                break;
            }
        }
        SetTimer(1, 400);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        EndDialog(IDCANCEL);
    }
};

// The overwrite question with the message of an older file, as the copy phase asks it. It ends itself.
class SampleOverwriteDlg : public COverwriteDlg {
public:
    SampleOverwriteDlg() : COverwriteDlg(nullptr)
    {
        CString format;
        AfxLoadString(1, format);
        QuestionText.Format(format, "C:\\Programme\\Velmorix\\Demo-Modul\\Bin\\demo.dll", 5, 3, 2002, 9, 7, 6, 3,
                            2002, 10, 15);
    }

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = COverwriteDlg::OnInitDialog();
        SetTimer(1, 400);
        return result;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        EndDialog(IDCANCEL);
    }
};

// The progress dialog's worker: a long path in the status line, the bar at 40 %, then it waits.
UINT WaitingWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->Progress.SetRange(0, 100);
    dlg->Progress.SetPos(40);
    dlg->SetStatus("Kopiere Datei...",
                   "C:\\Programme\\Velmorix\\Module\\ein sehr langer Verzeichnisname\\und noch einer\\Bibliothek.dll");
    dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
    while (WorkerStop.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    int exitCode = 0;
    std::unique_ptr<GuiBackend> backend = GuiBackend::Open(error, exitCode);
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return exitCode;
    }
    if (!AfxSetProgramResources(VelSetupResData(), VelSetupResSize())) {
        std::fprintf(stderr, "velguishow: the program's resources do not load\n");
        return 1;
    }
    InstallUiBackend(std::move(backend));

    std::vector<UINT> ids;
    for (int i = 1; i < argc; ++i)
        ids.push_back(static_cast<UINT>(std::atoi(argv[i])));
    if (ids.empty())
        ids = {163, 129, 136, 1536, 159, 164, 160};
    for (UINT id : ids) {
        if (id == 160) {
            SampleOverwriteDlg question;
            question.DoModal();
            continue;
        }
        SampleDlg dialog(id);
        if (dialog.DoModal() < 0)
            std::fprintf(stderr, "velguishow: no dialog template %u\n", id);
    }

    // The progress dialog: Cancel asks, the question is confirmed.
    {
        CProgressDlg progress;
        progress.SetWorker(&WaitingWorker, &WorkerStop);
        std::thread user([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            XDo({"key", "Escape"});
            AnswerNextBox("Return");
        });
        progress.DoModal();
        UiThread::Get().WaitServing([&] { return false; }, 50);
        user.join();
    }

    // A message box of each icon.
    struct Box {
        UINT id;
        const char* caption;
        UINT type;
    } boxes[] = {
        {7, "Fehler", MB_OK | MB_ICONERROR},
        {1, "Anfrage", MB_YESNOCANCEL | MB_ICONWARNING},
        {37, "Nachricht", MB_RETRYCANCEL | MB_ICONINFORMATION},
    };
    for (const Box& b : boxes) {
        CString text;
        AfxLoadString(b.id, text);
        if (b.id == 1) {
            CString formatted;
            formatted.Format(text, "C:\\Programme\\Velmorix\\Bin\\demo.dll", 1, 2, 2003, 4, 5, 6, 7, 2008, 9, 10);
            text = formatted;
        }
        std::thread user([] { AnswerNextBox("Escape"); });
        MessageBox(nullptr, text, b.caption, b.type);
        UiThread::Get().WaitServing([&] { return false; }, 50);
        user.join();
    }
    InstallUiBackend(nullptr);
    return 0;
}
