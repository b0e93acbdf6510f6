// The registry key phase: one key a line, expanded, created and recorded for removal when flagged.
#include "src/registry/RegTreeScript.h"

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/registry/MacroExpansion.h"
#include "src/registry/RegistryFunctions.h"
#include "src/MainWindowMessages.h"
#include "src/ScriptReader.h"
#include "src/uninstall/PriorState.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"

namespace {

// A line holds at most 511 characters; a longer one is read as several lines.
constexpr int kLineLength = 511;

}  // namespace

int RunRegTreeScript(const char* scriptPath)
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
        // The rest of the line is the key, blanks included; "$(LNG)" stays as it is.
        CString key(script.Entry());
        ExpandMacro(key, MacroDest, DestDir);
        ExpandMacro(key, MacroDestReg, DestRegPath);
        ExpandMacro(key, MacroAcadReg, AcadRegPath);
        ExpandTime(key);
        // A key this run makes is recorded, with the keys made on the way to it, before it
        // is made: a run killed at any moment has recorded what it made.
        const bool existed = RegKeyExists(key);
        if (!existed && script.Flag() == '0')
            LogNewRegKeys(key);
        else if (!existed)
            NoteNewRegKeys(key);  // kept after a removal, but a rollback takes what it made
        if (CreateRegKey(key) != 0) {
            CString text;
            AfxLoadString(IDS_REGISTRY_FAILED, text);
            ShowMainWindowError(text);
            script.Close();
            return -1;
        }
        if (script.Flag() == '0' && existed)
            LogRegKey(key);
    }
    // A read error is no end of the script: the keys after it were never created.
    script.Close();
    if (read == ScriptReader::Read::Error) {
        ShowInstallError();
        return -1;
    }
    return 0;
}
