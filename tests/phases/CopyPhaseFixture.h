// Test helpers for the installation phases: a machine with a destination, a package built with
// velpack and opened as the program opens it, an open uninstall script, and its records.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/Crt.h"
#include "src/INSTOOL.h"
#include "src/install/COverwriteDlg.h"
#include "src/install/OverwriteCheck.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"
#include "tests/support/TempMachine.h"

namespace vel::test {

inline std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One member of a test package: its bytes and its time stamp (seconds since 1970).
struct Member {
    std::string bytes;
    std::time_t time = 1015315650;  // 5 March 2002
};

class CopyPhaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.MakeDir("Work");
        machine.MakeDir("Dest");
        machine.MakeDir("WINDOWS/SYSTEM32");
        WorkDir = "C:\\Work";
        DestDir = "C:\\Dest";
        SystemDir = "C:\\WINDOWS\\SYSTEM32";
        AcadDir = "C:\\Acad";
        ModuleName = "mymod";
        AnswerOlder = AnswerSame = AnswerNewer = AnswerNone;
        WorkerStop = 0;
        ScriptLineFlag = 0;
    }
    void TearDown() override
    {
        if (PackageFile != nullptr)
            crt::fclose(PackageFile);
        PackageFile = nullptr;
        FreeArchiveIndex(PackageArchive);
        if (UninstallScriptFile != nullptr)
            crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
        CopyScriptPath.Empty();
    }

    // Builds C:\setup.exe from the members with velpack and opens it as the package.
    void Package(const std::map<std::string, Member>& members)
    {
        const std::string dir = machine.Root() + "/members";
        std::filesystem::create_directories(dir);
        for (const auto& [name, member] : members) {
            const std::string path = dir + "/" + name;
            std::ofstream(path, std::ios::binary) << member.bytes;
            const auto time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(member.time));
            std::filesystem::last_write_time(path, time);
        }
        machine.WriteHostFile("stub.exe", "MZ stub");
        const std::string command = std::string(VEL_BIN_DIR) + "/velpack build --stub " +
                                    ShellQuote(machine.Host("stub.exe")) + " --out " +
                                    ShellQuote(machine.Host("setup.exe")) + " " + ShellQuote(dir) + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::remove_all(dir);
        ASSERT_EQ(LoadArchiveIndex("C:\\setup.exe", PackageArchive), 0);
        PackageFile = crt::fopen("C:\\setup.exe", "rb");
        ASSERT_NE(PackageFile, nullptr);
    }

    // Opens the uninstall script C:\Dest\u.uns.
    void OpenScript()
    {
        machine.WriteHostFile("Work/Uninstal.txt", "u.uns\n");
        ASSERT_EQ(OpenUninstallScript("C:\\Work\\Uninstal.txt"), 0);
    }

    // The records written so far (the lines after the header), without their line breaks.
    std::vector<std::string> Records() const
    {
        const std::string bytes = machine.ReadHostFile("Dest/u.uns");
        const std::string headerEnd = "\r\n8@";
        size_t at = bytes.find(headerEnd);
        std::vector<std::string> records;
        if (at == std::string::npos)
            return records;
        at = bytes.find(";\r\n", at);
        std::string rest = bytes.substr(at + 3);
        std::stringstream lines(rest);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                records.push_back(line);
        }
        return records;
    }

    // Writes the copy script C:\Work\Copy.scr.
    void CopyScript(const std::string& text)
    {
        machine.WriteHostFile("Work/Copy.scr", text);
        CopyScriptPath = "C:\\Work\\Copy.scr";
    }

    TempMachine machine;
};

}  // namespace vel::test
