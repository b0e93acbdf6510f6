// Registry files: the editor's formats read and written, round trips, refused files and all-or-nothing imports.
#include "platform/win/RegFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win/RegFileWriter.h"
#include "tests/support/TempMachine.h"

namespace {

using win::RegFileDocument;

// UTF-16LE with byte-order mark and CR LF, as the editor saves version 5 files.
std::string Utf16File(const std::string& utf8)
{
    return win::EncodeRegFile(utf8);
}

// A text with its terminating zero, as a REG_SZ stores it.
std::string Sz(const std::string& text)
{
    return text + '\0';
}

std::string ExportAll()
{
    std::string text;
    std::string error;
    EXPECT_TRUE(win::ExportRegText("", text, error)) << error;
    return text;
}

bool Import(const std::string& bytes, std::string& error)
{
    RegFileDocument document;
    return win::ParseRegFile(bytes, document, error) && win::ApplyRegFile(document, error);
}

std::string Value(HKEY root, const char* subkey, const char* name, DWORD& type)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
        return "<no key>";
    char data[512];
    DWORD size = sizeof data;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == 0 ? std::string(data, size) : "<none>";
}

// A version 5 file with every kind of line the editor writes or reads.
const char* const Version5Text =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; a comment\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\R15.0\\ACAD-1:409]\n"
    "\"VelmorixLocation\"=\"C:\\\\Programme\\\\Velmorix \\\"Core\\\"\"\n"
    "@=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Path\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\n"
    "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\n"
    "  2f\n"
    "\"None\"=hex(0):\n"
    "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\.vel]\n"
    "@=\"Velmorix.File\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Gone]\n"
    "\"x\"=\"y\"\n"
    "\"drop\"=\"z\"\n"
    "\"drop\"=-\n"
    "\n"
    "[-HKEY_CURRENT_USER\\Gone]\n"
    "\n"
    "[HKEY_USERS\\.DEFAULT\\Empty]\n";

// Guards: a version 5 file is read with its escapes, UTF-16 string data,
// continuations and deletions; exporting, re-importing into an empty machine
// and exporting again gives the same text.
TEST(RegFileTest, Version5RoundTrip)
{
    std::string first;
    {
        vel::test::TempMachine machine;
        std::string error;
        ASSERT_TRUE(Import(Utf16File(Version5Text), error)) << error;
        DWORD type = 0;
        const char* core = "SOFTWARE\\Velmorix\\R15.0\\ACAD-1:409";
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "VelmorixLocation", type),
                  Sz("C:\\Programme\\Velmorix \"Core\""));
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "", type), Sz("Gr\xfc\xdf" "e \x80"));
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "Path", type), std::string("%PATH%\0", 7));
        EXPECT_EQ(type, REG_EXPAND_SZ);
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "List", type), std::string("a\0b\0\0", 5));
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "Blob", type).size(), 48u);
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, core, "Quad", type).size(), 8u);
        EXPECT_EQ(type, REG_QWORD);
        EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.vel", "", type), Sz("Velmorix.File"));
        EXPECT_EQ(Value(HKEY_CURRENT_USER, "Gone", "x", type), "<no key>");
        first = ExportAll();
    }
    EXPECT_NE(first.find("\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
                         "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\n"
                         "  2f\n"),
              std::string::npos);
    EXPECT_NE(first.find("[HKEY_USERS\\.DEFAULT\\Empty]\n\n"), std::string::npos);
    vel::test::TempMachine empty;
    std::string error;
    ASSERT_TRUE(Import(Utf16File(first), error)) << error;
    EXPECT_EQ(ExportAll(), first);
}

// Guards: a REGEDIT4 file in the 8-bit code page keeps its hex(2) data as
// those bytes, and an 8-bit version 5 file reads its strings in the code page.
TEST(RegFileTest, EightBitFiles)
{
    vel::test::TempMachine machine;
    std::string error;
    ASSERT_TRUE(Import("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Old]\r\n\"Expand\"=hex(2):25,41,25,00\r\n"
                       "\"Name\"=\"M\xfcller\"\r\n",
                       error))
        << error;
    ASSERT_TRUE(Import("Windows Registry Editor Version 5.00\n[HKLM\\Software\\Old]\n\"Other\"=\"\xe9t\xe9\"\n", error))
        << error;
    DWORD type = 0;
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Old", "Expand", type), std::string("%A%\0", 4));
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Old", "Name", type), std::string("M\xfcller\0", 7));
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Old", "Other", type), std::string("\xe9t\xe9\0", 4));
}

// Guards: every malformed file is refused with the line of its fault, and
// nothing of a refused file reaches the registry, even its valid lines.
TEST(RegFileTest, MalformedFilesAreRefusedWithTheirLine)
{
    const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Partial]\n"
                             "\"ok\"=\"fine\"\n";  // lines 1 to 4
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {"", 1},
        {"Windows Registry Editor Version 4.00\n", 1},
        {"REGEDIT5\n[HKEY_LOCAL_MACHINE\\x]\n", 1},
        {"Windows Registry Editor Version 5.00\n\"early\"=\"x\"\n", 2},
        {head + "[HKEY_NOWHERE\\x]\n", 5},
        {head + "[HKEY_LOCAL_MACHINE\\x\n", 5},
        {head + "[HKEY_LOCAL_MACHINE\\x] tail\n", 5},
        {head + "\"name\"\"x\"\n", 5},
        {head + "\"name=\"x\"\n", 5},
        {head + "\"bad\"=\"a\\nb\"\n", 5},
        {head + "\"bad\"=\"unterminated\n", 5},
        {head + "\"n\"=dword:123456789\n", 5},
        {head + "\"n\"=dword:xyz\n", 5},
        {head + "\"n\"=dword:\n", 5},
        {head + "\"h\"=hex:01,02,zz\n", 5},
        {head + "\"h\"=hex:001,02\n", 5},
        {head + "\"h\"=hex:01,02,\n", 5},
        {head + "\"h\"=hex(2):41,00,42\n", 5},
        {head + "\"h\"=hex(123456789):00\n", 5},
        {head + "\"h\"=hex(x):00\n", 5},
        {head + "\"h\"=hex;00\n", 5},
        {head + "\"h\"=hex:01,\\\n  02,\\\n", 6},
        {head + "\"s\"=text\n", 5},
        {head + "garbage\n", 5},
        {head + "\"\"=\"empty name\"\n", 5},
        {head + "[-HKEY_LOCAL_MACHINE\\Software\\Partial]\n\"v\"=\"under a deletion\"\n", 6},
        {head + "[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n", 5},
        {head + "\"u\"=\"\xe2\x98\x83\"\n", 5},
        {"\xef\xbb\xbfWindows Registry Editor Version 5.00\n\n\xff\n", 3},
    };
    vel::test::TempMachine machine;
    for (const auto& c : cases) {
        for (bool utf16 : {false, true}) {
            // A character beyond the code page needs a Unicode file; a file with its own mark stays as it is.
            const bool needsUnicode = c.text.find("\xe2\x98\x83") != std::string::npos;
            const bool ownMark = c.text.rfind("\xef\xbb\xbf", 0) == 0;
            if ((utf16 && ownMark) || (!utf16 && needsUnicode))
                continue;
            const std::string bytes = utf16 ? Utf16File(c.text) : c.text;
            std::string error;
            EXPECT_FALSE(Import(bytes, error)) << c.text;
            EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << c.text << " -> " << error;
            HKEY key = nullptr;
            EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Partial", 0, KEY_READ, &key), 2L) << c.text;
        }
    }
}

// Guards: a file that parses but cannot be applied (a key not writable) is
// rolled back as a whole and names the line that failed.
TEST(RegFileTest, FailedImportChangesNothing)
{
    vel::test::TempMachine machine;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              0L);
    RegCloseKey(key);
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Locked", FALSE), 0L);
    const std::string before = ExportAll();
    std::string error;
    EXPECT_FALSE(Import("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\First]\n\"a\"=\"b\"\n\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Locked]\n\"c\"=\"d\"\n",
                        error));
    EXPECT_EQ(error.rfind("line 6:", 0), 0u) << error;
    EXPECT_NE(error.find("Access is denied"), std::string::npos) << error;
    EXPECT_EQ(ExportAll(), before);
}

// Guards: the exporter names keys as stored (whatever case the caller uses)
// and writes strings it cannot quote (no terminating zero, a line break) as hex(1).
TEST(RegFileTest, ExportOfOneKey)
{
    vel::test::TempMachine machine;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Stored\\Case", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0L);
    ASSERT_EQ(RegSetValueEx(key, "raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2), 0L);
    ASSERT_EQ(RegSetValueEx(key, "lines", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\nb"), 4), 0L);
    RegCloseKey(key);
    std::string text;
    std::string error;
    ASSERT_TRUE(win::ExportRegText("hkcu\\STORED\\case", text, error)) << error;
    EXPECT_EQ(text, "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\Stored\\Case]\n"
                    "\"raw\"=hex(1):61,00,62,00\n"
                    "\"lines\"=hex(1):61,00,0a,00,62,00,00,00\n\n");
    EXPECT_FALSE(win::ExportRegText("HKCU\\Missing", text, error));
}

}  // namespace
