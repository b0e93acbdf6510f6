// The uninstaller's command line: the script path and the switch, told apart in the exact Windows command line.
#include "UninstallCommandLine.h"

#include <climits>

#include "platform/win/ProgramFile.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Whether a Windows path names the file this process runs from.
bool IsOwnProgram(const std::string& windowsPath)
{
    // Windows lets a program be started without its extension, so the path is tried both as
    // written and with ".exe" added.
    for (const std::string& candidate : {windowsPath, windowsPath + ".exe"}) {
        if (win::IsRunningProgramFile(candidate))
            return true;
    }
    return false;
}

// The text after the program's own part of the line.
std::string ArgumentText(const std::string& line)
{
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    if (start < line.size() && line[start] == '"') {
        const size_t close = line.find('"', start + 1);
        // A quote that is never closed leaves no arguments, which the parser then reports as a
        // missing script.
        return close == std::string::npos ? std::string() : line.substr(close + 1);
    }
    size_t firstBlank = std::string::npos;
    for (size_t i = start; i < line.size(); ++i) {
        // Only the first blank of a run can end the program's path. The character at start is not
        // a blank, so i - 1 is never read before it.
        if (!IsBlank(line[i]) || IsBlank(line[i - 1]))
            continue;
        if (firstBlank == std::string::npos)
            firstBlank = i;
        // An unquoted program path may itself contain blanks, so each longer prefix is tried: for
        // "C:\My Tools\veluninstall x.log", first "C:\My", then "C:\My Tools\veluninstall".
        if (IsOwnProgram(line.substr(start, i - start)))
            return line.substr(i);
    }
    // When no prefix names the running program, its part ends at the first blank.
    return firstBlank == std::string::npos ? std::string() : line.substr(firstBlank);
}

// Only a is folded, and only A to Z, so b must be given in lower case.
bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// On failure error is set and scriptPath stays as it was, but mode may already have changed.
bool ParseUninstallCommandLine(const std::string& commandLine, UninstallCommandLine& parsed, std::string& error)
{
    std::string rest = Trimmed(ArgumentText(commandLine));
    parsed.mode = UninstallMode::User;
    const size_t lastBlank = rest.find_last_of(" \t");
    const std::string lastWord = lastBlank == std::string::npos ? rest : rest.substr(lastBlank + 1);
    if (!lastWord.empty() && lastWord[0] == '/') {
        if (EqualsNoCase(lastWord, "/f"))
            parsed.mode = UninstallMode::Rollback;
        else if (EqualsNoCase(lastWord, "/a"))
            parsed.mode = UninstallMode::Replace;
        else {
            error = "unknown switch '" + lastWord + "' (the switches are /f and /a)";
            return false;
        }
        rest = lastBlank == std::string::npos ? std::string() : Trimmed(rest.substr(0, lastBlank));
    }
    // The size test keeps a lone quote from counting as both ends.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = Trimmed(rest.substr(1, rest.size() - 2));
    if (rest.empty()) {
        error = "no uninstall script given (usage: veluninstall SCRIPT [/f|/a])";
        return false;
    }
    parsed.scriptPath = rest;
    return true;
}
