// Damaged packages: the demo package with one byte of its archive flipped never installs wrong files (a seeded sample of scripts/flip-trial.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ScenarioMachine.h"

namespace {

using vel::test::ProgramRun;
using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;

const char* const kAnswers =
    "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\ndialog 129 click OK\ndialog 129 click OK\n"
    "dialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\ndialog 159 click OK\ndialog 129 click OK\n";

// One installation of the demo package with the byte at `offset` of its archive xor `bits`
// (none when bits is 0): its exit code and the files it left.
struct Installed {
    int exitCode = -1;
    std::vector<std::string> files;
    std::string transcript;
};

Installed Install(size_t offset, uint8_t bits)
{
    ScenarioMachine machine;
    std::string error;
    Installed result;
    EXPECT_TRUE(machine.MakeDemoMachine(error)) << error;
    const std::string package = machine.BuildPackage("demo", ScenarioMachine::DemoMembers(), error);
    EXPECT_FALSE(package.empty()) << error;
    const std::string host = machine.Host(package);
    std::string bytes = ReadWholeFile(host);
    const uint32_t first = static_cast<uint8_t>(bytes[bytes.size() - 6]) | static_cast<uint8_t>(bytes[bytes.size() - 5]) << 8 |
                           static_cast<uint8_t>(bytes[bytes.size() - 4]) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 3])) << 24;
    const size_t at = first + offset % (bytes.size() - first);
    bytes[at] = static_cast<char>(bytes[at] ^ bits);
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    const std::string answers = machine.Scratch() + "/answers.txt";
    std::ofstream(answers) << kAnswers;
    const ProgramRun run = machine.Setup(package, answers);
    result.exitCode = run.exitCode;
    result.files = machine.Files();
    for (const std::string& line : run.transcript)
        result.transcript += line + "\n";
    return result;
}

// Guards the package's checksums: of 300 flipped bytes, 118 runs installed a file that differed
// from a clean installation and ended with exit 0. Now a flip anywhere in the archive (a member's
// header, its stream, the checksum member itself) either ends the run with a failure or leaves
// the files of a clean installation (a flip in a byte nothing reads); never a crash or a hang.
TEST(FlipTrialTest, AFlippedByteNeverInstallsAWrongFile)
{
    const Installed clean = Install(0, 0);
    ASSERT_EQ(clean.exitCode, 0) << clean.transcript;
    std::mt19937 random(20);
    int failed = 0;
    for (int i = 0; i < 12; ++i) {
        const size_t offset = random();
        const uint8_t bits = static_cast<uint8_t>(random() % 255 + 1);
        SCOPED_TRACE("flip " + std::to_string(i) + ": offset " + std::to_string(offset) + " xor " + std::to_string(bits));
        const Installed run = Install(offset, bits);
        EXPECT_LT(run.exitCode, 124) << run.transcript;  // no crash (128 + signal), no hang
        if (run.exitCode == 0)
            EXPECT_EQ(run.files, clean.files) << run.transcript;
        else
            ++failed;
    }
    EXPECT_GT(failed, 6);  // most bytes of the archive are read
}

// Flips a bit in the middle of member `name`'s stream inside the package bytes.
void DamageMember(std::string& bytes, const std::string& name)
{
    auto word = [&](size_t at, size_t size) {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return value;
    };
    size_t at = word(bytes.size() - 6, 4);
    const uint32_t count = word(bytes.size() - 2, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameLength = word(at + 12, 4);
        const uint32_t size = word(at + 24 + nameLength, 4);
        const size_t data = at + 28 + nameLength;
        if (bytes.compare(at + 16, nameLength - 1, name) == 0) {
            bytes[data + 7 + size / 2] = static_cast<char>(bytes[data + 7 + size / 2] ^ 0x10);
            return;
        }
        at = data + size;
    }
    ADD_FAILURE() << "no member " << name;
}

// Guards the two ends of a damaged package: a damaged member found before anything is installed
// (a text page) ends the run with exit 6, one found in the copy phase rolls the installation back
// (exit 5); the box names the member, and either way the machine is as it was before.
TEST(FlipTrialTest, ADamagedMemberEndsTheRunAndLeavesNothing)
{
    const struct {
        const char* member;
        const char* answers;
        int exitCode;
    } cases[] = {
        {"Welcome.ger", "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\nbox \"Welcome.ger\" OK\n", 6},
        {"demomod.cfg",
         "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\ndialog 129 click OK\ndialog 129 click OK\n"
         "dialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\ndialog 159 click OK\n"
         "box \"demomod.cfg\" OK\n",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        ScenarioMachine machine;
        std::string error;
        ASSERT_TRUE(machine.MakeDemoMachine(error)) << error;
        const std::string package = machine.BuildPackage("demo", ScenarioMachine::DemoMembers(), error);
        ASSERT_FALSE(package.empty()) << error;
        const std::vector<std::string> filesBefore = machine.Files();
        const std::vector<std::string> registryBefore = machine.Registry();
        std::string bytes = ReadWholeFile(machine.Host(package));
        DamageMember(bytes, c.member);
        std::ofstream(machine.Host(package), std::ios::binary | std::ios::trunc) << bytes;
        const std::string answers = machine.Scratch() + "/answers.txt";
        std::ofstream(answers) << c.answers;
        const ProgramRun run = machine.Setup(package, answers);
        std::string transcript;
        for (const std::string& line : run.transcript)
            transcript += line + "\n";
        EXPECT_EQ(run.exitCode, c.exitCode) << transcript;
        EXPECT_NE(transcript.find(std::string("The package is damaged: its member \\\"") + c.member), std::string::npos)
            << transcript;
        // Before the installation began, or rolled back: the machine is as it was, empty
        // directories and keys included.
        EXPECT_EQ(machine.Files(), filesBefore);
        EXPECT_EQ(machine.Registry(), registryBefore);
    }
}

}  // namespace
