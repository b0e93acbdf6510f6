// Registry access by full path: creating, writing, counting and reading, also from two processes at once.
#include "src/registry/RegistryFunctions.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/win/WinReg.h"
#include "src/registry/CRegistry.h"
#include "src/registry/CoreRegistry.h"
#include "src/registry/RegLastError.h"
#include "tests/support/TempMachine.h"

namespace {

class RegistryFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { RegLastError = 0; }

    // The type and raw bytes of a value ("" when it is missing).
    static std::string Raw(const char* subkey, const char* name, DWORD& type)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != 0)
            return "";
        char data[256] = {};
        DWORD size = sizeof data;
        const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        return status == 0 ? std::string(data, size) : "";
    }

    vel::test::TempMachine machine;
};

// Guards: a write creates the whole path, replaces a value of another type,
// "Int" is a number, an unknown type creates the key and writes nothing;
// "INT" data follow atoi (-5, no digits is 0).
TEST_F(RegistryFunctionsTest, WriteRegValue)
{
    EXPECT_EQ(WriteRegValue("HKEY_LOCAL_MACHINE\\Software\\Maker\\Mod", "Path", "C:\\x", "STR"), 0);
    DWORD type = 0;
    EXPECT_EQ(Raw("Software\\Maker\\Mod", "Path", type), std::string("C:\\x\0", 5));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(RegLastError, 2);  // the expected OpenKey failure before the key was created

    EXPECT_EQ(WriteRegValue("hkey_local_machine\\software\\maker\\mod", "PATH", "13", "Int"), 0);
    EXPECT_EQ(Raw("Software\\Maker\\Mod", "Path", type), std::string("\x0d\0\0\0", 4));
    EXPECT_EQ(type, REG_DWORD);

    const struct {
        const char* data;
        int32_t value;
    } numbers[] = {{"-5", -5}, {"abc", 0}, {"  42xyz", 42}, {"", 0}, {"99999999999", INT32_MAX}};
    for (const auto& n : numbers) {
        ASSERT_EQ(WriteRegValue("HKEY_LOCAL_MACHINE\\Software\\Maker\\Mod", "N", n.data, "INT"), 0);
        CString text;
        ASSERT_EQ(ReadRegValue("HKEY_LOCAL_MACHINE\\Software\\Maker\\Mod", "N", text, "INT"), 0);
        EXPECT_EQ(std::atoi(text), n.value) << n.data;
    }

    EXPECT_EQ(WriteRegValue("HKEY_LOCAL_MACHINE\\Software\\Maker\\Other", "V", "x", ""), 0);
    EXPECT_EQ(CreateRegKey("HKEY_LOCAL_MACHINE\\Software\\Maker\\Other"), 0);
    EXPECT_EQ(Raw("Software\\Maker\\Other", "V", type), "");
}

// Guards: reading gives the text, "0" and -1 for a missing number, an empty
// text and -1 for a missing string, and leaves the text alone for an unknown type.
TEST_F(RegistryFunctionsTest, ReadRegValue)
{
    ASSERT_EQ(WriteRegValue("HKEY_CURRENT_USER\\Velmorix", "Owner", "Ann", "STR"), 0);
    CString text = "before";
    EXPECT_EQ(ReadRegValue("HKEY_CURRENT_USER\\Velmorix", "Owner", text, "str"), 0);
    EXPECT_STREQ(text, "Ann");
    EXPECT_EQ(ReadRegValue("HKEY_CURRENT_USER\\Velmorix", "Missing", text, "INT"), -1);
    EXPECT_STREQ(text, "0");
    text = "x";
    EXPECT_EQ(ReadRegValue("HKEY_CURRENT_USER\\Velmorix", "Missing", text, "STR"), -1);
    EXPECT_TRUE(text.IsEmpty());
    text = "kept";
    EXPECT_EQ(ReadRegValue("HKEY_CURRENT_USER\\Velmorix", "Owner", text, "BIN"), 0);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(ReadRegValue("HKEY_CURRENT_USER\\Nothing", "Owner", text, "STR"), -1);
}

// Guards: invalid paths are refused by all four without touching the
// registry; a root with an empty subkey path is the root itself.
TEST_F(RegistryFunctionsTest, InvalidPaths)
{
    CString text;
    for (const char* path : {"HKEY_CURRENT_CONFIG\\System", "HKEY_LOCAL_MACHINE", "HKLM\\Software"}) {
        EXPECT_EQ(CreateRegKey(path), -1) << path;
        EXPECT_EQ(WriteRegValue(path, "a", "b", "STR"), -1) << path;
        EXPECT_EQ(IncrementRegCounter(path, "a"), -1) << path;
        EXPECT_EQ(ReadRegValue(path, "a", text, "STR"), -1) << path;
    }
    EXPECT_EQ(RegLastError, 0);
    EXPECT_EQ(CreateRegKey("HKEY_LOCAL_MACHINE\\"), 0);
}

// Guards: a missing count becomes 1, a REG_DWORD 4 becomes 5; a key that
// cannot be written makes the write functions fail.
TEST_F(RegistryFunctionsTest, IncrementRegCounter)
{
    const CString shared = CoreSharedPath("R15.0", "ACAD-1:409") + "\\" + CoreMainSubkey;
    EXPECT_EQ(IncrementRegCounter(shared, OwnerNameValue), 0);
    CString text;
    ASSERT_EQ(ReadRegValue(shared, OwnerNameValue, text, "INT"), 0);
    EXPECT_STREQ(text, "1");
    ASSERT_EQ(WriteRegValue(shared, OwnerCompanyValue, "4", "INT"), 0);
    EXPECT_EQ(IncrementRegCounter(shared, OwnerCompanyValue), 0);
    ASSERT_EQ(ReadRegValue(shared, OwnerCompanyValue, text, "INT"), 0);
    EXPECT_STREQ(text, "5");

    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmorix", FALSE), 0L);
    EXPECT_EQ(IncrementRegCounter(shared, OwnerCompanyValue), -1);
    EXPECT_EQ(WriteRegValue(CoreSettingsPath("R15.0", "ACAD-1:409"), "x", "y", "STR"), -1);
    EXPECT_EQ(RegLastError, 5);
    ASSERT_EQ(ReadRegValue(shared, OwnerCompanyValue, text, "INT"), 0);
    EXPECT_STREQ(text, "5");
}

// Guards: two processes that raise the same count 1,000 times each lose no
// update (the read and the write are one step of the machine's registry).
TEST_F(RegistryFunctionsTest, TwoProcessesCountWithoutLoss)
{
    constexpr int Rounds = 1000;
    const char* path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\Count";
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < Rounds; ++i)
                failures += IncrementRegCounter(path, "Uses") != 0;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CString text;
    ASSERT_EQ(ReadRegValue(path, "Uses", text, "INT"), 0);
    EXPECT_STREQ(text, "2000");
}

// Guards: threads of one process share the registry connection; their
// counts are not lost either, and the store's locking holds under the thread checker.
TEST_F(RegistryFunctionsTest, TwoThreadsCountWithoutLossThreaded)
{
    constexpr int Rounds = 200;
    const char* path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\Threads";
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([path] {
            for (int i = 0; i < Rounds; ++i)
                IncrementRegCounter(path, "Uses");
        });
    }
    CString text;
    for (int i = 0; i < Rounds; ++i)
        ReadRegValue(path, "Uses", text, "INT");  // readers meanwhile
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(ReadRegValue(path, "Uses", text, "INT"), 0);
    EXPECT_STREQ(text, "400");
}

}  // namespace
