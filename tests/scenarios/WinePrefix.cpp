// Test helper: a Wine prefix per run of the native build, seeded from a scenario machine and carried back to it.
#include "WinePrefix.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/WinProcess.h"
#include "platform/win/RegFile.h"

namespace vel::test {

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'. The result can be quoted a second time,
// which Seed needs for its nested sh -c.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative char values, which UTF-8 bytes give where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A file that is missing or cannot be opened reads as an empty string. ExportSubtrees and
// PendingDeletions rely on this when Wine wrote nothing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns the wait status of std::system into one exit code: the command's own, 128 plus the signal
// number if the shell was killed (SIGKILL gives 137), or -1 if no shell could be started.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status == -1)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The path below `base` whose components equal those of `relative` without regard to case,
// spelled as they exist; components that do not exist keep the spelling of `relative`.
fs::path Resolve(const fs::path& base, const fs::path& relative)
{
    fs::path at = base;
    for (const fs::path& part : relative) {
        fs::path next = at / part;
        std::error_code ec;
        // An exact spelling wins, and the directory is searched only when there is none. Once a
        // component is missing, `at` is no longer a directory, so the remaining components are
        // appended as given. With windows/temp present, WINDOWS/Temp/a.txt resolves to
        // windows/temp/a.txt.
        if (!fs::exists(next, ec) && fs::is_directory(at, ec)) {
            const std::string wanted = Lower(part.string());
            for (const auto& entry : fs::directory_iterator(at, ec)) {
                if (Lower(entry.path().filename().string()) == wanted) {
                    next = entry.path();
                    break;
                }
            }
        }
        at = next;
    }
    return at;
}

// A file copied with its bytes, its modification time and its permissions (the read-only mark
// of both the simulated machine and Wine). A file already at the target is removed first, as it
// may be a hard link into the template prefix.
bool CopyEntry(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // The removal is also needed because copy_file without an overwrite option fails on an
    // existing target.
    fs::remove(to, ec);
    fs::create_directories(to.parent_path(), ec);
    if (!fs::copy_file(from, to, ec))
        return false;
    // The copy would otherwise carry the time of copying, so the source's time is put on it
    // afterwards.
    fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    fs::permissions(to, fs::status(from, ec).permissions(), ec);
    return !ec;
}

// Registry paths as the export writes them, compared without regard to case.
using Values = std::map<std::string, win::RegFileValue>;
// The upper-case map keys serve for comparison only. The path keeps the spelling of the export,
// which CarryBack writes into its diff.
struct KeyState {
    std::string path;
    Values values;  // by upper-case name
};
using Keys = std::map<std::string, KeyState>;  // by upper-case path

// Adds one export to `keys`, so several subtrees can be gathered in one map by repeated calls. An
// empty text stands for a missing subtree and adds nothing, without being an error.
bool ParseExport(const std::string& bytes, Keys& keys, std::string& error)
{
    if (bytes.empty())
        return true;
    win::RegFileDocument document;
    if (!win::ParseRegFile(bytes, document, error))
        return false;
    for (const win::RegFileKey& key : document.keys) {
        KeyState& state = keys[Upper(key.path)];
        state.path = key.path;
        for (const win::RegFileValue& value : key.values)
            state.values[Upper(value.name)] = value;
    }
    return true;
}

// Whether `path` is `subtree` or below it.
bool Below(const std::string& path, const std::string& subtree)
{
    const std::string p = Upper(path);
    const std::string s = Upper(subtree);
    // The character after the prefix must be a backslash, so SOFTWARE\AutodeskX is not below
    // SOFTWARE\Autodesk. The size test comes first and keeps that index in range.
    return p == s || (p.size() > s.size() && p.compare(0, s.size(), s) == 0 && p[s.size()] == '\\');
}

// Whether a changed entry of the prefix belongs to the machine's record: not Wine's own
// profile and program data, and of its Windows directory only the files of the directory
// itself, of system32 (where the program family puts shared libraries) and what is below temp
// (the user's TEMP, as on the machine: a killed setup's workspace stays there).
bool Carried(const std::string& lowerRelative)
{
    // Expects the form of the Manifest keys: lower case, forward slashes, relative to drive_c.
    // Here rfind with position 0 is a test for a prefix.
    if (lowerRelative.rfind("users/", 0) == 0 || lowerRelative == "users" ||
        lowerRelative.rfind("programdata", 0) == 0)
        return false;
    if (lowerRelative.rfind("windows/", 0) != 0)
        return true;
    // 8 is the length of "windows/". A rest without a slash is an entry of the directory itself,
    // so windows/a.ini is carried.
    const std::string rest = lowerRelative.substr(8);
    if (rest.find('/') == std::string::npos || rest.rfind("temp/", 0) == 0)
        return true;
    // The search starts at 9, the length of "system32/", so a further slash means a deeper level:
    // system32/a.dll is carried, system32/drivers/a.sys is not.
    return rest.rfind("system32/", 0) == 0 && rest.find('/', 9) == std::string::npos;
}

}  // namespace

std::string NativeBuildDir()
{
    const char* dir = std::getenv("VELMORIX_SCENARIO_NATIVE");
    return dir != nullptr ? dir : "";
}

// The one list behind seeding, exporting and carrying back, so a subtree added here takes part in
// all three. The static vector keeps the returned reference valid between calls.
const std::vector<std::string>& CarriedSubtrees()
{
    static const std::vector<std::string> subtrees = {
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    };
    return subtrees;
}

// Collects consecutive value lines, which start with a quote or @, and sorts each such run by
// itself. Any other line ends the run, so no value moves past a key header or a blank line.
std::vector<std::string> SortedValues(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    std::vector<std::string> values;
    auto flush = [&] {
        // Whole lines are compared in upper case. A quote sorts before @, so the default value
        // comes after the named ones.
        std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
            return Upper(a) < Upper(b);
        });
        out.insert(out.end(), values.begin(), values.end());
        values.clear();
    };
    for (const std::string& line : lines) {
        if (!line.empty() && (line[0] == '"' || line[0] == '@')) {
            values.push_back(line);
            continue;
        }
        flush();
        out.push_back(line);
    }
    // Writes out the last run when the text ends with a value line.
    flush();
    return out;
}

// Only stores the paths. Seed has to succeed before Run or CarryBack, as it makes the prefix and
// takes the snapshots that CarryBack compares with. Use absolute paths, because Run changes
// directory before its log is opened.
WinePrefix::WinePrefix(const std::string& machineRoot, const std::string& scratch)
    : m_machine(machineRoot), m_dir(scratch), m_prefix(scratch + "/prefix")
{
}

WinePrefix::~WinePrefix()
{
    // Stops the Wine processes still using this prefix before its files are removed. The other
    // files in the scratch directory stay.
    if (m_started)
        Shell(WineCommand("wineserver -k") + " >/dev/null 2>&1");
    std::error_code ec;
    fs::remove_all(m_prefix, ec);
}

// `what` goes into the line unquoted, so callers quote its parts themselves. The architecture has
// to agree with the one the template was made with, and the empty override for mscoree and mshtml
// keeps Wine from offering to install Mono and Gecko.
std::string WinePrefix::WineCommand(const std::string& what) const
{
    return "env WINEPREFIX=" + Quote(m_prefix) + " WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= " +
           what;
}

std::string WinePrefix::Host(const std::string& windowsPath) const
{
    std::string rest = windowsPath.size() >= 2 && windowsPath[1] == ':' ? windowsPath.substr(2) : windowsPath;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // Leading slashes must go, since joining an absolute path to a base replaces the base.
    // C:\Windows\a.ini becomes Windows/a.ini and is then resolved below drive_c.
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    return Resolve(m_prefix + "/drive_c", rest).string();
}

std::map<std::string, WinePrefix::Entry> WinePrefix::Manifest() const
{
    std::map<std::string, Entry> entries;
    const fs::path driveC = m_prefix + "/drive_c";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(driveC, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        // lstat does not follow links, so symbolic links are left out and are neither compared nor
        // carried.
        if (lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        Entry entry;
        entry.directory = S_ISDIR(st.st_mode);
        entry.size = static_cast<unsigned long long>(st.st_size);
        // Whole nanoseconds, so that two writes within the same second can still differ.
        entry.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
        entry.inode = static_cast<unsigned long long>(st.st_ino);
        entries[Lower(fs::relative(it->path(), driveC).string())] = entry;
    }
    return entries;
}

std::vector<std::string> WinePrefix::ExportSubtrees(const std::string& name) const
{
    std::vector<std::string> all;
    int n = 0;
    for (const std::string& key : CarriedSubtrees()) {
        const std::string file = m_dir + "/" + name + "-" + std::to_string(n++) + ".reg";
        // An old export under this name would otherwise be read as the current one when regedit
        // writes no file for a missing subtree.
        std::remove(file.c_str());
        Shell(WineCommand("wine regedit /E " + Quote("Z:" + file) + " " + Quote(key)) + " >/dev/null 2>&1");
        all.push_back(ReadAll(file));
    }
    return all;
}

bool WinePrefix::Seed(std::string& error)
{
    const std::string build = NativeBuildDir();
    const std::string templ = build + "/wine-template";
    // The template prefix, made once per build directory; parallel scenarios wait for the first.
    const std::string make =
        "flock " + Quote(templ + ".lock") + " sh -c " +
        Quote("test -e " + Quote(templ + "/system.reg") + " || { rm -rf " + Quote(templ + ".new") +
              " && env WINEPREFIX=" + Quote(templ + ".new") +
              " WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wineboot -i && env WINEPREFIX=" +
              Quote(templ + ".new") + " wineserver -w && mv " + Quote(templ + ".new") + " " + Quote(templ) + "; }") +
        " >" + Quote(m_dir + "/wineboot.txt") + " 2>&1";
    // Under the lock, the template is built as wine-template.new and renamed only at the end, so
    // an interrupted wineboot leaves nothing under the final name and the next attempt starts
    // afresh. wineserver -w waits until the server has ended and written its registry files.
    if (Shell(make) != 0) {
        error = "cannot make the template prefix " + templ + ": " + ReadAll(m_dir + "/wineboot.txt");
        return false;
    }
    std::error_code ec;
    // An existing prefix directory would make cp put the template inside it instead of copying to
    // that name.
    fs::remove_all(m_prefix, ec);
    if (Shell("cp -al " + Quote(templ) + " " + Quote(m_prefix)) != 0) {
        error = "cannot copy the template prefix " + templ;
        return false;
    }
    for (const auto& entry : fs::directory_iterator(templ, ec)) {
        if (entry.path().extension() == ".reg" && !CopyEntry(entry.path(), fs::path(m_prefix) / entry.path().filename())) {
            error = "cannot copy " + entry.path().string();
            return false;
        }
    }
    // Set before the first Wine command in this prefix, so the destructor stops the server even
    // when a later step of Seed fails.
    m_started = true;

    // The machine's drive C: over the prefix's.
    const fs::path machineC = m_machine + "/drive_c";
    const fs::path prefixC = m_prefix + "/drive_c";
    for (auto it = fs::recursive_directory_iterator(machineC, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Resolve merges the machine's tree into Wine's whatever the case: WINDOWS/TEMP lands in
        // an existing windows/temp instead of beside it, where Wine would see two names for one
        // directory.
        const fs::path target = Resolve(prefixC, fs::relative(it->path(), machineC));
        if (it->is_directory()) {
            fs::create_directories(target, ec);
        } else if (!CopyEntry(it->path(), target)) {
            error = "cannot copy " + it->path().string() + " into the prefix";
            return false;
        }
    }
    // Directories last, as their files changed their times and the read-only ones refuse new entries.
    for (auto it = fs::recursive_directory_iterator(machineC, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory())
            fs::permissions(Resolve(prefixC, fs::relative(it->path(), machineC)), it->status().permissions(), ec);
    }

    // The machine's registry, but for what the system has of its own (its version, its
    // directories and environment): the host products, the cores, the program family's keys.
    const std::string text = m_dir + "/machine-registry.txt";
    const std::string velreg = std::string(VEL_BIN_DIR) + "/velreg";
    // Errors go to the same file as the export, so on failure its text is the message.
    if (Shell(Quote(velreg) + " --machine " + Quote(m_machine) + " export --text >" + Quote(text) + " 2>&1") != 0) {
        error = "velreg export: " + ReadAll(text);
        return false;
    }
    std::istringstream in(ReadAll(text));
    std::string seed = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Decided at each key line and kept for the value lines below it. Starting with false drops
    // what precedes the first key, including the export's own header, which `seed` already
    // supplies.
    bool keep = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[", 0) == 0) {
            // Takes off the brackets around the key path.
            const std::string key = line.substr(1, line.size() - 2);
            // The classes of the host products, and the user's TEMP (the machine's C:\WINDOWS\TEMP,
            // where a setup's workspace is then found as on the machine).
            keep = key.rfind("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\", 0) == 0 || key == "HKEY_CURRENT_USER\\Environment";
            for (const std::string& subtree : CarriedSubtrees())
                keep = keep || Below(key, subtree);
        }
        if (keep)
            seed += line + "\r\n";
    }
    std::u32string points;
    size_t failed = 0;
    if (!win::DecodeUtf8(seed, points, failed)) {
        error = "the machine's registry export is not UTF-8";
        return false;
    }
    // The bytes FF FE mark the file as UTF-16 little-endian, the encoding of version 5.00 registry
    // files.
    std::string utf16 = "\xFF\xFE";
    for (char32_t cp : points)
        win::AppendUtf16Le(utf16, cp);
    const std::string seedFile = m_dir + "/seed.reg";
    std::ofstream(seedFile, std::ios::binary) << utf16;
    // Wine maps Z: to the root of the host's file system by default, so the host path with Z: in
    // front names the same file.
    if (Shell(WineCommand("wine regedit /S " + Quote("Z:" + seedFile)) + " >/dev/null 2>&1") != 0) {
        error = "regedit /S " + seedFile + " failed";
        return false;
    }
    // The baseline is read back through Wine, so that both sides of the later comparison come from
    // the same exporter. The manifest follows last and so includes files that these Wine commands
    // touched.
    m_seededRegistry = ExportSubtrees("seeded");
    m_seeded = Manifest();
    return true;
}

std::string WinePrefix::Command(const std::string& program, const std::string& arguments,
                                const std::string& environment) const
{
    // TEMP and TMP are unset so that the caller's own do not reach Wine; Seed has put the
    // machine's user environment into the registry. `environment` follows unquoted because it may
    // hold several assignments.
    std::string command = "cd " + Quote(m_prefix + "/drive_c") + " && exec env -u TEMP -u TMP TZ=UTC LC_ALL=C " +
                          environment + " " + WineCommand("wine " + Quote(program));
    for (const std::string& argument : win::SplitCommandLine(arguments))
        command += " " + Quote(argument);
    return command;
}

int WinePrefix::Run(const std::string& program, const std::string& arguments, const std::string& environment,
                    std::string& output)
{
    const std::string log = m_dir + "/wine-output.txt";
    // Unlike Command, this adds a limit of 120 seconds. A program that exceeds it is killed, and
    // the exit code is then 137 (128 + 9).
    std::string command = "cd " + Quote(m_prefix + "/drive_c") + " && env -u TEMP -u TMP TZ=UTC LC_ALL=C " +
                          environment + " " + WineCommand("timeout -s KILL 120 wine " + Quote(program));
    for (const std::string& argument : win::SplitCommandLine(arguments))
        command += " " + Quote(argument);
    // With the null device as input, a program that reads from it gets the end of file instead of
    // waiting for a terminal.
    command += " >" + Quote(log) + " 2>&1 </dev/null";
    const int code = Shell(command);
    output = ReadAll(log);
    std::remove(log.c_str());
    return code;
}

// The files below C:\ that the system deletes at its next start (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT: "\??\C:\path" followed by an empty target in
// PendingFileRenameOperations), as lower-case paths relative to C:\.
std::set<std::string> WinePrefix::PendingDeletions() const
{
    const std::string out = m_dir + "/pending.txt";
    // The exit code is ignored: if the value does not exist, the output holds no marker and the
    // set stays empty.
    Shell(WineCommand("wine reg query " +
                      Quote("HKLM\\System\\CurrentControlSet\\Control\\Session Manager") +
                      " /v PendingFileRenameOperations") + " >" + Quote(out) + " 2>/dev/null");
    std::set<std::string> paths;
    const std::string text = ReadAll(out);
    const std::string marker = "\\??\\";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t end = text.find_first_of("\r\n", at);
        std::string entry = text.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
        entry = entry.substr(0, entry.find("\\0"));
        // Only paths on drive C: that are longer than the root itself count, as the manifest
        // covers nothing else.
        if (entry.size() > 3 && (entry[0] == 'C' || entry[0] == 'c') && entry[1] == ':') {
            std::string relative = Lower(entry.substr(3));
            std::replace(relative.begin(), relative.end(), '\\', '/');
            paths.insert(relative);
        }
    }
    return paths;
}

bool WinePrefix::CarryBack(std::string& error)
{
    // Files: what the run made, changed or removed below C:\; the machine's record is that after
    // the system's next start, so a file the system deletes then is not carried.
    std::map<std::string, Entry> now = Manifest();
    // Erased from `now`, such a file also counts as removed in the loop over m_seeded below, which
    // deletes the machine's copy if there was one.
    for (const std::string& pending : PendingDeletions())
        now.erase(pending);
    const fs::path machineC = m_machine + "/drive_c";
    const fs::path prefixC = m_prefix + "/drive_c";
    std::error_code ec;
    for (const auto& [relative, entry] : now) {
        if (!Carried(relative))
            continue;
        auto before = m_seeded.find(relative);
        // A directory counts only when it is new or was a file before, as its size and time change
        // with its entries. For files, the inode reveals one replaced by another of equal size and
        // time.
        const bool changed = before == m_seeded.end() || before->second.directory != entry.directory ||
                             (!entry.directory && (before->second.size != entry.size ||
                                                   before->second.modified != entry.modified ||
                                                   before->second.inode != entry.inode));
        if (!changed)
            continue;
        // The manifest key is lower case, so the real spelling is looked up in the prefix first.
        // The target then takes the machine's spelling where the entry exists there and the
        // prefix's where it is new.
        const fs::path source = Resolve(prefixC, relative);
        const fs::path target = Resolve(machineC, fs::relative(source, prefixC));
        if (entry.directory) {
            fs::create_directories(target, ec);
        } else if (!CopyEntry(source, target)) {
            error = "cannot carry " + source.string() + " back";
            return false;
        }
    }
    // A directory sorts before everything below it, so the reverse order removes the contents
    // first and finds the directory empty.
    for (auto it = m_seeded.rbegin(); it != m_seeded.rend(); ++it) {
        if (now.count(it->first) || !Carried(it->first))
            continue;
        const fs::path target = Resolve(machineC, it->first);
        // Removing an entry needs write permission on its directory. The loop below then gives the
        // carried directories the permissions they have in the prefix.
        fs::permissions(target.parent_path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(target, ec);
    }
    for (const auto& [relative, entry] : now) {
        if (entry.directory && Carried(relative)) {
            const fs::path source = Resolve(prefixC, relative);
            fs::permissions(Resolve(machineC, fs::relative(source, prefixC)), fs::status(source, ec).permissions(), ec);
        }
    }

    // Registry: the differences between the carried subtrees before and after the run.
    Keys before;
    Keys after;
    const std::vector<std::string> afterTexts = ExportSubtrees("after");
    for (auto [texts, keys] : {std::pair<const std::vector<std::string>*, Keys*>{&m_seededRegistry, &before},
                               {&afterTexts, &after}}) {
        for (const std::string& text : *texts) {
            if (!ParseExport(text, *keys, error)) {
                error = "Wine's registry export: " + error;
                return false;
            }
        }
    }
    win::RegFileDocument diff;
    // Keys that are gone are marked for removal, using the path as spelled before the run.
    for (const auto& [upper, key] : before) {
        if (!after.count(upper)) {
            win::RegFileKey removed;
            removed.path = key.path;
            removed.remove = true;
            diff.keys.push_back(removed);
        }
    }
    for (const auto& [upper, key] : after) {
        win::RegFileKey written;
        written.path = key.path;
        auto old = before.find(upper);
        for (const auto& [name, value] : key.values) {
            if (old != before.end()) {
                auto was = old->second.values.find(name);
                // Type and data must both be equal for a value to be left out, so a changed type
                // alone is carried too.
                if (was != old->second.values.end() && was->second.type == value.type && was->second.data == value.data)
                    continue;
            }
            written.values.push_back(value);
        }
        if (old != before.end()) {
            for (const auto& [name, value] : old->second.values) {
                if (!key.values.count(name)) {
                    // Copying the old value keeps its name as spelled, since the map key is in
                    // upper case.
                    win::RegFileValue removed = value;
                    removed.remove = true;
                    written.values.push_back(removed);
                }
            }
        }
        // A new key is recorded even without values, as it would otherwise be lost. An existing
        // key is listed only if some value changed or went.
        if (old == before.end() || !written.values.empty())
            diff.keys.push_back(written);
    }
    if (diff.keys.empty())
        return true;
    // ApplyRegFile works on the current machine root, so that is switched for the call and put
    // back before the result is looked at, on success and failure alike.
    const std::string previous = win::MachineRoot();
    win::SetMachineRoot(m_machine);
    const bool applied = win::ApplyRegFile(diff, error);
    win::SetMachineRoot(previous);
    if (!applied)
        error = "carrying the registry back: " + error;
    return applied;
}

}  // namespace vel::test
