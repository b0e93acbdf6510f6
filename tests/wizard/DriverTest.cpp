// Tests of the installation driver: whole runs of a small package through velsetup with the scripted backend.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/ShellFixture.h"
#include "tests/support/TempMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

using vel::test::Quote;
using vel::test::RunCommand;
using vel::test::RunSetup;
using vel::test::SetupRun;
using vel::test::TempMachine;

constexpr const char* kModuleKey = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD";

// In blocks: the uninstaller is megabytes in a sanitizer build, slow to read byte by byte.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    return bytes;
}

// Which "uninstall.exe" the package carries: veluninstall (without its debug information) for the
// runs that roll back or remove, else a few bytes (encoding and extracting the real program, large
// in a sanitizer build, is slow).
enum class Uninstaller { Stub, Real };

// The members of the test package: one language, the three texts, a required core, two
// directories, three files (the uninstaller among them), one key and two values.
// "Core.ver" of a module that needs the core 4 7 0 of release R15.0.
const std::string kCoreRequired = "Yes\nR15.0\n4 7 0\n";

std::map<std::string, std::string> Package(const std::string& coreVer = kCoreRequired,
                                           Uninstaller uninstaller = Uninstaller::Stub)
{
    return {
        {"lng.dat", "Deutsch=ger.lng;ger\n"},
        {"Welcome.ger", "Willkommen beim Testmodul.\r\n"},
        {"Copyright.ger", "(c) Testmodul\r\n"},
        {"Finish.ger", "Fertig.\r\n"},
        {"Acad.ver", "R15.0\n"},
        {"Core.ver", coreVer},
        {"Module.ver", "; name\nTestmodul\n; version\n1 0 3 Win32 R15.0\n\n; registry\n$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
        {"Uninstal.txt", "testmod\\testmod.uns\n; Testmodul\n"},
        {"Dirs.scr", "; directories\n0testmod\n0testmod\\bin\n"},
        {"Copy.scr", "0testmod.dat=testmod\\bin\\testmod.dat\n2uninstall.exe=testmod\\uninstall.exe\n"
                     "0readme.txt=testmod\\readme.txt\n"},
        {"RegTree.scr", "0$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
        {"Reg.scr", "0$(DEST_REG)\\DEFAULT_SET\\TESTMOD=uninstall;$(DEST)\\testmod\\uninstall.exe "
                    "$(DEST)\\testmod\\testmod.uns\n"
                    "0$(DEST_REG)\\DEFAULT_SET\\Applications=TESTMOD;Testmodul\n"},
        {"testmod.dat", "module data\n"},
        {"readme.txt", "Liesmich\r\n"},
        {"uninstall.exe", uninstaller == Uninstaller::Real ? ReadFile(std::string(VEL_BIN_DIR) + "/veluninstall-lean")
                                                           : std::string("stand-in of the uninstaller\n")},
    };
}

class DriverTest : public ::testing::Test {
protected:
    // A fresh machine as velmachine makes it, with one host product of release R15.0 (the current one).
    void SetUp() override
    {
        std::filesystem::remove(machine.DriveC());
        bool existed = false;
        std::string error;
        ASSERT_TRUE(velmachine::InitMachine(machine.Root(), existed, error)) << error;
        velmachine::HostSpec host;
        host.release = "R15.0";
        host.id = "ACAD-1";
        host.location = "C:\\ACAD";
        host.product = "AutoCAD 2000";
        host.language = "Deutsch";
        host.current = true;
        ASSERT_TRUE(velmachine::AddHost(host, error)) << error;
    }

    // The core of release R15.0 for ACAD-1, installed in C:\Velmorix, version 4 7 0.
    void AddCore()
    {
        std::string error;
        ASSERT_TRUE(velmachine::AddCore({"R15.0", "ACAD-1", "C:\\Velmorix", "4 7 0"}, error)) << error;
    }

    // The registry below a key as velreg prints it, with the time of the installation masked; empty
    // when the key does not exist.
    std::vector<std::string> Export(const std::string& key)
    {
        const std::string command = std::string(VEL_BIN_DIR) + "/velreg --machine " + Quote(machine.Root()) +
                                    " export " + Quote(key) + " --text 2>/dev/null";
        std::vector<std::string> lines;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return lines;
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        if (pclose(pipe) != 0)
            return lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("\"Update_menu\"=\"", 0) == 0)
                line = "\"Update_menu\"=TIME";
            lines.push_back(line);
        }
        return lines;
    }

    // Every file and directory below C:\ (or below its directory `below`) except the package and
    // the temporary directory of the setup, as relative host paths, directories with a "/".
    std::vector<std::string> Files(const std::string& below = "")
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.DriveC())) {
            const std::string relative = std::filesystem::relative(entry.path(), machine.DriveC()).string();
            if (relative == "setup.exe" || relative.rfind("Temp", 0) == 0 || relative.rfind(below, 0) != 0)
                continue;
            out.push_back(relative + (entry.is_directory() ? "/" : ""));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    TempMachine machine;
};

// The uninstall script with its time line masked.
std::string MaskedScript(std::string bytes)
{
    const std::string start = "; Installation started ";
    const size_t at = bytes.find(start);
    const size_t end = at == std::string::npos ? at : bytes.find("\r\n", at);
    if (end != std::string::npos)
        bytes.replace(at + start.size(), end - at - start.size(), "DATE");
    return bytes;
}

const std::string kHeader =
    ";Velmorix Uninstall Script File\r\n"
    "@1 0 0\r\n"
    "; Testmodul\r\n"
    ";\r\n"
    "; Installation started DATE\r\n"
    ";; Application name (code 3)\r\n"
    "3@Testmodul\r\n"
    "; Version - must be same as in the registry (code 4)\r\n"
    "4@1 0 3 Win32 R15.0\r\n"
    "; Location in the registry (code 5)\r\n"
    "5@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD\r\n"
    "; Location in the shared registry (code 8)\r\n"
    "8@HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD\r\n"
    ";\r\n";

// What the run makes before the version is written: the script's directory, then the module's key.
const std::string kMadeDirectory = "\r\n6 0@C:\\Velmorix\\testmod";
const std::string kMadeKey = "\r\n7 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD";
const std::string kRecords =
    "\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD=version"
    "\r\n1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN=Owner_Name"
    "\r\n1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN=Owner_Company"
    "\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN=Update_menu"
    "\r\n6 0@C:\\Velmorix\\testmod"
    "\r\n6 0@C:\\Velmorix\\testmod\\bin"
    "\r\n0 0@C:\\Velmorix\\testmod\\bin\\testmod.dat"
    "\r\n0 0@C:\\Velmorix\\testmod\\uninstall.exe"
    "\r\n0 0@C:\\Velmorix\\testmod\\readme.txt"
    "\r\n7 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD"
    "\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD=uninstall"
    "\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\Applications=TESTMOD";

constexpr const char* kModuleKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD]";

// An export without the key of line `keyLine` when that key is empty (the line and the empty line after it).
std::vector<std::string> WithoutEmptyKey(std::vector<std::string> lines, const char* keyLine)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == keyLine && lines[i + 1].empty()) {
            lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    return lines;
}

const std::string kAnswers =
    "dialog 129 click OK\n"
    "dialog 129 click OK\n"
    "dialog 159 set 1010 \"Firma\"\n"
    "dialog 159 set 1011 \"Benutzer\"\n"
    "dialog 159 click OK\n"
    "dialog 129 click OK\n";

const std::vector<std::string> kInstalledFiles = {
    "Velmorix/",
    "Velmorix/testmod/",
    "Velmorix/testmod/bin/",
    "Velmorix/testmod/bin/testmod.dat",
    "Velmorix/testmod/readme.txt",
    "Velmorix/testmod/testmod.uns",
    "Velmorix/testmod/uninstall.exe",
};

// What the installation leaves in the core's tree (the core's own values were there before).
const std::vector<std::string> kInstalledRegistry = {
    "Windows Registry Editor Version 5.00",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1]",
    "\"VelmorixLocation\"=\"C:\\\\Velmorix\"",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\Applications]",
    "\"TESTMOD\"=\"Testmodul\"",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN]",
    "\"Version\"=\"4 7 0\"",
    "\"Owner_Company\"=\"Firma\"",
    "\"Owner_Name\"=\"Benutzer\"",
    "\"Update_menu\"=TIME",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\TESTMOD]",
    "\"version\"=\"1 0 3 Win32 R15.0\"",
    "\"uninstall\"=\"C:\\\\Velmorix\\\\testmod\\\\uninstall.exe C:\\\\Velmorix\\\\testmod\\\\testmod.uns\"",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET]",
    "",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN]",
    "\"Owner_Company\"=dword:00000001",
    "\"Owner_Name\"=dword:00000001",
    "",
};

// Guards the whole road with an installed core: welcome, copyright, no AutoCAD or destination
// page, the user page, both phases and the finish page; the uninstall script byte for byte, the
// registry written and the files installed.
TEST_F(DriverTest, CompleteInstallation)
{
    AddCore();
    const SetupRun run = RunSetup(machine, Package(), kAnswers);
    ASSERT_EQ(run.exitCode, 0) << run.All();
    std::vector<std::string> shown;
    for (const std::string& line : run.Starting("show "))
        shown.push_back(line.substr(0, line.find(" rect=")));
    const std::vector<std::string> expectedPages = {
        "show 102 \"\"",
        "show 129 \"Willkommen\"",
        "show 129 \"Copyright\"",
        "show 159 \"Informationen \xc3\xbc" "ber den Benutzer\"",
        "show 133 \"Installations-Fortgang\"",
        "show 133 \"Installations-Fortgang\"",
        "show 129 \"Installation ist fertig.\"",
    };
    EXPECT_EQ(shown, expectedPages) << run.All();
    EXPECT_TRUE(run.Starting("box ").empty()) << run.All();

    EXPECT_EQ(MaskedScript(machine.ReadHostFile("Velmorix/testmod/testmod.uns")), kHeader + kMadeDirectory + kMadeKey + kRecords);
    EXPECT_EQ(Files("Velmorix"), kInstalledFiles);
    EXPECT_EQ(machine.ReadHostFile("Velmorix/testmod/readme.txt"), "Liesmich\r\n");
    EXPECT_EQ(Export("HKLM\\Software\\Velmorix"), kInstalledRegistry);
}

// Guards the Back moves around the language and the welcome page: with one language no language
// page is shown, and Back on the welcome page picks that language again and shows the welcome page
// anew. Cancel there ends the run with nothing installed.
TEST_F(DriverTest, OneLanguageAndBackFromWelcome)
{
    AddCore();
    const std::vector<std::string> before = Files();
    const SetupRun run = RunSetup(machine, Package(),
                                  "dialog 129 click 1046\n"
                                  "dialog 129 escape\n"
                                  "box \"wirklich abbrechen\" caption \"Installations-Abbruch\" YES\n");
    ASSERT_EQ(run.exitCode, 3) << run.All();  // cancelled by the user
    EXPECT_EQ(run.Starting("show 129 \"Willkommen\"").size(), 2u) << run.All();
    EXPECT_TRUE(run.Starting("open 163").empty()) << run.All();
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(Export(kModuleKey).empty());
}

// Guards Back on the user page with an optional core that is installed: the destination page is
// never shown, steps 11 to 14 run again (the version written by the first pass is found and asked
// about; with no uninstaller registered nothing runs) and the uninstall script is made anew.
TEST_F(DriverTest, BackOnUserPageWithOptionalCoreFound)
{
    AddCore();
    const SetupRun run = RunSetup(machine, Package("none\nR15.0\n"),
                                  "dialog 129 click OK\n"
                                  "dialog 129 click OK\n"
                                  "dialog 159 click 1046\n"
                                  "box \"Modul Testmodul ver. 1 0 3 Win32 R15.0 ist\" caption \"Anfrage\" YES\n"
                                  "dialog 159 set 1010 \"Firma\"\n"
                                  "dialog 159 set 1011 \"Benutzer\"\n"
                                  "dialog 159 click OK\n"
                                  "dialog 129 click OK\n");
    ASSERT_EQ(run.exitCode, 0) << run.All();
    EXPECT_TRUE(run.Starting("open 136").empty()) << run.All();
    EXPECT_EQ(run.Starting("show 159").size(), 2u) << run.All();
    EXPECT_EQ(MaskedScript(machine.ReadHostFile("Velmorix/testmod/testmod.uns")), kHeader + kMadeDirectory + kMadeKey + kRecords);
    EXPECT_EQ(Files("Velmorix"), kInstalledFiles);
}

// Guards the destination page without a core: it proposes the program-files default; Back goes to
// the AutoCAD step (settled again without a page) and so to the destination page anew; Continue with
// a trailing backslash creates the directory, and the module is installed there.
TEST_F(DriverTest, DestinationPageWithoutCore)
{
    const SetupRun run = RunSetup(machine, Package("NONE\nR15.0\n"),
                                  "dialog 129 click OK\n"
                                  "dialog 129 click OK\n"
                                  "dialog 136 click 1046\n"
                                  "dialog 136 set 1008 \"C:\\\\Module\\\\\"\n"
                                  "dialog 136 click OK\n"
                                  "dialog 159 set 1010 \"Firma\"\n"
                                  "dialog 159 set 1011 \"Benutzer\"\n"
                                  "dialog 159 click OK\n"
                                  "dialog 129 click OK\n");
    ASSERT_EQ(run.exitCode, 0) << run.All();
    EXPECT_TRUE(run.Has("control 136:1008 EDIT enabled visible limit=255 text=\"C:\\\\Program Files\\\\Velmorix R15.0\""))
        << run.All();
    EXPECT_EQ(run.Starting("show 136").size(), 2u) << run.All();
    EXPECT_TRUE(machine.HostExists("Module/testmod/bin/testmod.dat"));
    EXPECT_TRUE(machine.HostExists("Module/testmod/testmod.uns"));
}

// Guards the rollback of the copy phase: Cancel after the second file hands the script to the
// uninstaller, which removes the files copied so far, the directories, the values written before
// and the script itself.
TEST_F(DriverTest, CancelledCopyIsRolledBack)
{
    AddCore();
    const std::vector<std::string> filesBefore = Files();
    const std::vector<std::string> registryBefore = Export("HKLM\\Software\\Velmorix");
    const SetupRun run = RunSetup(machine, Package(kCoreRequired, Uninstaller::Real),
                                  "dialog 129 click OK\n"
                                  "dialog 129 click OK\n"
                                  "dialog 159 set 1010 \"Firma\"\n"
                                  "dialog 159 set 1011 \"Benutzer\"\n"
                                  "dialog 159 click OK\n"
                                  "dialog 133 after 2 1004 click CANCEL\n"
                                  "box \"wirklich abbrechen\" YES\n");
    ASSERT_EQ(run.exitCode, 3) << run.All();  // cancelled by the user
    EXPECT_EQ(run.Starting("show 133").size(), 1u) << run.All();
    EXPECT_TRUE(run.Starting("show 129 \"Installation ist fertig.\"").empty()) << run.All();
    EXPECT_EQ(Files(), filesBefore);
    // The module's key made by the version's write is left (before the key script only values are
    // recorded); the core's shared MAIN key, which held the owner counts, stays as it was before.
    EXPECT_EQ(WithoutEmptyKey(Export("HKLM\\Software\\Velmorix"), kModuleKeyLine), registryBefore);
}

// Guards the rollback of a cancel on the user page: the module version written before the page is
// removed again, and so are the uninstall script and the uninstaller's files. What stays is the
// destination directory and the module's key that the version's write created: before the key
// script runs, only values are recorded.
TEST_F(DriverTest, CancelOnUserPageIsRolledBack)
{
    AddCore();
    const std::vector<std::string> filesBefore = Files();
    std::vector<std::string> registryBefore = Export("HKLM\\Software\\Velmorix");
    const SetupRun run = RunSetup(machine, Package(kCoreRequired, Uninstaller::Real),
                                  "dialog 129 click OK\n"
                                  "dialog 129 click OK\n"
                                  "dialog 159 click CANCEL\n"
                                  "box \"wirklich abbrechen\" YES\n");
    ASSERT_EQ(run.exitCode, 3) << run.All();  // cancelled by the user
    const std::vector<std::string> registryAfter = WithoutEmptyKey(Export("HKLM\\Software\\Velmorix"), kModuleKeyLine);
    EXPECT_EQ(registryAfter, registryBefore);
    EXPECT_EQ(Files(), filesBefore);
}

// Guards the upgrade road and the removal: the same package installed again finds its version,
// asks with message 4 and runs the registered uninstaller with " /a" (so the old files are gone
// and no overwrite question comes); veluninstall then removes the module, leaving the machine as
// before the first installation but for what it keeps (see the expectations).
TEST_F(DriverTest, UpgradeThenRemove)
{
    AddCore();
    const std::vector<std::string> filesBefore = Files();
    const std::vector<std::string> registryBefore = Export("HKLM\\Software\\Velmorix");
    ASSERT_EQ(RunSetup(machine, Package(kCoreRequired, Uninstaller::Real), kAnswers).exitCode, 0);
    machine.WriteHostFile("Velmorix/testmod/readme.txt", "changed by the user\r\n");

    const SetupRun again = RunSetup(machine, Package(kCoreRequired, Uninstaller::Real),
                                    "dialog 129 click OK\n"
                                    "dialog 129 click OK\n"
                                    "box \"Modul Testmodul ver. 1 0 3 Win32 R15.0 ist auf Ihrem Computer schon "
                                    "installiert.\" caption \"Anfrage\" YES\n"
                                    "dialog 159 set 1010 \"Firma\"\n"
                                    "dialog 159 set 1011 \"Benutzer\"\n"
                                    "dialog 159 click OK\n"
                                    "dialog 129 click OK\n");
    ASSERT_EQ(again.exitCode, 0) << again.All();
    EXPECT_TRUE(again.Starting("open 160").empty()) << again.All();
    EXPECT_EQ(machine.ReadHostFile("Velmorix/testmod/readme.txt"), "Liesmich\r\n");
    EXPECT_EQ(MaskedScript(machine.ReadHostFile("Velmorix/testmod/testmod.uns")), kHeader + kMadeKey + kRecords);
    EXPECT_EQ(Export("HKLM\\Software\\Velmorix"), kInstalledRegistry);

    const std::string answers = machine.Root() + "/remove.txt";
    std::ofstream(answers) << "box YES\nbox caption \"Uninstall\" OK\n";
    // The removal by the user: veluninstall asks once, through the scripted user interface, and says it is done.
    const std::string command = "cd " + Quote(machine.DriveC()) + " && env VELMORIX_MACHINE=" + Quote(machine.Root()) +
                                " VELMORIX_UI=script:" + Quote(answers) + " " + std::string(VEL_BIN_DIR) +
                                "/veluninstall 'C:\\Velmorix\\testmod\\testmod.uns' >/dev/null 2>&1";
    EXPECT_EQ(RunCommand(command) % 2, 0) << command;
    // After the removal by the user nothing of the module stays: the script goes last, with the
    // recorded directory that only it still kept.
    EXPECT_EQ(Files(), filesBefore);
    EXPECT_EQ(Export("HKLM\\Software\\Velmorix"), registryBefore);
}

// Guards the language library scope: with two languages the page lists them sorted; the English
// library's texts are in force for the pages after it; Back on the welcome page gives the library up,
// shows the language page again and the next choice brings its own texts.
TEST_F(DriverTest, LanguageLibraryAndBackToTheLanguagePage)
{
    AddCore();
    std::map<std::string, std::string> package = Package();
    package["lng.dat"] = "English=english.lng;eng\nDeutsch=ger.lng;ger\n";
    package["english.lng"] = ReadFile(std::string(VEL_BIN_DIR) + "/english.lng");
    package["Welcome.eng"] = "Welcome to the test module.\r\n";
    const SetupRun run = RunSetup(machine, package,
                                  "dialog 163 select 1014 \"English\"\n"
                                  "dialog 163 click OK\n"
                                  "dialog 129 click 1046\n"
                                  "dialog 163 click OK\n"
                                  "dialog 129 escape\n"
                                  "box \"wirklich abbrechen\" caption \"Installations-Abbruch\" YES\n");
    ASSERT_EQ(run.exitCode, 3) << run.All();  // cancelled by the user
    EXPECT_TRUE(run.Has("control 163:1014 LISTBOX enabled visible sel=0 items=[\"Deutsch\",\"English\"]")) << run.All();
    std::vector<std::string> shown;
    for (const std::string& line : run.Starting("show 129 "))
        shown.push_back(line.substr(0, line.find(" rect=")));
    const std::vector<std::string> expected = {"show 129 \"Welcome\"", "show 129 \"Willkommen\""};
    EXPECT_EQ(shown, expected) << run.All();
    EXPECT_TRUE(run.Has("control 129:1001 EDIT enabled visible readonly text=\"Welcome to the test module.\\r\\n\""))
        << run.All();
    EXPECT_EQ(Files("Velmorix"), std::vector<std::string>{"Velmorix/"});
}

// Guards the pages whose member is missing: without "Welcome." the run starts on the copyright page,
// Back there finds no welcome page and shows the copyright page again; without "Finish." the
// installation ends without a last page and keeps its uninstall script.
TEST_F(DriverTest, MissingWelcomeAndFinishMembers)
{
    AddCore();
    std::map<std::string, std::string> package = Package();
    package.erase("Welcome.ger");
    package.erase("Finish.ger");
    const SetupRun run = RunSetup(machine, package,
                                  "dialog 129 click 1046\n"
                                  "dialog 129 click OK\n"
                                  "dialog 159 set 1010 \"Firma\"\n"
                                  "dialog 159 set 1011 \"Benutzer\"\n"
                                  "dialog 159 click OK\n");
    ASSERT_EQ(run.exitCode, 0) << run.All();
    EXPECT_EQ(run.Starting("show 129 \"Copyright\"").size(), 2u) << run.All();
    EXPECT_EQ(run.Starting("show 129 ").size(), 2u) << run.All();
    EXPECT_TRUE(run.Starting("box ").empty()) << run.All();
    EXPECT_EQ(MaskedScript(machine.ReadHostFile("Velmorix/testmod/testmod.uns")), kHeader + kMadeDirectory + kMadeKey + kRecords);
}

// A failure of the driver: the control member `member` missing (content null) or replaced, the
// answers of the run, which uninstaller the package carries and the exit code (6 failed before
// anything was installed, 5 rolled back).
struct FailureCase {
    const char* member;
    const char* content;
    std::string answers;
    Uninstaller uninstaller;
    int exitCode;
};

std::vector<FailureCase> FailureCases()
{
    const std::string pages = "dialog 129 click OK\ndialog 129 click OK\n";
    const std::string user = "dialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\ndialog 159 click OK\n";
    const std::string errorBox = "box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n";
    const std::string keyFailed = "box \"Windows-Registry kann nicht aktualisiert werden!\" caption \"Fehler\" OK\n";
    return {
        {"Acad.ver", nullptr, pages + errorBox, Uninstaller::Stub, 6},
        {"Module.ver", nullptr, pages + errorBox, Uninstaller::Stub, 6},
        {"Uninstal.txt", nullptr, pages + errorBox, Uninstaller::Stub, 6},
        {"Dirs.scr", nullptr, pages + user + errorBox, Uninstaller::Real, 5},
        {"RegTree.scr", "0NOROOT\\Key\n", pages + user + keyFailed + errorBox, Uninstaller::Real, 5},
        {"Reg.scr", nullptr, pages + user + errorBox, Uninstaller::Real, 5},
    };
}

// Names the case in test listings.
void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.member << (failure.content == nullptr ? " missing" : " failing");
}

class DriverFailureTest : public DriverTest, public ::testing::WithParamInterface<FailureCase> {};

// Guards the failure table of the driver: a control member missing before the uninstall script ends
// the run with the installation error box and nothing installed; a missing script member, or a key
// script that fails, shows its messages, rolls back through the uninstaller (which also takes the
// uninstall script) and shows no finish page.
TEST_P(DriverFailureTest, MissingMemberOrFailingKeyScriptLeavesTheMachineAsItWas)
{
    const FailureCase& c = GetParam();
    AddCore();
    const std::vector<std::string> filesBefore = Files();
    const std::vector<std::string> registryBefore = Export("HKLM\\Software\\Velmorix");
    std::map<std::string, std::string> package = Package(kCoreRequired, c.uninstaller);
    if (c.content == nullptr)
        package.erase(c.member);
    else
        package[c.member] = c.content;
    const SetupRun run = RunSetup(machine, package, c.answers);
    ASSERT_EQ(run.exitCode, c.exitCode) << run.All();
    EXPECT_TRUE(run.Starting("show 129 \"Installation ist fertig.\"").empty()) << run.All();
    EXPECT_EQ(Files(), filesBefore) << run.All();
    EXPECT_EQ(WithoutEmptyKey(Export("HKLM\\Software\\Velmorix"), kModuleKeyLine), registryBefore) << run.All();
}

INSTANTIATE_TEST_SUITE_P(Members, DriverFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             std::string name = info.param.member;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
