// Native Win32 build: the program on the real system, where Windows differs from the simulated machine (32-bit long, running files, the C runtime).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/ProgramFile.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinReg.h"
#include "platform/afx/CTime.h"
#include "src/INSTOOL.h"
#include "src/install/OverwriteCheck.h"

namespace {

// A Windows path of a file of the build tree (seen through Wine's drive Z:).
std::string BuildFile(const std::string& relative)
{
    std::string path = "Z:" + std::string(VEL_BIN_DIR) + "/" + relative;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

std::string TempFile(const char* name)
{
    const char* directory = crt::getenv("TEMP");
    return std::string(directory ? directory : "C:\\windows\\temp") + "\\" + name;
}

std::string Bytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Guards the 32-bit long of Win32: a member offset compared with UINT32_MAX cast to long
// (-1 there) refused every package.
TEST(NativeArchive, TheDemoPackageIndexLoads)
{
    PackageArchiveIndex index;
    ASSERT_EQ(LoadArchiveIndex(BuildFile("../demo/demo-setup.exe").c_str(), index), 0);
    EXPECT_GT(index.MemberCount, 10);
    uint32_t offset = 0;
    uint32_t size = 0;
    FILETIME time{};
    EXPECT_EQ(FindArchiveMember("uninstall.exe", index, &offset, &size, &time), 0);
    EXPECT_GT(size, 0u);
    FreeArchiveIndex(index);
}

// Guards the 32-bit long of Win32 in the overwrite check: seventy years between a package's and an
// installed file's times lost their sign when the difference was returned as a long.
TEST(NativeOverwriteCheck, LongTimeDifferencesKeepTheirSign)
{
    auto fileTime = [](long long seconds) {
        const unsigned long long ticks = (static_cast<unsigned long long>(seconds) + 11644473600ull) * 10000000ull;
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    };
    const long long early = CTime(1990, 1, 1, 12, 0, 0).GetTime();
    const long long seventyYears = 70LL * 365 * 24 * 3600;
    EXPECT_EQ(CompareFileTimes(fileTime(early), fileTime(early + seventyYears)), seventyYears);
    EXPECT_EQ(CompareFileTimes(fileTime(early + seventyYears), fileTime(early)), -seventyYears);
}

// Guards the uninstaller's reading of its own command line: its file is known by the file
// system's identity (no /proc/self/exe on Windows), and not by a copy's.
TEST(NativeProgramFile, OwnFileIsKnownACopyIsNot)
{
    const std::vector<std::string> args = win::SplitCommandLine(GetCommandLine());
    ASSERT_FALSE(args.empty());
    char own[MAX_PATH] = {};
    ASSERT_NE(GetFullPathName(args[0].c_str(), sizeof own, own, nullptr), 0u);
    std::string program = own;
    if (GetFileAttributes(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        program += ".exe";
    EXPECT_TRUE(win::IsRunningProgramFile(program)) << program;
    const std::string copy = TempFile("velnative-copy.exe");
    ASSERT_TRUE(CopyFile(program.c_str(), copy.c_str(), FALSE));
    EXPECT_FALSE(win::IsRunningProgramFile(copy));
    EXPECT_TRUE(win::RemoveRunningProgramFile(copy));
    EXPECT_EQ(GetFileAttributes(copy.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The registry lock nests per thread, and an end without a beginning is refused.
TEST(NativeRegistry, TransactionsNest)
{
    EXPECT_EQ(RegEndTransaction(TRUE), static_cast<LONG>(ERROR_INVALID_FUNCTION));
    ASSERT_EQ(RegBeginTransaction(), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(RegBeginTransaction(), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(RegTransactionDepth(), 2);
    EXPECT_EQ(RegEndTransaction(TRUE), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(RegEndTransaction(FALSE), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(RegTransactionDepth(), 0);
}

// The program's streams: text mode writes CR LF, binary mode the bytes, and _fcloseall closes
// the program's streams only (the system's would also close the transcript's stream).
TEST(NativeCrt, TextModeAndCloseAll)
{
    const std::string text = TempFile("velnative-text.txt");
    const std::string binary = TempFile("velnative-binary.txt");
    const std::string other = TempFile("velnative-other.txt");
    crt::FILE* t = crt::fopen(text.c_str(), "w");
    crt::FILE* b = crt::fopen(binary.c_str(), "wb");
    std::FILE* outside = std::fopen(other.c_str(), "wb");
    ASSERT_TRUE(t && b && outside);
    crt::fputs("a\nb\n", t);
    crt::fputs("a\nb\n", b);
    EXPECT_EQ(crt::_fcloseall(), 2);
    EXPECT_GE(std::fputs("still open\n", outside), 0);
    EXPECT_EQ(std::fclose(outside), 0);
    EXPECT_EQ(Bytes(text), "a\r\nb\r\n");
    EXPECT_EQ(Bytes(binary), "a\nb\n");
    EXPECT_EQ(Bytes(other), "still open\n");
    for (const std::string& path : {text, binary, other})
        DeleteFile(path.c_str());
}

}  // namespace
