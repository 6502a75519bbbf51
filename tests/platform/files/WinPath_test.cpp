/*
 * Checks WinPath as a value: a text is brought into normal form when the object is made, then
 * compared, hashed, taken apart and tested for lying within another path. Equality, Hash() and
 * HashOf have to agree, so that a path can be a key in a hashed set. A text that cannot be
 * normalised is kept as given, with Normal() false. The tests work on texts alone and need no
 * files.
 */
#include "platform/files/WinPath.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using platform::WinPath;

namespace {

TEST(WinPath, SpellingsOfOnePlaceAreOnePath) {
    const WinPath velmora("C:\\Velmora");
    for (const char* spelling : {"C:\\Velmora\\", "c:\\velmora.", "C:/VELMORA", "C:\\Velmora. ",
                                 "C:\\Other\\..\\Velmora", "c:\\\\velmora"}) {
        const WinPath other(spelling);
        EXPECT_EQ(other, velmora) << spelling;
        EXPECT_EQ(other.Hash(), velmora.Hash()) << spelling;
        // HashOf starts from the raw text, so it must follow the same rules as the constructor, or
        // equal paths would hash apart.
        EXPECT_EQ(WinPath::HashOf(spelling), velmora.Hash()) << spelling;
        EXPECT_TRUE(other.Normal()) << spelling;
    }
    // The drive letter is raised, but the names keep the case they were given, although comparing
    // ignores it.
    EXPECT_EQ(WinPath("c:\\velmora.").Text(), "C:\\velmora");
    EXPECT_FALSE(WinPath("C:\\Velmora2") == velmora);
    EXPECT_FALSE(WinPath("D:\\Velmora") == velmora);
}

TEST(WinPath, AccentedNamesCompareWithoutRegardToCase) {
    const WinPath a("C:\\Jeux\\ÉTÉ");
    const WinPath b("c:\\jeux\\été");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_EQ(WinPath::HashOf("c:\\jeux\\été"), a.Hash());
    std::unordered_set<WinPath, WinPath::Hasher> set{a};
    // The lookup needs both halves: the hash has to lead to the right bucket and equality has to
    // confirm the match there.
    EXPECT_EQ(set.count(b), 1u);
}

TEST(WinPath, TakenApartAndPutTogether) {
    const WinPath path("C:\\Velmora\\bin\\Terrain");
    EXPECT_EQ(path.Names(), (std::vector<std::string_view>{"Velmora", "bin", "Terrain"}));
    EXPECT_EQ(path.Depth(), 3u);
    EXPECT_EQ(path.Name(), "Terrain");
    EXPECT_EQ(path.Parent().Text(), "C:\\Velmora\\bin");
    // The root is its own parent, so a loop that climbs with Parent() must stop at IsDriveRoot()
    // or it never ends.
    EXPECT_EQ(path.Parent().Parent().Parent().Text(), "C:\\");
    EXPECT_TRUE(path.Parent().Parent().Parent().IsDriveRoot());
    EXPECT_EQ(WinPath("C:\\").Parent().Text(), "C:\\");
    // The root already ends in a backslash, so Child must not add another there, though it must
    // after a name.
    EXPECT_EQ(WinPath("C:\\").Child("Velmora").Text(), "C:\\Velmora");
    EXPECT_EQ(path.Child("Release").Text(), "C:\\Velmora\\bin\\Terrain\\Release");
    EXPECT_EQ(WinPath("C:\\").Depth(), 0u);
    EXPECT_TRUE(WinPath("C:\\").Names().empty());
}

TEST(WinPath, WithinComparesWholeNames) {
    // A path lies within itself. C:\Velmora2\bin begins with the text C:\Velmora but not with that
    // whole name, so comparing prefixes of the text would wrongly accept it.
    struct Case {
        const char* path;
        const char* root;
        bool within;
    } cases[] = {
        {"C:\\Velmora\\bin", "C:\\Velmora", true},
        {"c:\\VELMORA\\bin", "C:\\Velmora\\", true},
        {"C:\\Velmora", "C:\\Velmora", true},
        {"C:\\Velmora2\\bin", "C:\\Velmora", false},
        {"C:\\Velmor", "C:\\Velmora", false},
        {"C:\\Velmora", "C:\\Velmora\\bin", false},
        {"C:\\anything", "C:\\", true},
        {"C:\\", "C:\\", true},
        {"D:\\Velmora", "C:\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinPath(c.path).IsWithin(WinPath(c.root)), c.within)
            << c.path << " in " << c.root;
}

TEST(WinPath, ATextTheResolverRefusesIsKeptAsGiven) {
    // The drive and 300 letters make 303 characters, more than a path may have.
    const std::string tooLong = "C:\\" + std::string(300, 'a');
    const WinPath kept(tooLong);
    EXPECT_FALSE(kept.Normal());
    EXPECT_EQ(kept.Text(), tooLong);
    EXPECT_TRUE(kept.Names().empty());
    EXPECT_EQ(WinPath("C:\\a<b").Text(), "C:\\a<b");
    EXPECT_FALSE(WinPath("C:\\a<b").Normal());
    EXPECT_EQ(WinPath("c:\\x\\").Text(), "C:\\x");
}

} // namespace
