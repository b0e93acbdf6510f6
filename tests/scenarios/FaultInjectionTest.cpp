// Fault injection: for every line of the demo module's four scripts, the machine is made so that the line cannot be carried out, and the rollback must leave the machine as it was.
//
// The faults, by script:
//   Dirs.scr     a file stands where the directory is to be made
//   Copy.scr     an older file of the user stands at the target, read-only: the overwrite
//                question (where the line asks) is answered Yes, the write fails, and the user
//                answers No to "cannot be extracted"
//   RegTree.scr  the key is marked not writable (velreg deny-write), made first when missing
//   Reg.scr      the value's key is marked not writable, made first when missing
// A fault shows where the installation first touches the item: a key of the value script that
// the key script makes fails there, the module's own key already at the version's write before
// the user page. Which box ended each run is in fault-injection/expected.txt (rewritten with
// VELMORIX_SCENARIO_UPDATE=1, like the scenarios' expected files).
//
// Files of the user stand at some targets before the run: the shared velshare.dll of another
// program (no count in the shared-file list) and, but for the directory script's cases (whose
// faults stand where these directories are), a newer German language file that the copy phase
// keeps and an older English one that it replaces, both without a question.
//
// After the rollback the registry export and the file tree with every file's contents must equal
// those from before the installation (the fault included), and no uninstall script may be left.
//
// Against the native build under Wine (VELMORIX_SCENARIO_NATIVE) every case runs with the same
// expectations; the faults are made with what a real Windows machine refuses, as Wine running as
// root writes read-only files and the simulated machine's marks do not reach the prefix:
//   Dirs.scr     the same (a file where the directory is to be made)
//   Copy.scr     the same read-only file, which the prefix gets as read-only, and also held open
//                while the setup runs (velstart --hold, shared for reading only): a file in use,
//                which Windows refuses to write, delete or rename whatever the user's rights
//   RegTree.scr, Reg.scr  instead of velreg deny-write, the key in the prefix gets an access list
//                that lets everyone read it and no one write to it, make keys below it or delete
//                it (velstart --deny-write); it is there before the run as above
// and the box is read from the normalised transcript (ScenarioMachine::Normalise), which spells
// the system's texts as Windows does where Wine words them otherwise ("Access denied." is
// "Access is denied.", "File not found." is "The system cannot find the file specified.", the
// system directory C:\windows\system32 is C:\WINDOWS\SYSTEM32).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ScenarioMachine.h"
#include "WinePrefix.h"

namespace {

namespace fs = std::filesystem;
using vel::test::NativeBuildDir;
using vel::test::ProgramRun;
using vel::test::ReadWholeFile;
using vel::test::ScenarioMachine;
using vel::test::SplitLines;

const std::string kPackageDir = std::string(VEL_SOURCE_DIR) + "/examples/demo-module/package";
const std::string kExpected = std::string(VEL_SOURCE_DIR) + "/tests/scenarios/fault-injection/expected.txt";
const std::string kDest = "C:\\Program Files\\Velmorix";
const std::string kDestReg = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1";
const std::string kAcadReg = "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1";
const std::string kModuleKey = kDestReg + "\\DEFAULT_SET\\DEMOMOD";

struct ScriptLine {
    std::string script;
    int number = 0;
    std::string text;
};

void PrintTo(const ScriptLine& line, std::ostream* out)
{
    *out << line.script << " line " << line.number << ": " << line.text;
}

std::vector<ScriptLine> AllLines()
{
    std::vector<ScriptLine> lines;
    for (const char* script : {"Dirs.scr", "Copy.scr", "RegTree.scr", "Reg.scr"}) {
        int number = 0;
        for (const std::string& line : SplitLines(ReadWholeFile(kPackageDir + "/" + script))) {
            ++number;
            if (!line.empty() && line[0] != ';')
                lines.push_back({script, number, line});
        }
    }
    return lines;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string ExpandKey(const std::string& key)
{
    return Replace(Replace(key, "$(DEST_REG)", kDestReg), "$(ACAD_REG)", kAcadReg);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Every key the key script makes.
std::vector<std::string> TreeKeys()
{
    std::vector<std::string> keys;
    for (const std::string& line : SplitLines(ReadWholeFile(kPackageDir + "/RegTree.scr")))
        if (!line.empty() && line[0] != ';')
            keys.push_back(ExpandKey(line.substr(1)));
    return keys;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class FaultInjectionTest : public ::testing::TestWithParam<ScriptLine> {
protected:
    // A file of the user at a Windows path, made and modified at `seconds` (Unix time).
    void PutUserFile(const std::string& windowsPath, const std::string& text, time_t seconds)
    {
        const std::string path = machine.Host(windowsPath);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        const utimbuf times{seconds, seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
        unsigned char bytes[8];
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(ticks & 0xFF);
            ticks >>= 8;
        }
        if (setxattr(path.c_str(), "user.velmorix.ctime", bytes, sizeof bytes, 0) != 0)
            GTEST_SKIP() << "the file system keeps no extended attributes";
    }

    // Makes the line's item impossible to write; returns the answers that follow the user page
    // (or replace it), and a description of the fault.
    void Inject(const ScriptLine& line, std::string& answers, std::string& fault)
    {
        const std::string pages = "dialog 163 select 1014 \"Deutsch\"\ndialog 163 click OK\n"
                                  "dialog 129 click OK\ndialog 129 click OK\n";
        const std::string user = "dialog 159 set 1010 \"Firma\"\ndialog 159 set 1011 \"Benutzer\"\n"
                                 "dialog 159 click OK\n";
        const int flags = line.text[0] - '0';
        std::string output;
        if (line.script == "Dirs.scr") {
            const std::string path = machine.Host(kDest + "\\" + line.text.substr(1));
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path) << "a file where the directory belongs\n";
            fault = "a file in place of the directory";
            // The uninstall script's own directory (and those above it) are made before the user
            // page, where the script is opened: the run ends there with the installation error box.
            const std::string scriptDir = "demomod\\data\\";
            const std::string dir = line.text.substr(1) + "\\";
            if (scriptDir.rfind(dir, 0) == 0)
                answers = pages + "box caption \"Fehler\" OK\n";
            else
                answers = pages + user + "box caption \"Fehler\" OK\n";
        } else if (line.script == "Copy.scr") {
            const std::string target = line.text.substr(line.text.rfind('=') + 1);
            const std::string windows = target.rfind("$(WINDOWS)", 0) == 0
                                            ? "C:\\WINDOWS\\SYSTEM32" + target.substr(10)
                                            : kDest + "\\" + target;
            const std::string path = machine.Host(windows);
            fs::create_directories(fs::path(path).parent_path());
            // Made (and modified) on 2025-06-01, before the package's members, so the line asks.
            const time_t seconds = 1748773200;
            const utimbuf times{seconds, seconds};
            std::ofstream(path) << "the user's older file\n";
            ASSERT_EQ(utime(path.c_str(), &times), 0);
            uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
            unsigned char bytes[8];
            for (unsigned char& byte : bytes) {
                byte = static_cast<unsigned char>(ticks & 0xFF);
                ticks >>= 8;
            }
            if (setxattr(path.c_str(), "user.velmorix.ctime", bytes, sizeof bytes, 0) != 0)
                GTEST_SKIP() << "the file system keeps no extended attributes";
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            // Wine running as root writes a read-only file all the same: natively the file is
            // also held open while the setup runs, which the system refuses to write whatever the rights.
            if (!NativeBuildDir().empty())
                machine.HoldOpenNatively(windows);
            fault = "an older read-only file at the target";
            answers = pages + user + ((flags & 2) ? "" : "dialog 160 click OK\n") + "box caption \"Fehler\" NO\n";
        } else {
            const std::string key = ExpandKey(line.script == "RegTree.scr" ? line.text.substr(1)
                                                                            : line.text.substr(1, line.text.rfind('=') - 1));
            // Made (with a value of the test's own) when it is missing, then marked not writable.
            std::string exists;
            if (machine.Velreg({"query", key}, &exists) != 0) {
                ASSERT_EQ(machine.Velreg({"set", key, "FaultTest", "REG_SZ", "there before"}, &output), 0) << output;
            }
            if (NativeBuildDir().empty())
                ASSERT_EQ(machine.Velreg({"deny-write", key}, &output), 0) << output;
            else
                machine.DenyWriteNatively(key);
            fault = "key " + key + " not writable";
            bool made = false;
            for (const std::string& tree : TreeKeys())
                made = made || EqualNoCase(tree, key);
            if (EqualNoCase(key, kModuleKey))
                answers = pages + "box caption \"Fehler\" OK\n";  // the version's write, before the user page
            else if (made)
                answers = pages + user + "box caption \"Fehler\" OK\nbox caption \"Fehler\" OK\n";
            else
                answers = pages + user + "box caption \"Fehler\" OK\n";
        }
    }

    ScenarioMachine machine;
};

TEST_P(FaultInjectionTest, RollbackRestoresTheMachine)
{
    const ScriptLine& line = GetParam();
    std::string error;
    ASSERT_TRUE(machine.MakeDemoMachine(error)) << error;
    // A core is more than its directory: the rollback must stop at a directory that holds something.
    std::ofstream(machine.Host(kDest + "\\core.dll")) << "the core\n";
    const time_t older = 1748773200;  // 2025-06-01, before the package's members
    const time_t newer = 1806000000;  // 2027, after them
    PutUserFile("C:\\WINDOWS\\SYSTEM32\\velshare.dll", "another program's library\n", older);
    if (line.script != "Dirs.scr") {
        PutUserFile(kDest + "\\demomod\\lng\\ger\\demomod.txt", "newer German texts\n", newer);
        PutUserFile(kDest + "\\demomod\\lng\\eng\\demomod.txt", "older English texts\n", older);
    }
    if (IsSkipped())
        return;
    std::string answers;
    std::string fault;
    Inject(line, answers, fault);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::vector<std::string> filesBefore = machine.Files();
    const std::vector<std::string> registryBefore = machine.Registry();

    const std::string package = machine.BuildPackage("demo", ScenarioMachine::DemoMembers(), error);
    ASSERT_FALSE(package.empty()) << error;
    const std::string answerFile = machine.Scratch() + "/answers.txt";
    std::ofstream(answerFile) << answers;
    const ProgramRun run = machine.Setup(package, answerFile);

    std::string box = "no box";
    for (const std::string& shown : machine.Normalise(run.transcript))
        if (shown.rfind("box ", 0) == 0 && shown.find("Fehler") != std::string::npos)
            box = shown.substr(shown.find("text="));
    const std::string summary = line.script + " line " + std::to_string(line.number) + ": " + line.text + "\n  fault: " +
                                fault + "\n  exit " + std::to_string(run.exitCode) + ", " + box + "\n";

    // The run follows its answers to the end (64/65 would be an answer-file problem) and exits.
    EXPECT_TRUE(run.exitCode >= 0 && run.exitCode < 64) << run.exitCode << "\n" << Joined(run.transcript) << run.output;
    EXPECT_EQ(Joined(machine.Files()), Joined(filesBefore)) << summary;
    EXPECT_EQ(Joined(machine.Registry()), Joined(registryBefore)) << summary;
    EXPECT_TRUE(machine.UninstallScripts().empty()) << Joined(machine.UninstallScripts());

    // What ended the run, against the expected list (one entry per line of the scripts).
    if (std::getenv("VELMORIX_SCENARIO_UPDATE") != nullptr) {
        // Cases may run in parallel processes: one at a time rewrites the list.
        fs::create_directories(fs::path(kExpected).parent_path());
        const int lock = open((kExpected + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        flock(lock, LOCK_EX);
        const std::string expected = ReadWholeFile(kExpected);
        // Each case rewrites its own entry: entries are kept in the order of the scripts.
        std::vector<std::string> entries;
        std::string entry;
        for (const std::string& text : SplitLines(expected)) {
            if (!text.empty() && text[0] != ' ' && !entry.empty()) {
                entries.push_back(entry);
                entry.clear();
            }
            entry += text + "\n";
        }
        if (!entry.empty())
            entries.push_back(entry);
        const std::string key = line.script + " line " + std::to_string(line.number) + ":";
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& e) { return e.rfind(key, 0) == 0; }),
                      entries.end());
        entries.push_back(summary);
        std::vector<ScriptLine> all = AllLines();
        auto rank = [&](const std::string& e) {
            for (size_t i = 0; i < all.size(); ++i)
                if (e.rfind(all[i].script + " line " + std::to_string(all[i].number) + ":", 0) == 0)
                    return i;
            return all.size();
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        std::ofstream out(kExpected + ".tmp");
        for (const std::string& e : entries)
            out << e;
        out.close();
        fs::rename(kExpected + ".tmp", kExpected);
        std::remove((kExpected + ".lock").c_str());
        close(lock);
    } else {
        const std::string expected = ReadWholeFile(kExpected);
        EXPECT_NE(expected.find(summary), std::string::npos)
            << "not in " << kExpected << " (VELMORIX_SCENARIO_UPDATE=1 rewrites it):\n" << summary;
    }
}

std::string LineName(const ::testing::TestParamInfo<ScriptLine>& info)
{
    std::string name = info.param.script.substr(0, info.param.script.find('.')) + "_line" +
                       std::to_string(info.param.number);
    return name;
}

INSTANTIATE_TEST_SUITE_P(DemoScripts, FaultInjectionTest, ::testing::ValuesIn(AllLines()), LineName);

}  // namespace
