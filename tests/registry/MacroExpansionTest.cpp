// Macro expansion: exact matching, every occurrence, verbatim values, termination and the order of readers.
#include "src/registry/MacroExpansion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "src/wizard/InstallContext.h"

namespace {

// Guards: a macro is replaced byte for byte at every place, only in its exact
// spelling, an empty value joins the text around it, a value that contains
// the macro's own name ends (inserted once, not expanded again), and no macro
// is a prefix of a longer one.
TEST(MacroExpansionTest, ExpandMacroTable)
{
    struct Case {
        const char* text;
        const char* macro;
        const char* value;
        const char* expected;
    } cases[] = {
        {"no macro here", "$(DEST)", "D:\\Core", "no macro here"},
        {"$(DEST)\\bin", "$(DEST)", "D:\\Core", "D:\\Core\\bin"},
        {"$(DEST);$(DEST)", "$(DEST)", "X", "X;X"},
        {"a$(DEST)b", "$(DEST)", "", "ab"},
        {"$(dest)\\bin", "$(DEST)", "X", "$(dest)\\bin"},
        {"$( DEST)", "$(DEST)", "X", "$( DEST)"},
        {"$(DEST_REG)\\k", "$(DEST)", "X", "$(DEST_REG)\\k"},
        {"$(ACAD_REG)", "$(ACAD)", "X", "$(ACAD_REG)"},
        {"$(DEST)|$(DEST)", "$(DEST)", "[$(DEST)]", "[$(DEST)]|[$(DEST)]"},
        {"$(DEST)", "$(DEST)", "$(DEST)$(DEST)", "$(DEST)$(DEST)"},
        {"$(UNKNOWN) $(", "$(DEST)", "X", "$(UNKNOWN) $("},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        const CString copy = ExpandMacro(text, c.macro, c.value);
        EXPECT_STREQ(text, c.expected) << c.text;
        EXPECT_STREQ(copy, c.expected) << c.text;
    }
}

// Guards: the order of a reader decides: a value holding a later macro's
// name is expanded by it, one holding an earlier macro's name is not; two
// "$(TIME)" in one text get the same number.
TEST(MacroExpansionTest, OrderAndTime)
{
    CString text = "$(DEST)|$(DEST_REG)|$(TIME)/$(TIME)";
    ExpandMacro(text, "$(DEST)", "dir-$(TIME)");
    ExpandMacro(text, "$(DEST_REG)", "reg-$(DEST)");
    const long before = static_cast<long>(std::time(nullptr));
    ExpandTime(text);
    const long after = static_cast<long>(std::time(nullptr));

    const int bar1 = text.Find('|');
    const int bar2 = text.Find('|', bar1 + 1);
    const CString dir = text.Left(bar1);
    EXPECT_STREQ(text.Mid(bar1 + 1, bar2 - bar1 - 1), "reg-$(DEST)");
    const CString times = text.Mid(bar2 + 1);
    const int slash = times.Find('/');
    EXPECT_STREQ(times.Left(slash), times.Mid(slash + 1));
    const long stamp = std::atol(times.Left(slash));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_STREQ(dir, CString("dir-") + times.Left(slash));
}

// Guards: the host macros take AcadDir and SystemDir, leave the argument and
// every other macro alone.
TEST(MacroExpansionTest, HostMacros)
{
    AcadDir = "C:\\Acad";
    SystemDir = "C:\\WINDOWS\\SYSTEM32";
    const CString target = "$(ACAD)\\x|$(WINDOWS)\\y|$(TIME)|$(ACAD_REG)";
    EXPECT_STREQ(ExpandHostMacros(target), "C:\\Acad\\x|C:\\WINDOWS\\SYSTEM32\\y|$(TIME)|$(ACAD_REG)");
    EXPECT_STREQ(target, "$(ACAD)\\x|$(WINDOWS)\\y|$(TIME)|$(ACAD_REG)");
    AcadDir.Empty();
    SystemDir.Empty();
}

}  // namespace
