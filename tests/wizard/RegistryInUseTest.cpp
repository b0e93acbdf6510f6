// Tests of a machine whose registry another process holds: the setup says so and ends, never reporting something missing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinReg.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TempMachine.h"
#include "tests/wizard/OneHostMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

using vel::test::RunSetup;
using vel::test::SetupRun;
using vel::test::TempMachine;

void Prepare(const TempMachine& machine)
{
    vel::test::PrepareOneHostMachine(machine);
}

const std::map<std::string, std::string> kPackage = {
    {"lng.dat", "Deutsch=ger.lng;ger\n"},
    {"Welcome.ger", "Willkommen.\r\n"},
    {"Acad.ver", "R15.0\n"},
    {"Core.ver", "Yes\nR15.0\n4 7 0\n"},
    {"Module.ver", "Testmodul\n1 0 0 Win32 R15.0\n$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
    {"Uninstal.txt", "testmod\\testmod.uns\n"},
    {"Dirs.scr", "0testmod\n"},
    {"Copy.scr", ""},
    {"RegTree.scr", ""},
    {"Reg.scr", ""},
    {"uninstall.exe", "stand-in of the uninstaller\n"},
};

// The registry box with the reason of a registry held by another process.
const std::string kInUseBox = "box owner=102 flags=0x10 caption=\"Fehler\" text=\"Windows-Registry kann nicht "
                              "aktualisiert werden!\\nReason: The requested resource is in use.\\r\\n\"";

// Guards a registry held by another process's long write transaction: the setup froze for 30
// seconds at every call (each new connection took the write lock to look up its roots) and then
// said the host product was not installed (exit 4). Now it reads while the other process writes;
// the first write that cannot get the registry within its wait fails with ERROR_BUSY, and the
// registry's own box says the registry is in use; the run is rolled back (exit 5).
TEST(RegistryInUseTest, AWriteTransactionOfAnotherProcessIsReportedAsInUse)
{
    TempMachine machine;
    Prepare(machine);
    ASSERT_EQ(RegBeginTransaction(), 0L);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              0L);
    RegCloseKey(key);
    const SetupRun run = RunSetup(machine, kPackage,
                                  "dialog 129 click OK\nbox \"Windows-Registry\" OK\n", "",
                                  "1024x768 VELMORIX_REGISTRY_WAIT=200");
    EXPECT_EQ(RegEndTransaction(FALSE), 0L);
    EXPECT_EQ(run.exitCode, 5) << run.All();
    EXPECT_TRUE(run.Has(kInUseBox)) << run.All();
}

// Guards the reads: a registry locked even for readers (another program's exclusive lock) made
// the host lookup fail, reported as "AutoCAD ... not found" (a missing prerequisite, exit 4). The
// lookup's ERROR_BUSY is the registry's: the registry box, and the run fails (exit 6).
TEST(RegistryInUseTest, ARegistryLockedForReadersIsNotAMissingHost)
{
    TempMachine machine;
    Prepare(machine);
    // This process lets go of the machine's registry (a connection keeps a shared lock on it).
    const std::string elsewhere = machine.Root() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    win::SetMachineRoot(elsewhere);
    HKEY probe = nullptr;
    (void)RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &probe);
    RegCloseKey(probe);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((machine.Root() + "/registry.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE keys SET written=written;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const SetupRun run = RunSetup(machine, kPackage, "dialog 129 click OK\nbox \"Windows-Registry\" OK\n", "",
                                  "1024x768 VELMORIX_REGISTRY_WAIT=200");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(run.exitCode, 6) << run.All();
    EXPECT_TRUE(run.Has(kInUseBox)) << run.All();
    EXPECT_TRUE(run.Starting("box ").size() == 1u) << run.All();
}

}  // namespace
