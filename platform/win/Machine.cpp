// The simulated Windows machine: its root, drive mapping, current directories, path and code page conversions.
#include "platform/win/Machine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/win/CodePage.h"
#include "platform/win/MachineState.h"

namespace win {

namespace {

// Keeps the drives, current directories and command line of a simulated Windows machine in one
// MachineData guarded by one mutex. A Windows path goes through ParseWindowsPath, which makes it
// absolute with the current directories, and then HostPathOf, which finds the host entries without
// regard to case. WindowsPathFromHost goes the other way by picking the drive with the longest
// matching root. The root and the directories are worked out on first use, and SetMachineRoot
// discards what depended on the former root.
constexpr int DriveCount = 26;
// Drives count from 0 for A: here, unlike _chdrive, where A: is 1.
constexpr int DriveC = 2;
constexpr int DriveZ = 25;
// MAX_PATH includes the terminating null, so the text itself may be one shorter.
constexpr size_t MaxPathLength = MAX_PATH - 1;

// Everything that the machine keeps per process; guarded by Mutex().
struct MachineData {
    std::string root;
    bool rootKnown = false;
    // Host directories by drive; an empty string means that the drive is not mapped.
    std::array<std::string, DriveCount> mapped;
    bool directoriesKnown = false;
    int currentDrive = DriveC;
    // The current directory of each drive as its names below the drive's root, so an empty list is
    // the root. Each drive remembers its own.
    std::array<std::vector<std::string>, DriveCount> directories;
    std::string commandLine;
    bool commandLineKnown = false;
    bool hostChangesAllowed = false;
};

// Not recursive: functions ending in Locked expect the caller to hold it, and a caller must
// release it before using one that locks by itself. EnsureRootLocked takes EnvironmentMutex while
// this one is held, so code that needs both must take this one first.
std::mutex& Mutex()
{
    static std::mutex mutex;
    return mutex;
}

MachineData& Data()
{
    static MachineData data;
    return data;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Removes "." and ".." and doubled separators from an absolute host path.
std::string NormalHostPath(std::string_view path)
{
    // The views point into `path`, which must live until the result is built. Works on text alone,
    // without following links: "/a/./b//../c" gives "/a/c", and ".." at the root is dropped.
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) {
            j = path.size();
        }
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::string HostCurrentDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return "/";
    }
    return buffer;
}

// A relative path starts at the host process's current directory, not at the machine's current
// directory.
std::string AbsoluteHostPath(std::string_view path)
{
    if (!path.empty() && path[0] == '/') {
        return NormalHostPath(path);
    }
    return NormalHostPath(HostCurrentDirectory() + "/" + std::string(path));
}

void EnsureRootLocked(MachineData& data)
{
    if (data.rootKnown) {
        return;
    }
    // The text from getenv is copied under this lock, because a change of the environment could
    // invalidate the pointer.
    std::lock_guard<std::mutex> environment(detail::EnvironmentMutex());
    const char* machine = std::getenv("VELMORIX_MACHINE");
    // An empty variable counts as unset and leads to the default below HOME.
    if (machine != nullptr && *machine != '\0') {
        data.root = machine;
    } else {
        const char* home = std::getenv("HOME");
        data.root = std::string(home != nullptr ? home : "") + "/.local/share/velmorix/machine";
    }
    data.rootKnown = true;
}

std::string DriveRootLocked(MachineData& data, int drive)
{
    // A mapping comes first, so C: and Z: can be moved too. Without one, C: is drive_c of the
    // machine, Z: is the whole host, and any other drive gives an empty string, meaning that it
    // does not exist.
    if (!data.mapped[drive].empty()) {
        return data.mapped[drive];
    }
    if (drive == DriveC) {
        EnsureRootLocked(data);
        return data.root + "/drive_c";
    }
    if (drive == DriveZ) {
        return "/";
    }
    return std::string();
}

// Whether `path` is `root` or lies below it; `rest` receives what follows.
bool BelowHostRoot(const std::string& path, const std::string& root, std::string& rest)
{
    // The general case expects a slash after the root's name, which "/" already contains.
    if (root == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, root.size(), root) != 0) {
        return false;
    }
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    // The match must end at a whole name: "/m/drive_c2" does not lie below "/m/drive_c".
    if (path[root.size()] != '/') {
        return false;
    }
    rest = path.substr(root.size() + 1);
    return true;
}

// Whether an absolute host path lies on one of the machine's own drives: below the host
// directory of C: or of a drive mapped for this process (a mapped Z: included), by the
// directory's name as given or as the host resolves it.
bool OnMachineDriveLocked(MachineData& data, const std::string& path)
{
    for (int drive = 0; drive < DriveCount; ++drive) {
        // An unmapped Z: is left out on purpose: its root "/" contains every path, so MayChange
        // would then allow changes anywhere on the host.
        if (drive != DriveC && data.mapped[drive].empty()) {
            continue;
        }
        const std::string root = DriveRootLocked(data, drive);
        std::string candidates[2] = {AbsoluteHostPath(root), std::string()};
        char resolved[PATH_MAX];
        // The root may be reached through a link while the path carries the resolved name, as
        // getcwd returns it, so both spellings are tried. realpath fails for a missing root, which
        // leaves only the first.
        if (realpath(root.c_str(), resolved) != nullptr) {
            candidates[1] = resolved;
        }
        for (const std::string& candidate : candidates) {
            std::string rest;
            if (!candidate.empty() && BelowHostRoot(path, candidate, rest)) {
                return true;
            }
        }
    }
    return false;
}

std::string WindowsPathFromHostLocked(MachineData& data, std::string_view hostPath)
{
    std::string path = AbsoluteHostPath(hostPath);
    int bestDrive = -1;
    size_t bestLength = 0;
    std::string bestRest;
    for (int drive = 0; drive < DriveCount; ++drive) {
        std::string root = DriveRootLocked(data, drive);
        if (root.empty()) {
            continue;
        }
        std::string candidates[2] = {AbsoluteHostPath(root), std::string()};
        char resolved[PATH_MAX];
        if (realpath(root.c_str(), resolved) != nullptr) {
            candidates[1] = resolved;
        }
        for (const std::string& candidate : candidates) {
            std::string rest;
            // The longest root wins. With the machine at /m, "/m/drive_c/a" lies below both "/"
            // and "/m/drive_c" and becomes C:\a, not Z:\m\drive_c\a. Between equal lengths the
            // earlier drive letter stays.
            if (!candidate.empty() && BelowHostRoot(path, candidate, rest) &&
                (bestDrive < 0 || candidate.size() > bestLength)) {
                bestDrive = drive;
                bestLength = candidate.size();
                bestRest = rest;
            }
        }
    }
    if (bestDrive < 0) {
        bestDrive = DriveZ;
        bestRest = path.substr(1);
    }
    std::string out(1, static_cast<char>('A' + bestDrive));
    out += ":\\";
    for (char c : bestRest) {
        out += c == '/' ? '\\' : c;
    }
    // Converted at the end, since the host's names are UTF-8 while the rest of the program works
    // with Windows-1252 texts.
    return AnsiFromUtf8(out);
}

// Splits a full Windows path as the host's current directory gives it.
void SetDirectoryFromText(MachineData& data, const std::string& text)
{
    int drive = detail::UpperAnsi(static_cast<unsigned char>(text[0])) - 'A';
    std::vector<std::string> parts;
    // Skips the drive letter, colon and backslash: "C:\a\b" gives the parts a and b, and "C:\"
    // gives none.
    size_t i = 3;
    while (i < text.size()) {
        size_t j = text.find('\\', i);
        if (j == std::string::npos) {
            j = text.size();
        }
        if (j > i) {
            parts.push_back(text.substr(i, j - i));
        }
        i = j + 1;
    }
    data.currentDrive = drive;
    data.directories[drive] = std::move(parts);
}

void EnsureDirectoriesLocked(MachineData& data)
{
    if (data.directoriesKnown) {
        return;
    }
    // From here on the directories live in this data alone; the host's current directory is read
    // again only after SetMachineRoot clears the flag. Drives other than the one found start at
    // their root.
    data.directoriesKnown = true;
    for (auto& parts : data.directories) {
        parts.clear();
    }
    SetDirectoryFromText(data, WindowsPathFromHostLocked(data, HostCurrentDirectory()));
}

bool IsForbiddenInName(unsigned char c)
{
    // Takes an unsigned char so that accented letters, from 0x80 up, do not compare as negative
    // and so below 0x20. Separators are not listed because ParseWindowsPath has already split the
    // text at them.
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Finds an entry of `directory` whose name equals `name` without regard to case.
bool FindEntryNoCase(const std::string& directory, const std::string& name, std::string& found)
{
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool ok = false;
    while (dirent* entry = readdir(dir)) {
        // Compared as Windows-1252 because `name` comes from a Windows path; `found` gets the
        // host's own UTF-8 spelling. If several names differ only in case, the first one readdir
        // returns is taken.
        if (detail::EqualNoCase(AnsiFromUtf8(entry->d_name), name)) {
            found = entry->d_name;
            ok = true;
            break;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

std::string MachineRoot()
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    EnsureRootLocked(data);
    return data.root;
}

bool CheckMachineRoot(std::string& problem)
{
    const std::string root = MachineRoot();
    struct stat st {};
    const bool hasDrive = stat((root + "/drive_c").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool hasRegistry = stat((root + "/registry.db").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // Either one is enough, so a machine that has only its registry or only its drive is accepted.
    if (hasDrive || hasRegistry)
        return true;
    // Fills `st` again for the root itself, which the message below examines only when this call
    // succeeded.
    const bool exists = stat(root.c_str(), &st) == 0;
    problem = root + ": not a machine (" +
              (!exists                  ? std::string("no such directory")
               : !S_ISDIR(st.st_mode) ? std::string("not a directory")
                                      : std::string("neither drive_c nor registry.db in it")) +
              "; velmachine init makes one)";
    return false;
}

void SetMachineRoot(const std::string& hostDirectory)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    data.root = hostDirectory;
    // Stops at one character so that "/" stays whole.
    while (data.root.size() > 1 && data.root.back() == '/') {
        data.root.pop_back();
    }
    data.rootKnown = true;
    // Mappings and current directories belong to the former machine, so both are dropped; drives
    // have to be mapped again after this call.
    for (std::string& mapped : data.mapped) {
        mapped.clear();
    }
    data.directoriesKnown = false;
}

bool MapDrive(char letter, const std::string& hostDirectory)
{
    int drive = detail::UpperAnsi(static_cast<unsigned char>(letter)) - 'A';
    if (drive < 0 || drive >= DriveCount) {
        return false;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    std::string root = hostDirectory;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    // An empty directory removes the mapping, since empty means unmapped. The directory need not
    // exist, and the drive's remembered current directory stays as it is.
    data.mapped[drive] = root;
    return true;
}

bool IsOnMachineDrive(std::string_view hostPath)
{
    const std::string path = AbsoluteHostPath(hostPath);
    std::lock_guard<std::mutex> lock(Mutex());
    return OnMachineDriveLocked(Data(), path);
}

void AllowHostChanges(bool allowed)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Data().hostChangesAllowed = allowed;
}

bool HostPathFromWindows(std::string_view windowsPath, std::string& hostPath, DWORD& error)
{
    detail::WinPath path;
    // Called without the lock, because both steps take it themselves. The host path is set only
    // when both succeed.
    return detail::ParseWindowsPath(windowsPath, path, error) && detail::HostPathOf(path, hostPath, error);
}

std::string WindowsPathFromHost(std::string_view hostPath)
{
    std::lock_guard<std::mutex> lock(Mutex());
    return WindowsPathFromHostLocked(Data(), hostPath);
}

void SetCommandLine(std::string_view commandLine)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    data.commandLine = commandLine;
    data.commandLineKnown = true;
}

namespace {

std::string QuotedWhenBlank(const std::string& text)
{
    // An empty argument needs the quotes too, or it would vanish from the command line.
    if (!text.empty() && text.find_first_of(" \t") == std::string::npos) {
        return text;
    }
    return "\"" + text + "\"";
}

std::string OwnExecutable(const char* argv0)
{
    // A name with a slash is used as given, which keeps the name of a link the program was started
    // by. A bare name was found through PATH and says nothing about the directory, so the host is
    // asked instead.
    if (argv0 != nullptr && std::string_view(argv0).find('/') != std::string_view::npos) {
        return AbsoluteHostPath(argv0);
    }
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the length it returns bounds the text.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return argv0 != nullptr ? argv0 : "";
    }
    return std::string(buffer, static_cast<size_t>(length));
}

// The exact command line a parent's CreateProcess handed over, when it was meant for this program.
bool HandedCommandLine(std::string& line)
{
    std::lock_guard<std::mutex> environment(detail::EnvironmentMutex());
    const char* text = std::getenv(CommandLineVariable);
    const char* program = std::getenv(CommandLineProgramVariable);
    if (text == nullptr || program == nullptr) {
        return false;
    }
    char own[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
    // Environment variables pass on to further children, so a program started later could find a
    // line meant for its parent. The line counts only if the named program is this very
    // executable.
    if (length <= 0 || std::string_view(own, static_cast<size_t>(length)) != program) {
        return false;
    }
    line = text;
    return true;
}

}  // namespace

void SetCommandLineFromArgs(int argc, char** argv)
{
    std::string handed;
    // Tried first, because rebuilding the line from argv loses the original quoting and spacing.
    // The environment lock is released on return, before SetCommandLine takes the machine's.
    if (HandedCommandLine(handed)) {
        SetCommandLine(handed);
        return;
    }
    std::string line = QuotedWhenBlank(WindowsPathFromHost(OwnExecutable(argc > 0 ? argv[0] : nullptr)));
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        line += QuotedWhenBlank(AnsiFromUtf8(argv[i]));
    }
    SetCommandLine(line);
}

}  // namespace win

LPSTR GetCommandLine()
{
    {
        // Held only within this block, as SetCommandLineFromArgs below takes the same lock and
        // would otherwise wait for itself.
        std::lock_guard<std::mutex> lock(win::Mutex());
        win::MachineData& data = win::Data();
        if (data.commandLineKnown) {
            // Points into the stored string, so it holds only until SetCommandLine replaces the
            // line.
            return data.commandLine.data();
        }
    }
    // Not set by main: take the process's own arguments.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t i = 0;
    while (i < all.size()) {
        // The host ends each argument with a null, so blanks within arguments and empty arguments
        // survive: "a", null, "b c", null gives two arguments.
        size_t j = all.find('\0', i);
        if (j == std::string::npos) {
            j = all.size();
        }
        args.push_back(all.substr(i, j - i));
        i = j + 1;
    }
    // Filled in a second pass, because growing `args` could move its strings and leave earlier
    // pointers dangling.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    win::SetCommandLineFromArgs(static_cast<int>(argv.size()), argv.data());
    std::lock_guard<std::mutex> lock(win::Mutex());
    return win::Data().commandLine.data();
}

namespace win::detail {

// Guards the host environment for the whole platform layer; text from getenv has to be used or
// copied while it is held.
std::mutex& EnvironmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

unsigned char UpperAnsi(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    // In Windows-1252 the accented capitals lie 0x20 below their small letters, so 0xE4 becomes
    // 0xC4. 0xF7 is the division sign and has no capital.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<unsigned char>(c - 0x20);
    }
    // These small letters lie outside that regular range, so their capitals are given one by one.
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAnsi(static_cast<unsigned char>(a[i])) != UpperAnsi(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string WinPath::Text() const
{
    std::string out(1, static_cast<char>('A' + drive));
    out += ":\\";
    // The separator goes only between names, so a drive's root keeps its single backslash: "C:\",
    // but "C:\a\b".
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '\\';
        }
        out += parts[i];
    }
    return out;
}

bool ParseWindowsPath(std::string_view text, WinPath& path, DWORD& error)
{
    if (text.size() > MaxPathLength) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    if (text.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        error = ERROR_BAD_PATHNAME;  // network and device paths do not exist here
        return false;
    }
    WinPath result;
    std::string_view rest = text;
    bool hasDrive = text.size() >= 2 && text[1] == ':' &&
                    ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    {
        std::lock_guard<std::mutex> lock(Mutex());
        MachineData& data = Data();
        EnsureDirectoriesLocked(data);
        // Four forms are told apart: "D:\x" starts at the root of D:, "D:x" in the current
        // directory of D:, "\x" at the root of the current drive and "x" in its current directory.
        result.drive = hasDrive ? UpperAnsi(static_cast<unsigned char>(text[0])) - 'A' : data.currentDrive;
        if (hasDrive) {
            rest = text.substr(2);
        }
        if (rest.empty() || !IsSeparator(rest[0])) {
            result.parts = data.directories[result.drive];
        }
    }
    size_t i = 0;
    // The equal sign gives the text after a final separator one more round, where its empty part
    // is skipped.
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) {
            ++j;
        }
        std::string part(rest.substr(i, j - i));
        bool last = j >= rest.size();
        i = j + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        // Going up from the root stays at the root: "C:\..\a" is C:\a.
        if (part == "..") {
            if (!result.parts.empty()) {
                result.parts.pop_back();
            }
            continue;
        }
        for (char c : part) {
            if (IsForbiddenInName(static_cast<unsigned char>(c))) {
                error = ERROR_INVALID_NAME;
                return false;
            }
        }
        if (last) {
            // Windows drops trailing dots and blanks of the last name.
            size_t keep = part.find_last_not_of(". ");
            if (keep != std::string::npos) {
                part.resize(keep + 1);
            }
        }
        result.parts.push_back(std::move(part));
    }
    // Checked again because a short relative path grows by the current directory put before it.
    if (result.Text().size() > MaxPathLength) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    // Set only here, so a failure leaves the caller's path unchanged.
    path = std::move(result);
    return true;
}

bool DriveHostRoot(int drive, std::string& hostRoot)
{
    if (drive < 0 || drive >= DriveCount) {
        return false;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    hostRoot = DriveRootLocked(Data(), drive);
    return !hostRoot.empty();
}

bool HostPathOf(const WinPath& path, std::string& hostPath, DWORD& error)
{
    std::string host;
    if (!DriveHostRoot(path.drive, host)) {
        error = ERROR_INVALID_DRIVE;
        return false;
    }
    // Stays true while every part so far exists on the host. After the first missing part nothing
    // below can exist, so the remaining names are added as written; success therefore does not
    // mean that the file exists, which lets callers create it.
    bool searching = true;
    for (const std::string& part : path.parts) {
        std::string name = Utf8FromAnsi(part);
        std::string candidate = host == "/" ? "/" + name : host + "/" + name;
        if (searching) {
            struct stat st;
            // The exact spelling is tried first, which avoids reading the directory in the common
            // case. lstat also accepts a link whose target is missing, as the entry itself exists.
            if (lstat(candidate.c_str(), &st) != 0) {
                std::string found;
                // For C:\DATA\new.txt with a host directory "data", the first part turns into
                // "data" and "new.txt" is kept for creation.
                if (FindEntryNoCase(host, part, found)) {
                    candidate = host == "/" ? "/" + found : host + "/" + found;
                } else {
                    searching = false;
                }
            }
        }
        host = std::move(candidate);
    }
    hostPath = std::move(host);
    return true;
}

bool MayChange(const std::string& hostPath)
{
    const std::string path = AbsoluteHostPath(hostPath);
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    // With AllowHostChanges on, every host path passes; otherwise only those on C: or a mapped
    // drive do.
    return data.hostChangesAllowed || OnMachineDriveLocked(data, path);
}

int CurrentDrive()
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    EnsureDirectoriesLocked(data);
    return data.currentDrive;
}

WinPath CurrentDirectoryOf(int drive)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    EnsureDirectoriesLocked(data);
    WinPath path;
    path.drive = drive;
    // Indexes the array without a check, so the drive must be 0 to 25.
    path.parts = data.directories[drive];
    return path;
}

void SetCurrentDirectoryPath(const WinPath& path)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    // Must come before the change: a first call made later would replace the new directory with
    // the host's.
    EnsureDirectoriesLocked(data);
    data.directories[path.drive] = path.parts;
    // Changes the drive along with its directory. Whether the directory exists is for the caller
    // to check first.
    data.currentDrive = path.drive;
}

void SetCurrentDrive(int drive)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    EnsureDirectoriesLocked(data);
    // The directory remembered for that drive is kept and becomes the current one.
    data.currentDrive = drive;
}

bool IsCurrentDirectory(const WinPath& path)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MachineData& data = Data();
    EnsureDirectoriesLocked(data);
    // Directories remembered for other drives do not count, only the one in which relative paths
    // start now.
    if (path.drive != data.currentDrive) {
        return false;
    }
    const std::vector<std::string>& current = data.directories[path.drive];
    if (current.size() != path.parts.size()) {
        return false;
    }
    for (size_t i = 0; i < current.size(); ++i) {
        if (!EqualNoCase(current[i], path.parts[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace win::detail
