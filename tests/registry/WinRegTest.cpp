// The registry functions over the machine's store: names, types, size rules, statuses and the store itself.
#include "platform/win/WinReg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempMachine.h"

namespace {

class WinRegTest : public ::testing::Test {
protected:
    vel::test::TempMachine machine;

    HKEY Create(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0L) << path;
        return key;
    }
    void SetString(HKEY key, const char* name, const char* text)
    {
        ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1)),
                  0L);
    }
    std::string ReadFileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Guards: names compared without regard to case (also accented letters), but
// kept as first written; a second create opens the same key.
TEST_F(WinRegTest, NamesIgnoreCaseAndKeepFirstSpelling)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\M\xe9nager\\Tool");
    SetString(key, "Path", "one");
    SetString(key, "PATH", "two");  // same value
    RegCloseKey(key);

    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\M\xc9NAGER\\tool", 0, nullptr, 0, KEY_READ, nullptr,
                             &again, &disposition),
              0L);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    char name[64];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    char data[64];
    DWORD size = sizeof data;
    ASSERT_EQ(RegEnumValue(again, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), 0L);
    EXPECT_STREQ(name, "Path");
    EXPECT_STREQ(data, "two");
    EXPECT_EQ(RegEnumValue(again, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), 259L);
    RegCloseKey(again);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software", 0, KEY_READ, &parent), 0L);
    nameLength = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(parent, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), 0L);
    EXPECT_STREQ(name, "M\xe9nager");
    RegCloseKey(parent);
}

// Guards: subkeys in case-insensitive name order (upper-case folding, so "_"
// sorts after letters), values in creation order even when rewritten.
TEST_F(WinRegTest, EnumerationOrder)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Order");
    for (const char* sub : {"beta", "Alpha", "_under", "GAMMA"})
        RegCloseKey(Create(key, sub));
    for (const char* value : {"z", "a", "m"})
        SetString(key, value, value);
    SetString(key, "A", "again");

    std::vector<std::string> subkeys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        const LONG status = RegEnumKey(key, i, name, sizeof name);
        if (status == 259)
            break;
        ASSERT_EQ(status, 0L);
        subkeys.push_back(name);
    }
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "beta", "GAMMA", "_under"}));

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        const LONG status = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == 259)
            break;
        ASSERT_EQ(status, 0L);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));
    RegCloseKey(key);
}

// Guards: the size rules of a query (null data gives the size, a small buffer
// ERROR_MORE_DATA with the size needed and the type, missing value 2), and
// that data of any type come back byte for byte.
TEST_F(WinRegTest, QuerySizeRules)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
    SetString(key, "Text", "hello");
    const BYTE odd[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueEx(key, "Odd", 0, 0x1234, odd, 3), 0L);
    ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), 0L);
    EXPECT_EQ(RegSetValueEx(key, "Bad", 0, REG_BINARY, nullptr, 4), 87L);

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueEx(key, "text", nullptr, &type, nullptr, &size), 0L);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);  // the terminating zero counts

    char small[3];
    size = sizeof small;
    type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), 234L);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);

    BYTE data[8] = {};
    size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(key, "Odd", nullptr, &type, data, &size), 0L);
    EXPECT_EQ(type, 0x1234u);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[2], 3);

    size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, data, &size), 0L);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, data, &size), 2L);
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, data, nullptr), 87L);
    RegCloseKey(key);
}

// Guards: the statuses of bad handles, missing keys, access rights and
// deletions (a key with subkeys is refused as on Windows NT), and the
// behaviour of a handle whose key was deleted behind it.
TEST_F(WinRegTest, StatusCodes)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "No\\Such\\Key", 0, KEY_READ, &key), 2L);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x4321), "x", 0, KEY_READ, &key), 6L);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4321)), 6L);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), 0L);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &key), static_cast<LONG>(ERROR_BAD_PATHNAME));

    HKEY tree = Create(HKEY_LOCAL_MACHINE, "Software\\Tree\\Leaf");
    RegCloseKey(tree);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree"), 5L);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree\\None"), 2L);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tree\\Leaf", 0, KEY_READ, &reader), 0L);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(reader, "v", 0, REG_DWORD, one, 4), 5L);  // opened for reading only
    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tree\\Leaf", 0, KEY_WRITE, &writer), 0L);
    EXPECT_EQ(RegQueryValueEx(writer, "v", nullptr, nullptr, nullptr, nullptr), 5L);  // no query right

    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree\\Leaf"), 0L);
    EXPECT_EQ(RegQueryValueEx(reader, "v", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_KEY_DELETED));
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tree"), 0L);
    EXPECT_EQ(RegCloseKey(reader), 0L);
    EXPECT_EQ(RegCloseKey(reader), 6L);
    RegCloseKey(writer);
    EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, "none"), 2L);
}

// Guards: RegQueryInfoKey counts and maxima (names in characters, data in
// bytes), and last-write times that move when a value is written.
TEST_F(WinRegTest, InfoCountsAndWriteTime)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Info");
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, "LongerName", 0, const_cast<LPSTR>("Cls"), 0, KEY_ALL_ACCESS, nullptr, &child,
                             nullptr),
              0L);
    RegCloseKey(child);
    RegCloseKey(Create(key, "B"));
    SetString(key, "ValueName", "0123456789");
    SetString(key, "V", "x");

    DWORD subkeys = 0, maxSub = 0, maxClass = 0, values = 0, maxName = 0, maxData = 0, security = 9;
    FILETIME before = {};
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, &maxClass, &values, &maxName,
                              &maxData, &security, &before),
              0L);
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(maxSub, 10u);
    EXPECT_EQ(maxClass, 3u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 9u);
    EXPECT_EQ(maxData, 11u);
    EXPECT_EQ(security, 0u);
    EXPECT_NE(before.dwHighDateTime, 0u);

    SetString(key, "Later", "y");
    FILETIME after = {};
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, &after),
              0L);
    const auto asNumber = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    EXPECT_GT(asNumber(after), asNumber(before));
    RegCloseKey(key);
}

// Guards: HKEY_CLASSES_ROOT shows HKEY_LOCAL_MACHINE\SOFTWARE\Classes; every
// predefined root can be opened; a remote computer is refused.
TEST_F(WinRegTest, PredefinedRoots)
{
    HKEY key = Create(HKEY_CLASSES_ROOT, ".vel");
    SetString(key, "", "Velmorix.File");
    RegCloseKey(key);
    HKEY view = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\.VEL", 0, KEY_READ, &view), 0L);
    char data[32];
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(view, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), 0L);
    EXPECT_STREQ(data, "Velmorix.File");
    RegCloseKey(view);

    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG,
                      HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA}) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyEx(root, "", 0, KEY_READ, &opened), 0L);
        RegCloseKey(opened);
    }
    HKEY remote = nullptr;
    EXPECT_EQ(RegConnectRegistry("\\\\ELSEWHERE-HOST", HKEY_LOCAL_MACHINE, &remote), static_cast<LONG>(ERROR_BAD_NETPATH));
    char computer[32];
    DWORD length = sizeof computer;
    ASSERT_TRUE(GetComputerName(computer, &length));
    EXPECT_EQ(RegConnectRegistry(computer, HKEY_LOCAL_MACHINE, &remote), 0L);
}

// Guards: a key marked not writable refuses, with its subtree, every write
// and write-access open with 5, and reading still works; allow-write undoes it.
TEST_F(WinRegTest, DenyWriteSubtree)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Locked\\Inner");
    SetString(key, "v", "x");
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Locked", FALSE), 0L);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(key, "v", 0, REG_DWORD, one, 4), 5L);  // handle opened before the mark
    EXPECT_EQ(RegDeleteValue(key, "v"), 5L);
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked\\Inner", 0, KEY_WRITE, &opened), 5L);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &opened, nullptr),
              5L);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Locked\\Inner"), 5L);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked\\Inner", 0, KEY_READ, &opened), 0L);
    EXPECT_EQ(RegQueryValueEx(opened, "v", nullptr, nullptr, nullptr, nullptr), 0L);
    RegCloseKey(opened);

    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Locked", TRUE), 0L);
    EXPECT_EQ(RegSetValueEx(key, "v", 0, REG_DWORD, one, 4), 0L);
    RegCloseKey(key);
}

// Guards: an explicit transaction that is ended without commit leaves nothing behind.
TEST_F(WinRegTest, TransactionRollsBack)
{
    ASSERT_EQ(RegBeginTransaction(), 0L);
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Undone");
    RegCloseKey(key);
    ASSERT_EQ(RegEndTransaction(FALSE), 0L);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Undone", 0, KEY_READ, &key), 2L);
    EXPECT_EQ(RegEndTransaction(TRUE), static_cast<LONG>(ERROR_INVALID_FUNCTION));
}

// Guards: inside one explicit transaction, where keys found by name are remembered, a key that
// was opened and then deleted or marked not writable is seen as it is now, not as it was found.
TEST_F(WinRegTest, KeysFoundInATransactionFollowItsChanges)
{
    ASSERT_EQ(RegBeginTransaction(), 0L);
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Kept\\Gone");
    RegCloseKey(key);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept\\Gone", 0, KEY_WRITE, &opened), 0L);
    RegCloseKey(opened);
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Kept\\Gone"), 0L);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept\\Gone", 0, KEY_READ, &opened), 2L);

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_WRITE, &opened), 0L);
    RegCloseKey(opened);
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Kept", FALSE), 0L);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_WRITE, &opened), 5L);
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Kept", TRUE), 0L);
    ASSERT_EQ(RegEndTransaction(TRUE), 0L);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept\\Gone", 0, KEY_READ, &opened), 2L);
}

// Guards: a registry.db that is not a SQLite file, or a SQLite file of some
// other program, is reported by every call with ERROR_BADDB and a message,
// and is never replaced by a fresh registry.
TEST_F(WinRegTest, DamagedDatabaseIsReportedNotRecreated)
{
    const std::string path = machine.Root() + "/registry.db";
    const std::string garbage(8192, 'x');
    {
        std::ofstream out(path, std::ios::binary);
        out << garbage;
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), static_cast<LONG>(ERROR_BADDB));
    EXPECT_NE(RegStoreMessage().find("registry.db"), std::string::npos);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<LONG>(ERROR_BADDB));
    EXPECT_EQ(RegConnectRegistry(nullptr, HKEY_LOCAL_MACHINE, &key), static_cast<LONG>(ERROR_BADDB));
    EXPECT_TRUE(ReadFileBytes(path) == garbage);

    // A SQLite database of another program.
    vel::test::TempMachine other;
    const std::string foreign = other.Root() + "/registry.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string before = ReadFileBytes(foreign);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), static_cast<LONG>(ERROR_BADDB));
    EXPECT_NE(RegStoreMessage().find("not a registry database"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(foreign) == before);
}

}  // namespace
