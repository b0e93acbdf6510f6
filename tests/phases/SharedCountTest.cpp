// Tests of the shared-file counts: from missing to 1 and up, the key created, an unwritable key,
// and two processes counting the same file without losing a count.
#include "src/install/SharedCount.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/WinReg.h"
#include "src/registry/RegLastError.h"
#include "src/registry/RegistryFunctions.h"
#include "tests/support/TempMachine.h"

namespace {

const char* const SharedDllsPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

CString Count(const char* file)
{
    CString text;
    if (ReadRegValue(SharedDllsPath, file, text, "INT") != 0)
        return "missing";
    return text;
}

// Guards the count: a file counted for the first time gets 1 under its full path (the key is
// created when missing), each further call adds one; other files keep their own counts.
TEST(SharedCount, FromMissingToOneAndUp)
{
    vel::test::TempMachine machine;
    RegLastError = 0;
    EXPECT_EQ(IncrementSharedCount("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), 0);
    EXPECT_STREQ(Count("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), "1");
    EXPECT_NE(RegLastError, 0);  // the read of a count that did not exist yet
    EXPECT_EQ(IncrementSharedCount("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), 0);
    EXPECT_EQ(IncrementSharedCount("c:\\windows\\system32\\MYCOMMON.DLL"), 0);  // value names ignore case
    EXPECT_STREQ(Count("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), "3");

    ASSERT_EQ(WriteRegValue(SharedDllsPath, "C:\\Dest\\other.dll", "41", "INT"), 0);
    EXPECT_EQ(IncrementSharedCount("C:\\Dest\\other.dll"), 0);
    EXPECT_STREQ(Count("C:\\Dest\\other.dll"), "42");
    EXPECT_STREQ(Count("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), "3");

    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", FALSE), 0L);
    EXPECT_EQ(IncrementSharedCount("C:\\Dest\\other.dll"), -1);
    EXPECT_EQ(RegLastError, 5);
    EXPECT_STREQ(Count("C:\\Dest\\other.dll"), "42");
}

// Guards the one-step count: two installers raising the same file's count 300 times each end at 600.
TEST(SharedCount, TwoProcessesLoseNoCount)
{
    vel::test::TempMachine machine;
    constexpr int Rounds = 300;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < Rounds; ++i)
                failures += IncrementSharedCount("C:\\WINDOWS\\SYSTEM32\\mycommon.dll") != 0;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_STREQ(Count("C:\\WINDOWS\\SYSTEM32\\mycommon.dll"), "600");
}

}  // namespace
