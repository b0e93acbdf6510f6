// CRegistry: path parsing, the open/create/read/write paths, and how failures reach Status and RegLastError.
#include "src/registry/CRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "src/registry/RegLastError.h"
#include "tests/support/TempMachine.h"

namespace {

class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegLastError = 0; }
    vel::test::TempMachine machine;
};

// Guards: the four root names in any case select their roots; a path without
// a backslash or with any other root (HKEY_CURRENT_CONFIG included) is
// invalid; the subkey is passed on unchanged, also when empty.
TEST(ParseRegistryPathTest, Cases)
{
    struct Case {
        const char* path;
        bool valid;
        HKEY root;
        const char* subkey;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\X", true, HKEY_LOCAL_MACHINE, "Software\\X"},
        {"hkey_local_machine\\a", true, HKEY_LOCAL_MACHINE, "a"},
        {"HKEY_CLASSES_ROOT\\.txt", true, HKEY_CLASSES_ROOT, ".txt"},
        {"Hkey_Current_User\\Env", true, HKEY_CURRENT_USER, "Env"},
        {"HKEY_USERS\\.DEFAULT", true, HKEY_USERS, ".DEFAULT"},
        {"HKEY_LOCAL_MACHINE\\", true, HKEY_LOCAL_MACHINE, ""},
        {"HKEY_LOCAL_MACHINE\\\\a\\\\b", true, HKEY_LOCAL_MACHINE, "\\a\\\\b"},
        {"HKEY_LOCAL_MACHINE", false, nullptr, ""},
        {"HKEY_CURRENT_CONFIG\\System", false, nullptr, ""},
        {"HKEY_DYN_DATA\\x", false, nullptr, ""},
        {"HKLM\\Software", false, nullptr, ""},
        {"\\Software", false, nullptr, ""},
        {"", false, nullptr, ""},
    };
    for (const Case& c : cases) {
        HKEY root = nullptr;
        CString subkey;
        EXPECT_EQ(ParseRegistryPath(c.path, root, subkey), c.valid) << c.path;
        if (c.valid) {
            EXPECT_EQ(root, c.root) << c.path;
            EXPECT_STREQ(subkey, c.subkey) << c.path;
        }
    }
    HKEY root = nullptr;
    CString subkey;
    EXPECT_FALSE(ParseRegistryPath(nullptr, root, subkey));
}

// Guards: the object is a CObject whose run-time class is named "CRegistry".
TEST(CRegistryClassTest, RunTimeClass)
{
    CRegistry registry;
    const CObject& object = registry;
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "CRegistry");
    EXPECT_TRUE(object.IsKindOf(&CObject::classCObject));
    EXPECT_EQ(object.GetRuntimeClass()->m_pfnCreateObject, nullptr);
}

// Guards: ConnectRoot refuses HKEY_CURRENT_USER on a named computer with 6,
// and without one names the local computer and the root.
TEST_F(CRegistryTest, ConnectRoot)
{
    CRegistry remote;
    EXPECT_FALSE(remote.ConnectRoot(HKEY_CURRENT_USER, "OTHER"));
    EXPECT_EQ(remote.LastStatus(), 6);
    EXPECT_EQ(RegLastError, 6);

    CRegistry local;
    ASSERT_TRUE(local.ConnectRoot(HKEY_CURRENT_USER, nullptr));
    CString name;
    local.MachineName(name);
    EXPECT_FALSE(name.IsEmpty());
    local.RootName(name);
    EXPECT_STREQ(name, "HKEY_CURRENT_USER");
    EXPECT_TRUE(local.CloseKey());
    local.RootName(name);
    EXPECT_TRUE(name.IsEmpty());
}

// Guards: the failure of an expected OpenKey stays in RegLastError after the
// CreateKey that follows succeeds; the key then exists with its whole path;
// an empty subkey path opens the root itself.
TEST_F(CRegistryTest, RegLastErrorSurvivesSuccess)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr));
    EXPECT_FALSE(registry.OpenKey("Software\\New\\Deep", KEY_WRITE));
    EXPECT_EQ(registry.LastStatus(), 2);
    EXPECT_TRUE(registry.CreateKey("Software\\New\\Deep", nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    EXPECT_EQ(registry.LastStatus(), 0);
    EXPECT_EQ(RegLastError, 2);
    EXPECT_TRUE(registry.OpenKey("Software\\New\\Deep", KEY_READ));
    EXPECT_EQ(RegLastError, 2);

    EXPECT_TRUE(registry.OpenKey("", KEY_READ));
    EXPECT_GE(registry.SubkeyCount(), 1u);  // HKEY_LOCAL_MACHINE itself, with SOFTWARE
}

// Guards: the text read (a 2048-byte limit, a REG_DWORD read as its bytes up
// to the first zero, an empty text written as one zero byte), and the 32-bit
// read that keeps the caller's value on failure.
TEST_F(CRegistryTest, ReadAndWriteValues)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr));
    ASSERT_TRUE(registry.CreateKey("Software\\Values", nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    ASSERT_TRUE(registry.Write("Empty", ""));
    ASSERT_TRUE(registry.Write("Number", static_cast<DWORD>(0x00434241)));  // "ABC" then a zero byte
    const std::string exact(2047, 'x');
    const std::string tooLong(2048, 'y');
    ASSERT_TRUE(registry.Write("Exact", exact.c_str()));
    ASSERT_TRUE(registry.Write("TooLong", tooLong.c_str()));

    DWORD type = 0;
    BYTE data[8];
    DWORD size = sizeof data;
    ASSERT_TRUE(registry.ReadRaw("Empty", &type, data, &size));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 1u);

    CString text = "old";
    EXPECT_TRUE(registry.Read("Number", text));
    EXPECT_STREQ(text, "ABC");
    EXPECT_TRUE(registry.Read("Exact", text));
    EXPECT_EQ(text.GetLength(), 2047);
    EXPECT_FALSE(registry.Read("TooLong", text));
    EXPECT_EQ(registry.LastStatus(), 234);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(registry.Read("Missing", text));
    EXPECT_EQ(RegLastError, 2);

    DWORD value = 77;
    EXPECT_FALSE(registry.Read("Exact", value));  // more than four bytes
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(registry.Read("Number", value));
    EXPECT_EQ(value, 0x00434241u);

    EXPECT_FALSE(registry.Read(nullptr, value));
    EXPECT_EQ(RegLastError, 87);
}

// Guards: EnumSubkey past the last subkey fails with 259, which stays in
// RegLastError; SubkeyCount is the count of the last OpenKey.
TEST_F(CRegistryTest, EnumSubkeys)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr));
    for (const char* path : {"Software\\Enum\\b", "Software\\Enum\\A"})
        ASSERT_TRUE(registry.CreateKey(path, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    ASSERT_TRUE(registry.OpenKey("Software\\Enum", KEY_READ));
    ASSERT_EQ(registry.SubkeyCount(), 2u);
    CString name;
    CString keyClass;
    ASSERT_TRUE(registry.EnumSubkey(0, name, keyClass));
    EXPECT_STREQ(name, "A");
    EXPECT_FALSE(registry.EnumSubkey(registry.SubkeyCount(), name, keyClass));
    EXPECT_EQ(registry.LastStatus(), 259);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(RegLastError, 259);
}

// Guards: the multi-string, byte and value enumeration forms round-trip.
TEST_F(CRegistryTest, ListsAndBytes)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_USERS, nullptr));
    ASSERT_TRUE(registry.CreateKey(".DEFAULT\\Lists", nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    CStringList list;
    list.AddTail("one");
    list.AddTail("two");
    ASSERT_TRUE(registry.Write("Multi", list));
    CByteArray bytes;
    bytes.Add(0);
    bytes.Add(255);
    ASSERT_TRUE(registry.Write("Bytes", bytes));

    ASSERT_TRUE(registry.OpenKey(".DEFAULT\\Lists", KEY_READ));
    CStringList back;
    ASSERT_TRUE(registry.Read("Multi", back));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(back.Items().back(), "two");
    CByteArray bytesBack;
    ASSERT_TRUE(registry.Read("Bytes", bytesBack));
    ASSERT_EQ(bytesBack.GetSize(), 2);
    EXPECT_EQ(bytesBack[1], 255);

    CString name;
    DWORD type = 0;
    BYTE data[16];
    DWORD size = sizeof data;
    ASSERT_TRUE(registry.EnumValue(1, name, type, data, size));
    EXPECT_STREQ(name, "Bytes");
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 2u);
}

// Guards: DeleteKeyTree removes a whole tree, and ends with the status of a
// subkey that cannot be deleted instead of asking for it for ever.
TEST_F(CRegistryTest, DeleteKeyTree)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr));
    for (const char* path : {"Software\\Gone\\a\\b", "Software\\Gone\\c", "Software\\Stuck\\Locked\\x"})
        ASSERT_TRUE(registry.CreateKey(path, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Stuck\\Locked", FALSE), 0L);

    EXPECT_TRUE(registry.DeleteKeyTree("Software\\Gone"));
    EXPECT_FALSE(registry.OpenKey("Software\\Gone", KEY_READ));
    EXPECT_FALSE(registry.DeleteKeyTree("Software\\Stuck"));
    EXPECT_EQ(registry.LastStatus(), 5);
    EXPECT_EQ(RegLastError, 5);
}

// Guards: the operations this machine does not offer fail with a defined
// status, and the restore path leaves RegLastError alone when no privilege can be had.
TEST_F(CRegistryTest, UnofferedOperations)
{
    CRegistry registry;
    ASSERT_TRUE(registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr));
    ASSERT_TRUE(registry.OpenKey("SOFTWARE", KEY_ALL_ACCESS));
    EXPECT_FALSE(registry.SaveKey("C:\\hive", nullptr));
    EXPECT_EQ(registry.LastStatus(), 120);
    RegLastError = 0;
    EXPECT_FALSE(registry.RestoreKey("C:\\hive", 0));
    EXPECT_EQ(registry.LastStatus(), 120);
    EXPECT_EQ(RegLastError, 0);
    EXPECT_FALSE(registry.WatchKey(nullptr, REG_NOTIFY_CHANGE_NAME, FALSE, FALSE));
    EXPECT_FALSE(registry.LoadHive("x", nullptr));
    EXPECT_EQ(registry.LastStatus(), 87);
}

}  // namespace
