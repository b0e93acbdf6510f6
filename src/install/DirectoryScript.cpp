// The directory phase: one directory a line, created with its parents and recorded for removal when flagged.
#include "src/install/DirectoryScript.h"

#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/MainWindowMessages.h"
#include "src/uninstall/UninstallScript.h"

namespace {

// A line holds at most 511 characters; a longer one is read as several lines.
constexpr int kLineCapacity = 512;

}  // namespace

int RunDirectoryScript(const char* scriptPath)
{
    crt::FILE* script = crt::fopen(scriptPath, "r");
    if (!script) {
        ShowInstallError();
        return -1;
    }
    char line[kLineCapacity];
    while (crt::fgets(line, sizeof line, script)) {
        if (char* feed = std::strchr(line, '\n'))
            *feed = '\0';
        if (line[0] == '\0' || line[0] == ';')
            continue;
        // DestFilePath's buffer is shared; keep our own copy of the full path.
        const CString directory = DestFilePath(line + 1);
        if (CreateDirectoryPath(directory) != 0) {
            CString text;
            AfxLoadString(IDS_DIRECTORY_FAILED, text);
            ShowMainWindowError(text);
            crt::fclose(script);
            return -1;
        }
        if (line[0] == '0')
            LogDirectory(directory);
    }
    // A read error is no end of the script: the lines after it were never handled.
    const bool readFailed = crt::ferror(script) != 0;
    crt::fclose(script);
    if (readFailed) {
        ShowInstallError();
        return -1;
    }
    return 0;
}
