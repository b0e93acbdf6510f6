// The uninstall script: its creation from "Uninstal.txt" and the four record writers.
#include "src/uninstall/UninstallScript.h"

#include <cstring>

#include "platform/win/Crt.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "src/INSTOOL.h"
#include "src/wizard/InstallContext.h"

namespace {

// Lines of "Uninstal.txt" are read in pieces of at most 510 characters.
constexpr int LineBufferSize = 511;

void CutAtLineFeed(char* line)
{
    if (char* lf = std::strchr(line, '\n'))
        *lf = '\0';
}

// Appends one record at the end of the script and hands it to the disk at
// once; `name` is the value name of a registry value record, else null.
int WriteRecord(int code, int flag, const char* text, const char* name)
{
    if (UninstallScriptFile == nullptr)
        return -1;
    crt::fseek(UninstallScriptFile, 0, crt::SEEK_END_);
    if (name != nullptr)
        crt::fprintf(UninstallScriptFile, "\n%d %d@%s=%s", code, flag, text, name);
    else
        crt::fprintf(UninstallScriptFile, "\n%d %d@%s", code, flag, text);
    crt::fflush(UninstallScriptFile);
    return 0;
}

}  // namespace

int OpenUninstallScript(const char* uninstalTxtPath)
{
    // A second pass (Back from the user page) starts a new file: whatever the
    // first stream still buffers must not land in it later.
    if (UninstallScriptFile != nullptr) {
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
    }

    crt::FILE* source = crt::fopen(uninstalTxtPath, "r");
    if (source == nullptr)
        return -1;
    char line[LineBufferSize];
    if (crt::fgets(line, LineBufferSize, source) == nullptr) {
        crt::fclose(source);
        return -1;
    }
    CutAtLineFeed(line);

    char directory[MAX_PATH];
    std::strncpy(directory, DestFilePath(line), sizeof(directory) - 1);
    directory[sizeof(directory) - 1] = '\0';
    if (directory[0] == '\0') {
        crt::fclose(source);
        return -1;
    }
    if (char* backslash = std::strrchr(directory, '\\')) {
        *backslash = '\0';
        if (CreateDirectoryPath(directory) != 0) {
            crt::fclose(source);
            return -1;
        }
    }

    UninstallScriptPath = DestFilePath(line);
    UninstallScriptFile = crt::fopen(UninstallScriptPath, "w");
    if (UninstallScriptFile == nullptr) {
        crt::fclose(source);
        return -1;
    }

    crt::FILE* script = UninstallScriptFile;
    crt::fprintf(script, ";Velmorix Uninstall Script File\n@1 0 0\n");
    while (crt::fgets(line, LineBufferSize, source) != nullptr) {
        CutAtLineFeed(line);
        crt::fprintf(script, "%s\n", line);
    }
    crt::fclose(source);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    crt::fprintf(script, ";\n; Installation started %d.%d.%d at %d:%d:%d\n;", now.wDay, now.wMonth, now.wYear,
                 now.wHour, now.wMinute, now.wSecond);
    crt::fprintf(script, "; Application name (code 3)\n3@%s\n", static_cast<const char*>(ModuleName));
    crt::fprintf(script, "; Version - must be same as in the registry (code 4)\n4@%s\n",
                 static_cast<const char*>(ModuleVersion));
    crt::fprintf(script, "; Location in the registry (code 5)\n5@%s\n", static_cast<const char*>(ModuleRegPath));
    crt::fprintf(script, "; Location in the shared registry (code 8)\n8@%s\n;\n",
                 static_cast<const char*>(ModuleSharedRegPath));
    // The header goes to the disk now too: a setup killed before its first
    // record leaves a script the uninstaller still recognises. A header that
    // did not get there (a full disk) is no script: nothing may be begun that
    // could not be undone.
    if (crt::fflush(script) != 0 || crt::ferror(script) != 0) {
        crt::fclose(script);
        UninstallScriptFile = nullptr;
        return -1;
    }
    return 0;
}

int LogInstalledFile(const char* path, int flag)
{
    return WriteRecord(0, flag & 1, path, nullptr);
}

int LogRegValue(const char* keyPath, const char* valueName, int flag)
{
    return WriteRecord(1, flag, keyPath, valueName);
}

int LogDirectory(const char* path)
{
    return WriteRecord(6, 0, path, nullptr);
}

int LogRegKey(const char* keyPath)
{
    return WriteRecord(7, 0, keyPath, nullptr);
}
