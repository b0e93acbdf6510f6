// The velmachine tool as a user runs it: refusals, a second init, and what add-host, add-core and show do.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;
using vel::test::RunTool;
using vel::test::ShellQuote;

class VelmachineTest : public HostTest {
protected:
    std::string Root() const { return machine.Root() + "/m"; }
    vel::test::ToolRun Run(const std::string& arguments) const { return RunTool(Velmachine(arguments)); }
    std::string RegistryText() const
    {
        return RunTool(std::string(VEL_BIN_DIR) + "/velreg --machine " + ShellQuote(Root()) + " export --text").output;
    }
};

// Guards: every bad argument is refused with exit 2 and one line, before
// anything is written (the machine's registry is the same afterwards).
TEST_F(VelmachineTest, BadArgumentsAreRefusedWithOneLineAndExitTwo)
{
    ASSERT_EQ(Run("init " + ShellQuote(Root())).exitCode, 0);
    const std::string before = RegistryText();
    const std::string r = ShellQuote(Root());
    const std::string host = " --release R15.0 --id A --location 'C:\\A' --product P";
    const std::string core = " --release R15.0 --id A --location 'C:\\V'";
    // Z: is the host's /: a directory beside the drive is no place of the machine.
    std::string outside = "Z:" + Root() + "/outside";
    std::replace(outside.begin(), outside.end(), '/', '\\');
    const std::vector<std::string> cases = {
             std::string(),
             std::string("frobnicate ") + r,
             std::string("init"),
             std::string("init ") + r + " extra",
             std::string("init ''"),
             std::string("init ") + r + " --language fr",
             std::string("init ") + r + " --language",
             "add-host " + r + " --release R15.0 --location 'C:\\A' --product P",  // no --id
             "add-host " + r + host + " --colour red",
             "add-host " + r + host + " --id B",
             "add-host " + r + " --release 'R15\\0' --id A --location 'C:\\A' --product P",
             "add-host " + r + host + " --release-value 15 --no-release-value",
             "add-host " + r + " --release R15.0 --id A --location 'relative\\dir' --product P",
             "add-host " + r + " --release R15.0 --id A --location 'Q:\\unmapped' --product P",
             "add-host " + r + " --release R15.0 --id A --location " + ShellQuote(outside) + " --product P",
             "add-core " + r + " --release R15.0 --id A --location " + ShellQuote(outside) + " --version '4 7 0'",
             "add-host " + r + " --release R15.0 --id A --location 'C:\\A' --product ''",
             "add-host " + r + host + " --language",
             "add-core " + r + core + " --version '4 7'",
             "add-core " + r + core + " --version '4 7 x'",
             "add-core " + r + core + " --version '4 7 99999999999'",
             "add-core " + r + core,
             "run-as-host " + r + " AutoCAD.Application true",
             "run-as-host " + r + " Not.Registered -- true",
             "run " + r + " 'C:\\prog.exe'",  // no "--"
             "run " + r + " --",
             "show",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        const vel::test::ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(run.output.rfind("velmachine: ", 0), 0u) << run.output;
    }
    EXPECT_EQ(RegistryText(), before);
    EXPECT_FALSE(std::filesystem::exists(Root() + "/outside"));
}

// Guards: init on an existing machine says so and changes nothing (a host
// added in between stays); a directory that is not a machine is not taken over.
TEST_F(VelmachineTest, InitLeavesAnExistingMachineAsItIs)
{
    const std::string r = ShellQuote(Root());
    ASSERT_EQ(Run("init " + r).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/drive_c/WINDOWS/SYSTEM32"));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/drive_c/WINDOWS/TEMP"));
    const std::string fresh = RegistryText();
    EXPECT_NE(fresh.find("\"ProgramFilesDir\"=\"C:\\\\Program Files\""), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("[HKEY_CURRENT_USER\\Environment]\n\"TEMP\"=\"C:\\\\WINDOWS\\\\TEMP\""), std::string::npos);

    ASSERT_EQ(Run("add-host " + r + " --release R15.0 --id A --location 'C:\\A' --product P --current").exitCode, 0);
    const std::string withHost = RegistryText();
    const vel::test::ToolRun again = Run("init " + r);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.output.find("nothing changed"), std::string::npos) << again.output;
    EXPECT_EQ(RegistryText(), withHost);

    const std::string other = machine.Root() + "/other";
    std::filesystem::create_directories(other);
    std::ofstream(other + "/notes.txt") << "mine";
    const vel::test::ToolRun refused = Run("init " + ShellQuote(other));
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(other + "/drive_c"));
    EXPECT_FALSE(std::filesystem::exists(other + "/registry.db"));
}

// Guards: add-host writes what discovery reads (defaults and the value
// switches), add-core the core's tree, and show lists both with the modules.
TEST_F(VelmachineTest, AddHostAndCoreAreShown)
{
    const std::string r = ShellQuote(Root());
    ASSERT_EQ(Run("init " + r).exitCode, 0);
    ASSERT_EQ(Run("add-host " + r +
                  " --release R15.0 --id ACAD-1 --location 'C:\\AutoCAD 2000' --product 'AutoCAD 2000'"
                  " --language Deutsch --current")
                  .exitCode,
              0);
    ASSERT_EQ(Run("add-host " + r + " --release R15.0 --id ACAD-2 --location 'C:\\LT' --product LT --no-release-value")
                  .exitCode,
              0);
    ASSERT_EQ(Run("add-core " + r + " --release R15.0 --id ACAD-1 --location 'C:\\Velmorix' --version '4 10 0'").exitCode,
              0);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/drive_c/AutoCAD 2000"));
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/drive_c/Velmorix"));
    // A module as a package's registry script records it.
    const std::string velreg = std::string(VEL_BIN_DIR) + "/velreg --machine " + r;
    const std::string set = "'HKLM\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET";
    ASSERT_EQ(RunTool(velreg + " set " + set + "\\Applications' MYMOD REG_SZ 'My module'").exitCode, 0);
    ASSERT_EQ(RunTool(velreg + " set " + set + "\\MYMOD' version REG_SZ '1 0 3 Win32 R15.0'").exitCode, 0);

    const vel::test::ToolRun shown = Run("show " + r);
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    const std::string& out = shown.output;
    EXPECT_NE(out.find("R15.0 ACAD-1 (current) ProductName=\"AutoCAD 2000\" Release=\"15.0\" Language=\"Deutsch\" "
                       "AcadLocation=\"C:\\AutoCAD 2000\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("R15.0 ACAD-2 ProductName=\"LT\" Release=(none) Language=(none) AcadLocation=\"C:\\LT\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("R15.0 ACAD-1 version=\"4 10 0\" VelmorixLocation=\"C:\\Velmorix\""), std::string::npos) << out;
    EXPECT_NE(out.find("module MYMOD \"My module\" version=\"1 0 3 Win32 R15.0\" uninstall=(none)"), std::string::npos)
        << out;

    const std::string registry = RegistryText();
    EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\AutoCAD.Application.15\\CLSID]"),
              std::string::npos);
    EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN]"),
              std::string::npos);
    // A registry that cannot be read fails the listing (it showed a bare machine and exited 0).
    std::filesystem::resize_file(Root() + "/registry.db", 5000);
    const vel::test::ToolRun damaged = Run("show " + r);
    EXPECT_EQ(damaged.exitCode, 1) << damaged.output;
    EXPECT_NE(damaged.output.find("registry: The registry is corrupted."), std::string::npos) << damaged.output;
    EXPECT_EQ(damaged.output.find("hosts:"), std::string::npos) << damaged.output;
}

}  // namespace

namespace {

// Guards: programs started on a machine made by init without TEMP/TMP of
// their own find the machine's C:\WINDOWS\TEMP; a variable of the process wins.
TEST_F(VelmachineTest, ProgramsFindTheMachinesTemp)
{
    bool existed = true;
    std::string error;
    ASSERT_TRUE(velmachine::InitMachine(Root(), existed, error)) << error;
    EXPECT_FALSE(existed);
    const char* saved = std::getenv("TMP");
    const std::string savedTmp = saved ? saved : "";
    unsetenv("TMP");
    const char* temp = crt::getenv("tmp");
    ASSERT_NE(temp, nullptr);
    EXPECT_STREQ(temp, "C:\\WINDOWS\\TEMP");
    setenv("TMP", "D:\\Mine", 1);
    EXPECT_STREQ(crt::getenv("TMP"), "D:\\Mine");
    if (saved)
        setenv("TMP", savedTmp.c_str(), 1);
    else
        unsetenv("TMP");
    win::SetMachineRoot(machine.Root());
}

// Guards "run": a Windows command line is started on the machine by the Windows rules (an
// unquoted program path with blanks is found), and the program's exit code comes back as
// velmachine's; a program that is not there fails with the system's reason.
TEST_F(VelmachineTest, RunStartsACommandLineOnTheMachine)
{
    ASSERT_EQ(Run("init " + ShellQuote(Root())).exitCode, 0);
    const std::string dir = Root() + "/drive_c/Program Files/Tool";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/veluninstall", dir + "/uninstall.exe");
    // veluninstall refuses a script that does not exist with 3.
    const vel::test::ToolRun refused =
        Run("run " + ShellQuote(Root()) + " -- 'C:\\Program Files\\Tool\\uninstall.exe C:\\No Such\\x.uns' /f");
    EXPECT_EQ(refused.exitCode, 3) << refused.output;
    EXPECT_NE(refused.output.find("x.uns"), std::string::npos) << refused.output;

    const vel::test::ToolRun missing = Run("run " + ShellQuote(Root()) + " -- 'C:\\Program Files\\None\\x.exe'");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("The system cannot find the file specified."), std::string::npos) << missing.output;
}

}  // namespace
