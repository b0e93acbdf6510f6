// The velreg tool as a user runs it: exit codes, one-line messages, and files it writes and reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempMachine.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

class VelregTest : public ::testing::Test {
protected:
    ToolRun Velreg(const std::string& arguments)
    {
        const std::string command = std::string(VEL_BIN_DIR) + "/velreg --machine '" + machine.Root() + "' " +
                                    arguments + " 2>&1";
        ToolRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    vel::test::TempMachine machine;
};

// Guards: set/query/delete work on short and full key names, failures exit
// non-zero with one line, and a key marked not writable refuses a set.
TEST_F(VelregTest, SetQueryDeleteDenyWrite)
{
    EXPECT_EQ(Velreg("set 'HKLM\\Software\\Tool' Count REG_DWORD 7").exitCode, 0);
    EXPECT_EQ(Velreg("set 'HKLM\\Software\\Tool' Items REG_MULTI_SZ 'a\\0b'").exitCode, 0);
    ToolRun query = Velreg("query 'HKEY_LOCAL_MACHINE\\software\\tool' count");
    EXPECT_EQ(query.exitCode, 0);
    EXPECT_EQ(query.output, "    Count    REG_DWORD    0x7\n");
    EXPECT_EQ(Velreg("query 'HKLM\\Software\\Tool' Items").output, "    Items    REG_MULTI_SZ    a\\0b\n");

    EXPECT_EQ(Velreg("deny-write 'HKLM\\Software\\Tool'").exitCode, 0);
    ToolRun denied = Velreg("set 'HKLM\\Software\\Tool' Count REG_DWORD 8");
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.output.find("Access is denied"), std::string::npos) << denied.output;
    EXPECT_EQ(denied.output.find('\n'), denied.output.size() - 1);  // one line
    EXPECT_EQ(Velreg("allow-write 'HKLM\\Software\\Tool'").exitCode, 0);

    EXPECT_EQ(Velreg("set 'HKLM\\Software\\Tool' Count REG_DWORD 0x100000000").exitCode, 1);
    EXPECT_EQ(Velreg("set 'HKLM\\Software\\Tool' Bin REG_BINARY abc").exitCode, 1);
    EXPECT_EQ(Velreg("delete 'HKLM\\Software\\Tool' Count").exitCode, 0);
    EXPECT_EQ(Velreg("query 'HKLM\\Software\\Tool' Count").exitCode, 1);
    EXPECT_EQ(Velreg("delete 'HKLM\\Software\\Tool'").exitCode, 0);
    EXPECT_EQ(Velreg("query 'HKLM\\Software\\Tool'").exitCode, 1);
    EXPECT_EQ(Velreg("frobnicate").exitCode, 2);
}

// Guards: an exported file is the editor's UTF-16 file, imports again, and
// a malformed file is refused naming its line.
TEST_F(VelregTest, ExportImportFiles)
{
    ASSERT_EQ(Velreg("set 'HKCU\\Environment' TEMP REG_EXPAND_SZ '%USERPROFILE%\\Temp'").exitCode, 0);
    const std::string file = machine.Root() + "/env.reg";
    ASSERT_EQ(Velreg("export 'HKCU\\Environment' '" + file + "'").exitCode, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xff\xfeW\0", 4));
    EXPECT_NE(bytes.find(std::string("\r\0\n\0", 4)), std::string::npos);

    ASSERT_EQ(Velreg("delete 'HKCU\\Environment'").exitCode, 0);
    ASSERT_EQ(Velreg("import '" + file + "'").exitCode, 0);
    EXPECT_EQ(Velreg("query 'HKCU\\Environment' TEMP").output,
              "    TEMP    REG_EXPAND_SZ    %USERPROFILE%\\Temp\n");

    const std::string bad = machine.Root() + "/bad.reg";
    std::ofstream(bad) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:zz\n";
    ToolRun refused = Velreg("import '" + bad + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("line 4:"), std::string::npos) << refused.output;
    EXPECT_EQ(Velreg("query 'HKCU\\X'").exitCode, 1);
}

}  // namespace
