// Tests of the velpack tool as a user runs it: build, list, extract, stream encode/decode, and
// one-line messages for bad arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ArchiveBytes.h"
#include "tests/support/Sanitized.h"
#include "tests/support/TempMachine.h"

namespace {

// A cap on a tool's memory, so that one that reads a device without end fails at once instead of
// filling the machine. Sanitizer builds reserve terabytes of shadow address space at start and
// cannot run under such a cap; there the sanitizer's own allocation limit stops the tool.
#if VEL_TEST_SANITIZED
constexpr const char* kMemoryCap = "";
#else
constexpr const char* kMemoryCap = "ulimit -v 1000000; ";
#endif

using namespace archive_test;
using vel::test::TempMachine;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs velpack with the machine root of `machine` and captures its output; `shell` goes before
// the command in the same shell (limits for the run, say).
ToolRun Velpack(const TempMachine& machine, const std::string& args, const std::string& shell = "")
{
    const std::string errFile = machine.Root() + "/stderr.txt";
    const std::string command = shell + "VELMORIX_MACHINE='" + machine.Root() + "' " VEL_BIN_DIR "/velpack " + args +
                                " 2>'" + errFile + "'";
    ToolRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::FILE* err = std::fopen(errFile.c_str(), "rb");
    if (err != nullptr) {
        while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0)
            r.err.append(buffer, n);
        std::fclose(err);
    }
    return r;
}

class VelpackTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine_.MakeDir("src");
        machine_.WriteHostFile("src/Copy.scr", "1payload.dll\n");
        machine_.WriteHostFile("src/payload.dll", RandomBytes(50000, 31));
        machine_.WriteHostFile("src/Welcome.ger", SampleText(10000, 32));
        machine_.WriteHostFile("stub.exe", "MZ pretend setup program");
        chmod(machine_.Host("stub.exe").c_str(), 0755);
        machine_.WriteHostFile("other.txt", "replacement for the payload");
    }
    std::string H(const std::string& relative) const { return "'" + machine_.Host(relative) + "'"; }

    TempMachine machine_;
};

// Guards the package builder end to end: sorted members, the override by --member (matched without
// case, as the setup program looks names up), an executable result, and extraction through the
// program's own code giving back every file.
TEST_F(VelpackTool, BuildListExtract)
{
    const ToolRun build = Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src") +
                                            " --member PAYLOAD.DLL=" + machine_.Host("other.txt") +
                                            " --member Extra.bin=" + machine_.Host("stub.exe"));
    ASSERT_EQ(build.status, 0) << build.err;
    struct stat st;
    ASSERT_EQ(stat(machine_.Host("pkg.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(machine_.ReadHostFile("pkg.exe").rfind("MZ pretend setup program", 0), 0u);

    const ToolRun list = Velpack(machine_, "list " + H("pkg.exe"));
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> names;
    for (size_t at = 0; at < list.out.size();) {
        const size_t end = list.out.find('\n', at);
        names.push_back(list.out.substr(at, list.out.find('\t', at) - at));
        at = end + 1;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Copy.scr", "Extra.bin", "Members.crc", "PAYLOAD.DLL", "Welcome.ger"}));

    const struct {
        const char* member;
        const char* source;
    } expected[] = {{"copy.scr", "src/Copy.scr"}, {"payload.dll", "other.txt"}, {"Welcome.ger", "src/Welcome.ger"}};
    for (const auto& e : expected) {
        const ToolRun x = Velpack(machine_, "extract " + H("pkg.exe") + " " + e.member + " " + H(std::string("out/x/") + e.member));
        EXPECT_EQ(x.status, 0) << x.err;
        EXPECT_TRUE(machine_.ReadHostFile(std::string("out/x/") + e.member) == machine_.ReadHostFile(e.source)) << e.member;
    }
}

// Guards the author's warning: a copy line or language that names a member the package does not
// hold installs nothing and the setup still reports success, so velpack build says so, one line
// per name (names compared without case, as the setup looks them up; comments, lines without "="
// and library paths are no names), and still builds the package.
TEST_F(VelpackTool, BuildWarnsOfNamesThePackageDoesNotHold)
{
    machine_.WriteHostFile("src/Copy.scr", "; comment\n0PAYLOAD.DLL=a\\payload.dll\r\n0missing.dll=a\\m1.dll\n"
                                           "2Missing.DLL=b\\m2.dll\nno equals sign\n0a=b.dll=c\\x.dll\n");
    machine_.WriteHostFile("src/lng.dat", "English=eng.lng;eng\nDeutsch=ger.lng;ger\nBad=..\\x.lng;x\n");
    machine_.WriteHostFile("src/ENG.LNG", "library");
    const ToolRun build = Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src"));
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.err, "velpack: warning: Copy.scr names 'missing.dll', a member the package does not hold\n"
                         "velpack: warning: Copy.scr names 'a=b.dll', a member the package does not hold\n"
                         "velpack: warning: lng.dat names 'ger.lng', a member the package does not hold\n");
    EXPECT_TRUE(machine_.HostExists("pkg.exe"));

    // A package whose scripts name only what it holds builds without a word.
    machine_.WriteHostFile("src/Copy.scr", "0payload.dll=a\\payload.dll\n");
    machine_.WriteHostFile("src/lng.dat", "English=eng.lng;eng\n");
    const ToolRun clean = Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src"));
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
}

// Guards the stream commands: encode then decode gives the bytes back; a foreign file does not decode.
TEST_F(VelpackTool, EncodeDecodeRoundTrip)
{
    EXPECT_EQ(Velpack(machine_, "encode " + H("src/Welcome.ger") + " " + H("w.lzh")).status, 0);
    EXPECT_EQ(machine_.ReadHostFile("w.lzh").substr(0, 3), std::string("ZR\0", 3));
    EXPECT_EQ(Velpack(machine_, "decode " + H("w.lzh") + " " + H("w.txt")).status, 0);
    EXPECT_TRUE(machine_.ReadHostFile("w.txt") == machine_.ReadHostFile("src/Welcome.ger"));
    const ToolRun bad = Velpack(machine_, "decode " + H("src/Copy.scr") + " " + H("c.out"));
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("Copy.scr"), std::string::npos) << bad.err;
}

// Guards the messages: every bad argument or file (an empty path or a directory given as a file
// among them, which once ended the tool with an uncaught exception) ends with a non-zero status and a message that names it; a
// failed build leaves neither a package nor a temporary file.
TEST_F(VelpackTool, BadArgumentsNameTheCulprit)
{
    const struct {
        std::string args;
        std::string named;
    } cases[] = {
        {"", "missing command"},
        {"frobnicate", "frobnicate"},
        {"list", "list"},
        {"list " + H("nothing.exe"), "nothing.exe"},
        {"list " + H("stub.exe"), "stub.exe"},
        {"list ''", "cannot read ''"},
        {"decode " + H("src/Copy.scr") + " ''", "cannot write ''"},
        {"extract " + H("nothing.exe") + " a b", "nothing.exe"},
        {"encode " + H("no-input") + " " + H("o"), "no-input"},
        {"encode " + H("src") + " " + H("o"), "src"},
        {"build --stub " + H("src") + " --out " + H("p.exe") + " " + H("src"), "src"},
        {"build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member a=" +
             machine_.Host("src"),
         "src"},
        {"build --out " + H("p.exe") + " " + H("src"), "--stub"},
        {"build --stub " + H("stub.exe") + " " + H("src"), "--out"},
        {"build --stub " + H("missing-stub") + " --out " + H("p.exe") + " " + H("src"), "missing-stub"},
        {"build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("no-dir"), "no-dir"},
        {"build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member novalue", "novalue"},
        {"build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member a=" +
             machine_.Host("gone.bin"),
         "gone.bin"},
        {"build --stub " + H("stub.exe") + " --bogus " + H("src"), "--bogus"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Velpack(machine_, c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << " -> " << r.err;
        EXPECT_EQ(r.err.rfind("velpack: ", 0), 0u) << r.err;
    }
    const ToolRun missing = Velpack(machine_, "extract " + H("stub.exe") + " a " + H("x"));
    EXPECT_NE(missing.status, 0);

    machine_.WriteHostFile("built.exe", "");
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("built.exe") + " " + H("src")).status, 0);
    EXPECT_NE(Velpack(machine_, "extract " + H("built.exe") + " NoSuchMember " + H("y")).err.find("NoSuchMember"),
              std::string::npos);
    EXPECT_FALSE(machine_.HostExists("p.exe"));
    for (const auto& entry : std::filesystem::directory_iterator(machine_.DriveC()))
        EXPECT_EQ(entry.path().filename().string().find("p.exe."), std::string::npos) << entry.path();
}

// Guards the member names: only a plain Windows file name that Windows-1252 can spell is packed,
// so that extraction can never leave its directory, hit a device, or give one file's bytes for
// another's (two names outside the code page were both stored as "??.txt"); each refusal is one
// line naming the name. Names that differ only in case are refused even when they do not sort
// next to each other ("B", "a", "b"), where one of them was dropped without a word.
TEST_F(VelpackTool, MemberNamesMustBePlainWindowsFileNames)
{
    const std::string build = "build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member ";
    for (const std::string name : {"a\\\\b", "a/b", "..", "C:x", "a<b", "a>b", "a\\\"b", "a|b", "a?b", "a*b",
                                   "tab\tname", "trailing.", "con", "NUL.txt", "com1", "Lpt9.dat", "日本.txt"}) {
        const ToolRun r = Velpack(machine_, build + "'" + name + "=" + machine_.Host("other.txt") + "'");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("member name '"), std::string::npos) << name << " -> " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_FALSE(machine_.HostExists("p.exe"));

    machine_.MakeDir("cjk");
    machine_.WriteHostFile("cjk/日本.txt", "Japan");
    machine_.WriteHostFile("cjk/中国.txt", "China");
    const ToolRun cjk = Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("cjk"));
    EXPECT_EQ(cjk.status, 1);
    EXPECT_NE(cjk.err.find("Windows-1252"), std::string::npos) << cjk.err;
    EXPECT_EQ(cjk.err.find("letter case"), std::string::npos) << cjk.err;

    machine_.MakeDir("cases");
    for (const char* name : {"B", "a", "b"})
        machine_.WriteHostFile(std::string("cases/") + name, name);
    const ToolRun cases = Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("cases"));
    EXPECT_EQ(cases.status, 1);
    EXPECT_NE(cases.err.find("differ only in letter case"), std::string::npos) << cases.err;
    EXPECT_FALSE(machine_.HostExists("p.exe"));
}

// Guards the messages: the system's reason in words, with the file's own name, instead of
// "code -3 (INSTOOL line 29)" for a package that does not exist or "line 219" for a read-only
// target; a damaged member is called damaged.
TEST_F(VelpackTool, FailuresAreSaidInWords)
{
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src")).status, 0);
    machine_.WriteHostFile("locked.txt", "old");
    chmod(machine_.Host("locked.txt").c_str(), 0444);
    std::string cut = machine_.ReadHostFile("pkg.exe");
    machine_.WriteHostFile("w.lzh", "");
    ASSERT_EQ(Velpack(machine_, "encode " + H("src/Welcome.ger") + " " + H("w.lzh")).status, 0);
    machine_.WriteHostFile("cut.lzh", machine_.ReadHostFile("w.lzh").substr(0, 100));
    const struct {
        std::string args;
        std::string said;
    } cases[] = {
        {"list " + H("nothing.exe"), "cannot read '" + machine_.Host("nothing.exe") + "': The system cannot find the file specified."},
        {"extract " + H("pkg.exe") + " Copy.scr " + H("locked.txt"), "cannot write '" + machine_.Host("locked.txt") + "': Access is denied."},
        {"decode " + H("cut.lzh") + " " + H("x.txt"), "is damaged: its compressed data end before the size its header announces"},
        {"list " + H("stub.exe"), "is not a package: no intact archive at its end"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Velpack(machine_, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << " -> " << r.err;
        EXPECT_EQ(r.err.find("code "), std::string::npos) << r.err;
    }
    EXPECT_EQ(machine_.ReadHostFile("locked.txt"), "old");
}

// Flips a bit in the middle of member `name`'s stored bytes inside the package bytes, walking the
// members from the trailer's first-member offset.
void DamageMember(std::string& bytes, const std::string& name)
{
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return value;
    };
    const uint32_t count = static_cast<uint8_t>(bytes[bytes.size() - 2]) | static_cast<uint8_t>(bytes[bytes.size() - 1]) << 8;
    size_t at = word(bytes.size() - 6);
    for (uint32_t i = 0; i < count && at + 28 <= bytes.size(); ++i) {
        const uint32_t nameLength = word(at + 12);
        const uint32_t size = word(at + 24 + nameLength);
        const size_t data = at + 28 + nameLength;
        if (bytes.compare(at + 16, nameLength - 1, name) == 0) {
            bytes[data + size / 2] = static_cast<char>(bytes[data + size / 2] ^ 0x10);
            return;
        }
        at = data + size;
    }
    ADD_FAILURE() << "no member " << name;
}

// Guards the message for a member whose bytes the checksum member rejects: it blamed the output
// ("cannot write 'OUT': The file or directory is corrupted"); it names the package and the member
// and says the package is damaged, and no output file is left.
TEST_F(VelpackTool, DamagedMemberBlamesThePackage)
{
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src")).status, 0);
    std::string bytes = machine_.ReadHostFile("pkg.exe");
    DamageMember(bytes, "Welcome.ger");
    machine_.WriteHostFile("pkg.exe", bytes);
    machine_.MakeDir("out");
    const ToolRun r = Velpack(machine_, "extract " + H("pkg.exe") + " Welcome.ger " + H("out/welcome.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'" + machine_.Host("pkg.exe") + "' is damaged: its member 'Welcome.ger' is not as it was packed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(machine_.Host("out")));
    // The undamaged members still come out.
    EXPECT_EQ(Velpack(machine_, "extract " + H("pkg.exe") + " Copy.scr " + H("out/copy.scr")).status, 0);
}

// Guards that extract, decode and encode write a temporary file and rename it: a failure (a
// damaged member, a write beyond the file-size limit, as on a full disk) leaves an existing output
// as it was and no partial or temporary file beside it.
TEST_F(VelpackTool, FailedOutputLeavesTheOldFile)
{
    machine_.MakeDir("big");
    machine_.WriteHostFile("big/Big.bin", RandomBytes(600000, 33));
    machine_.WriteHostFile("big/Cut.bin", SampleText(5000, 34));
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("big")).status, 0);
    ASSERT_EQ(Velpack(machine_, "encode " + H("big/Big.bin") + " " + H("big.lzh")).status, 0);
    machine_.WriteHostFile("cut.lzh", machine_.ReadHostFile("big.lzh").substr(0, 1000));
    const std::string limit = "trap '' XFSZ; ulimit -f 256; ";  // blocks of 512 or 1024 bytes
    machine_.MakeDir("out");
    const std::string out = machine_.Host("out/file");
    const struct {
        std::string args;
        std::string shell;
        std::string named;  // the final output's name, or the damaged input's
    } cases[] = {
        {"extract " + H("pkg.exe") + " Big.bin " + H("out/file"), limit, out},
        {"decode " + H("big.lzh") + " " + H("out/file"), limit, out},
        {"decode " + H("cut.lzh") + " " + H("out/file"), "", machine_.Host("cut.lzh")},
        {"encode " + H("big/Big.bin") + " " + H("out/file"), "trap '' XFSZ; ulimit -f 1; ", out},
    };
    for (const auto& c : cases) {
        machine_.WriteHostFile("out/file", "the previous file");
        const ToolRun r = Velpack(machine_, c.args, c.shell);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(".XXXXXX"), std::string::npos) << r.err;
        EXPECT_EQ(machine_.ReadHostFile("out/file"), "the previous file") << c.args;
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(machine_.Host("out")))
            entries += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, 1) << c.args;
    }
}

// Guards that no output is renamed over a pipe or device: run as root, `extract ... /dev/null`
// put a plain file in place of the system's /dev/null. Each command is refused with the name and
// the pipe stays a pipe.
TEST_F(VelpackTool, OutputThatIsAPipeIsNotReplaced)
{
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src")).status, 0);
    ASSERT_EQ(Velpack(machine_, "encode " + H("src/Welcome.ger") + " " + H("w.lzh")).status, 0);
    ASSERT_EQ(mkfifo(machine_.Host("pipe").c_str(), 0600), 0);
    const std::string cases[] = {
        "extract " + H("pkg.exe") + " Copy.scr " + H("pipe"),
        "decode " + H("w.lzh") + " " + H("pipe"),
        "encode " + H("src/Welcome.ger") + " " + H("pipe"),
        "build --stub " + H("stub.exe") + " --out " + H("pipe") + " " + H("src"),
    };
    for (const auto& args : cases) {
        const ToolRun r = Velpack(machine_, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("cannot write '" + machine_.Host("pipe") + "': not a regular file"), std::string::npos)
            << args << " -> " << r.err;
        struct stat st {};
        ASSERT_EQ(stat(machine_.Host("pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << args;
    }
}

}  // namespace

namespace {

// Guards that an output naming the very file it is made from (directly or through a link) is
// refused and the input kept, and that encode refuses an input that never ends instead of
// reading it until memory runs out.
TEST_F(VelpackTool, OutputThatIsItsOwnInputIsRefused)
{
    ASSERT_EQ(Velpack(machine_, "build --stub " + H("stub.exe") + " --out " + H("pkg.exe") + " " + H("src")).status, 0);
    ASSERT_EQ(Velpack(machine_, "encode " + H("src/Welcome.ger") + " " + H("w.lzh")).status, 0);
    const std::string package = machine_.ReadHostFile("pkg.exe");
    const std::string stream = machine_.ReadHostFile("w.lzh");
    const std::string text = machine_.ReadHostFile("src/Welcome.ger");
    const std::string stub = machine_.ReadHostFile("stub.exe");
    ASSERT_EQ(symlink(machine_.Host("pkg.exe").c_str(), machine_.Host("link.exe").c_str()), 0);
    const std::string cases[] = {
        "extract " + H("pkg.exe") + " Copy.scr " + H("pkg.exe"),
        "extract " + H("pkg.exe") + " Copy.scr " + H("link.exe"),
        "decode " + H("w.lzh") + " " + H("w.lzh"),
        "encode " + H("src/Welcome.ger") + " " + H("src/Welcome.ger"),
        "build --stub " + H("stub.exe") + " --out " + H("stub.exe") + " " + H("src"),
    };
    for (const auto& args : cases) {
        const ToolRun r = Velpack(machine_, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("' itself"), std::string::npos) << args << " -> " << r.err;
    }
    EXPECT_EQ(machine_.ReadHostFile("pkg.exe"), package);
    EXPECT_EQ(machine_.ReadHostFile("w.lzh"), stream);
    EXPECT_EQ(machine_.ReadHostFile("src/Welcome.ger"), text);
    EXPECT_EQ(machine_.ReadHostFile("stub.exe"), stub);

    const ToolRun r = Velpack(machine_, "encode /dev/zero " + H("z.lzh"), kMemoryCap);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read '/dev/zero': not a regular file"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(machine_.Host("z.lzh")));

    // Neither may the stub or a --member file of build be a pipe or device (both hung).
    ASSERT_EQ(mkfifo(machine_.Host("pipe").c_str(), 0600), 0);
    const std::string inputs[] = {
        "build --stub /dev/zero --out " + H("p.exe") + " " + H("src"),
        "build --stub " + H("pipe") + " --out " + H("p.exe") + " " + H("src"),
        "build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member x.bin=/dev/zero",
        "build --stub " + H("stub.exe") + " --out " + H("p.exe") + " " + H("src") + " --member x.bin=" + H("pipe"),
    };
    for (const auto& args : inputs) {
        const ToolRun b = Velpack(machine_, args, kMemoryCap);
        EXPECT_EQ(b.status, 1) << args;
        EXPECT_NE(b.err.find("': not a regular file"), std::string::npos) << args << " -> " << b.err;
        EXPECT_FALSE(std::filesystem::exists(machine_.Host("p.exe"))) << args;
    }
}

}  // namespace
