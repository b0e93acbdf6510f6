// Kill test of the registry value phase at scale: velsetup killed with SIGKILL at seeded moments
// while it writes 3,000 values (many registry transactions of about 100 values each); the registry
// must still open and every value it holds must be named by the uninstall script on disk.
//
// A value written in a transaction that the kill cut short is not in the registry (the
// transaction is taken back), while its record may be in the script: a record without its value
// is harmless, the uninstaller skips what is not there. The reverse, a value without a record,
// would stay on the machine after a rollback: that is what this test looks for. Unlike the item in
// flight of the demo's kill test, no value is exempt, because records reach the disk before their
// transaction commits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScenarioMachine.h"
#include "WinePrefix.h"

namespace {

using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;
using vel::test::SplitLines;

constexpr int kPoints = 6;
constexpr unsigned kSeed = 20261219;
constexpr int kBulkValues = 3000;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The values of a registry export as "KEY\NAME" (upper case).
std::set<std::string> Values(const std::vector<std::string>& lines)
{
    std::set<std::string> values;
    std::string key;
    for (const std::string& line : lines) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            key = line.substr(1, line.size() - 2);
        } else if (!line.empty() && line[0] == '"') {
            const std::string name = line.substr(1, line.find("\"=") - 1);
            std::string unescaped;
            for (size_t i = 0; i < name.size(); ++i)
                unescaped += name[i] == '\\' && i + 1 < name.size() ? name[++i] : name[i];
            values.insert(Upper(key + "\\" + unescaped));
        } else if (!line.empty() && line[0] == '@') {
            values.insert(Upper(key + "\\"));
        }
    }
    return values;
}

class RegistryKillTest : public ::testing::TestWithParam<int> {
protected:
    ScenarioMachine machine;
};

TEST_P(RegistryKillTest, EveryValueInTheRegistryIsRecorded)
{
    std::mt19937 random(kSeed);
    int delayMs = 0;
    for (int i = 0; i <= GetParam(); ++i)
        delayMs = std::uniform_int_distribution<int>(0, 150)(random);

    std::string error;
    ASSERT_TRUE(machine.MakeDemoMachine(error)) << error;
    const std::set<std::string> before = Values(machine.Registry());
    vel::test::MemberFiles members = ScenarioMachine::DemoMembers();
    const std::string script = machine.Scratch() + "/Reg.scr";
    {
        std::ofstream out(script, std::ios::binary);
        out << ReadWholeFile(members.at("Reg.scr"));
        for (int i = 0; i < kBulkValues; ++i)
            out << "0$(DEST_REG)\\DEFAULT_SET\\DEMOMOD\\Bulk=Value" << i << ';' << i << (i % 2 ? ";INT" : ";STR") << "\r\n";
    }
    members["Reg.scr"] = script;
    const std::string package = machine.BuildPackage("bulk", members, error);
    ASSERT_FALSE(package.empty()) << error;
    const std::string answers = machine.Scratch() + "/answers.txt";
    std::ofstream(answers) << "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\ndialog 129 click OK\n"
                              "dialog 129 click OK\ndialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\n"
                              "dialog 159 click OK\ndialog 129 click OK\n";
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
    // The registry phase has begun when the progress dialog is shown the second time.
    bool reached = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        int shows = 0;
        for (const std::string& line : SplitLines(ReadWholeFile(transcript)))
            shows += line.rfind("show 133 ", 0) == 0;
        reached = shows == 2;
        int status = 0;
        if (!reached && waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the setup ended before its registry phase:\n" << ReadWholeFile(transcript);
        if (!reached)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (prefix) {
        ASSERT_TRUE(prefix->CarryBack(error)) << error;
        prefix.reset();
    }
    ASSERT_TRUE(reached) << "the registry phase did not begin in 60 s:\n" << ReadWholeFile(transcript);

    std::set<std::string> recorded;
    const std::string records = machine.Host("C:\\Program Files\\Velmorix\\demomod\\data\\demomod.uns");
    for (const std::string& line : SplitLines(ReadWholeFile(records))) {
        const size_t at = line.find('@');
        if (line.rfind("1 ", 0) == 0 && at != std::string::npos) {
            std::string path = line.substr(at + 1);
            path.replace(path.rfind('='), 1, "\\");
            recorded.insert(Upper(path));
        }
    }
    // The registry opens (the export reads all of it) and holds no value without its record.
    const std::vector<std::string> exported = machine.Registry();
    ASSERT_FALSE(exported.empty()) << "the registry cannot be read after the kill";
    for (const std::string& value : Values(exported)) {
        if (before.count(value) || value.find("\\SHAREDREG\\") != std::string::npos ||
            value.find("\\SHAREDDLLS\\") != std::string::npos)
            continue;
        EXPECT_TRUE(recorded.count(value)) << value << " is in the registry but not in the script (killed "
                                           << delayMs << " ms into the phase)";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, RegistryKillTest, ::testing::Range(0, kPoints));

}  // namespace
