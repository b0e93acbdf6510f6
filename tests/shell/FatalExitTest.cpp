// Tests of a run that its user interface ends at once: what it leaves on the machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellFixture.h"

namespace {

using vel::test::RunSetup;
using vel::test::TempMachine;

// Guards the user's TEMP against a run that the scripted interface ends at once because the
// answers no longer fit (exit 65): the workspace with the members extracted so far goes too.
// Before, the process ended without its clean-up and left TAVO_0 with "lng.dat" behind.
TEST(FatalExit, AnswerMismatchLeavesNoWorkspace)
{
    TempMachine machine;
    const auto run = RunSetup(machine, {{"lng.dat", "Deutsch=ger.lng;ger\r\nEnglish=eng.lng;eng\r\n"}},
                              "dialog 129 click OK\n");  // the language page comes first
    EXPECT_EQ(run.exitCode, 65) << run.All();
    EXPECT_TRUE(std::filesystem::exists(machine.Host("Temp")));
    EXPECT_FALSE(std::filesystem::exists(machine.Host("Temp/TAVO_0"))) << run.All();
}

}  // namespace
