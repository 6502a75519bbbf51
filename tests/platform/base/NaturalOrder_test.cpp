// Names and paths in the order a person reads them.
#include "platform/base/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    struct Case {
        // Each row must hold a strict order, since a pair that compared as equal would fail both
        // checks below. By bytes "file10" would come before "file2", as '1' is below '2'; by value
        // 2 comes before 10.
        const char* before;
        const char* after;
    } cases[] = {
        {"file2", "file10"},
        {"file9.txt", "file10.txt"},
        {"File1", "file2"},
        {"a", "B"},
        {"readme", "readme.txt"},
        {"x", "x0"},
        {"v1.9", "v1.10"},
        {"007", "8"},
        // Longer than any integer type holds.
        {"f99999999999999999999", "f100000000000000000000"},
        // Equal to a reader, still in a fixed order either way round.
        {"A01", "a1"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(platform::NaturalCompare(c.before, c.after), 0) << c.before << " < " << c.after;
        // Swapping the arguments must flip the sign, or a sort built on the comparison would have
        // no consistent order.
        EXPECT_GT(platform::NaturalCompare(c.after, c.before), 0) << c.after << " > " << c.before;
    }
    EXPECT_EQ(platform::NaturalCompare("same", "same"), 0);
}

TEST(NaturalOrder, PathsSortByTheirComponents) {
    std::vector<std::string> paths = {"C:\\V\\note12", "C:\\V\\note2", "C:\\V\\a b",
                                      "C:\\V\\note1",  "C:\\V\\a\\x",  "C:\\V\\Note10",
                                      "C:\\V\\note11"};
    std::sort(paths.begin(), paths.end(), platform::NaturalPathLess);
    // Compared as whole strings, "a b" would come before "a\x", because a blank is below a
    // backslash; by component, "a" ends first and leads. Note10 falls between note2 and note11
    // despite its capital.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"C:\\V\\a\\x", "C:\\V\\a b", "C:\\V\\note1", "C:\\V\\note2",
                                        "C:\\V\\Note10", "C:\\V\\note11", "C:\\V\\note12"}));
    // A folder comes before what it holds, and not the other way round.
    EXPECT_TRUE(platform::NaturalPathLess("C:\\V", "C:\\V\\a"));
    EXPECT_FALSE(platform::NaturalPathLess("C:\\V\\a", "C:\\V"));
}

} // namespace
