// Enumeration of subkeys and values by index: each index means the same entry however the calls come.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinReg.h"
#include "tests/support/TempMachine.h"

extern char** environ;

namespace {

class EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Enum", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                                 nullptr),
                  0L);
    }
    void TearDown() override { RegCloseKey(m_key); }

    void AddKey(const std::string& name)
    {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyEx(m_key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), 0L);
        RegCloseKey(sub);
    }
    void AddValue(const std::string& name)
    {
        const DWORD one = 1;
        ASSERT_EQ(RegSetValueEx(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0L);
    }
    std::string KeyAt(DWORD index)
    {
        char name[256];
        DWORD length = sizeof name;
        const LONG status = RegEnumKeyEx(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        return status == 0 ? std::string(name, length) : Failed(status);
    }
    std::string ValueAt(DWORD index)
    {
        char name[256];
        DWORD length = sizeof name;
        const LONG status = RegEnumValue(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        return status == 0 ? std::string(name, length) : Failed(status);
    }
    // "#" and the status of a failed call (GCC 12 at -O3 misreads chains of + on temporaries).
    static std::string Failed(LONG status)
    {
        std::string text(1, '#');
        text.append(std::to_string(status));
        return text;
    }
    static std::string Named(char letter, int number)
    {
        std::string text(1, letter);
        text.append(std::to_string(number));
        return text;
    }
    // The same change made by another process (velreg), which this connection only sees in the database.
    void VelregSet(const std::string& key, const std::string& name)
    {
        const std::string tool = std::string(VEL_BIN_DIR) + "/velreg";
        std::vector<std::string> args = {tool, "--machine", machine.Root(), "set", key, name, "REG_DWORD", "1"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    vel::test::TempMachine machine;
    HKEY m_key = nullptr;
};

// Guards the enumeration that continues from the last name seen: in order, it gives exactly
// the entries of counting from the start, and any change in between (ours or another
// process's), a repeated index or a jump gives what that index means at that moment.
TEST_F(EnumerationTest, SubkeysByIndexAsCountedFromTheStart)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back(Named('k', (i * 37) % 300));
        AddKey(names.back());
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (DWORD i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(KeyAt(i), sorted[i]) << i;
    EXPECT_EQ(KeyAt(300), "#259");

    EXPECT_EQ(KeyAt(10), sorted[10]);
    EXPECT_EQ(KeyAt(10), sorted[10]);  // asked again, as after ERROR_MORE_DATA
    EXPECT_EQ(KeyAt(5), sorted[5]);    // backwards
    AddKey("a-first");                 // sorts before every other: each index moves by one
    EXPECT_EQ(KeyAt(6), sorted[5]);
    EXPECT_EQ(KeyAt(7), sorted[6]);
    VelregSet("HKLM\\Software\\Enum\\a-second", "x");
    EXPECT_EQ(KeyAt(8), sorted[6]);
    ASSERT_EQ(RegDeleteKey(m_key, sorted[7].c_str()), 0L);
    EXPECT_EQ(KeyAt(9), sorted[8]);
}

TEST_F(EnumerationTest, ValuesByIndexInOrderOfWriting)
{
    for (int i = 0; i < 200; ++i)
        AddValue(Named('v', 199 - i));
    for (DWORD i = 0; i < 200; ++i)
        ASSERT_EQ(ValueAt(i), Named('v', 199 - static_cast<int>(i))) << i;
    EXPECT_EQ(ValueAt(200), "#259");

    EXPECT_EQ(ValueAt(3), "v196");
    ASSERT_EQ(RegDeleteValue(m_key, "v198"), 0L);
    EXPECT_EQ(ValueAt(4), "v194");
    VelregSet("HKLM\\Software\\Enum", "v199-again");  // rewrites nothing of the order; a new one comes last
    EXPECT_EQ(ValueAt(5), "v193");
    EXPECT_EQ(ValueAt(199), "v199-again");
    // Two keys enumerated in turn keep their places.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other,
                             nullptr),
              0L);
    const DWORD one = 1;
    RegSetValueEx(other, "o0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueEx(other, "o1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    char name[64];
    for (DWORD i = 0; i < 2; ++i) {
        EXPECT_EQ(ValueAt(i), i == 0 ? "v199" : "v197");
        DWORD length = sizeof name;
        ASSERT_EQ(RegEnumValue(other, i, name, &length, nullptr, nullptr, nullptr, nullptr), 0L);
        EXPECT_EQ(std::string(name), Named('o', static_cast<int>(i)));
    }
    RegCloseKey(other);
}

}  // namespace
