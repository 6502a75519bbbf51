/*
 * Checks the registry hive as text and as a file. The first tests parse a hive, write it and parse
 * it again, comparing the full contents, and hold keys to the limits on depth and name length. The
 * later ones go through the registry calls, where a process keeps a hive in memory while others
 * may change the file. They look at the file itself after a write, so the copy in memory cannot
 * hide a loss. The last test covers the clearing of leftover temporaries when the machine's
 * directory is first asked for.
 */
#include "platform/base/AtomicFile.h"
#include "platform/base/HiveLock.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"
#include "tests/support/RegistryFixtures.h"
#include "tests/support/TempMachine.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace win;

namespace {

using platform::RegistryHive;

std::string Repeat(const std::string& part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

// Every key (with "<key>" for it) and every value of a hive, by full path.
std::set<std::string> Contents(const RegistryHive& hive) {
    // A set makes the comparison of two hives independent of the order in which keys are visited.
    std::set<std::string> out;
    // An explicit list instead of recursion, so a hive hundreds of levels deep does not use up the
    // call stack. The const_cast only reaches Root(); nothing is changed through it, so the stored
    // key pointers stay valid during the walk.
    std::vector<std::pair<const platform::RegistryKey*, std::string>> todo{
        {&const_cast<RegistryHive&>(hive).Root(), ""}};
    while (!todo.empty()) {
        // Copies the entry before it is removed, because the pushes below may move the list's
        // storage.
        auto [key, path] = todo.back();
        todo.pop_back();
        // The root has an empty path, so its own line is " <key>" and its values start with a
        // space.
        out.insert(path + " <key>");
        // Takes the name kept in the value, not the map's key, so a lost spelling would be
        // noticed.
        for (const auto& [_, v] : key->values)
            out.insert(path + " " + v.name + "=" + v.data);
        for (const auto& [_, sub] : key->subkeys)
            todo.push_back({&sub, path + "\\" + sub.name});
    }
    return out;
}

class RegistryHiveTest : public RegistryFixture {};

TEST_F(RegistryHiveTest, KeysWithinTheSystemsLimitsAreKeptAndOthersRefusedWithTheLine) {
    struct Case {
        const char* what;
        std::string path;
        // One expectation for three entry points: parsing a file, asking KeyPathFits and creating
        // the key directly must agree. Otherwise a key could be created that the next read of the
        // file refuses.
        bool fits;
    } cases[] = {
        {"512 levels", DeepPath(RegistryHive::kMaxDepth), true},
        {"513 levels", DeepPath(RegistryHive::kMaxDepth + 1), false},
        {"100,000 levels", DeepPath(100000), false},
        {"a 255-character name", "Software\\" + std::string(255, 'n'), true},
        {"a 256-character name", "Software\\" + std::string(256, 'n'), false},
        {"empty levels do not count", Repeat("k\\\\", 600) + "k", false},
        {"doubled separators", Repeat("k\\\\", 500) + "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // The doubled separators show how levels are counted. 500 repeats and a last "k" are 501
        // levels and fit, though counting the empty ones would give about 1000; 600 repeats are
        // 601 real levels and do not.
        auto hive = RegistryHive::Parse(HiveWithKey(c.path), &error);
        EXPECT_EQ(hive.has_value(), c.fits) << error;
        EXPECT_EQ(platform::KeyPathFits(c.path), c.fits);
        RegistryHive made;
        EXPECT_EQ(made.Create(c.path) != nullptr, c.fits);
        if (c.fits) {
            ASSERT_NE(hive->Find(c.path), nullptr);
            auto again = RegistryHive::Parse(hive->Serialize());
            ASSERT_TRUE(again);
            EXPECT_EQ(Contents(*again), Contents(*hive));
        } else {
            // An overlong name is refused with the same opening words as a key that is too deep.
            EXPECT_THAT(error, StartsWith("Line 3: a key deeper than 512 levels"));
            EXPECT_TRUE(made.Root().subkeys.empty()) << "nothing is built of a refused key";
        }
    }
}

TEST_F(RegistryHiveTest, EveryKeyAndValueSurvivesARewriteAtAboutItsOwnSize) {
    // Values on the root, a key that only leads to others, an empty leaf,
    // keys deep below, and a removal of one of them.
    std::string text = "REGEDIT4\r\n\r\n"
                       "[HKEY_CURRENT_USER]\r\n\"At the root\"=\"r\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Drevik\\Velmora Install\\Locations]\r\n"
                       "\"Install\"=\"C:\\\\Velmora\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Drevik]\r\n@=\"company\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Empty Leaf]\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Gone\\Child]\r\n\r\n"
                       "[-HKEY_CURRENT_USER\\Software\\Gone\\Child]\r\n\r\n";
    // Deep keys as a merged export may bring them: 20 of 400 levels.
    for (int i = 0; i < 20; ++i)
        text += "[HKEY_CURRENT_USER\\Deep" + std::to_string(i) + "\\" + DeepPath(399, "ab") +
                "]\r\n\"leaf\"=\"" + std::to_string(i) + "\"\r\n\r\n";
    auto hive = RegistryHive::Parse(text);
    ASSERT_TRUE(hive);
    // A section for every level would repeat a 400-level path 400 times at growing length, about
    // 200 times the text of the single section it needs. The size check below catches that.
    const std::string written = hive->Serialize();
    auto again = RegistryHive::Parse(written);
    ASSERT_TRUE(again);
    const auto contents = Contents(*hive);
    EXPECT_EQ(Contents(*again), contents);
    EXPECT_TRUE(contents.count(" At the root=r"));
    EXPECT_TRUE(contents.count("\\Software\\Empty Leaf <key>"));
    // Reading the section for the child also made its parent. The removal takes only the child, so
    // the parent must now be written as an empty key of its own.
    EXPECT_TRUE(contents.count("\\Software\\Gone <key>"));
    EXPECT_FALSE(contents.count("\\Software\\Gone\\Child <key>"));
    // One section per key that holds something, not one per level on the
    // way: the text stays about as long as what was read.
    EXPECT_LE(written.size(), text.size())
        << "read " << text.size() << ", wrote " << written.size();
}

TEST_F(RegistryHiveTest, AKeyTooDeepToKeepIsRefusedAndTheHiveStaysAsItWas) {
    // Makes sure a hive file exists, so that there are bytes to compare after the refusal.
    ASSERT_EQ(Set("Software\\Drevik", "v", "1"), ERROR_SUCCESS);
    const std::string before = ReadFile(platform::HiveFile());
    HKEY key;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, DeepPath(RegistryHive::kMaxDepth + 1), key),
              ERROR_BADKEY);
    EXPECT_EQ(ReadFile(platform::HiveFile()), before);
    // The file alone does not prove enough: the hive held in memory must also still answer.
    EXPECT_EQ(Value("Software\\Drevik", "v"), "1");
}

// This process keeps the hive it last read or wrote; whatever changes the
// file in between must still be seen, and kept by our next write.
TEST_F(RegistryHiveTest, AChangeMadeByAnotherProgramBetweenOurWritesIsSeenAndKept) {
    const std::string sharedKey = "Software\\Shared";
    // Each change turns "theirs" from aaaa into bbbb without this process making the call, so its
    // kept hive is out of date afterwards.
    struct Changer {
        const char* what;
        std::function<void()> change;
    } changers[] = {
        {"another program of ours",
         [&] {
             // The child starts with a copy of this process's memory, kept hive included. It
             // leaves through _exit so that it runs neither the rest of the test nor the parent's
             // exit handlers.
             pid_t child = fork();
             if (child == 0)
                 _exit(Set(sharedKey, "theirs", "bbbb") == ERROR_SUCCESS ? 0 : 1);
             int status = 0;
             waitpid(child, &status, 0);
             // A failed ASSERT leaves only this lambda; the checks after the call still run.
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
        {"an editor writing the file in place",
         [&] {
             // Adds a second section for a key the file already has. Parsing must merge the two,
             // with the later value winning.
             std::string text = ReadFile(platform::HiveFile());
             text += "[HKEY_CURRENT_USER\\Software\\Shared]\r\n\"theirs\"=\"bbbb\"\r\n";
             WriteHive(text);
         }},
        {"an editor replacing the file with one of the same size",
         [&] {
             std::string text = ReadFile(platform::HiveFile());
             auto at = text.find("\"theirs\"=\"aaaa\"");
             ASSERT_NE(at, std::string::npos) << text;
             // Both strings are 15 characters, so the file's size gives no hint that it changed.
             text.replace(at, 15, "\"theirs\"=\"bbbb\"");
             ASSERT_TRUE(platform::WriteFileAtomically(platform::HiveFile(), text));
         }},
    };
    // Numbers our own value, so that each round looks for a name no earlier round has written.
    int round = 0;
    for (const Changer& changer : changers) {
        SCOPED_TRACE(changer.what);
        ASSERT_EQ(Set(sharedKey, "theirs", "aaaa"), ERROR_SUCCESS);
        // Reads the value back before the change, so the process has a current hive in hand that
        // is about to go stale.
        ASSERT_EQ(Value(sharedKey, "theirs"), "aaaa");
        changer.change();
        EXPECT_EQ(Value(sharedKey, "theirs"), "bbbb");
        const std::string ours = "ours" + std::to_string(++round);
        // If this write started from the stale hive, it would put aaaa back over the other
        // program's bbbb.
        ASSERT_EQ(Set(sharedKey, ours, "x"), ERROR_SUCCESS);
        auto hive = RegistryHive::Parse(ReadFile(platform::HiveFile()));
        ASSERT_TRUE(hive);
        const auto* shared = hive->Find(sharedKey);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->values.at("theirs").data, "bbbb");
        EXPECT_EQ(shared->values.count(ours), 1u);
    }
}

TEST_F(RegistryHiveTest, AKilledProgramsTemporariesGoAtTheNextStartUnlessAnotherProgramIsWriting) {
    // Named as the hive's own temporaries are, and names close to them that
    // are someone else's.
    const std::vector<std::string> ours = {".user.reg.a1B2c3", ".user.reg.ZZZZZZ"};
    const std::vector<std::string> others = {".user.reg.a1B2c",  ".user.reg.a1B2c3d",
                                             ".user.reg.a1_2c3", ".other.reg.a1B2c3",
                                             "user.reg.a1B2c3",  ".user.reg"};
    for (bool otherProgramWriting : {false, true}) {
        SCOPED_TRACE(otherProgramWriting ? "another program holds the hive" : "no one writes");
        // A new machine for each round, since the clearing belongs to the first opening of its
        // directory.
        TempMachine machine;
        // Planted before anything of this machine was opened.
        const fs::path dir = machine.Root() / "home" / ".local" / "share" / "velmora-install";
        fs::create_directories(dir);
        for (const auto& name : ours)
            WriteFile(dir / name, 10);
        for (const auto& name : others)
            WriteFile(dir / name, 10);
        // The name fits the pattern exactly, but it is a directory and has to stay.
        fs::create_directory(dir / ".user.reg.Dir123");
        {
            std::ofstream hive(dir / "user.reg", std::ios::binary);
            hive << "REGEDIT4\r\n";
        }

        // Empty in the first round. In the second the lock is held until the round ends, and it is
        // released before the machine is removed because it was declared later.
        std::optional<platform::HiveLock> writer;
        // A lock object in this same process plays the other program, so the lock must hold
        // between separate openings and not only between processes.
        if (otherProgramWriting)
            writer.emplace(dir / "user.reg", platform::HiveLock::Mode::Exclusive);
        // This call does the clearing, so everything above has to be in place before it.
        ASSERT_EQ(platform::MachineDirectory(), dir);

        // While someone holds the hive, a temporary may be the very file they are writing, so all
        // of them are left alone.
        for (const auto& name : ours)
            EXPECT_EQ(fs::exists(dir / name), otherProgramWriting) << name;
        for (const auto& name : others)
            EXPECT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_TRUE(fs::is_directory(dir / ".user.reg.Dir123"));
        EXPECT_EQ(ReadFile(dir / "user.reg"), "REGEDIT4\r\n");
    }
}

} // namespace
