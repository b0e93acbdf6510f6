// The uninstaller's reading of scripts cut at every byte, and how it tells the script path from the switch.
#include <gtest/gtest.h>

#include <filesystem>

#include "UninstallCommandLine.h"
#include "UninstallScriptReader.h"
#include "Uninstaller.h"
#include "tests/uninstall/UninstallFixture.h"

namespace {

using vel::test::ScriptText;

class ScriptReaderTest : public vel::test::UninstallFixture {};

// Guards the killed setup: a script cut at any byte is read without a refusal and removed as
// far as it goes. An item goes exactly when its record is complete (a cut record may only name
// something that does not exist or a container that is not empty), and nothing fails.
TEST_F(ScriptReaderTest, ScriptCutAtAnyByteIsRemovedAsFarAsItGoes)
{
    const std::vector<std::string> records = {
        "6 0@C:\\Mod",
        "0 0@C:\\Mod\\a.txt",
        "1 0@HKEY_LOCAL_MACHINE\\Software\\DemoMod=Val",
        "7 0@HKEY_LOCAL_MACHINE\\Software\\DemoMod",
    };
    const std::string full = ScriptText(records);
    std::vector<size_t> ends;  // where each record's text ends in the file
    size_t from = 0;
    for (const std::string& r : records) {
        from = full.find(r, from) + r.size();
        ends.push_back(from);
    }
    const size_t headerEnd = full.find(records[0]);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        UninstallScript script;
        std::string error;
        ASSERT_TRUE(UninstallScriptReader().Parse(full.substr(0, cut), script, error)) << cut << ": " << error;
        if (cut < headerEnd) {
            // Cut in the header: nothing to remove, no removal to run.
            EXPECT_TRUE(script.records.empty()) << cut;
            continue;
        }
        machine.MakeDir("Mod");
        machine.WriteHostFile("Mod/a.txt", "a");
        SetString("Software\\DemoMod", "Val", "x");
        std::FILE* errors = std::tmpfile();
        ASSERT_NE(errors, nullptr);
        EXPECT_TRUE(Uninstaller(nullptr, errors, "C:\\mod.uns").Remove(script)) << cut;
        EXPECT_EQ(std::ftell(errors), 0L) << cut;
        std::fclose(errors);
        EXPECT_EQ(machine.HostExists("Mod/a.txt"), cut < ends[1]) << cut;
        EXPECT_EQ(machine.HostExists("Mod"), cut < ends[1]) << cut;
        EXPECT_EQ(ValueExists("Software\\DemoMod", "Val"), cut < ends[2]) << cut;
        EXPECT_EQ(KeyExists("Software\\DemoMod"), cut < ends[3]) << cut;
        EXPECT_TRUE(KeyExists("Software")) << cut;
    }
}

TEST_F(ScriptReaderTest, HeaderEntriesAndRecordFields)
{
    UninstallScript script;
    std::string error;
    ASSERT_TRUE(UninstallScriptReader().Parse(
        ScriptText({"0 1@C:\\a b\\c.dll", "1 -13@HKEY_LOCAL_MACHINE\\K=ey\\x=Name", "1 2@HKEY_USERS\\K="}), script,
        error))
        << error;
    EXPECT_EQ(script.moduleName, "Demo Mod");
    EXPECT_EQ(script.moduleVersion, "1 0 3 Win32 R15.0");
    EXPECT_EQ(script.moduleRegPath, vel::test::ModuleKey);
    EXPECT_EQ(script.moduleSharedRegPath, vel::test::ModuleSharedKey);
    ASSERT_EQ(script.records.size(), 3u);
    EXPECT_EQ(script.records[0].path, "C:\\a b\\c.dll");
    EXPECT_EQ(script.records[0].flag, 1);
    // The flag is the setup's character minus "0", so it may be negative; the key may hold "=".
    EXPECT_EQ(script.records[1].flag, -13);
    EXPECT_EQ(script.records[1].path, "HKEY_LOCAL_MACHINE\\K=ey\\x");
    EXPECT_EQ(script.records[1].valueName, "Name");
    EXPECT_EQ(script.records[2].valueName, "");  // the default value
    EXPECT_TRUE(script.records[2].unterminated);
}

// Guards the parse of the exact command line: the setup passes both paths unquoted, so the
// uninstaller finds its own path by the file it runs from, and the switch by the last word.
TEST_F(ScriptReaderTest, CommandLineTellsScriptPathFromSwitch)
{
    char resolved[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", resolved), nullptr);
    const std::string self = win::WindowsPathFromHost(resolved);
    machine.MakeDir("Temp dir/TAVO_1");
    std::filesystem::create_symlink(resolved, machine.Host("Temp dir/TAVO_1/uninstall.exe"));
    const struct {
        std::string line;
        std::string path;
        UninstallMode mode;
    } cases[] = {
        {self + " C:\\Program Files\\My Mod\\mod.uns /f", "C:\\Program Files\\My Mod\\mod.uns", UninstallMode::Rollback},
        {self + " C:\\a b\\c.uns", "C:\\a b\\c.uns", UninstallMode::User},
        {self + "   C:\\a b\\c.uns   /A  ", "C:\\a b\\c.uns", UninstallMode::Replace},
        {"\"" + self + "\" \"C:\\a b\\c.uns\" /a", "C:\\a b\\c.uns", UninstallMode::Replace},
        {"C:\\Temp dir\\TAVO_1\\uninstall.exe C:\\x y\\m.uns /f", "C:\\x y\\m.uns", UninstallMode::Rollback},
        {"C:\\Temp dir\\TAVO_1\\uninstall C:\\x y\\m.uns /f", "C:\\x y\\m.uns", UninstallMode::Rollback},
        {"c:\\temp dir\\tavo_1\\UNINSTALL.EXE C:\\m.uns", "C:\\m.uns", UninstallMode::User},
        {"C:\\elsewhere.exe C:\\m.uns /a", "C:\\m.uns", UninstallMode::Replace},  // not found: first token
    };
    for (const auto& c : cases) {
        UninstallCommandLine parsed;
        std::string error;
        ASSERT_TRUE(ParseUninstallCommandLine(c.line, parsed, error)) << c.line << ": " << error;
        EXPECT_EQ(parsed.scriptPath, c.path) << c.line;
        EXPECT_EQ(parsed.mode, c.mode) << c.line;
    }
    for (const std::string& bad : {self, self + "  /f", self + " C:\\m.uns /x", "\"" + self + "\""}) {
        UninstallCommandLine parsed;
        std::string error;
        EXPECT_FALSE(ParseUninstallCommandLine(bad, parsed, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
