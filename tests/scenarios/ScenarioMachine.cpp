// Test helper: a machine made with velmachine, packages of the demo module, runs of velsetup and veluninstall, normalised views.
#include "ScenarioMachine.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "WinePrefix.h"

namespace vel::test {

namespace fs = std::filesystem;

namespace {

// 2026-01-02 03:04:00 UTC: the time stamp of every member of a scenario package.
constexpr time_t kMemberTime = 1767323040;

// Wraps the text in single quotes, where the shell expands nothing. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Because the result is
// plain shell text, a command built from quoted parts can be quoted once more as a whole, as Setup
// and RunProgram do for sh -c.
std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Makes names comparable without regard to case, as Windows file names are. The cast to unsigned
// char is needed because toupper is undefined for negative values, which a char above 127 may
// have.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Runs a shell command line; its exit code, or 128 + signal.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // No child could be started, or its status could not be fetched; there is no exit code to
    // decode.
    if (status == -1)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // An inner shell or timeout reports a killed program as exit code 128 + signal; a signal seen
    // here directly is given the same form. A run ended by SIGKILL is therefore 137 either way.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The environment every program of a scenario gets: the machine, UTC, and no TEMP/TMP of the
// test's own, so that the machine's registry gives them.
std::string Environment(const std::string& root)
{
    // The text ends in a blank and is meant to stand in front of a program. Callers may put
    // further NAME=VALUE words after it, which env takes as well: VELMORIX_UI is first removed
    // here and then set again by SetupCommand, so a value in the tester's own environment never
    // reaches a run that sets none.
    return "env -u TEMP -u TMP -u VELMORIX_UI -u VELMORIX_TRANSCRIPT TZ=UTC LC_ALL=C VELMORIX_MACHINE=" +
           ShellQuote(root) + " ";
}

// FNV-1a in 32 bits; the multiplication is meant to wrap, which unsigned arithmetic defines. It
// serves as a short figure in file listings and as the building block of the package cache key.
uint32_t Checksum(const std::string& bytes)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}


// A registry export line of a value that holds the time of an installation.
bool IsTimeValue(const std::string& line)
{
    // The opening quote and the closing quote with the equals sign belong to the pattern, so a
    // value whose name merely begins or ends with one of these is left unmasked.
    return line.rfind("\"Update_menu\"=", 0) == 0 || line.rfind("\"Installed\"=", 0) == 0;
}

// "; Installation started D.M.YYYY at H:M:S" (the numbers not zero-padded).
bool IsStartLine(const std::string& line)
{
    const std::string prefix = "; Installation started ";
    if (line.rfind(prefix, 0) != 0)
        return false;
    const std::string rest = line.substr(prefix.size());
    const size_t at = rest.find(" at ");
    // Both parts must be non-empty. For "2.1.2026 at 3:4:0" the separator is found at 8, so the
    // date is the first 8 characters and the time starts at 12.
    if (at == std::string::npos || at == 0 || at + 4 >= rest.size())
        return false;
    // Accepts digits with exactly two separators. The ranges of the numbers are not checked, since
    // the line is only recognised here in order to be masked.
    auto only = [](const std::string& text, char separator) {
        return std::all_of(text.begin(), text.end(), [&](char c) {
            return c == separator || std::isdigit(static_cast<unsigned char>(c));
        }) && std::count(text.begin(), text.end(), separator) == 2;
    };
    return only(rest.substr(0, at), '.') && only(rest.substr(at + 4), ':');
}

// The dialog an answer line of the transcript cancels ("answer line N: dialog ID ... click CANCEL",
// "click 2", "escape" or "close"), or "".
std::string CancelledDialog(const std::string& line)
{
    const std::string prefix = "answer line ";
    const size_t colon = line.find(": dialog ");
    if (line.rfind(prefix, 0) != 0 || colon == std::string::npos)
        return "";
    const size_t idStart = colon + 9;
    const size_t idEnd = line.find(' ', idStart);
    if (idEnd == std::string::npos || idEnd == idStart)
        return "";
    const std::string id = line.substr(idStart, idEnd - idStart);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return "";
    for (const char* action : {" click CANCEL", " click 2", " escape", " close"}) {
        // The action must end the line; the same words in the middle, for instance in a text being
        // set, do not count as a cancel.
        const std::string end = action;
        if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
            return id;
    }
    return "";
}

// What the system spells otherwise than the simulated machine: Wine's Windows directory is
// C:\windows and its system directory C:\windows\system32 (the machine's C:\WINDOWS, SYSTEM32),
// in the transcript's quoted texts with their backslashes doubled as well.
std::string WindowsSpelling(std::string line)
{
    // Two passes, for single and for doubled backslashes: the spelling with one backslash does not
    // occur in a text that has two after the colon, so neither pass does the work of the other.
    // Within a pass the system directory comes first. If C:\windows were replaced before it,
    // C:\WINDOWS\system32 would remain and no longer match.
    for (const char* separator : {"\\", "\\\\"}) {
        const std::string sep = separator;
        for (const auto& [wine, machine] : {std::pair<std::string, std::string>{"C:" + sep + "windows" + sep + "system32",
                                                                                "C:" + sep + "WINDOWS" + sep + "SYSTEM32"},
                                            {"C:" + sep + "windows", "C:" + sep + "WINDOWS"}}) {
            // The search goes on behind the inserted text, so a replacement is not searched again.
            for (size_t at = 0; (at = line.find(wine, at)) != std::string::npos; at += machine.size())
                line.replace(at, wine.size(), machine);
        }
    }
    // Wine's own texts of the system's messages, where Windows (and the simulated machine) say:
    for (const auto& [wine, windows] : {std::pair<std::string, std::string>{"File not found.",
                                                                            "The system cannot find the file specified."},
                                        {"Path not found.", "The system cannot find the path specified."},
                                        {"Access denied.", "Access is denied."}}) {
        for (size_t at = 0; (at = line.find(wine, at)) != std::string::npos; at += windows.size())
            line.replace(at, wine.size(), windows);
    }
    return line;
}

}  // namespace

// A file that cannot be opened gives an empty string, the same as an empty file. The kill tests
// use this to poll a transcript that may not exist yet; a caller that must tell the two apart has
// to check for the file itself, as BuildPackage does.
std::string ReadWholeFile(const std::string& path)
{
    // In blocks: a scenario reads the programs it packs and installs (megabytes in a sanitizer
    // build), which byte by byte through the stream took seconds there.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[1 << 16];
    // The last block is usually short, and read() then fails although bytes arrived, hence the
    // look at gcount(). 70000 bytes come as 65536, then 4464 from a failed read, then 0, which
    // ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    return bytes;
}

// Takes both LF and CR LF endings. A last line without an ending is returned like any other, so in
// a transcript still being written the last element can be half a line. Empty text gives no lines
// at all.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Creates only the base directory; the machine root below it is just a path until velmachine init
// is given it. Logs, answers and transcripts go into the base, beside the root, and so never show
// up in the listings of the machine's files.
ScenarioMachine::ScenarioMachine()
{
    char pattern[] = "/tmp/velscenario-XXXXXX";
    // mkdtemp writes the name it chose into the array, which is why this is a modifiable char
    // array and not a constant.
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot create a temporary machine root");
    m_base = pattern;
    m_root = m_base + "/machine";
}

ScenarioMachine::~ScenarioMachine()
{
    // With this variable set, to whatever value, the directory stays for inspection and its path
    // is printed.
    if (std::getenv("VELMORIX_SCENARIO_KEEP") != nullptr) {
        std::fprintf(stderr, "scenario machine kept: %s\n", m_base.c_str());
        return;
    }
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(m_base, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // A directory without write permission would keep its contents from being deleted. Each
        // entry is changed before the iterator moves on, so a directory is opened up before it is
        // entered. Errors go into an error code, because a destructor must not throw.
        chmod(it->path().c_str(), 0755);
    }
    fs::remove_all(m_base, ignored);
}

std::string ScenarioMachine::Host(const std::string& windowsPath) const
{
    std::string rest = windowsPath;
    if (rest.size() >= 2 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':')
        rest = rest.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    return m_root + "/drive_c" + (rest.empty() ? "" : "/" + rest);
}

// Runs a program of the build against this machine, with stdout and stderr together in one log
// file in the base directory. The log has a fixed name, so tools on the same machine must run one
// after another. Input comes from /dev/null, so a tool that reads gets end of file instead of
// waiting.
int ScenarioMachine::Tool(const std::string& tool, const std::vector<std::string>& arguments,
                          std::string* output) const
{
    const std::string log = m_base + "/tool-output.txt";
    std::string command = Environment(m_root) + ShellQuote(std::string(VEL_BIN_DIR) + "/" + tool);
    for (const std::string& argument : arguments)
        command += " " + ShellQuote(argument);
    command += " >" + ShellQuote(log) + " 2>&1 </dev/null";
    const int code = Shell(command);
    // Appended, not assigned: MakeDemoMachine passes one string through several calls and reports
    // all of their output when one fails.
    if (output)
        *output += ReadWholeFile(log);
    std::remove(log.c_str());
    return code;
}

// velmachine expects the machine root right after its command: init becomes "velmachine init
// ROOT". Velreg below differs, taking the root as an option in front of the command.
int ScenarioMachine::Velmachine(const std::string& command, const std::vector<std::string>& arguments,
                                std::string* output) const
{
    std::vector<std::string> all = {command, m_root};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Tool("velmachine", all, output);
}

int ScenarioMachine::Velreg(const std::vector<std::string>& arguments, std::string* output) const
{
    std::vector<std::string> all = {"--machine", m_root};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Tool("velreg", all, output);
}

// The order matters: init makes the machine, and add-core names the same release and id that
// add-host registered just before. The first step that fails stops the chain, and error then holds
// the output up to that point.
bool ScenarioMachine::MakeDemoMachine(std::string& error) const
{
    std::string output;
    const bool made =
        Velmachine("init", {}, &output) == 0 &&
        Velmachine("add-host", {"--release", "R15.0", "--id", "ACAD-1", "--location", "C:\\Program Files\\AutoCAD 2000",
                                "--product", "AutoCAD 2000", "--language", "Deutsch", "--current"},
                   &output) == 0 &&
        Velmachine("add-core", {"--release", "R15.0", "--id", "ACAD-1", "--location", "C:\\Program Files\\Velmorix",
                                "--version", "4 7 0"},
                   &output) == 0;
    if (!made)
        error = output;
    return made;
}

MemberFiles ScenarioMachine::DemoMembers()
{
    MemberFiles members;
    const std::string source = std::string(VEL_SOURCE_DIR) + "/examples/demo-module/package";
    // The files of the package directory come first. The assignments after this loop add the built
    // members and replace an entry of the same name.
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file())
            members[entry.path().filename().string()] = entry.path().string();
    }
    const std::string bin = VEL_BIN_DIR;
    const std::string payload = bin + "/../demo/payload";
    members["ger.lng"] = bin + "/demo_ger.lng";
    members["eng.lng"] = bin + "/demo_eng.lng";
    members["Logo.bmp"] = std::string(VEL_SOURCE_DIR) + "/res/art/page.bmp";
    members["demomod.exe"] = payload + "/demomod.exe";
    members["democomp.dll"] = payload + "/democomp.dll";
    members["velshare.dll"] = payload + "/velshare.dll";
    members["uninstall.exe"] = bin + "/veluninstall-lean";  // the program without its debug information
    // The native build's programs and payload for the runs under Wine.
    if (const std::string native = NativeBuildDir(); !native.empty()) {
        // Replaces the entries set above with their counterparts from the native build; the other
        // members are the same for both kinds of run.
        for (const char* file : {"demomod.exe", "democomp.dll", "velshare.dll"})
            members[file] = native + "/demo/payload/" + file;
        members["uninstall.exe"] = native + "/bin/veluninstall.exe";
    }
    return members;
}

// Copies the members into a directory of their own, has velpack make a package of them unless the
// cache already holds one, and puts the result at C:\Packages on the machine. Returns the Windows
// path, or "" with the reason in error. As a second result it remembers the members' contents, by
// which Files later names what it finds.
std::string ScenarioMachine::BuildPackage(const std::string& name, const MemberFiles& members, std::string& error)
{
    const std::string dir = m_base + "/members-" + name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    for (const auto& [member, file] : members) {
        const std::string bytes = ReadWholeFile(file);
        // An empty member is allowed; only an empty result for a file that does not exist is an
        // error.
        if (bytes.empty() && !fs::exists(file)) {
            error = "member " + member + ": no file " + file;
            return "";
        }
        const std::string target = dir + "/" + member;
        std::ofstream(target, std::ios::binary) << bytes;
        const utimbuf times{kMemberTime, kMemberTime};
        if (utime(target.c_str(), &times) != 0) {
            error = "cannot set the time of " + target;
            return "";
        }
        // emplace keeps the first member seen with given contents, while the map by name takes the
        // latest contents. Both maps persist over several packages, so a listing made after this
        // call can show an unchanged file as "= member" where an earlier one showed size and sum.
        m_memberByContent.emplace(bytes, member);
        m_memberBytes[Upper(member)] = bytes;
    }
    fs::create_directories(Host("C:\\Packages"));
    const std::string windowsPath = "C:\\Packages\\" + name + ".exe";
    // Packages of the same members are built once per build directory and then copied: encoding
    // the uninstaller (megabytes in a sanitizer build) is most of a scenario's time otherwise.
    const std::string stub =
        NativeBuildDir().empty() ? std::string(VEL_BIN_DIR) + "/velsetup" : NativeBuildDir() + "/bin/velsetup.exe";
    // The programs of the build enter the key by their size and time: they change with every link.
    uint32_t key = 2166136261u;
    for (const std::string& program : {stub, std::string(VEL_BIN_DIR) + "/velpack"}) {
        struct stat info {};
        if (stat(program.c_str(), &info) != 0) {
            error = "no program " + program;
            return "";
        }
        // The zero bytes separate the fields, so that characters moving from one field to the next
        // change the hashed text. Multiplying by 31 makes the key depend on the order of the
        // parts.
        key = key * 31u + Checksum(program + '\0' + std::to_string(info.st_size) + '\0' +
                                   std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec));
    }
    // The members enter by name and contents, not by their path on the host. The package's own
    // name is left out, so equal packages under different names share one cache entry.
    for (const auto& [member, file] : members)
        key = key * 31u + Checksum(member + '\0' + ReadWholeFile(file));
    char keyText[16];
    std::snprintf(keyText, sizeof keyText, "%08x", key);
    const std::string cacheDir = std::string(VEL_BIN_DIR) + "/../scenario-packages";
    const std::string cached = cacheDir + "/" + keyText + ".exe";
    if (!fs::exists(cached)) {
        std::string output;
        const std::string fresh = m_base + "/package.exe";
        if (Tool("velpack", {"build", "--stub", stub, "--out", fresh, dir}, &output) != 0) {
            error = "velpack: " + output;
            return "";
        }
        fs::create_directories(cacheDir, ec);
        // The process id keeps parallel tests from writing into each other's file. The temporary
        // lies in the cache directory itself, since a rename puts a file in place in one step only
        // within a file system.
        const std::string temporary = cached + "." + std::to_string(getpid()) + ".tmp";
        fs::copy_file(fresh, temporary, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(temporary, cached, ec);  // whole files only: parallel tests may build the same one
        if (ec) {
            error = "cannot keep the package in " + cacheDir + ": " + ec.message();
            return "";
        }
    }
    fs::copy_file(cached, Host(windowsPath), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy the package " + cached + ": " + ec.message();
        return "";
    }
    // The package is started directly as ./Packages/NAME.exe, so it needs execute permission
    // whatever the cached copy has.
    fs::permissions(Host(windowsPath), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec, ec);
    fs::remove_all(dir, ec);
    return windowsPath;
}

std::string ScenarioMachine::SetupCommand(const std::string& packagePath, const std::string& answers,
                                          const std::string& transcript, const std::string& arguments) const
{
    // Drops "C:\", so the path must be a full one on that drive: C:\Packages\demo.exe becomes
    // Packages/demo.exe, relative to the directory the command changes to.
    std::string relative = packagePath.substr(3);  // below C:\ .
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The first "&& " in this text must remain the one in front of the program: the kill tests
    // replace it with "&& exec ", so that their SIGKILL hits the setup and not a shell around it.
    // The arguments are added unquoted and are split by the shell.
    return "cd " + ShellQuote(Host("C:\\")) + " && " + Environment(m_root) +
           "VELMORIX_UI=script:" + ShellQuote(answers) + " VELMORIX_TRANSCRIPT=" + ShellQuote(transcript) +
           " ./" + ShellQuote(relative) + (arguments.empty() ? "" : " " + arguments);
}

ProgramRun ScenarioMachine::Setup(const std::string& packagePath, const std::string& answers,
                                  const std::string& arguments, const std::string& hostProgId) const
{
    const std::string transcript = m_base + "/transcript.txt";
    const std::string log = m_base + "/setup-output.txt";
    // Without this, a run that ends before it writes a transcript would be judged by the
    // transcript of the run before.
    std::remove(transcript.c_str());
    if (!NativeBuildDir().empty())
        return NativeRun(packagePath, packagePath + (arguments.empty() ? "" : " " + arguments), answers, transcript,
                         hostProgId);
    std::string command = SetupCommand(packagePath, answers, transcript, arguments);
    if (!hostProgId.empty()) {
        // The same run as the command of a host that counts as running meanwhile.
        std::string relative = packagePath.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // velmachine is now the program started, with the package as its command after "--";
        // working directory, answers and transcript are the same as in SetupCommand.
        command = "cd " + ShellQuote(Host("C:\\")) + " && " + Environment(m_root) + "VELMORIX_UI=script:" +
                  ShellQuote(answers) + " VELMORIX_TRANSCRIPT=" + ShellQuote(transcript) + " " +
                  ShellQuote(std::string(VEL_BIN_DIR) + "/velmachine") + " run-as-host " + ShellQuote(m_root) + " " +
                  ShellQuote(hostProgId) + " -- ./" + ShellQuote(relative) +
                  (arguments.empty() ? "" : " " + arguments);
    }
    // A run that hangs is killed after two minutes (and fails its comparison).
    command = "timeout -s KILL 120 sh -c " + ShellQuote(command) + " >" + ShellQuote(log) + " 2>&1 </dev/null";
    ProgramRun run;
    // A run stopped by the time limit gives 137 here; the transcript and output it had written
    // until then are still returned.
    run.exitCode = Shell(command);
    run.transcript = SplitLines(ReadWholeFile(transcript));
    run.output = ReadWholeFile(log);
    return run;
}

ProgramRun ScenarioMachine::Uninstall(const std::string& arguments, const std::string& answers) const
{
    const std::string program = m_base + "/uninstall.exe";
    // The copy is made once per machine and reused by later calls. It lies outside the machine's
    // drive, so it does not appear in Files, and an uninstall run cannot meet it there.
    if (!fs::exists(program)) {
        fs::copy_file(NativeBuildDir().empty() ? std::string(VEL_BIN_DIR) + "/veluninstall"
                                               : NativeBuildDir() + "/bin/veluninstall.exe",
                      program);
    }
    return RunProgram(program, "uninstall.exe " + arguments, answers);
}

// program is a host path, while commandLine is the complete line the program is to see, its own
// name included. Without answers no transcript is asked for, and the one returned is empty.
ProgramRun ScenarioMachine::RunProgram(const std::string& program, const std::string& commandLine,
                                       const std::string& answers) const
{
    // Installed programs carry no execute permission; the platform layer's CreateProcess gives it
    // when it starts one, as here.
    std::error_code ignored;
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add, ignored);
    const std::string log = m_base + "/program-output.txt";
    const std::string transcript = m_base + "/program-transcript.txt";
    std::remove(transcript.c_str());
    if (!NativeBuildDir().empty()) {
        // The program by its Windows path: on drive C: of the machine, else by the host's Z:.
        const std::string driveC = Host("C:\\");
        std::string windows = program.rfind(driveC + "/", 0) == 0 ? "C:\\" + program.substr(driveC.size() + 1)
                                                                  : "Z:" + program;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        // A program outside the machine is started by name; one on it as the system finds it in the line.
        return NativeRun(windows.rfind("Z:", 0) == 0 ? windows : "", commandLine, answers, transcript);
    }
    std::string command = "cd " + ShellQuote(Host("C:\\")) + " && " + Environment(m_root);
    if (!answers.empty())
        command += "VELMORIX_UI=script:" + ShellQuote(answers) + " VELMORIX_TRANSCRIPT=" + ShellQuote(transcript) + " ";
    // The line goes through the environment as one string and not as arguments, so its quotes and
    // blanks reach the program exactly as given.
    command += "VELMORIX_COMMAND_LINE=" + ShellQuote(commandLine) + " VELMORIX_COMMAND_LINE_PROGRAM=" +
               ShellQuote(fs::weakly_canonical(program).string()) + " " + ShellQuote(program);
    command = "timeout -s KILL 120 sh -c " + ShellQuote(command) + " >" + ShellQuote(log) + " 2>&1 </dev/null";
    ProgramRun run;
    run.exitCode = Shell(command);
    run.transcript = SplitLines(ReadWholeFile(transcript));
    run.output = ReadWholeFile(log);
    return run;
}

// One run under Wine: the prefix is seeded from the machine, the program runs there, and the
// result is carried back, so that Files and Registry can look at the machine just as after a run
// without Wine.
ProgramRun ScenarioMachine::NativeRun(const std::string& program, const std::string& commandLine,
                                      const std::string& answers, const std::string& transcript,
                                      const std::string& hostProgId) const
{
    ProgramRun run;
    WinePrefix prefix(m_root, m_base);
    std::string error;
    if (!prefix.Seed(error)) {
        run.output = "seeding the Wine prefix failed: " + error;
        return run;
    }
    // Drive Z: stands for the host's root directory, so /tmp/a becomes Z:\tmp\a.
    auto windows = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "Z:" + path;
    };
    std::string environment;
    if (!answers.empty())
        environment = "VELMORIX_UI=" + ShellQuote("script:" + windows(answers)) +
                      " VELMORIX_TRANSCRIPT=" + ShellQuote(windows(transcript));
    // velstart starts the line as a Windows program would (WinePrefix::Run hands a program only its arguments).
    std::string arguments;
    // All options for velstart have to come before the "--"; what follows it is the command line
    // of the program to be started.
    if (!hostProgId.empty())
        arguments += "--as-host " + hostProgId + " ";
    if (!program.empty())
        arguments += "--program \"" + program + "\" ";
    for (const std::string& fault : m_nativeFaults)
        arguments += fault + " ";
    arguments += "-- " + commandLine;
    run.exitCode = prefix.Run(windows(NativeBuildDir() + "/bin/velstart.exe"), arguments, environment, run.output);
    run.transcript = SplitLines(ReadWholeFile(transcript));
    // Done whatever the exit code, because a cancelled or failed run leaves changes that a
    // scenario wants to see too.
    if (!prefix.CarryBack(error))
        run.output += "carrying the run back failed: " + error;
    return run;
}

std::string ScenarioMachine::RegistryText(const std::string& key, const std::string& name) const
{
    std::string output;
    if (Velreg({"query", key, name}, &output) != 0)
        return "";
    // "    NAME    TYPE    DATA"
    const std::string line = SplitLines(output).empty() ? "" : SplitLines(output)[0];
    // The type is searched for instead of counting columns, so blanks in the value's name do no
    // harm. In "    NAME    REG_SZ    Firma" it is found at 8, the blanks after it at 18, and the
    // data begins at 22. Only the first line of the output is used, and "" stands for a missing
    // value as well as for empty data.
    const size_t type = line.find("    REG_");
    if (type == std::string::npos)
        return "";
    const size_t data = line.find("    ", type + 4);
    return data == std::string::npos ? "" : line.substr(data + 4);
}

// One line per file or directory, made so that two listings can be compared as text. Directories
// end in a backslash, by which the kill test tells C:\WINDOWS\TEMP itself from what lies in it.
std::vector<std::string> ScenarioMachine::Files() const
{
    std::vector<std::pair<std::string, std::string>> entries;  // relative host path, line
    const std::string driveC = Host("C:\\");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(driveC, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), driveC).string();
        // The packages are put there by the test and not by an installation. Comparing with the
        // slash leaves a directory such as Packages2 in the listing.
        if (relative == "Packages" || relative.rfind("Packages/", 0) == 0)
            continue;
        std::string windows = "C:\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        // A missing write permission of the owner stands for the read-only attribute.
        const bool writable = (it->status().permissions() & fs::perms::owner_write) != fs::perms::none;
        std::string line;
        if (it->is_directory()) {
            line = windows + "\\";
        } else {
            const std::string bytes = ReadWholeFile(it->path().string());
            const std::string name = Upper(it->path().filename().string());
            // The member of the file's own name is tried before any other with these contents. Two
            // members with equal bytes would otherwise both be listed under the one that was
            // stored first.
            auto own = m_memberBytes.find(name);
            if (Upper(it->path().extension().string()) == ".UNS") {
                line = windows + " (uninstall script)";  // its text is compared with the date masked
            } else if (own != m_memberBytes.end() && own->second == bytes) {
                line = windows + " = " + it->path().filename().string();
            } else if (auto other = m_memberByContent.find(bytes); other != m_memberByContent.end()) {
                line = windows + " = " + other->second;
            } else {
                char figures[64];
                std::snprintf(figures, sizeof figures, " size=%zu sum=%08x", bytes.size(), Checksum(bytes));
                line = windows + figures;
            }
        }
        if (!writable)
            line += " read-only";
        entries.emplace_back(relative, line);
    }
    // Directory iteration has no fixed order. Sorting by the host path, with the line only as
    // second key, keeps the order independent of what is said about a file.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> lines;
    for (const auto& entry : entries)
        lines.push_back(entry.second);
    return lines;
}

std::vector<std::string> ScenarioMachine::Registry() const
{
    std::string output;
    if (Velreg({"export", "--text"}, &output) != 0)
        return {"velreg export failed: " + output};
    std::vector<std::string> lines;

    for (const std::string& line : SplitLines(output))
        lines.push_back(IsTimeValue(line) ? line.substr(0, line.find("\"=") + 2) + "TIME" : line);
    if (NativeBuildDir().empty())
        return lines;
    // The spelling is evened out before SortedValues gets the lines, so that it works on the
    // machine's spelling and not on Wine's.
    for (std::string& line : lines)
        line = WindowsSpelling(line);
    return SortedValues(lines);
}

std::vector<std::string> ScenarioMachine::UninstallScripts() const
{
    std::vector<std::string> paths;
    const std::string driveC = Host("C:\\");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(driveC, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file() && Upper(it->path().extension().string()) == ".UNS")
            paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> lines;
    for (const std::string& path : paths) {
        std::string windows = "C:\\" + fs::relative(path, driveC).string();
        std::replace(windows.begin(), windows.end(), '/', '\\');
        lines.push_back("== " + windows);
        const std::string bytes = ReadWholeFile(path);
        size_t start = 0;
        while (start < bytes.size()) {
            // Split at CR LF only, not with SplitLines, which would accept a lone LF and hide a
            // wrong line ending.
            size_t end = bytes.find("\r\n", start);
            std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A line ended otherwise than by CR LF is shown with its ending spelled out.
            for (size_t at; (at = line.find_first_of("\r\n")) != std::string::npos;)
                line.replace(at, 1, line[at] == '\r' ? "<CR>" : "<LF>");
            if (!NativeBuildDir().empty())
                line = WindowsSpelling(line);
            lines.push_back(IsStartLine(line) ? "; Installation started DATE at TIME" : line);
            // Text remains after the last CR LF: "a", CR LF, "b" gives a, b and this remark. A
            // file that ends in CR LF leaves the loop by its condition instead, and an empty one
            // has just its heading.
            if (end == std::string::npos) {
                lines.push_back("(no line end after the last line)");
                break;
            }
            start = end + 2;
        }
    }
    return lines;
}

// Takes out of a transcript what may differ between two equal runs: drawing lines, the random
// machine root, and the progress of a dialog already cancelled.
std::vector<std::string> ScenarioMachine::Normalise(const std::vector<std::string>& transcript) const
{
    std::vector<std::string> lines;
    // After the user's Cancel on a progress dialog the worker may go on until it next looks at
    // the stop flag: how far its bar and status lines get is left out until the dialog ends.
    std::string cancelled;
    for (const std::string& line : transcript) {
        if (line.rfind("draw ", 0) == 0)
            continue;
        // The cancelling line itself is kept; only progress and status lines after it are dropped.
        // One id is remembered, and a later cancel takes its place.
        const std::string cancelling = CancelledDialog(line);
        if (!cancelling.empty())
            cancelled = cancelling;
        // A declined Cancel: the worker waited while the question was open and goes on, so every
        // line after it is the same on every run (and on both platforms).
        if (!cancelled.empty() && line.rfind("answer line ", 0) == 0 && line.size() > 4 &&
            line.compare(line.size() - 4, 4, ": NO") == 0)
            cancelled.clear();
        // Must come before the filter below, so that the end of the dialog lifts the suppression
        // for whatever follows it.
        if (!cancelled.empty() && line.rfind("end " + cancelled + " ", 0) == 0)
            cancelled.clear();
        // The colon after the id belongs to the pattern: with dialog 13 cancelled, lines of dialog
        // 133 stay. Other kinds of lines are kept even while a dialog is being cancelled.
        if (!cancelled.empty() && (line.rfind("progress " + cancelled + ":", 0) == 0 ||
                                   line.rfind("status " + cancelled + ":", 0) == 0))
            continue;
        std::string out = line;
        for (size_t at; (at = out.find(m_root)) != std::string::npos;)
            out.replace(at, m_root.size(), "ROOT");
        lines.push_back(NativeBuildDir().empty() ? out : WindowsSpelling(out));
    }
    return lines;
}

}  // namespace vel::test
