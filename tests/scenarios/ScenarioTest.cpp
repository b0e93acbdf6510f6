// The scenario suite: every directory below tests/scenarios with a scenario.txt is one installation story, checked against the expected files beside it.
//
// scenario.txt, one directive a line ("#" starts a comment line, words are separated by
// blanks, "..." quotes a word with blanks; nothing inside quotes is escaped):
//   machine demo|host|bare        a fresh machine: demo = host ACAD-1 (R15.0) and core 4 7 0,
//                                 host = the host product only, bare = velmachine init only
//   velmachine COMMAND ARGS...    velmachine COMMAND ROOT ARGS...
//   velreg ARGS...                velreg --machine ROOT ARGS...
//   put PATH FILE [TIME]          a file of the scenario directory copied to Windows path PATH,
//                                 made and modified at TIME ("YYYY-MM-DD HH:MM" UTC, default
//                                 2025-06-01 10:20)
//   mkdir PATH / readonly PATH    a directory made, a file or directory made read-only
//   package NAME [FROM]           a package NAME with the members of FROM (default: the demo's)
//   drop NAME MEMBER              member MEMBER taken out of package NAME
//   member NAME MEMBER FILE       member MEMBER of package NAME is FILE of the scenario directory
//                                 (a path relative to it, so scenarios may share files)
//   setup PACKAGE ANSWERS [ARGS]  C:\Packages\PACKAGE.exe run from C:\ with the answer file
//   setup-as-host PROGID PACKAGE ANSWERS
//                                 the same while the host of PROGID runs (velmachine run-as-host)
//   uninstall ANSWERS|- ARGS...   veluninstall with the command line "uninstall.exe ARGS"
//   remove ANSWERS|- KEY [SWITCH] the command registered as value "uninstall" of KEY, run as Windows
//                                 runs it (its program is the installed uninstall.exe), with SWITCH
//   check LABEL                   the file tree, the registry and the uninstall scripts now
//   same LABEL                    the file tree and the registry now equal those of check LABEL
// Every run is compared with expected/NN-setup.txt or expected/NN-uninstall.txt (NN its number:
// the exit code, the transcript without painting, the output); every check with
// expected/LABEL-files.txt, LABEL-registry.txt and LABEL-scripts.txt. The end of the scenario is
// "check end" unless its last directive is a check.
//
// VELMORIX_SCENARIO_UPDATE=1 rewrites the expected files instead of comparing (read every
// changed one before committing it); VELMORIX_SCENARIO_KEEP=1 keeps the machines.
//
// With VELMORIX_SCENARIO_NATIVE=BUILD-WIN32 (scripts/native-scenarios.sh) every run is the native
// build's under Wine, on a prefix of its own seeded from the machine and carried back to it
// (WinePrefix.h), compared with the same expected files (never rewritten). Normalised, because
// Windows itself spells them otherwise, and nothing else:
//   - the Windows directory and system directory: Wine's C:\windows and C:\windows\system32 are
//     the machine's C:\WINDOWS and C:\WINDOWS\SYSTEM32 (transcripts, scripts, registry);
//   - the system's message texts where Wine words them otherwise: "File not found.", "Path not
//     found." and "Access denied." are "The system cannot find the file specified.", "The system
//     cannot find the path specified." and "Access is denied.";
//   - the order of a key's values in the registry files: Wine keeps them sorted by name, so both
//     the expected and the actual values of each key are compared sorted.
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <utime.h>

#include <ctime>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ScenarioMachine.h"
#include "WinePrefix.h"

namespace {

namespace fs = std::filesystem;
using vel::test::MemberFiles;
using vel::test::ProgramRun;
using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;
using vel::test::SplitLines;

const std::string kScenarioDir = std::string(VEL_SOURCE_DIR) + "/tests/scenarios";

std::vector<std::string> ScenarioNames()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kScenarioDir, ec)) {
        if (entry.is_directory() && fs::exists(entry.path() / "scenario.txt"))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The words of a directive line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool Updating()
{
    const char* update = std::getenv("VELMORIX_SCENARIO_UPDATE");
    return update != nullptr && *update != '\0' && std::string(update) != "0";
}

class ScenarioTest : public ::testing::TestWithParam<std::string> {
protected:
    std::string Dir() const { return kScenarioDir + "/" + GetParam(); }

    // Compares `lines` with expected file NAME (or writes it in update mode).
    void Expect(const std::string& name, const std::vector<std::string>& lines)
    {
        const std::string path = Dir() + "/expected/" + name;
        // Under Wine the registry's values come sorted by name (see WinePrefix.h): both sides are.
        const bool sorted = !vel::test::NativeBuildDir().empty() && name.size() > 13 &&
                            name.compare(name.size() - 13, 13, "-registry.txt") == 0;
        const std::string actual = Joined(sorted ? vel::test::SortedValues(lines) : lines);
        // The expectations are the Linux build's: a native run compares, never rewrites.
        if (Updating() && vel::test::NativeBuildDir().empty()) {
            fs::create_directories(Dir() + "/expected");
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        if (!fs::exists(path)) {
            ADD_FAILURE() << GetParam() << ": no expected file " << path << " (VELMORIX_SCENARIO_UPDATE=1 writes it)\n"
                          << actual;
            return;
        }
        const std::string expected = sorted ? Joined(vel::test::SortedValues(SplitLines(ReadWholeFile(path))))
                                            : ReadWholeFile(path);
        if (expected == actual)
            return;
        const std::string actualPath = machine.Scratch() + "/actual-" + name;
        std::ofstream(actualPath, std::ios::binary) << actual;
        std::string diff;
        std::string shown = path;
        if (sorted) {
            shown = machine.Scratch() + "/expected-" + name;
            std::ofstream(shown, std::ios::binary) << expected;
        }
        if (FILE* pipe = popen(("diff -u '" + shown + "' '" + actualPath + "'").c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                diff.append(buffer, n);
            pclose(pipe);
        }
        ADD_FAILURE() << GetParam() << ": " << name << " differs from what the run left:\n" << diff;
    }

    void Check(const std::string& label)
    {
        std::vector<std::string> files = machine.Files();
        std::vector<std::string> registry = machine.Registry();
        Expect(label + "-files.txt", files);
        Expect(label + "-registry.txt", registry);
        Expect(label + "-scripts.txt", machine.UninstallScripts());
        checks[label] = {files, registry};
    }

    // The package of that name, built on first use.
    std::string Package(const std::string& name)
    {
        if (auto built = builtPackages.find(name); built != builtPackages.end())
            return built->second;
        auto members = packages.find(name);
        if (members == packages.end()) {
            ADD_FAILURE() << "no package " << name;
            return "";
        }
        std::string error;
        const std::string path = machine.BuildPackage(name, members->second, error);
        EXPECT_FALSE(path.empty()) << error;
        builtPackages[name] = path;
        return path;
    }

    void Step(const std::string& kind, const ProgramRun& run)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++steps);
        std::vector<std::string> lines = {"exit " + std::to_string(run.exitCode)};
        for (const std::string& line : machine.Normalise(run.transcript))
            lines.push_back(line);
        if (!run.output.empty()) {
            lines.push_back("-- output");
            for (const std::string& line : machine.Normalise(SplitLines(run.output)))
                lines.push_back(line);
        }
        Expect(std::string(number) + "-" + kind + ".txt", lines);
    }

    std::string Local(const std::string& file) const { return Dir() + "/" + file; }

    ScenarioMachine machine;
    std::map<std::string, MemberFiles> packages = {{"demo", ScenarioMachine::DemoMembers()}};
    std::map<std::string, std::string> builtPackages;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> checks;
    int steps = 0;
};

TEST_P(ScenarioTest, Runs)
{
    const std::vector<std::string> script = SplitLines(ReadWholeFile(Dir() + "/scenario.txt"));
    ASSERT_FALSE(script.empty()) << Dir();
    bool lastWasCheck = false;
    int lineNumber = 0;
    for (const std::string& line : script) {
        ++lineNumber;
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string where = GetParam() + "/scenario.txt line " + std::to_string(lineNumber) + ": ";
        const std::string& what = w[0];
        lastWasCheck = what == "check";
        std::string output;
        if (what == "machine" && w.size() == 2) {
            std::string error;
            if (w[1] == "demo") {
                ASSERT_TRUE(machine.MakeDemoMachine(error)) << where << error;
            } else if (w[1] == "host") {
                ASSERT_EQ(machine.Velmachine("init", {}, &output), 0) << where << output;
                ASSERT_EQ(machine.Velmachine("add-host",
                                             {"--release", "R15.0", "--id", "ACAD-1", "--location",
                                              "C:\\Program Files\\AutoCAD 2000", "--product", "AutoCAD 2000",
                                              "--language", "Deutsch", "--current"},
                                             &output),
                          0)
                    << where << output;
            } else {
                ASSERT_EQ(w[1], "bare") << where;
                ASSERT_EQ(machine.Velmachine("init", {}, &output), 0) << where << output;
            }
        } else if (what == "velmachine" && w.size() >= 2) {
            ASSERT_EQ(machine.Velmachine(w[1], {w.begin() + 2, w.end()}, &output), 0) << where << output;
        } else if (what == "velreg" && w.size() >= 2) {
            ASSERT_EQ(machine.Velreg({w.begin() + 1, w.end()}, &output), 0) << where << output;
        } else if (what == "put" && (w.size() == 3 || w.size() == 4)) {
            const std::string target = machine.Host(w[1]);
            fs::create_directories(fs::path(target).parent_path());
            ASSERT_TRUE(fs::exists(Local(w[2]))) << where << "no file " << w[2];
            std::ofstream(target, std::ios::binary) << ReadWholeFile(Local(w[2]));
            tm when{};
            ASSERT_EQ(std::sscanf(w.size() == 4 ? w[3].c_str() : "2025-06-01 10:20", "%d-%d-%d %d:%d", &when.tm_year,
                                  &when.tm_mon, &when.tm_mday, &when.tm_hour, &when.tm_min),
                      5)
                << where;
            when.tm_year -= 1900;
            when.tm_mon -= 1;
            const time_t seconds = timegm(&when);
            const utimbuf times{seconds, seconds};
            ASSERT_EQ(utime(target.c_str(), &times), 0) << where;
            // The creation time Windows programs see is kept by the platform layer in an extended
            // attribute (FILETIME ticks, little-endian); without it a file counts as made now.
            uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
            unsigned char bytes[8];
            for (unsigned char& byte : bytes) {
                byte = static_cast<unsigned char>(ticks & 0xFF);
                ticks >>= 8;
            }
            if (setxattr(target.c_str(), "user.velmorix.ctime", bytes, sizeof bytes, 0) != 0)
                GTEST_SKIP() << where << "the file system of " << machine.Root()
                             << " keeps no extended attributes, so no creation time can be given";
        } else if (what == "mkdir" && w.size() == 2) {
            fs::create_directories(machine.Host(w[1]));
        } else if (what == "readonly" && w.size() == 2) {
            fs::permissions(machine.Host(w[1]), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        } else if (what == "package" && (w.size() == 2 || w.size() == 3)) {
            const std::string from = w.size() == 3 ? w[2] : "demo";
            ASSERT_TRUE(packages.count(from)) << where << "no package " << from;
            packages[w[1]] = packages[from];
        } else if (what == "drop" && w.size() == 3) {
            ASSERT_TRUE(packages.count(w[1])) << where;
            ASSERT_EQ(packages[w[1]].erase(w[2]), 1u) << where << "no member " << w[2];
        } else if (what == "member" && w.size() == 4) {
            ASSERT_TRUE(packages.count(w[1])) << where;
            ASSERT_TRUE(fs::exists(Local(w[3]))) << where << "no file " << w[3];
            packages[w[1]][w[2]] = Local(w[3]);
        } else if (what == "setup" && w.size() >= 3) {
            std::string arguments;
            for (size_t i = 3; i < w.size(); ++i)
                arguments += (arguments.empty() ? "" : " ") + w[i];
            const std::string package = Package(w[1]);
            ASSERT_FALSE(package.empty()) << where;
            Step("setup", machine.Setup(package, Local(w[2]), arguments));
        } else if (what == "setup-as-host" && w.size() == 4) {
            const std::string package = Package(w[2]);
            ASSERT_FALSE(package.empty()) << where;
            Step("setup", machine.Setup(package, Local(w[3]), "", w[1]));
        } else if (what == "uninstall" && w.size() >= 3) {
            // The arguments are the rest of the line as written.
            const size_t at = line.find(w[1], line.find("uninstall") + 9) + w[1].size();
            std::string arguments = line.substr(at);
            arguments.erase(0, arguments.find_first_not_of(" \t"));
            Step("uninstall", machine.Uninstall(arguments, w[1] == "-" ? "" : Local(w[1])));
        } else if (what == "remove" && (w.size() == 3 || w.size() == 4)) {
            std::string command = machine.RegistryText(w[2], "uninstall");
            ASSERT_FALSE(command.empty()) << where << "no uninstall command under " << w[2];
            const size_t exe = command.find(".exe");
            ASSERT_NE(exe, std::string::npos) << where << command;
            const std::string program = machine.Host(command.substr(0, exe + 4));
            if (w.size() == 4)
                command += " " + w[3];
            Step("remove", machine.RunProgram(program, command, w[1] == "-" ? "" : Local(w[1])));
        } else if (what == "check" && w.size() == 2) {
            Check(w[1]);
        } else if (what == "same" && w.size() == 2) {
            auto earlier = checks.find(w[1]);
            ASSERT_NE(earlier, checks.end()) << where << "no check " << w[1] << " before";
            EXPECT_EQ(Joined(machine.Files()), Joined(earlier->second.first)) << where;
            EXPECT_EQ(Joined(machine.Registry()), Joined(earlier->second.second)) << where;
        } else {
            FAIL() << where << "unknown or malformed directive: " << line;
        }
    }
    if (!lastWasCheck)
        Check("end");
}

std::string ScenarioName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(ScenarioNames()), ScenarioName);

}  // namespace
