// The registry key phase: one key a line, expanded, created and recorded for removal when flagged.
#include "src/registry/RegTreeScript.h"

#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/registry/MacroExpansion.h"
#include "src/registry/RegistryFunctions.h"
#include "src/MainWindowMessages.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

// A line holds at most 511 characters; a longer one is read as several lines.
constexpr int kLineCapacity = 512;

}  // namespace

int RunRegTreeScript(const char* scriptPath)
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
        const char flag = line[0];
        // The rest of the line is the key, blanks included; "$(LNG)" stays as it is.
        CString key(line + 1);
        ExpandMacro(key, MacroDest, DestDir);
        ExpandMacro(key, MacroDestReg, DestRegPath);
        ExpandMacro(key, MacroAcadReg, AcadRegPath);
        ExpandTime(key);
        if (CreateRegKey(key) != 0) {
            CString text;
            AfxLoadString(IDS_REGISTRY_FAILED, text);
            ShowMainWindowError(text);
            crt::fclose(script);
            return -1;
        }
        if (flag == '0')
            LogRegKey(key);
    }
    // A read error is no end of the script: the keys after it were never created.
    const bool readFailed = crt::ferror(script) != 0;
    crt::fclose(script);
    if (readFailed) {
        ShowInstallError();
        return -1;
    }
    return 0;
}
