/*
 * Checks how Windows path texts are normalised, mapped to host files and turned back again. The
 * fixture maps D: to a temporary folder and puts known files on C: and D:; a test then passes a
 * text to ResolvePath and looks at the host path, the normal Windows form or, after a refusal, the
 * last error. Further tests cover the length limit, wildcard patterns, ToWindowsPath and the quick
 * test for normal form. Relative paths depend on the process's current directory, so the tests
 * that need one set it first.
 */
#include "platform/base/LastError.h"
#include "platform/files/Directory.h"
#include "platform/files/DriveTable.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WindowsPath.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using platform::ResolvePath;

namespace {

// Provides C: and D: with one known file each. Tests change the host folder behind D: through cd,
// which is only filled in by SetUp, once the machine has been built.
class WindowsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd = machine.MapDrive('D', "cdrom", "cd");
        WriteFile(cd / "bin" / "Demo" / "demo.exe", 4);
        WriteFile(machine.DriveC() / "Velmora" / "ReadMe.txt", 1);
    }
    TempMachine machine;
    fs::path cd;
};

// One text and what should become of it. An empty host means the drive's folder itself. The error
// is compared only when host is null, and the normal form only when a row gives one.
struct Case {
    const char* windows;
    const char* host; // relative to the drive's folder; nullptr: refused
    DWORD error;
    const char* normalised = nullptr;
};

TEST_F(WindowsPathTest, TranslatesOrRefusesAsWindowsWould) {
    const std::string longName(250, 'a');
    const Case cases[] = {
        {"D:\\bin\\Demo\\demo.exe", "bin/Demo/demo.exe", 0, "D:\\bin\\Demo\\demo.exe"},
        // A missing exact name is found without regard to case.
        {"D:\\Bin\\DEMO\\Demo.EXE", "bin/Demo/demo.exe", 0, "D:\\Bin\\DEMO\\Demo.EXE"},
        {"d:/bin/demo", "bin/Demo", 0, "D:\\bin\\demo"},
        {"D:", "", 0, "D:\\"},
        {"D:\\", "", 0, "D:\\"},
        // ".." never climbs above the root.
        {"D:\\..\\..\\bin", "bin", 0, "D:\\bin"},
        {"D:\\bin\\..\\..\\..", "", 0, "D:\\"},
        {"D:\\bin\\.\\Demo\\", "bin/Demo", 0, "D:\\bin\\Demo"},
        // A name that does not exist yet keeps the case it was given.
        {"C:\\Velmora\\New Folder\\Sub", "Velmora/New Folder/Sub", 0},
        {"C:\\velmora\\readme.TXT", "Velmora/ReadMe.txt", 0},
        // Windows drops trailing dots and blanks.
        {"C:\\Velmora. \\ReadMe.txt", "Velmora/ReadMe.txt", 0},
        {"C:\\bad<name", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\bad|name", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\what?", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\a\"b", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\x:y", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\CON", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\dir\\lpt1.txt", nullptr, win::ERROR_INVALID_NAME},
        {"C:\\tab\there", nullptr, win::ERROR_INVALID_NAME},
        {"Q:\\anything", nullptr, win::ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share", nullptr, win::ERROR_BAD_NETPATH},
        {"", nullptr, win::ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        // Starting from 0, a refusal that sets no error of its own fails its row.
        win::SetLastError(0);
        auto resolved = ResolvePath(c.windows);
        if (!c.host) {
            EXPECT_FALSE(resolved);
            EXPECT_EQ(win::GetLastError(), c.error);
            continue;
        }
        ASSERT_TRUE(resolved) << "error " << win::GetLastError();
        fs::path root = resolved->driveRoot;
        // Appending an empty path would leave a trailing slash, which lexically_normal keeps, so
        // an empty host is compared with the bare root.
        EXPECT_EQ(resolved->host.lexically_normal(),
                  (*c.host ? root / c.host : root).lexically_normal());
        if (c.normalised) {
            EXPECT_EQ(resolved->windows, c.normalised);
        }
    }
}

TEST_F(WindowsPathTest, RefusesPathsOverMaxPath) {
    // The drive takes 3 characters, the first name 200, the separator 1 and the second name 55,
    // which makes 259.
    std::string path = "C:\\" + std::string(200, 'a') + "\\" + std::string(55, 'b'); // 259: allowed
    EXPECT_TRUE(ResolvePath(path));
    path += "b"; // 260
    EXPECT_FALSE(ResolvePath(path));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
    // With the drive this is 259 characters, which the path limit allows. It is refused because a
    // single name may have at most 255.
    EXPECT_FALSE(ResolvePath("C:\\" + std::string(256, 'n')));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
    // Short input that grows past the limit once made absolute.
    fs::current_path(machine.DriveC());
    std::string deep;
    for (int i = 0; i < 30; ++i)
        deep += "directory\\";
    EXPECT_FALSE(ResolvePath(deep.substr(0, 258)));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
}

// Windows measures a path against its limit in UTF-16 units, not in the
// bytes it takes here: accents make no path longer, and a character beyond
// the Basic Multilingual Plane (a surrogate pair) counts two.
TEST_F(WindowsPathTest, TheLimitCountsCharactersAsWindowsDoes) {
    // "C:\" and names of ten `character`s each (`each` units apiece), to
    // `units` in all; what the last character would overshoot is "a".
    auto pathOf = [](const std::string& character, std::size_t each, std::size_t units) {
        std::string path = "C:\\";
        std::size_t length = path.size(), inName = 0;
        while (length < units) {
            // A separator is added only while at least two units are left, so a name always
            // follows it. A path ending in a backslash would lose it when normalised and no longer
            // have the length asked for. A last single unit joins the full name instead.
            if (inName == 10 && units - length >= 2) {
                path += '\\';
                ++length;
                inName = 0;
            } else if (units - length >= each) {
                path += character;
                length += each;
                ++inName;
            } else {
                // Reached when a pair no longer fits. For the clef and 260 units, twelve full
                // names with their separators end at 255, two more clefs at 259, and one "a" fills
                // the last unit.
                path += 'a';
                ++length;
                ++inName;
            }
        }
        return path;
    };
    const std::string accented = "\xC3\xA9";     // two bytes
    const std::string han = "\xE6\xBC\xA2";      // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes, two units
    // The first row shows why bytes are the wrong measure: its 145 units take 275 bytes, made up
    // of 130 letters of two bytes, 12 separators and the 3 characters of the drive.
    struct Row {
        const char* what;
        std::string path;
        std::size_t units;
        bool accepted;
    } rows[] = {
        {"145 characters of accented names", pathOf(accented, 1, 145), 145, true},
        {"259 characters of accented names", pathOf(accented, 1, 259), 259, true},
        {"260 characters of accented names", pathOf(accented, 1, 260), 260, false},
        {"259 characters of three bytes each", pathOf(han, 1, 259), 259, true},
        {"259 units, most of them pairs", pathOf(clef, 2, 259), 259, true},
        {"260 units in 133 characters, most of them pairs", pathOf(clef, 2, 260), 260, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ": " + std::to_string(row.path.size()) + " bytes");
        EXPECT_EQ(platform::WindowsPathLength(row.path), row.units);
        win::SetLastError(0);
        EXPECT_EQ(ResolvePath(row.path).has_value(), row.accepted);
        // An accepted path must leave no error behind. The braces give both arms of the choice the
        // type DWORD.
        EXPECT_EQ(win::GetLastError(), row.accepted ? DWORD{win::ERROR_SUCCESS}
                                                    : DWORD{win::ERROR_FILENAME_EXCED_RANGE});
        // The limit belongs to normalising the text, so it must hold here as well, without any
        // look at the disk.
        EXPECT_EQ(platform::NormaliseWindowsPath(row.path).has_value(), row.accepted);
    }
}

TEST_F(WindowsPathTest, RelativePathsStartAtTheCurrentDirectory) {
    // The current directory is set on the host and read as a Windows path: bin in the folder of D:
    // is D:\bin.
    fs::current_path(cd / "bin");
    auto dot = ResolvePath(".\\");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->windows, "D:\\bin");
    auto demo = ResolvePath("demo\\DEMO.EXE");
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->host, cd / "bin" / "Demo" / "demo.exe");
    // A leading backslash takes only the drive from the current directory, so this gives D:\bin
    // and not D:\bin\bin.
    auto rooted = ResolvePath("\\bin");
    ASSERT_TRUE(rooted);
    EXPECT_EQ(rooted->windows, "D:\\bin");
}

TEST_F(WindowsPathTest, NoPathLeavesItsDriveThroughALink) {
    fs::create_directory_symlink("/etc", cd / "escape");
    fs::create_directory_symlink(cd / "bin", cd / "inside");
    // The file exists on the host, but its real place is outside the folder of D:, so the answer
    // is a refusal and not "not found".
    EXPECT_FALSE(ResolvePath("D:\\escape\\passwd"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    // The link is checked as the last name too, not only when a path goes on through it.
    EXPECT_FALSE(ResolvePath("D:\\escape"));
    // A link whose target stays within the drive's folder may be followed.
    EXPECT_TRUE(ResolvePath("D:\\inside\\Demo"));
}

TEST_F(WindowsPathTest, MissingDiscIsNotReady) {
    // D: keeps its line in the drive table; only the folder it maps is gone.
    fs::remove_all(cd);
    EXPECT_FALSE(ResolvePath("D:\\bin"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_READY);
}

TEST_F(WindowsPathTest, HostPathsComeBackOnTheDriveThatHoldsThem) {
    EXPECT_EQ(platform::ToWindowsPath(cd / "bin" / "Demo"), "D:\\bin\\Demo");
    EXPECT_EQ(platform::ToWindowsPath(machine.DriveC() / "Windows" / "System"),
              "C:\\Windows\\System");
    // Z: maps the host's root and so holds the folders of C: and D: as well. The checks above
    // expect their own letters, so the drive with the closer folder has to win.
    EXPECT_EQ(platform::ToWindowsPath("/usr/bin"), "Z:\\usr\\bin");
    // The drive's own folder leaves no names, and the result still needs its backslash.
    EXPECT_EQ(platform::ToWindowsPath(cd), "D:\\");
}

TEST_F(WindowsPathTest, MatchLikeFindFirstFile) {
    // The rows cover where these patterns differ from shell ones: "*.*" also takes a name without
    // a dot, and "demo.*" takes plain "demo". A pattern must cover the whole name, so "read" does
    // not match "readme".
    struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"demo.exe", "*.*", true},   {"abcexe", "*.*", true},      {"demo.exe", "*.EXE", true},
        {"demo.ex", "*.exe", false}, {"demo.exe", "d?mo.*", true}, {"demo", "demo.*", true},
        {"a.b.c", "*.c", true},      {"readme", "read", false},    {"README", "readme", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.match)
            << c.name << " " << c.pattern;
}

} // namespace

namespace {

TEST_F(WindowsPathTest, ANameMadeSinceTheLastLookIsFoundWhateverItsCase) {
    WriteFile(machine.DriveC() / "d" / "one.txt", 1);
    // The first look reads the directory's names.
    auto missing = platform::ResolvePath("C:\\d\\NEW.txt");
    // A file that does not exist still resolves, with the name as it was asked for, so that a
    // caller can create it.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->host.filename(), "NEW.txt");
    // Another program makes the file; the next look must see it.
    WriteFile(machine.DriveC() / "d" / "new.TXT", 2);
    // Names kept from the first look would give NEW.txt again, and writing there would put a
    // second file beside new.TXT on a host that tells case apart.
    auto found = platform::ResolvePath("C:\\d\\NEW.txt");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->host.filename(), "new.TXT");
    // Entries this program makes are found too, and never made twice.
    ASSERT_TRUE(win::CopyFile("C:\\d\\one.txt", "C:\\d\\Copy.txt", FALSE));
    // The name differs from Copy.txt only in case, so the copy has to replace that file and not
    // add one.
    ASSERT_TRUE(win::CopyFile("C:\\d\\one.txt", "C:\\d\\COPY.TXT", FALSE));
    // Returns a default Result, which lets the making go ahead; the flag made then says whether a
    // folder was really created.
    const auto make = [](const std::string&) { return platform::Result(); };
    bool made = false;
    platform::Directory sub;
    ASSERT_TRUE(sub.OpenOrMake("C:\\d\\Sub", platform::Directory::Below::Confine, make, made));
    EXPECT_TRUE(made);
    platform::Directory again;
    // The flag is still true from the call before, so this call has to set it to false itself when
    // it finds Sub.
    ASSERT_TRUE(again.OpenOrMake("C:\\d\\SUB", platform::Directory::Below::Confine, make, made));
    EXPECT_FALSE(made);
    // The path is reported as the folder is spelled on disk, not as it was asked for.
    EXPECT_EQ(again.Path(), "C:\\d\\Sub");
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(machine.DriveC() / "d"))
        names.insert(e.path().filename().string());
    // Four entries in all: neither COPY.TXT nor SUB has added one of its own.
    EXPECT_EQ(names, (std::set<std::string>{"one.txt", "new.TXT", "Copy.txt", "Sub"}));
}

} // namespace

namespace {

// The quick test for a path in normal form lets a recorded path skip the
// resolver: it must never take a text the resolver would refuse or change.
TEST(NormalForm, TheQuickTestAgreesWithTheResolver) {
    // The longest name allowed. With one more letter the path has 259 characters, still within the
    // path limit, so that row fails on the length of the name alone.
    const std::string longName(255, 'a');
    // Consoles, COM0 and LPT only resemble device names and are normal. A real device name counts
    // in any case, with an extension and with a blank before it, as in "LPT9 .txt".
    struct Row {
        std::string path;
        bool normal;
    } rows[] = {
        {"C:\\", true},
        {"C:\\Velmora\\bin\\file00.exe", true},
        {"C:\\Consoles\\COM0\\LPT", true},
        {"C:\\Jeux\\\xC3\xA9t\xC3\xA9", true},
        {"C:\\" + longName, true},
        {"C:\\" + longName + "a", false},
        {"c:\\Velmora", false},
        {"C:Velmora", false},
        {"C:\\Velmora\\", false},
        {"C:\\Velmora\\\\bin", false},
        {"C:\\Velmora\\.\\bin", false},
        {"C:\\Velmora\\..\\bin", false},
        {"C:\\Velmora\\name.", false},
        {"C:\\Velmora\\name ", false},
        {"C:\\Velmora/bin", false},
        {"C:\\Vel<mora", false},
        {"C:\\Vel>mora", false},
        {"C:\\Vel:mora", false},
        {"C:\\Vel\"mora", false},
        {"C:\\Vel|mora", false},
        {"C:\\Vel*mora", false},
        {"C:\\Vel?mora", false},
        {"C:\\Vel\x01mora", false},
        {"C:\\CON", false},
        {"C:\\dir\\com1.txt", false},
        {"C:\\dir\\LPT9 .txt", false},
        {"C:\\dir\\aux", false},
        {"C:\\dir\\Nul.txt", false},
        {"C:\\dir\\prn", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(platform::IsNormalisedWindowsPath(row.path), row.normal);
        if (!row.normal) {
            // A text is not normal either because normalising refuses it, which gives an empty
            // optional, or because it changes it, as when the drive letter is raised in
            // c:\Velmora. Both compare unequal to the row's text.
            EXPECT_NE(platform::NormaliseWindowsPath(row.path), std::optional(row.path));
        }
    }
}

} // namespace
