// Tests of the line reader the four installation scripts share: the line format and its limits, and read errors.
#include "src/ScriptReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempMachine.h"

namespace {

// What one read gave: the line, whether it is a comment, and for other lines the flag value and the entry.
struct Seen {
    std::string line;
    bool comment;
    int flag;
    std::string entry;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> ReadAll(ScriptReader& script)
{
    std::vector<Seen> seen;
    while (script.Next() == ScriptReader::Read::Line) {
        if (script.IsComment())
            seen.push_back({script.Line(), true, 0, ""});
        else
            seen.push_back({script.Line(), false, script.FlagValue(), script.Entry()});
    }
    return seen;
}

// Guards the shared format: CR LF read as LF, the line cut at its line feed, empty and ";" lines
// as comments, the flag's value and the entry behind it, a line longer than the line length read
// as several (its rest a line of its own, with its first character as the flag), a last line
// without a line feed, and
// the count of the reads, after which the script is read again from its beginning.
TEST(ScriptReaderTest, ReadsLinesInPiecesOfTheLineLength)
{
    vel::test::TempMachine machine;
    const std::string longEntry(9, 'x');  // with the flag: one character more than the line length
    machine.WriteHostFile("s.scr", "0a\\b\r\n\n;note\n7" + longEntry + "\n2a=b=c");
    const std::vector<Seen> expected = {
        {"0a\\b", false, 0, "a\\b"},
        {"", true, 0, ""},
        {";note", true, 0, ""},
        {"7" + longEntry.substr(0, 8), false, 7, longEntry.substr(0, 8)},
        {"x", false, 'x' - '0', ""},
        {"2a=b=c", false, 2, "a=b=c"},
    };
    ScriptReader script(9);
    ASSERT_TRUE(script.Open("C:\\s.scr"));
    int count = 0;
    ASSERT_TRUE(script.CountLines(count));
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(ReadAll(script), expected);
    EXPECT_EQ(script.Next(), ScriptReader::Read::End);
}

// Guards the ways a script cannot be read: one that cannot be opened, and one whose reading fails
// (an input/output error), which is told apart from its end both when counting and when reading.
TEST(ScriptReaderTest, TellsReadErrorsFromTheEnd)
{
    vel::test::TempMachine machine;
    ScriptReader script(510);
    EXPECT_FALSE(script.Open("C:\\missing.scr"));
    // Reading the process's own memory at its first address fails with an input/output error.
    std::filesystem::create_symlink("/proc/self/mem", machine.Host("mem.scr"));
    ASSERT_TRUE(script.Open("C:\\mem.scr"));
    int count = -1;
    EXPECT_FALSE(script.CountLines(count));
    ASSERT_TRUE(script.Open("C:\\mem.scr"));
    EXPECT_EQ(script.Next(), ScriptReader::Read::Error);
}

}  // namespace
