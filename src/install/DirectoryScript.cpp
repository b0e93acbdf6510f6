// The directory phase: one directory a line, created with its parents and recorded for removal when flagged.
#include "src/install/DirectoryScript.h"

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/MainWindowMessages.h"
#include "src/ScriptReader.h"
#include "platform/win/WinFile.h"
#include "src/uninstall/PriorState.h"
#include "src/uninstall/UninstallScript.h"

namespace {

// A line holds at most 511 characters; a longer one is read as several lines.
constexpr int kLineLength = 511;

}  // namespace

int RunDirectoryScript(const char* scriptPath)
{
    ScriptReader script(kLineLength);
    if (!script.Open(scriptPath)) {
        ShowInstallError();
        return -1;
    }
    ScriptReader::Read read;
    while ((read = script.Next()) == ScriptReader::Read::Line) {
        if (script.IsComment())
            continue;
        // DestFilePath's buffer is shared; keep our own copy of the full path.
        const CString directory = DestFilePath(script.Entry());
        // What this line makes is recorded before it is made, with the directories made on the
        // way to it, so that a run killed at any moment has recorded it. A line whose flag keeps
        // its directory after a removal notes what it makes for a rollback alone.
        const bool existed = GetFileAttributes(directory) != INVALID_FILE_ATTRIBUTES;
        if (!existed && script.Flag() == '0')
            LogNewDirectories(directory);
        else if (!existed)
            for (const CString& made : MissingDirectories(directory))
                (void)LogRollbackNote("made directory " + made.str());
        if (CreateDirectoryPath(directory) != 0) {
            CString text;
            AfxLoadString(IDS_DIRECTORY_FAILED, text);
            ShowMainWindowError(text);
            script.Close();
            return -1;
        }
        if (script.Flag() == '0' && existed)
            LogDirectory(directory);
    }
    // A read error is no end of the script: the lines after it were never handled.
    script.Close();
    if (read == ScriptReader::Read::Error) {
        ShowInstallError();
        return -1;
    }
    return 0;
}
