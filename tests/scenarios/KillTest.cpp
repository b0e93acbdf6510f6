// Kill test: velsetup killed with SIGKILL at 50 seeded points of the copy and registry phases, over files that were there before; the rollback with the uninstall script on disk must leave the machine exactly as before.
//
// Each point is a phase (copy or registry value), the number of the status line shown in it
// (the file or value being worked on) and a delay of 0-15 ms after that line appears in the
// transcript, drawn from a fixed seed, so a failing point can be run again on its own
// (--gtest_filter=...Point7). The process is killed where it happens to be then.
//
// Before the run the machine holds files of the user at the module's targets: one the copy
// phase replaces after asking (demomod.exe, Yes), one it keeps after asking (demomod.cfg, No), a
// newer language file kept without a question and an older one replaced, and the shared
// velshare.dll of another program, with a count of 3 in the shared-file list at every other
// point and without one at the others. After the kill the rollback runs, alternately as the setup
// runs it (the workspace's uninstall.exe, "%s %s /f") and as a user types it (veluninstall
// SCRIPT /f). The file tree with every file's contents and the registry export must then equal
// those from before the run; only the killed setup's workspace below C:\WINDOWS\TEMP stays, which
// only the setup itself removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ScenarioMachine.h"
#include "WinePrefix.h"

namespace {

namespace fs = std::filesystem;
using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;
using vel::test::SplitLines;

constexpr int kPoints = 50;
constexpr unsigned kSeed = 20261218;
constexpr int kCopyFiles = 9;        // status lines of the demo's copy phase
constexpr int kRegistryValues = 12;  // and of its registry value phase
const std::string kDest = "C:\\Program Files\\Velmorix";
const std::string kScript = kDest + "\\demomod\\data\\demomod.uns";
const std::string kTemp = "C:\\WINDOWS\\TEMP\\";

struct KillPoint {
    int index = 0;
    bool registry = false;
    int statusLine = 0;
    int delayMs = 0;
    bool counted = false;         // velshare.dll has a count before the run
    bool setupsCommand = false;   // the rollback as the setup runs it, else as a user types it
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
        point.counted = i % 2 == 0;
        point.setupsCommand = (i / 2) % 2 == 0;
        points.push_back(point);
    }
    return points;
}

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << (point.registry ? "registry" : "copy") << " phase, status line " << point.statusLine << " + "
         << point.delayMs << " ms, velshare.dll " << (point.counted ? "counted" : "without a count") << ", rollback "
         << (point.setupsCommand ? "as the setup runs it" : "as a user types it");
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The file listing without what lies inside C:\WINDOWS\TEMP (the killed setup's workspace).
std::vector<std::string> WithoutWorkspace(const std::vector<std::string>& files)
{
    std::vector<std::string> out;
    for (const std::string& line : files)
        if (line.rfind(kTemp, 0) != 0 || line == kTemp)
            out.push_back(line);
    return out;
}

class KillTest : public ::testing::TestWithParam<KillPoint> {
protected:
    // A file of the user at a Windows path, made and modified at `seconds` (Unix time).
    void PutUserFile(const std::string& windowsPath, const std::string& text, time_t seconds)
    {
        const std::string path = machine.Host(windowsPath);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        const utimbuf times{seconds, seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        // The creation time Windows programs see (FILETIME ticks in an extended attribute).
        uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
        unsigned char bytes[8];
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(ticks & 0xFF);
            ticks >>= 8;
        }
        if (setxattr(path.c_str(), "user.velmorix.ctime", bytes, sizeof bytes, 0) != 0)
            GTEST_SKIP() << "the file system keeps no extended attributes";
    }

    ScenarioMachine machine;
};

TEST_P(KillTest, RollbackLeavesTheMachineAsBefore)
{
    const KillPoint point = GetParam();
    std::string error;
    ASSERT_TRUE(machine.MakeDemoMachine(error)) << error;
    std::ofstream(machine.Host(kDest + "\\core.dll")) << "the core\n";
    const time_t older = 1748773200;  // 2025-06-01, before the package's members
    const time_t newer = 1806000000;  // 2027, after them
    PutUserFile(kDest + "\\demomod\\bin\\demomod.exe", "the user's demomod.exe\n", older);
    PutUserFile(kDest + "\\demomod\\data\\demomod.cfg", "the user's settings\n", older);
    PutUserFile(kDest + "\\demomod\\lng\\ger\\demomod.txt", "newer German texts\n", newer);
    PutUserFile(kDest + "\\demomod\\lng\\eng\\demomod.txt", "older English texts\n", older);
    PutUserFile("C:\\WINDOWS\\SYSTEM32\\velshare.dll", "another program's library\n", older);
    if (IsSkipped())
        return;
    std::string output;
    if (point.counted) {
        ASSERT_EQ(machine.Velreg({"set", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                                  "C:\\WINDOWS\\SYSTEM32\\velshare.dll", "REG_DWORD", "3"},
                                 &output),
                  0)
            << output;
    }
    const std::vector<std::string> filesBefore = machine.Files();
    const std::vector<std::string> registryBefore = machine.Registry();

    const std::string package = machine.BuildPackage("demo", ScenarioMachine::DemoMembers(), error);
    ASSERT_FALSE(package.empty()) << error;
    const std::string answers = machine.Scratch() + "/answers.txt";
    std::ofstream(answers) << "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\ndialog 129 click OK\n"
                              "dialog 129 click OK\ndialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\n"
                              "dialog 159 click OK\ndialog 160 click OK\ndialog 160 click CANCEL\n"
                              "dialog 129 click OK\n";
    const std::string transcript = machine.Scratch() + "/kill-transcript.txt";
    std::string command;
    // The native build under Wine: the setup on a prefix seeded from the machine, what the kill
    // left there carried back to the machine afterwards (WinePrefix.h).
    std::unique_ptr<vel::test::WinePrefix> prefix;
    if (!vel::test::NativeBuildDir().empty()) {
        prefix = std::make_unique<vel::test::WinePrefix>(machine.Root(), machine.Scratch());
        ASSERT_TRUE(prefix->Seed(error)) << error;
        std::string answersWindows = "Z:" + answers;
        std::string transcriptWindows = "Z:" + transcript;
        std::replace(answersWindows.begin(), answersWindows.end(), '/', '\\');
        std::replace(transcriptWindows.begin(), transcriptWindows.end(), '/', '\\');
        command = prefix->Command(package, "", "VELMORIX_UI='script:" + answersWindows + "' VELMORIX_TRANSCRIPT='" +
                                                   transcriptWindows + "'");
    } else {
        command = machine.SetupCommand(package, answers, transcript);
        command.replace(command.find("&& "), 3, "&& exec ");  // the shell becomes the setup itself
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits for the status line of the point, then kills.
    const std::string wanted = "status 133:1004 #" + std::to_string(point.statusLine) + " ";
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
    if (prefix) {
        ASSERT_TRUE(prefix->CarryBack(error)) << error;
        prefix.reset();
    }
    ASSERT_TRUE(reached) << "the point was not reached in 60 s:\n" << ReadWholeFile(transcript);
    ASSERT_TRUE(fs::exists(machine.Host(kScript)));
    // On a loaded machine the delay after the status line can outlast the phase: once the closing
    // page has been answered the installation is complete and its script is the finished one, which
    // a removal takes as installed. Such a kill says nothing of the rollback.
    {
        int shows = 0;
        bool closingPage = false;
        for (const std::string& line : SplitLines(ReadWholeFile(transcript))) {
            if (line.rfind("show 133 ", 0) == 0)
                ++shows;
            if (shows == 2 && line.rfind("show 129 ", 0) == 0)
                closingPage = true;
            if (closingPage && line.rfind("end 129 ", 0) == 0)
                GTEST_SKIP() << "the kill came after the closing page was answered: the installation was complete";
        }
    }

    vel::test::ProgramRun rollback;
    if (point.setupsCommand) {
        // The workspace's uninstaller, with the command line the setup's rollback gives it.
        std::string workspace;
        for (const auto& entry : fs::directory_iterator(machine.Host(kTemp)))
            if (fs::exists(entry.path() / "uninstall.exe"))
                workspace = entry.path().filename().string();
        ASSERT_FALSE(workspace.empty()) << "no workspace with the uninstaller below " << kTemp;
        const std::string program = kTemp + workspace + "\\uninstall.exe";
        rollback = machine.RunProgram(machine.Host(program), program + " " + kScript + " /f");
    } else {
        rollback = machine.Uninstall(kScript + " /f");
    }
    EXPECT_EQ(rollback.exitCode, 0) << rollback.output;
    EXPECT_EQ(Joined(WithoutWorkspace(machine.Files())), Joined(filesBefore));
    EXPECT_EQ(Joined(machine.Registry()), Joined(registryBefore));
    EXPECT_TRUE(machine.UninstallScripts().empty()) << Joined(machine.UninstallScripts());
}

std::string PointName(const ::testing::TestParamInfo<KillPoint>& info)
{
    return "Point" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Seeded, KillTest, ::testing::ValuesIn(Points()), PointName);

}  // namespace
