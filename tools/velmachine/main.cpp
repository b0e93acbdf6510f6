// velmachine: makes a machine root, adds installed host releases and cores, holds a running host, shows a machine.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/ActiveObjectStub.h"
#include "platform/win/CodePage.h"
#include "platform/win/Machine.h"
#include "platform/win/RunningObjectTable.h"
#include "platform/win/WinCom.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

// main turns the command line into a list of words, makes ROOT an absolute path and hands the list
// to one handler per command. Apart from init, which leaves choosing the root to InitMachine, the
// handlers select the machine through OpenMachine before they touch registry, drives or processes,
// because those calls act on one current root rather than take it as a parameter. Option values
// are converted to the machine's code page while they are parsed and converted back only for
// messages. Handlers report through their return value, which becomes the exit status of the
// process.
constexpr int ExitFailure = 1;
// A request that is itself wrong ends with 2, work that was accepted but did not succeed with 1.
// run and run-as-host also pass on the exit code of what they started, so a 1 or 2 from them can
// be that program's own.
constexpr int ExitUsage = 2;

// Printed in full only for --help. The option names here repeat the lists given to ParseOptions
// and Require, so a new option has to be entered in both places.
constexpr const char* Usage =
    "usage: velmachine COMMAND ROOT ...\n"
    "  init ROOT [--language de|en]   make a fresh machine (an existing one is left as it is), its own\n"
    "                                 user interface German or English (the default)\n"
    "  add-host ROOT --release R15.0 --id ID --location DIR --product NAME [--language L]\n"
    "           [--release-value TEXT | --no-release-value] [--current]\n"
    "                                 add an installed host product and its automation ProgIDs\n"
    "  add-core ROOT --release R --id ID --location DIR --version \"4 7 0\"\n"
    "                                 add the core installed for host product ID of release R\n"
    "  run-as-host ROOT PROGID -- COMMAND...\n"
    "                                 run COMMAND while the host of PROGID counts as running\n"
    "  run ROOT -- COMMANDLINE...     start a Windows command line on the machine (CreateProcess),\n"
    "                                 wait for it and exit with its exit code\n"
    "  show ROOT                      list hosts, cores, modules and running hosts\n"
    "DIR is a Windows path such as C:\\Velmorix.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "velmachine: %s\n", message.c_str());
    return ExitFailure;
}

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "velmachine: %s (velmachine --help shows the usage)\n", message.c_str());
    return ExitUsage;
}

// Options of the form --name VALUE or --flag, each at most once.
struct Options {
    // Keyed by the option as typed, dashes included ("--id"). The values are already in the
    // machine's code page.
    std::map<std::string, std::string> values;
    // Presence of the key is what counts; the stored bool is always true.
    std::map<std::string, bool> flags;
};

// Walks the words from index `from` on and sorts each into values or flags; the first bad word
// ends the walk with `error` set and `options` partly filled. For "init /m --language de" with
// from = 2, the word at 2 is a valued option, "de" at 3 becomes its value, and the walk ends at 4.
bool ParseOptions(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& valued,
                  const std::vector<std::string>& flagged, Options& options, std::string& error)
{
    auto among = [](const std::vector<std::string>& list, const std::string& name) {
        for (const std::string& item : list)
            if (item == name)
                return true;
        return false;
    };
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (among(valued, arg)) {
            // The next word is the value whatever it looks like: "--id --current" sets --id to
            // "--current" and leaves the flag unset.
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            if (options.values.count(arg) != 0) {
                error = arg + " is given twice";
                return false;
            }
            std::string ansi;
            // The strict conversion refuses a character the code page lacks, so a name or path
            // cannot reach the registry in altered form. The message quotes the word as typed, not
            // the converted text.
            if (!win::AnsiFromUtf8Strict(args[i + 1], ansi)) {
                error = arg + " \"" + args[i + 1] + "\" has characters the machine's code page cannot hold";
                return false;
            }
            options.values[arg] = ansi;
            // Steps over the value, which would otherwise be examined as an option of its own.
            ++i;
        } else if (among(flagged, arg)) {
            if (options.flags.count(arg) != 0) {
                error = arg + " is given twice";
                return false;
            }
            options.flags[arg] = true;
        } else {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

// Tests presence only and names the first option missing. An empty value passes, so its content is
// checked separately. The later values.at() calls rely on this having succeeded, since at() throws
// for an absent key.
bool Require(const Options& options, const std::vector<std::string>& names, std::string& error)
{
    for (const std::string& name : names) {
        if (options.values.count(name) == 0) {
            error = "missing " + name;
            return false;
        }
    }
    return true;
}

// The machine of a command other than init: it must exist.
bool OpenMachine(const std::string& root, std::string& error)
{
    if (!velmachine::IsMachine(root)) {
        error = root + ": not a machine (make one with velmachine init " + root + ")";
        return false;
    }
    // Set only after the check, so a refused path never becomes the current root. `error` stays
    // untouched on success.
    win::SetMachineRoot(root);
    return true;
}

bool CheckKeyName(const Options& options, const char* option, std::string& error)
{
    const std::string& value = options.values.at(option);
    if (velmachine::IsKeyName(value))
        return true;
    // The value is in the machine's code page by now, so it is turned back into UTF-8 for the
    // message.
    error = std::string(option) + " \"" + win::Utf8FromAnsi(value) +
            "\" is not a registry key name (1 to 255 characters, no backslash)";
    return false;
}

// Needs the machine selected first: whether the path's drive is mapped depends on the current
// root.
bool CheckLocation(const Options& options, std::string& error)
{
    const std::string& value = options.values.at("--location");
    if (velmachine::IsAbsoluteWindowsPath(value))
        return true;
    error = "--location \"" + win::Utf8FromAnsi(value) +
            "\" is not a full Windows path on a drive of the machine (such as C:\\Velmorix, below 260 characters)";
    return false;
}

int Init(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Refuse("init needs ROOT");
    Options options;
    std::string error;
    if (!ParseOptions(args, 2, {"--language"}, {}, options, error))
        return Refuse(error);
    // The language of the system's own user interface (message-box buttons): a German or an English system.
    std::string language;
    // Without --language the text stays empty and no language is written to the machine, whereas
    // "en" writes 0409 explicitly.
    if (options.values.count("--language") != 0) {
        const std::string& name = options.values.at("--language");
        if (name == "de")
            language = "0407";
        else if (name == "en")
            language = "0409";
        else
            return Refuse("--language \"" + name + "\" is not de or en");
    }
    bool existed = false;
    if (!velmachine::InitMachine(args[1], language, existed, error))
        return Fail(error);
    // An existing machine still counts as success, so init can be repeated; a --language given
    // with it has no effect.
    if (existed)
        std::printf("velmachine: %s is a machine already; nothing changed\n", args[1].c_str());
    return 0;
}

int AddHost(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Refuse("add-host needs ROOT");
    Options options;
    std::string error;
    if (!ParseOptions(args, 2, {"--release", "--id", "--location", "--product", "--language", "--release-value"},
                      {"--no-release-value", "--current"}, options, error) ||
        !Require(options, {"--release", "--id", "--location", "--product"}, error))
        return Refuse("add-host: " + error);
    // ParseOptions looks at each option by itself, so a conflict between two of them has to be
    // caught here.
    if (options.values.count("--release-value") != 0 && options.flags.count("--no-release-value") != 0)
        return Refuse("add-host: --release-value and --no-release-value exclude each other");
    if (!CheckKeyName(options, "--release", error) || !CheckKeyName(options, "--id", error))
        return Refuse("add-host: " + error);
    if (options.values.at("--product").empty())
        return Refuse("add-host: --product must not be empty");
    // Checks that need no machine come before this point and the location check after it. A
    // missing machine is reported as a failure (1), a bad argument as a refusal (2).
    std::string machineError;
    if (!OpenMachine(args[1], machineError))
        return Fail(machineError);
    if (!CheckLocation(options, error))
        return Refuse("add-host: " + error);

    velmachine::HostSpec host;
    host.release = options.values.at("--release");
    host.id = options.values.at("--id");
    host.location = options.values.at("--location");
    host.product = options.values.at("--product");
    if (options.values.count("--language") != 0)
        host.language = options.values.at("--language");
    // Three outcomes: a given text is used as it is, even an empty one; with neither option
    // "R15.0" yields "15.0"; with --no-release-value the optional stays unset and no "Release"
    // value is written.
    if (options.values.count("--release-value") != 0)
        host.releaseValue = options.values.at("--release-value");
    else if (options.flags.count("--no-release-value") == 0)
        host.releaseValue = velmachine::DefaultReleaseValue(host.release);
    host.current = options.flags.count("--current") != 0;
    if (!velmachine::AddHost(host, error))
        return Fail(error);
    return 0;
}

int AddCore(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Refuse("add-core needs ROOT");
    Options options;
    std::string error;
    if (!ParseOptions(args, 2, {"--release", "--id", "--location", "--version"}, {}, options, error) ||
        !Require(options, {"--release", "--id", "--location", "--version"}, error))
        return Refuse("add-core: " + error);
    if (!CheckKeyName(options, "--release", error) || !CheckKeyName(options, "--id", error))
        return Refuse("add-core: " + error);
    // The version has to arrive as one quoted word. Unquoted, --version 4 7 0 takes "4" as the
    // value and ParseOptions already refuses "7" as an unknown argument.
    if (!velmachine::IsCoreVersion(options.values.at("--version")))
        return Refuse("add-core: --version \"" + win::Utf8FromAnsi(options.values.at("--version")) +
                      "\" is not three numbers such as \"4 7 0\"");
    std::string machineError;
    if (!OpenMachine(args[1], machineError))
        return Fail(machineError);
    if (!CheckLocation(options, error))
        return Refuse("add-core: " + error);

    velmachine::CoreSpec core;
    core.release = options.values.at("--release");
    core.id = options.values.at("--id");
    core.location = options.values.at("--location");
    core.version = options.values.at("--version");
    if (!velmachine::AddCore(core, error))
        return Fail(error);
    return 0;
}

int RunAsHost(const std::vector<std::string>& args)
{
    // The words are the command, ROOT, PROGID, "--" and at least one word of COMMAND, hence five.
    if (args.size() < 5 || args[3] != "--")
        return Refuse("run-as-host needs ROOT PROGID -- COMMAND...");
    std::string error;
    if (!OpenMachine(args[1], error))
        return Fail(error);
    std::u16string progId;
    for (unsigned char c : args[2]) {
        // Each byte is widened to one UTF-16 unit, which gives the right character only for ASCII;
        // a byte of a longer UTF-8 sequence would become a wrong one.
        if (c > 0x7F)
            return Refuse("run-as-host: the ProgID \"" + args[2] + "\" is not plain ASCII");
        progId += static_cast<char16_t>(c);
    }
    CLSID clsid{};
    // The lookup follows OpenMachine because the ProgID must be registered on that machine, for
    // example by add-host.
    if (CLSIDFromProgID(progId.c_str(), &clsid) != S_OK)
        return Refuse("run-as-host: the ProgID \"" + args[2] + "\" is not registered on " + args[1]);

    CoInitialize(nullptr);
    win::ActiveObjectStub* object = win::ActiveObjectStub::Create();
    DWORD registration = 0;
    const HRESULT registered = RegisterActiveObject(object, clsid, ACTIVEOBJECT_STRONG, &registration);
    // Gives up only this function's own reference, whether or not registration succeeded. A strong
    // registration holds a reference itself, which keeps the object alive until
    // RevokeActiveObject.
    object->Release();
    if (registered != S_OK)
        return Fail(win::RunningObjectTable::Directory() + ": the running host cannot be recorded");

    // The command sees the machine it runs for.
    const std::string& root = args[1];
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay unchanged until execvp; execvp
    // needs the null pointer at the end.
    for (size_t i = 4; i < args.size(); ++i)
        argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        RevokeActiveObject(registration, nullptr);
        return Fail("cannot start " + args[4]);
    }
    if (child == 0) {
        // Set after the fork, so only the command's environment changes and not that of this
        // process.
        setenv("VELMORIX_MACHINE", root.c_str(), 1);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "velmachine: cannot run %s: %s\n", args[4].c_str(), std::strerror(errno));
        // Reached only when execvp failed. _exit skips exit handlers and does not flush stdio
        // buffers copied from the parent; the parent alone revokes the registration. 127 is the
        // shells' code for a command that was not found.
        _exit(127);
    }
    int status = 0;
    // A wait interrupted by a signal is repeated; any other error is marked with -1.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    // Revoked once the wait is over and before the status is judged, so the host counts as running
    // while the command does and each return below leaves the entry revoked.
    RevokeActiveObject(registration, nullptr);
    if (status == -1)
        return Fail("lost track of " + args[4]);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A command killed by a signal gives 128 plus the signal number, as in shells: SIGKILL (9)
    // becomes 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The system's text for a last-error code, without its line break.
std::string SystemReason(DWORD code)
{
    char text[512] = {};
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_NEUTRAL_DEFAULT, text, sizeof text,
                                 nullptr);
    // System messages usually end in CR LF. The length test comes first because length is
    // unsigned, and length - 1 would wrap around at zero.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        text[--length] = '\0';
    // FormatMessage returns 0 when it has no text for the code, and the bare number is reported
    // then.
    return length > 0 ? std::string(text, length) : "system error " + std::to_string(code);
}

// Starts a Windows command line on the machine as a program of the machine would (CreateProcess:
// the program is found by the Windows rules, such as an unquoted path with blanks), waits for it and
// gives back its exit code. The words after "--" are joined by blanks into the one command line.
int Run(const std::vector<std::string>& args)
{
    if (args.size() < 4 || args[2] != "--")
        return Refuse("run needs ROOT -- COMMANDLINE");
    std::string error;
    if (!OpenMachine(args[1], error))
        return Fail(error);
    std::string line;
    // Quotes the calling shell removed are not put back: a quoted path with blanks arrives here
    // without them. `line` stays in UTF-8 for the messages; the converted copy goes to
    // CreateProcess.
    for (size_t i = 3; i < args.size(); ++i)
        line += (i > 3 ? " " : "") + args[i];
    std::string ansi;
    if (!win::AnsiFromUtf8Strict(line, ansi))
        return Refuse("run: the command line has characters the machine's code page cannot hold");
    // Possible although the word count was right: a single empty word after "--" gives an empty
    // line.
    if (ansi.empty())
        return Refuse("run: the command line is empty");
    // CreateProcess takes the command line as a writable, null-terminated buffer, so it gets a
    // copy of its own.
    std::vector<char> commandLine(ansi.begin(), ansi.end());
    commandLine.push_back('\0');
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process))
        return Fail("cannot start \"" + line + "\": " + SystemReason(GetLastError()));
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0;
    DWORD exitCode = 0;
    // The code counts only if the wait succeeded and the code could be read. STILL_ACTIVE (259) is
    // also the value reported for a process that has not ended, so it is treated as no result.
    const bool known = ended && GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE;
    // Both handles are closed before the result is judged, so every return below has released
    // them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!known)
        return Fail("lost track of \"" + line + "\"");
    // An exit status keeps only eight bits here: 256 would come out as 0 and look like success.
    // Larger codes are therefore printed in hexadecimal and become 1; 0xC0000005, for instance, is
    // shown in full on stderr.
    if (exitCode > 255) {
        std::fprintf(stderr, "velmachine: \"%s\" ended with status 0x%08lX\n", line.c_str(),
                     static_cast<unsigned long>(exitCode));
        return ExitFailure;
    }
    return static_cast<int>(exitCode);
}

int Show(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Refuse(args.size() < 2 ? "show needs ROOT" : "show takes ROOT only");
    std::string error;
    if (!OpenMachine(args[1], error))
        return Fail(error);
    // Nothing is shown of a registry that cannot be read: an empty listing would say the machine is bare.
    const std::vector<std::string> lines = velmachine::DescribeMachine(error);
    // `error` is still empty after a successful OpenMachine, so text in it comes from
    // DescribeMachine.
    if (!error.empty())
        return Fail(args[1] + ": " + error);
    std::printf("machine %s\n", args[1].c_str());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    // Output may still sit in the buffer; flushing here lets a failed write, such as to a full
    // disk, turn into a failure status.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Refuse("no command");
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    // A reference into `args` is enough: below, only args[1] is changed and the list never grows.
    const std::string& command = args[0];
    if (args.size() >= 2) {
        if (args[1].empty())
            return Refuse(command + ": ROOT must not be empty");
        std::error_code code;
        const std::filesystem::path absolute = std::filesystem::absolute(args[1], code);
        if (code)
            return Refuse(command + ": ROOT \"" + args[1] + "\": " + code.message());
        // Removes "." and ".." by text alone, without resolving symbolic links. "/tmp/x/../m/"
        // becomes "/tmp/m/", and the loop below cuts it to "/tmp/m"; a lone "/" is kept.
        // run-as-host passes this absolute form to its command, so it still holds after a change
        // of directory.
        args[1] = absolute.lexically_normal().string();
        while (args[1].size() > 1 && args[1].back() == '/')
            args[1].pop_back();
    }
    if (command == "init")
        return Init(args);
    if (command == "add-host")
        return AddHost(args);
    if (command == "add-core")
        return AddCore(args);
    if (command == "run-as-host")
        return RunAsHost(args);
    if (command == "run")
        return Run(args);
    if (command == "show")
        return Show(args);
    return Refuse("unknown command \"" + command + "\"");
}
