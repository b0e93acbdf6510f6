// Creation and removal of the workspace directory and the path helpers around it.
#include "src/Workspace.h"

#include <cstdio>
#include <cstring>

#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "src/ErrorState.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr const char kModule[] = "InstallDlg";
constexpr int kPathCapacity = 260;
constexpr int kTempAttempts = 9999;
constexpr int kRootAttempts = 100;

// Makes WorkDir the full path of the directory just created at `path`, in the spelling in which
// the system gives it back as the current directory, so that DeleteWorkspace recognises it
// however TEMP was written ("C:/Temp", "Temp", "\\Temp", "C:\\Temp."). False (and the directory
// removed again) when the system cannot name it.
bool TakeCreatedDirectory(const char* path)
{
    char full[kPathCapacity];
    const DWORD length = GetFullPathName(path, kPathCapacity, full, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) {
        (void)RemoveDirectory(path);
        return false;
    }
    WorkDir = full;
    return true;
}

// Tries "<base>\TAVO_<n>" for n below `attempts`; on success WorkDir becomes that directory.
bool CreateNumberedDirectory(const CString& base, int attempts)
{
    for (int n = 0; n < attempts; ++n) {
        CString path;
        path.Format("%s\\TAVO_%d", static_cast<const char*>(base), n);
        if (CreateDirectory(path, nullptr) && TakeCreatedDirectory(path))
            return true;
    }
    return false;
}

// The current directory is put back with the drive it was on.
void RestoreDirectory(const char* remembered)
{
    if (remembered[0] != '\0' && remembered[1] == ':') {
        char letter = remembered[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        (void)crt::_chdrive(letter - 'A' + 1);
    }
    (void)crt::_chdir(remembered);
}

}  // namespace

int32_t CreateWorkspace()
{
    char remembered[kPathCapacity] = {};
    if (!crt::_getcwd(remembered, kPathCapacity))
        remembered[0] = '\0';

    const char* temp = crt::getenv("TEMP");
    if (!temp)
        temp = crt::getenv("TMP");
    if (temp) {
        WorkDir = temp;
        const int semicolon = WorkDir.Find(';');
        if (semicolon >= 0)
            WorkDir = WorkDir.Left(semicolon);
        if (!WorkDir.IsEmpty()) {
            const char last = WorkDir[WorkDir.GetLength() - 1];
            if (last == '\\' || last == '/')
                WorkDir = WorkDir.Left(WorkDir.GetLength() - 1);
        }
        if (CreateNumberedDirectory(CString(WorkDir), kTempAttempts)) {
            RestoreDirectory(remembered);
            return 0;
        }
    }

    if (CreateNumberedDirectory(CString("C:"), kRootAttempts)) {
        RestoreDirectory(remembered);
        return 0;
    }

    // From here on a failure leaves WorkDir empty: it must never name a directory that the
    // program did not make (the current one, say), since DeleteWorkspace empties what it names.
    WorkDir.Empty();
    char current[kPathCapacity] = {};
    if (!crt::_getcwd(current, kPathCapacity)) {
        RestoreDirectory(remembered);
        return SetError(-1, kModule, 501);
    }
    if (!CreateNumberedDirectory(CString(current), kTempAttempts)) {
        WorkDir.Empty();
        RestoreDirectory(remembered);
        return SetError(-1, kModule, 510);
    }
    char* text = WorkDir.GetBuffer(WorkDir.GetLength());
    ReplaceChar(text, '/', '\\');
    WorkDir.ReleaseBuffer();
    RestoreDirectory(remembered);
    return 0;
}

void DeleteWorkspace()
{
    // Every stream of the program is closed so that no workspace file is in
    // use; the pointers that named them are cleared so that nothing closes
    // them a second time.
    crt::_fcloseall();
    PackageFile = nullptr;
    UninstallScriptFile = nullptr;

    char remembered[kPathCapacity] = {};
    if (!crt::_getcwd(remembered, kPathCapacity))
        remembered[0] = '\0';
    if (WorkDir.IsEmpty() || crt::_chdir(WorkDir) != 0) {
        RestoreDirectory(remembered);
        return;
    }
    char current[kPathCapacity] = {};
    if (!crt::_getcwd(current, kPathCapacity) || crt::_stricmp(current, WorkDir) != 0) {
        RestoreDirectory(remembered);
        return;
    }

    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile("*.*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
                (void)DeleteFile(data.cFileName);
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    RestoreDirectory(remembered);
    (void)RemoveDirectory(WorkDir);
}

void DiscardWorkspaceFiles()
{
    if (WorkDir.IsEmpty())
        return;
    const CString directory = WorkDir;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(directory + "\\*.*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
                (void)DeleteFile(directory + "\\" + data.cFileName);
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    (void)RemoveDirectory(directory);
}

const char* WorkspaceFilePath(const char* name)
{
    static char buffer[kPathCapacity];
    const int length = std::snprintf(buffer, sizeof buffer, "%s\\%s", static_cast<const char*>(WorkDir), name);
    if (length < 0 || length >= kPathCapacity) {
        buffer[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    }
    return buffer;
}

char* RemoveChar(char* text, char c)
{
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] != c)
            continue;
        std::memmove(text + i, text + i + 1, std::strlen(text + i + 1) + 1);
        // The character moved into place is passed over; at the end there is none.
        if (text[i] == '\0')
            break;
    }
    return text;
}

char* ReplaceChar(char* text, char from, char to)
{
    if (from == to)
        return text;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from)
            *p = to;
    }
    return text;
}
