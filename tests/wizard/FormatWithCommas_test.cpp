/*
 * Checks FormatWithCommas against a table of values and their texts. The rows cover zero, both
 * sides of the first comma, negative numbers whose sign must not be followed by a comma
 * ("-123,456"), and the two ends of the 64-bit range.
 */
#include "wizard/FormatWithCommas.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FormatWithCommas, GroupsDigitsInThreesWithTheSignInFront) {
    const std::pair<std::int64_t, const char*> table[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-123456, "-123,456"},
        {-999, "-999"},
        {-2147483648LL, "-2,147,483,648"},
        {5368709120LL, "5,368,709,120"}, // more than 32 bits hold
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
    };
    for (auto [value, text] : table)
        EXPECT_EQ(FormatWithCommas(value), text) << value;
}
