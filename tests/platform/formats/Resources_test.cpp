/*
 * Checks that FindResource finds embedded data by type and by name or number, that a failed lookup
 * leaves the matching error code, and that overrides hold until they are cleared. The expected
 * texts are the contents of resources embedded under the type TEST, so the two have to change
 * together.
 */
#include "platform/base/LastError.h"
#include "platform/formats/Resources.h"

#include <QResource>
#include <gtest/gtest.h>

namespace {

using platform::FindResource;
using platform::ResourceName;

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Resources, FoundByNameWithoutRegardToCaseAndByNumber) {
    auto hello = FindResource("test", "Hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(Text(*hello), "hello, resource");
    // Read in place: the bytes are those the executable holds.
    QResource embedded(":/res/TEST/HELLO");
    EXPECT_EQ(static_cast<const void*>(hello->data()), static_cast<const void*>(embedded.data()));

    auto five = FindResource("TEST", ResourceName::FromId(5));
    ASSERT_TRUE(five);
    EXPECT_EQ(Text(*five), "number five");
    // A number keeps only its low 16 bits, as MAKEINTRESOURCE does.
    auto high = FindResource("TEST", ResourceName::FromId(0x10005));
    ASSERT_TRUE(high);
    // 0x10005 is cut to 5, so both lookups must give the same address.
    EXPECT_EQ(high->data(), five->data());
    EXPECT_TRUE(FindResource("TEST", "#5"));
}

TEST(Resources, MissingTypeOrNameSaysWhich) {
    EXPECT_FALSE(FindResource("TEST", "NOPE"));
    // Read straight after the failed lookup, since a later call may replace the code.
    EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(FindResource("NOTYPE", "HELLO"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_FALSE(FindResource("TEST", ResourceName::FromId(6)));
}

TEST(Resources, TestsCanHideOrReplaceOne) {
    platform::OverrideResource("TEST", "HELLO", std::nullopt);
    EXPECT_FALSE(FindResource("TEST", "hello"));
    platform::OverrideResource("TEST", "HELLO", std::vector<std::uint8_t>{'h', 'i'});
    auto replaced = FindResource("TEST", "HELLO");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(Text(*replaced), "hi");
    // Overrides outlast the lookups, so one left behind could change what later tests in the same
    // process find.
    platform::ClearResourceOverrides();
    EXPECT_EQ(Text(*FindResource("TEST", "HELLO")), "hello, resource");
}

} // namespace
