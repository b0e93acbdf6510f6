// The decision whether the copy worker may write a file over an existing one, by file time and by asking.
#include "src/install/OverwriteCheck.h"

#include <cctype>
#include <cstring>

#include "platform/afx/CTime.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/WinFile.h"
#include "src/INSTOOL.h"
#include "src/install/COverwriteDlg.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

// Decides whether one packaged file may be written to its target path. CheckOverwrite takes the
// member's time from the package, sees whether the target exists and compares the two times, which
// leads to one of three cases: target older, same age or newer. Each case has its own text, its
// own initial focus and its own atomic here, so a yes for all silences later questions of that
// case alone. The answer travels from the modal dialog through the shared OverwriteAnswer, which
// Ask clears before the dialog runs and reads after it.
std::atomic<int> AnswerOlder{AnswerNone};
std::atomic<int> AnswerSame{AnswerNone};
std::atomic<int> AnswerNewer{AnswerNone};

namespace {

constexpr UINT kOlderText = 1;
constexpr UINT kNewerText = 2;
constexpr UINT kSameText = 3;

// The program's own texts, used when the resource module in force has a text
// whose inserts do not match the arguments (a faulty language library must
// not make the formatting read arguments that are not there).
const char* const kOlderDefault =
    "Die Datei %s existiert bereits und ist \xE4lter als die Datei in dieser Installation!\n Installierte Datei "
    "wurde am %d.%d.%d, %d:%d.erstellt.\nDie Datei in dieser Installation wurde am %d.%d.%d, %d:%d erstellt.\n\n"
    "\xDC" "berschreiben?";
const char* const kNewerDefault =
    "Die Datei %s existiert bereits, aber die Datei in dieser Installation ist \xE4lter!\n Installierte Datei wurde "
    "am %d.%d.%d, %d:%d erstellt.\nDie Datei in dieser Installation wurde am %d.%d.%d, %d:%d erstellt.\n\n"
    "\xDC" "berschreiben?";
const char* const kSameDefault =
    "Die installierte Datei %s hat die selbe Datums- und Zeitangaben wie die Datei in dieser Installation!\n Beide "
    "Dateien wurden am  %d.%d.%d, %d:%d erstellt.\n\n\xDC" "berschreiben?";

// True when the printf conversions of `text` are exactly `expected` in order
// (one letter each, for example "sddddd"); "%%" is no conversion.
bool ConversionsAre(const char* text, const char* expected)
{
    // Index of the next expected letter. With "sd" expected, "%s: %02d" matches s at 0, skips the
    // flag 0 and the width 2, and matches d at 1.
    size_t next = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // strchr also finds the terminating zero of its search text, so the first test is what
        // stops a text ending in "%" from being read past its end.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        // A length modifier ("%ld") or a "*" width fails here as well. Returning at the zero keeps
        // the loop's own step from passing the end of the text.
        if (*p == '\0' || expected[next] == '\0' || *p != expected[next])
            return false;
        ++next;
    }
    // Too few conversions fail too: "%s %d" against "sddddd" ends at index 2.
    return expected[next] == '\0';
}

// `conversions` must describe the arguments of the caller's Format call, one letter each, because
// a loaded text is accepted by this check alone.
CString QuestionFormat(UINT id, const char* fallback, const char* conversions)
{
    CString text;
    if (!text.LoadString(id) || !ConversionsAre(text, conversions))
        text = fallback;
    return text;
}

// Runs one question and returns its answer (0 when it was ended from outside).
int Ask(CProgressDlg* progress, const CString& question, int focus)
{
    // What the worker reported so far is on the screen before the question.
    if (progress != nullptr)
        progress->FlushReports();
    auto* dialog = new COverwriteDlg(AfxGetMainWnd());
    if (progress != nullptr)
        progress->BeginQuestion(dialog);
    dialog->QuestionText = question;
    // Cleared first, or a dialog ended without an answer would hand back the answer of the
    // question before.
    OverwriteAnswer.store(AnswerNone);
    InitialFocus.store(focus);
    dialog->DoModal();
    const int answer = OverwriteAnswer.load();
    // The progress dialog lets go of the question before it is deleted.
    if (progress != nullptr)
        progress->EndQuestion();
    delete dialog;
    return answer;
}

// AnswerNone counts like No, so a question ended from outside leaves the existing file.
int Decision(int answer)
{
    return answer == AnswerYes || answer == AnswerYesToAll ? 0 : 1;
}

}  // namespace

int CheckOverwrite(const char* targetPath, const char* memberName, CProgressDlg* progress, int noQuestion)
{
    uint32_t offset = 0;
    uint32_t size = 0;
    FILETIME packageTime{};
    // Looked up before the target, so an unknown member gives -1 even when no file is in the way.
    if (FindArchiveMember(memberName, PackageArchive, &offset, &size, &packageTime) != 0)
        return -1;

    WIN32_FIND_DATA found{};
    HANDLE find = FindFirstFile(targetPath, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);

    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    // The file exists but may be open elsewhere for writing, which makes this open fail.
    if (!GetFileTimes(targetPath, &creation, &lastAccess, &lastWrite))
        return -1;

    // Installed time minus package time, using the creation time of the target. Installed 10:00:00
    // and package 10:00:10 give -10, the older case.
    const long long d = CompareFileTimes(packageTime, creation);
    const CTime installed(creation);
    const CTime package(packageTime);
    CString question;
    if (d < 0) {
        if (noQuestion || AnswerOlder.load() == AnswerYesToAll)
            return 0;
        question.Format(QuestionFormat(kOlderText, kOlderDefault, "sdddddddddd"), targetPath, installed.GetDay(),
                        installed.GetMonth(), installed.GetYear(), installed.GetHour(), installed.GetMinute(),
                        package.GetDay(), package.GetMonth(), package.GetYear(), package.GetHour(),
                        package.GetMinute());
        const int answer = Ask(progress, question, FocusYesToAll);
        // A No is stored as well but has no later effect: only AnswerYesToAll is tested, so the
        // next file of this case is asked about again.
        AnswerOlder.store(answer);
        return Decision(answer);
    }
    if (d == 0) {
        if (noQuestion || AnswerSame.load() == AnswerYesToAll)
            return 0;
        // The times agree to the second, so one date serves for both files.
        question.Format(QuestionFormat(kSameText, kSameDefault, "sddddd"), targetPath, installed.GetDay(),
                        installed.GetMonth(), installed.GetYear(), installed.GetHour(), installed.GetMinute());
        const int answer = Ask(progress, question, FocusYes);
        AnswerSame.store(answer);
        return Decision(answer);
    }
    // Tested before the remembered answer, unlike the other cases it means keep: without questions
    // a newer file stays.
    if (noQuestion)
        return 1;
    if (AnswerNewer.load() == AnswerYesToAll)
        return 0;
    question.Format(QuestionFormat(kNewerText, kNewerDefault, "sdddddddddd"), targetPath, installed.GetDay(),
                    installed.GetMonth(), installed.GetYear(), installed.GetHour(), installed.GetMinute(),
                    package.GetDay(), package.GetMonth(), package.GetYear(), package.GetHour(), package.GetMinute());
    const int answer = Ask(progress, question, FocusNo);
    AnswerNewer.store(answer);
    return Decision(answer);
}

int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const BOOL read = GetFileTime(file, creation, lastAccess, lastWrite);
    CloseHandle(file);
    return read ? 1 : 0;
}

long long CompareFileTimes(const FILETIME& a, const FILETIME& b)
{
    return static_cast<long long>(CTime(b).GetTime() - CTime(a).GetTime());
}
