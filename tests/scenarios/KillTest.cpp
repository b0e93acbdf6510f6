// Kill test: velsetup killed with SIGKILL at 20 seeded points of the copy and registry phases; the uninstall script on disk must name what was installed, and veluninstall on it must leave the machine as before.
//
// Each point is a phase (copy or registry value), the number of the status line shown in it
// (the file or value being worked on) and a delay of 0-15 ms after that line appears in the
// transcript, drawn from a fixed seed, so a failing point can be run again on its own
// (--gtest_filter=...Point7). The process is killed where it happens to be then.
//
// What the script may lack, and the machine may keep, on purpose:
//   - the item in flight: the worker writes a file or value and records it afterwards, so the
//     one item named by the last status line may be on the machine without its record (and then
//     stays after the removal, with the directory or key that holds it);
//   - what nothing records: the keys made on the way (the module's key by the version's write,
//     the host's Applications key, the core's Languages key and its count key) when empty, the
//     flag-1 directory "demomod\drawings", the use counts (counted down through their records);
//   - the killed setup's workspace below C:\WINDOWS\TEMP, which only the setup itself removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScenarioMachine.h"

namespace {

namespace fs = std::filesystem;
using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;
using vel::test::SplitLines;

constexpr int kPoints = 20;
constexpr unsigned kSeed = 20261218;
constexpr int kCopyFiles = 9;      // status lines of the demo's copy phase
constexpr int kRegistryValues = 12;  // and of its registry value phase

struct KillPoint {
    int index = 0;
    bool registry = false;
    int statusLine = 0;
    int delayMs = 0;
};

std::vector<KillPoint> Points()
{
    std::mt19937 random(kSeed);
    std::vector<KillPoint> points;
    for (int i = 0; i < kPoints; ++i) {
        KillPoint point;
        point.index = i;
        point.registry = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        point.statusLine = std::uniform_int_distribution<int>(1, point.registry ? kRegistryValues : kCopyFiles)(random);
        point.delayMs = std::uniform_int_distribution<int>(0, 15)(random);
        points.push_back(point);
    }
    return points;
}

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << (point.registry ? "registry" : "copy") << " phase, status line " << point.statusLine << " + "
         << point.delayMs << " ms";
}

const std::set<std::string> kUnrecordedKeys = {
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\DEMOMOD",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\AutoCAD\\R15.0\\ACAD-1\\Applications",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\Languages",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\Languages",
};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The values of an export as "KEY\NAME" (upper case), and its keys.
void Parse(const std::vector<std::string>& lines, std::set<std::string>& keys, std::set<std::string>& values)
{
    std::string key;
    for (const std::string& line : lines) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            key = line.substr(1, line.size() - 2);
            keys.insert(Upper(key));
        } else if (!line.empty() && line[0] == '"') {
            const size_t end = line.find("\"=");
            std::string name = line.substr(1, end - 1);
            std::string unescaped;
            for (size_t i = 0; i < name.size(); ++i)
                unescaped += name[i] == '\\' && i + 1 < name.size() ? name[++i] : name[i];
            values.insert(Upper(key + "\\" + unescaped));
        } else if (!line.empty() && line[0] == '@') {
            values.insert(Upper(key + "\\"));
        }
    }
}

// The upper-case Windows paths of a file listing ("C:\a\" for directories), the names only.
std::set<std::string> Paths(const std::vector<std::string>& listing)
{
    std::set<std::string> paths;
    for (const std::string& line : listing) {
        size_t end = line.find(" = ");
        for (const char* mark : {" size=", " (uninstall script)", " read-only"})
            end = std::min(end, line.find(mark));
        paths.insert(Upper(line.substr(0, end)));
    }
    return paths;
}

bool IsUnrecordedKey(const std::string& upperKey)
{
    for (const std::string& key : kUnrecordedKeys)
        if (Upper(key) == upperKey)
            return true;
    return false;
}

class KillTest : public ::testing::TestWithParam<KillPoint> {
protected:
    ScenarioMachine machine;
};

TEST_P(KillTest, ScriptNamesWhatWasInstalledAndRemovesIt)
{
    const KillPoint point = GetParam();
    std::string error;
    ASSERT_TRUE(machine.MakeDemoMachine(error)) << error;
    std::ofstream(machine.Host("C:\\Program Files\\Velmorix\\core.dll")) << "the core\n";
    const std::vector<std::string> filesBefore = machine.Files();
    const std::vector<std::string> registryBefore = machine.Registry();
    const std::string package = machine.BuildPackage("demo", ScenarioMachine::DemoMembers(), error);
    ASSERT_FALSE(package.empty()) << error;
    const std::string answers = machine.Scratch() + "/answers.txt";
    std::ofstream(answers) << "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\ndialog 129 click OK\n"
                              "dialog 129 click OK\ndialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\n"
                              "dialog 159 click OK\ndialog 129 click OK\n";
    const std::string transcript = machine.Scratch() + "/kill-transcript.txt";
    std::string command = machine.SetupCommand(package, answers, transcript);
    command.replace(command.find("&& "), 3, "&& exec ");  // the shell becomes the setup itself

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits for the status line of the point, then kills.
    const std::string wanted = "status 133:1004 #" + std::to_string(point.statusLine) + " ";
    std::string lastStatus;
    bool reached = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        int shows = 0;
        for (const std::string& line : SplitLines(ReadWholeFile(transcript))) {
            if (line.rfind("show 133 ", 0) == 0)
                ++shows;
            if (shows == (point.registry ? 2 : 1) && line.rfind(wanted, 0) == 0)
                reached = true;
        }
        int status = 0;
        if (!reached && waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the setup ended before the point was reached:\n" << ReadWholeFile(transcript);
        if (!reached)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(reached) << "the point was not reached in 60 s:\n" << ReadWholeFile(transcript);
    // A line the kill cut short is left out: it names no item.
    std::string shown = ReadWholeFile(transcript);
    shown.erase(shown.rfind('\n') == std::string::npos ? 0 : shown.rfind('\n') + 1);
    for (const std::string& line : SplitLines(shown))
        if (line.rfind("status 133:1004 #", 0) == 0)
            lastStatus = line.substr(line.find('"'));
    // The item in flight, as its status line names it ("C:\\a\\b" or "KEY\\NAME"), unescaped.
    std::string inFlight;
    for (size_t i = 1; i + 1 < lastStatus.size(); ++i)
        inFlight += lastStatus[i] == '\\' && i + 2 < lastStatus.size() ? lastStatus[++i] : lastStatus[i];
    inFlight = Upper(inFlight);

    // The records of the script on disk.
    const std::string script = machine.Host("C:\\Program Files\\Velmorix\\demomod\\data\\demomod.uns");
    ASSERT_TRUE(fs::exists(script));
    std::set<std::string> recorded;
    for (const std::string& line : SplitLines(ReadWholeFile(script))) {
        const size_t at = line.find('@');
        if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[1] == ' ' && at != std::string::npos) {
            std::string path = line.substr(at + 1);
            if (line[0] == '1')
                path.replace(path.rfind('='), 1, "\\");
            if (line[0] == '6')
                path += "\\";
            recorded.insert(Upper(path));
        }
    }

    // The item in flight need not be the one of the last status line shown: the worker hands its
    // status lines to the dialog without waiting for them, so it may be further on. Whichever file
    // or value lacks its record is the one in flight, and there is at most one.
    {
        std::vector<std::string> unrecorded;
        const std::set<std::string> pathsBefore = Paths(filesBefore);
        for (const std::string& path : Paths(machine.Files())) {
            if (!pathsBefore.count(path) && path.back() != '\\' && path.rfind("C:\\WINDOWS\\TEMP\\", 0) != 0 &&
                path != Upper("C:\\Program Files\\Velmorix\\demomod\\data\\demomod.uns") && !recorded.count(path))
                unrecorded.push_back(path);
        }
        std::set<std::string> keysThen, valuesThen, keysSeen, valuesSeen;
        Parse(registryBefore, keysThen, valuesThen);
        Parse(machine.Registry(), keysSeen, valuesSeen);
        for (const std::string& value : valuesSeen) {
            if (!valuesThen.count(value) && value.find("\\SHAREDREG\\") == std::string::npos &&
                value.find("\\SHAREDDLLS\\") == std::string::npos && !recorded.count(value))
                unrecorded.push_back(value);
        }
        EXPECT_LE(unrecorded.size(), 1u) << "more than one item lacks its record, the first " << unrecorded.front();
        if (unrecorded.size() == 1)
            inFlight = unrecorded.front();
    }

    // Every file, directory, value and key the installation made so far is recorded.
    const std::set<std::string> before = Paths(filesBefore);
    for (const std::string& path : Paths(machine.Files())) {
        if (before.count(path) || path.rfind("C:\\WINDOWS\\TEMP\\", 0) == 0 || path == Upper(
                "C:\\Program Files\\Velmorix\\demomod\\data\\demomod.uns") ||
            path == Upper("C:\\Program Files\\Velmorix\\demomod\\drawings\\") || path == inFlight)
            continue;
        EXPECT_TRUE(recorded.count(path)) << path << " is on the disk but not in the script";
    }
    std::set<std::string> keysBefore, valuesBefore, keysNow, valuesNow;
    Parse(registryBefore, keysBefore, valuesBefore);
    Parse(machine.Registry(), keysNow, valuesNow);
    for (const std::string& value : valuesNow) {
        if (valuesBefore.count(value) || value.find("\\SHAREDREG\\") != std::string::npos ||
            value.find("\\SHAREDDLLS\\") != std::string::npos)
            continue;
        // Records name keys as the scripts spell them (Software, not SOFTWARE): compared in upper case.
        EXPECT_TRUE(recorded.count(value) || value == inFlight) << value << " is in the registry but not in the script";
    }
    for (const std::string& key : keysNow) {
        if (keysBefore.count(key) || IsUnrecordedKey(key) || key.find("\\SHAREDREG\\") != std::string::npos)
            continue;
        EXPECT_TRUE(recorded.count(key + "\\") || recorded.count(key)) << key << " is a new key but not in the script";
    }

    // The rollback the setup would have run: the machine is as before, but for what is listed above.
    const vel::test::ProgramRun removal =
        machine.Uninstall("C:\\Program Files\\Velmorix\\demomod\\data\\demomod.uns /f");
    EXPECT_EQ(removal.exitCode % 2, 0) << removal.output;
    for (const std::string& path : Paths(machine.Files())) {
        // A directory that holds the item in flight stays with it.
        const bool holdsInFlight = path.back() == '\\' && inFlight.rfind(path, 0) == 0;
        if (before.count(path) || path.rfind("C:\\WINDOWS\\TEMP\\", 0) == 0 || path == inFlight || holdsInFlight ||
            path == Upper("C:\\Program Files\\Velmorix\\demomod\\drawings\\") ||
            path == Upper("C:\\Program Files\\Velmorix\\demomod\\"))
            continue;
        ADD_FAILURE() << path << " stays after the removal";
    }
    std::set<std::string> keysAfter, valuesAfter;
    Parse(machine.Registry(), keysAfter, valuesAfter);
    for (const std::string& value : valuesAfter)
        EXPECT_TRUE(valuesBefore.count(value) || value == inFlight) << value << " stays after the removal";
    for (const std::string& value : valuesBefore)
        EXPECT_TRUE(valuesAfter.count(value)) << value << " is gone after the removal";
    // A key that holds the value in flight stays with it (the uninstaller removes only empty keys).
    for (const std::string& key : keysAfter)
        EXPECT_TRUE(keysBefore.count(key) || IsUnrecordedKey(key) || inFlight.rfind(key + "\\", 0) == 0)
            << key << " stays after the removal";
    for (const std::string& key : keysBefore)
        EXPECT_TRUE(keysAfter.count(key)) << key << " is gone after the removal";
}

std::string PointName(const ::testing::TestParamInfo<KillPoint>& info)
{
    return "Point" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Seeded, KillTest, ::testing::ValuesIn(Points()), PointName);

}  // namespace
