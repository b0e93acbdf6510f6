// The velreg tool as a user runs it: exit codes, one-line messages, and files it writes and reads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/Sanitized.h"
#include "tests/support/TempMachine.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

class VelregTest : public ::testing::Test {
protected:
    // `shell` goes before the command in the same shell (limits for the run, say).
    ToolRun Velreg(const std::string& arguments, const std::string& shell = "")
    {
        const std::string command = "cd '" + machine.Root() + "' && " + shell + std::string(VEL_BIN_DIR) +
                                    "/velreg --machine '" + machine.Root() + "' " + arguments + " 2>&1";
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Guards that input errors are one-line messages naming what is wrong: a directory given to
// import (it aborted with an uncaught exception), a mistyped root given to export (it wrote the
// whole registry to a file of that name and exited 0), and a NUL inside a key or value name of
// an imported file (it was cut off silently, so another key was written).
TEST_F(VelregTest, BadInputIsRefusedWithAMessage)
{
    ToolRun directory = Velreg("import '" + machine.Root() + "'");
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_NE(directory.output.find("is a directory"), std::string::npos) << directory.output;

    // A pipe is refused before it is opened (opening it waited for a writer for ever).
    const std::string fifo = machine.Root() + "/pipe.reg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ToolRun pipe = Velreg("import '" + fifo + "'");
    EXPECT_EQ(pipe.exitCode, 1);
    EXPECT_NE(pipe.output.find("pipe.reg: cannot be read: not a regular file"), std::string::npos) << pipe.output;

    ToolRun mistyped = Velreg("export 'HKLMX\\Software'");
    EXPECT_EQ(mistyped.exitCode, 1);
    EXPECT_NE(mistyped.output.find("HKLMX\\Software: not a registry key path"), std::string::npos) << mistyped.output;
    EXPECT_FALSE(machine.HostExists("HKLMX\\Software"));

    const struct {
        std::string body;
        const char* line;
    } nulNames[] = {
        {std::string("[HKEY_CURRENT_USER\\A\0B]\n\"v\"=\"1\"\n", 28), "line 3: "},
        {std::string("[HKEY_CURRENT_USER\\A]\n\"v\0w\"=\"1\"\n", 27), "line 4: "},
    };
    for (const auto& c : nulNames) {
        const std::string file = machine.Root() + "/nul.reg";
        std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n" << c.body;
        ToolRun refused = Velreg("import '" + file + "'");
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.output.find(c.line), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("name with a NUL character"), std::string::npos) << refused.output;
        EXPECT_EQ(Velreg("query 'HKCU\\A'").exitCode, 1);
    }
}

// Guards against a partial export without a reason: a write that fails (here the file-size limit
// of the process, as a full disk would) leaves the existing file as it was, no temporary file,
// and a message naming the file and the system's reason.
TEST_F(VelregTest, FailedExportLeavesTheOldFile)
{
    // The limit (in blocks of 512 or 1024 bytes) leaves room for the registry's own files.
    for (const char* name : {"A", "B", "C"})
        ASSERT_EQ(Velreg("set 'HKLM\\Software\\Big' " + std::string(name) + " REG_BINARY " + std::string(100000, 'a')).exitCode, 0);
    std::filesystem::create_directories(machine.Root() + "/out");
    const std::string file = machine.Root() + "/out/all.reg";
    std::ofstream(file) << "the previous export";
    ToolRun failed = Velreg("export '" + file + "'", "trap '' XFSZ; ulimit -f 256; ");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.output.find(file + ": cannot be written: File too large"), std::string::npos) << failed.output;
    EXPECT_EQ(ReadFile(file), "the previous export");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(machine.Root() + "/out"))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// Guards the usage error's exit code: a command given too few or too many arguments says what it
// needs and exits 2, as an unknown command does, not 1 as a failure of the registry would.
TEST_F(VelregTest, WrongArgumentsAreAUsageError)
{
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"query", "query needs KEY [NAME]"},
        {"query 'HKLM\\Software' a b", "query needs KEY [NAME]"},
        {"set 'HKLM\\Software' v REG_SZ", "set needs KEY NAME TYPE DATA"},
        {"delete", "delete needs KEY [NAME]"},
        {"deny-write", "deny-write needs KEY"},
        {"import", "import needs FILE.reg"},
        {"export 'HKLM\\Software' out.reg --text", "export needs [KEY] [FILE] or [KEY] --text"},
        {"frobnicate", "unknown command frobnicate"},
    };
    for (const auto& c : cases) {
        ToolRun run = Velreg(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.args << " -> " << run.output;
    }
    EXPECT_FALSE(machine.HostExists("out.reg"));
}

// Guards that an export never renames its file over a pipe or device: run as root, an export to
// /dev/null put a plain file in place of the system's /dev/null.
TEST_F(VelregTest, ExportToAPipeIsRefused)
{
    const std::string pipe = machine.Root() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ToolRun refused = Velreg("export 'HKLM\\Software' '" + pipe + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find(pipe + ": cannot be written: not a regular file"), std::string::npos) << refused.output;
    struct stat st {};
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

#if !VEL_TEST_SANITIZED
// Largest resident size of a finished child, in KiB.
long ChildPeakKiB(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Guards the memory of an import: it takes about the file once more and the registry's page cache
// (16 MiB), not ten times the file (a 100 MB file took 1.1 GB). Measured against the import of a
// tiny file, on a file of 6 MB of short values, the shape for which a parsed document costs most
// per byte.
TEST_F(VelregTest, ImportMemoryStaysNearTheFileSize)
{
    const std::string tiny = machine.Root() + "/tiny.reg";
    std::ofstream(tiny) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\T]\n\"v\"=\"1\"\n";
    const std::string big = machine.Root() + "/big.reg";
    size_t size = 0;
    {
        std::ofstream out(big);
        out << "REGEDIT4\n\n";
        for (int i = 0; size < 6u << 20; ++i) {
            std::string line;
            if (i % 100 == 0)
                line = "[HKEY_CURRENT_USER\\Big\\K" + std::to_string(i / 100) + "]\n";
            line += "\"v" + std::to_string(i) + "\"=\"x\"\n";
            out << line;
            size += line.size();
        }
    }
    const std::string tool = std::string(VEL_BIN_DIR) + "/velreg --machine '" + machine.Root() + "' import ";
    const long base = ChildPeakKiB(tool + "'" + tiny + "'");
    const long peak = ChildPeakKiB(tool + "'" + big + "'");
    ASSERT_GT(base, 0);
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - base, static_cast<long>(2 * size / 1024 + 20 * 1024)) << "peak " << peak << " KiB, base " << base << " KiB";
}
#endif

}  // namespace
