// The core check of "Core.ver" and the reading of "Module.ver": versions compared as numbers, the release used for each key, bad files.
#include "src/host/CoreCheck.h"

#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;

constexpr const char* InstallError = "box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n";

class CoreCheckTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        AcadRelease = "R15.0";
        AcadRegisterId = "ACAD-1";
        AcadRegPath = "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1";
        DestDir = "stale";
        DestRegPath.Empty();
        SharedRegPath.Empty();
    }
    int Check(const std::string& coreVer)
    {
        machine.WriteHostFile("Core.ver", coreVer);
        return CheckCore("C:\\Core.ver");
    }
    int ReadModule(const std::string& moduleVer)
    {
        machine.WriteHostFile("Module.ver", moduleVer);
        return ReadModuleVer("C:\\Module.ver");
    }
};

// Guards: the installed version is compared with the required one as numbers,
// major first (4 10 0 is newer than 4 7 0); a found core fixes DestDir and the
// registry paths; an older one is message 22 with both versions.
TEST_F(CoreCheckTest, VersionsAreComparedAsNumbers)
{
    struct Case {
        const char* installed;
        bool accepted;
    };
    for (const Case& c : {Case{"4 7 0", true}, Case{"4 6 9", false}, Case{"5 0 0", true}, Case{"4 10 0", true},
                          Case{"  4\t8", true} /* the release number the text lacks counts as 0 */}) {
        SCOPED_TRACE(c.installed);
        AddCore("ACAD-1", c.installed);
        ScriptUi ui(c.accepted ? "" : "box caption \"Fehler\" OK\n");
        EXPECT_EQ(Check("Yes\r\nR15.0\r\n4 7 0\r\n"), c.accepted ? 1 : 0);
        EXPECT_EQ(DestDir, "C:\\Velmorix");
        EXPECT_EQ(DestRegPath, "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1");
        EXPECT_EQ(SharedRegPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1");
        if (!c.accepted) {
            EXPECT_TRUE(ui.Has("box owner=none flags=0x10 caption=\"Fehler\" text=\"Auf Ihrem Computer ist Velmorix "
                               "Core ver. 4.6.9 installiert,\\naber dieses Modul verlangt die Version  4.7.0\\nBitte "
                               "aktualisieren Sie das Velmorix Core.\\nDie neueste Version des Velmorix Core können "
                               "Sie kostenlos von www.velmorix.example herunterladen.\""))
                << ui.All();
        }
    }
}

// Guards: a required core that is missing (or whose "Version" holds no
// number) is message 21 with Core.ver's release; the core is looked up under
// that release while the registry paths use Acad.ver's.
TEST_F(CoreCheckTest, CoreReleaseAndMissingCore)
{
    {
        ScriptUi ui("box \"Velmorix für AutoCAD R15.1 nicht gefunden.\\nZuallererst müssen Sie Velmorix Core "
                    "installieren.\" caption \"Fehler\" OK\n");
        EXPECT_EQ(Check("No\nR15.1\n4 7 0\n"), 0);
    }
    AddCore("ACAD-1", "4 7 0", "R15.1", "C:\\Core151");
    {
        ScriptUi ui("");
        EXPECT_EQ(Check("No\nR15.1\n4 7 0\n"), 1);
        EXPECT_EQ(DestDir, "C:\\Core151");
        EXPECT_EQ(DestRegPath, "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1");
        EXPECT_EQ(SharedRegPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1");
    }
    AddCore("ACAD-1", "unknown", "R15.1", "C:\\Core151");
    ScriptUi ui("box \"Velmorix für AutoCAD R15.1 nicht gefunden\" OK\n");
    EXPECT_EQ(Check("No\nR15.1\n4 7 0\n"), 0);
}

// Guards: "NONE" in any case makes the core optional: found, it fixes DestDir
// without a message; not found, DestDir is empty and the check goes on.
TEST_F(CoreCheckTest, OptionalCore)
{
    {
        ScriptUi ui("");
        EXPECT_EQ(Check("none\nR15.0\n"), 1);
        EXPECT_EQ(DestDir, "");
        EXPECT_EQ(DestRegPath, "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1");
        DestDir = "stale";
        EXPECT_EQ(Check("NoNe"), 1);  // without line 2 nothing is looked up
        EXPECT_EQ(DestDir, "");
    }
    AddCore("ACAD-1", "1 0 0");
    ScriptUi ui("");
    EXPECT_EQ(Check("None\nR15.0\n99 0 0\n"), 1);  // line 3 is not read
    EXPECT_EQ(DestDir, "C:\\Velmorix");
}

// Guards: a missing, empty or malformed Core.ver stops with the installation
// error box: no line 2 or no number in line 3 for a required core, a line
// beyond 254 characters, a number beyond 32 bits.
TEST_F(CoreCheckTest, MalformedCoreVer)
{
    AddCore("ACAD-1", "4 7 0");
    const std::string tooLong(255, '4');
    for (const std::string& content :
         {std::string(), std::string("Yes\n"), std::string("Yes\nR15.0\n"), std::string("Yes\nR15.0\nx 7 0\n"),
          std::string("Yes\nR15.0\n4 99999999999 0\n"), "Yes\nR15.0\n" + tooLong + "\n", "NONE\n" + tooLong + "\n"}) {
        SCOPED_TRACE(content);
        ScriptUi ui(InstallError);
        EXPECT_EQ(Check(content), 0);
    }
    ScriptUi ui(InstallError);
    EXPECT_EQ(CheckCore("C:\\Missing.ver"), 0);
}

// Guards: comments and empty lines between data lines are skipped, a data
// line may begin with a blank, the registry path gets DestRegPath and
// SharedRegPath for $(DEST_REG), and every further data line is a replaced module.
TEST_F(CoreCheckTest, ModuleVerWithCommentsAndReplacedModules)
{
    DestDir = "C:\\Velmorix";
    DestRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1";
    SharedRegPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1";
    ReplacedModuleRegPaths.Add("stale");
    ScriptUi ui("");
    ASSERT_EQ(ReadModule("; name\r\n\r\n;\r\n Demo Modul\r\n; version\r\n\r\n1 0 3 Win32 R15.0\r\n"
                         "; key\r\n$(DEST_REG)\\DEFAULT_SET\\MYMOD\r\n\r\n; replaced\r\n"
                         "$(DEST_REG)\\DEFAULT_SET\\OLDMOD\r\n;\r\n$(ACAD_REG)\\X $(DEST) $(LNG)\r\n"),
              1);
    EXPECT_EQ(ModuleName, " Demo Modul");
    EXPECT_EQ(ModuleVersion, "1 0 3 Win32 R15.0");
    EXPECT_EQ(ModuleRegPath, "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MYMOD");
    EXPECT_EQ(ModuleSharedRegPath,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\MYMOD");
    ASSERT_EQ(ReplacedModuleRegPaths.GetSize(), 2);
    EXPECT_EQ(ReplacedModuleRegPaths[0], "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\OLDMOD");
    EXPECT_EQ(ReplacedModuleRegPaths[1],
              "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1\\X C:\\Velmorix $(LNG)");

    // Without replaced modules the list is emptied.
    ASSERT_EQ(ReadModule("A\nB\nC\n"), 1);
    EXPECT_EQ(ReplacedModuleRegPaths.GetSize(), 0);
    EXPECT_EQ(ModuleRegPath, "C");
}

// Guards: fewer than three data lines, a line beyond 511 characters and a
// missing file stop with the installation error box.
TEST_F(CoreCheckTest, MalformedModuleVer)
{
    const std::string tooLong(512, 'x');
    for (const std::string& content : {std::string(), std::string("; only comments\n\n"), std::string("A\nB\n;C\n"),
                                       "A\nB\n" + tooLong + "\n", "A\nB\nC\n" + tooLong}) {
        SCOPED_TRACE(content.size());
        ScriptUi ui(InstallError);
        EXPECT_EQ(ReadModule(content), 0);
    }
    ScriptUi ui("");
    EXPECT_EQ(ReadModule("A\nB\n" + std::string(511, 'x')), 1);  // 511 characters fit
}

}  // namespace
