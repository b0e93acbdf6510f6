// Tests of self-registration: which file names count as components, and real shared objects
// built by the tests whose DllRegisterServer succeeds, returns S_FALSE, fails or is missing.
#include "src/install/ComponentRegistration.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/afx/AfxResource.h"
#include "platform/win/WinError.h"
#include "platform/win/WinOle.h"
#include "tests/support/TempMachine.h"

namespace {

// Guards the name rule: the extension of the file name only, in any case.
TEST(ComponentRegistration, ComponentFileNames)
{
    struct Case {
        const char* path;
        int expected;
    } cases[] = {
        {"C:\\Dest\\MYCTRL.OCX", 1},      {"C:\\Dest\\mylib.Dll", 1},   {"mylib.dll", 1},
        {"C:\\Dest\\mylib.dll.bak", 0},   {"C:\\Dest\\mylib.tlb", 0},   {"C:\\Dest.dll\\readme", 0},
        {"C:\\Dest\\dll", 0},             {"C:\\Dest\\.dll", 1},        {"C:/Dest/x.ocx", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsComponentFile(c.path), c.expected) << c.path;
}

class RegisterComponentTest : public ::testing::Test {
protected:
    void SetUp() override { machine.MakeDir("Dest"); }
    // Copies a test component built beside the tests into C:\Dest under `name`.
    void Install(const std::string& built, const std::string& name)
    {
        std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/components/" + built, machine.Host("Dest/" + name));
    }
    bool Marked(const std::string& name) const { return machine.HostExists("Dest/" + name + ".registered"); }

    vel::test::TempMachine machine;
};

// Guards registration of real shared objects: success and S_FALSE count as registered, a failing
// code or a missing entry point do not (the latter is loaded and unloaded silently), and a file
// that is missing or is no shared object is 0 without anything shown. OLE is balanced afterwards.
TEST_F(RegisterComponentTest, RealComponents)
{
    Install("comp.dll", "comp.dll");
    Install("sfalse.dll", "MYCTRL.OCX");
    Install("failing.dll", "failing.dll");
    Install("noentry.dll", "noentry.dll");
    machine.WriteHostFile("Dest/text.dll", "not a shared object");

    EXPECT_EQ(RegisterComponent("C:\\Dest\\comp.dll"), 1);
    EXPECT_TRUE(Marked("comp.dll"));
    EXPECT_EQ(RegisterComponent("C:\\Dest\\myctrl.ocx"), 1);
    EXPECT_TRUE(Marked("MYCTRL.OCX"));
    EXPECT_EQ(RegisterComponent("C:\\Dest\\failing.dll"), 0);
    EXPECT_TRUE(Marked("failing.dll"));  // it ran, and said it failed
    EXPECT_EQ(RegisterComponent("C:\\Dest\\noentry.dll"), 0);
    EXPECT_EQ(RegisterComponent("C:\\Dest\\text.dll"), 0);
    EXPECT_EQ(RegisterComponent("C:\\Dest\\missing.dll"), 0);
    EXPECT_EQ(OleInitializeCount(), 0);
}

// Guards the module functions behind registration: a handle counts each load, GetProcAddress
// finds exports of a code module only, and FreeLibrary frees code modules and refuses others.
TEST_F(RegisterComponentTest, ModuleFunctions)
{
    Install("comp.dll", "comp.dll");
    HMODULE first = LoadLibraryEx("C:\\Dest\\COMP.DLL", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryEx("C:\\Dest\\comp.dll", nullptr, 0);
    EXPECT_EQ(first, second);
    EXPECT_NE(GetProcAddress(first, "DllRegisterServer"), nullptr);
    EXPECT_EQ(GetProcAddress(first, "DllUnregisterServer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(second, "DllRegisterServer"), nullptr);  // still loaded once
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetProcAddress(second, "DllRegisterServer"), nullptr);
    EXPECT_FALSE(FreeLibrary(second));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A cut copy (as a damaged payload leaves it) is refused before the loader maps it, which
    // would otherwise end the process with a bus error on the first touch of a missing page.
    const std::string bytes = machine.ReadHostFile("Dest/comp.dll");
    Elf64_Ehdr header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    size_t loadEnd = 0;  // where the last loadable segment's bytes end in the file
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            loadEnd = std::max(loadEnd, static_cast<size_t>(segment.p_offset + segment.p_filesz));
    }
    ASSERT_GT(loadEnd, 200u);
    for (size_t cut : {size_t{10}, size_t{200}, loadEnd - 1}) {
        machine.WriteHostFile("Dest/cut.dll", bytes.substr(0, cut));
        EXPECT_EQ(LoadLibraryEx("C:\\Dest\\cut.dll", nullptr, 0), nullptr) << cut;
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << cut;
        EXPECT_EQ(RegisterComponent("C:\\Dest\\cut.dll"), 0) << cut;
    }

    EXPECT_EQ(LoadLibraryEx("C:\\Dest\\missing.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryEx("C:\\Dest", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Guards OLE initialisation counted per thread, and the error mode handed back.
TEST(ComponentRegistration, OleCountsPerThreadAndErrorMode)
{
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    std::thread([] {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        OleUninitialize();
    }).join();
    OleUninitialize();
    OleUninitialize();
    OleUninitialize();  // one too many does nothing
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
    EXPECT_LT(OleInitialize(reinterpret_cast<LPVOID>(1)), 0);

    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS);
}

}  // namespace
