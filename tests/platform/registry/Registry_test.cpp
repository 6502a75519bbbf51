/*
 * Exercises the registry calls a program makes, from single keys and values up to batches and
 * competing processes, and then reads the hive file to see what was stored. Calls outside a batch
 * reach the file one by one; inside a batch they change the hive in memory, under a lock, until
 * the outermost batch commits or ends. HiveRewriteCount tells whether a step wrote the file at
 * all. Several tests also check that no temporary file is left beside the hive.
 */
#include "platform/base/HiveLock.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"
#include "tests/support/RegistryFixtures.h"
#include "tests/support/TempMachine.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace win;

namespace {

class RegistryTest : public RegistryFixture {};

TEST_F(RegistryTest, KeysIgnoreCaseAndKeepTheirFirstSpelling) {
    HKEY key = Create("Software\\Drevik\\Velmora Install\\Locations");
    ASSERT_EQ(RegSetString(key, "Install", "C:\\Velmora"), ERROR_SUCCESS);

    HKEY again;
    // Opens the key in another case; the path it then reports must be the spelling it was created
    // with.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\drevik\\VELMORA INSTALL\\locations", again),
              ERROR_SUCCESS);
    EXPECT_EQ(again.Path(), "Software\\Drevik\\Velmora Install\\Locations");
    std::string value;
    ASSERT_EQ(RegQueryString(again, "INSTALL", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "C:\\Velmora");
    EXPECT_EQ(RegQueryString(again, "Shortcuts", value), ERROR_FILE_NOT_FOUND);

    // The file is a REGEDIT4 text a person can read.
    std::string text = ReadFile(platform::HiveFile());
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the file.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    // The value must follow its section line directly. Backslashes are doubled in the value's text
    // but stay single in the key's path.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Drevik\\Velmora Install\\Locations]\r\n"
                        "\"Install\"=\"C:\\\\Velmora\"\r\n"),
              std::string::npos)
        << text;
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysIsRefused) {
    Create("Software\\Drevik\\Velmora Install\\Locations");
    Create("Software\\Drevik\\Other Product");
    HKEY software;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", software), ERROR_SUCCESS);

    // Locations still lies below this key. Keys have to be deleted from the bottom up, as the next
    // two calls do.
    EXPECT_EQ(RegDeleteKey(software, "Drevik\\Velmora Install"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(software, "Drevik\\Velmora Install\\Locations"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(software, "Drevik\\Velmora Install"), ERROR_SUCCESS);
    // The company key stays while another product's key lives under it.
    EXPECT_EQ(RegDeleteKey(software, "Drevik"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("Software\\Drevik\\Other Product"));
    // A key that is already gone is reported as not found, which a caller can tell apart from one
    // that is refused because it has subkeys.
    EXPECT_EQ(RegDeleteKey(software, "Drevik\\Velmora Install"), ERROR_FILE_NOT_FOUND);

    HKEY drevik;
    ASSERT_EQ(RegOpenKey(software, "Drevik", drevik), ERROR_SUCCESS);
    std::string name;
    EXPECT_EQ(RegEnumKey(drevik, 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Other Product");
    // Indices start at 0 and the end is told by its own code, so this also proves that exactly one
    // subkey is left.
    EXPECT_EQ(RegEnumKey(drevik, 1, name), ERROR_NO_MORE_ITEMS);
}

// What a command writes lands in one rewrite of the hive, and no one else
// sees any of it before the whole is written.
TEST_F(RegistryTest, ABatchWritesItsChangesOnceWhenItEnds) {
    // Made before the batch, so that the batch has a key to delete that is already in the file.
    Create("Software\\Other Product");
    const std::string before = ReadFile(platform::HiveFile());
    // The count is compared with this starting value, because earlier calls have already caused
    // rewrites.
    const std::uint64_t rewrites = platform::HiveRewriteCount();
    {
        platform::RegistryBatch batch;
        HKEY key = Create("Software\\Drevik\\Velmora Install\\Locations");
        EXPECT_EQ(RegSetString(key, "Install", "C:\\Velmora"), ERROR_SUCCESS);
        {
            // A batch inside another joins it. Its Commit reports success, but the file stays
            // unchanged until the outer batch ends, as the checks below show.
            platform::RegistryBatch joined;
            EXPECT_EQ(RegSetString(key, "Shortcuts", "C:\\Menu"), ERROR_SUCCESS);
            EXPECT_EQ(joined.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Other Product"), ERROR_SUCCESS);
        // Each call answers as it would alone, seeing the batch's changes.
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Other Product"), ERROR_FILE_NOT_FOUND);
        // Refused because of a subkey that so far exists only in the batch.
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Drevik"), ERROR_ACCESS_DENIED);
        std::string value;
        EXPECT_EQ(RegQueryString(key, "Shortcuts", value), ERROR_SUCCESS);
        EXPECT_EQ(value, "C:\\Menu");

        EXPECT_EQ(ReadFile(platform::HiveFile()), before) << "nothing is written yet";
        EXPECT_EQ(platform::HiveRewriteCount(), rewrites);
        // Asks for the lock without waiting. Waiting could never succeed here, since the batch
        // that holds it ends only after this scope.
        platform::HiveLock other(platform::HiveFile(), platform::HiveLock::Mode::ExclusiveIfFree);
        EXPECT_FALSE(other.Held()) << "another program waits for the batch";
    }
    // The outer batch never calls Commit, so leaving its scope did the writing: a new key, two
    // values and a deletion in a single rewrite.
    EXPECT_EQ(platform::HiveRewriteCount(), rewrites + 1);
    auto hive = platform::RegistryHive::Parse(ReadFile(platform::HiveFile()));
    ASSERT_TRUE(hive);
    EXPECT_FALSE(hive->Find("Software\\Other Product"));
    const auto* locations = hive->Find("Software\\Drevik\\Velmora Install\\Locations");
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->values.at("Install").data, "C:\\Velmora");
    EXPECT_EQ(locations->values.at("Shortcuts").data, "C:\\Menu");

    // A batch that changes nothing writes nothing.
    {
        platform::RegistryBatch batch;
        // Creating a key that exists and setting a value to what it already holds both succeed,
        // yet count as no change.
        HKEY key = Create("Software\\Drevik\\Velmora Install\\Locations");
        EXPECT_EQ(RegSetString(key, "Install", "C:\\Velmora"), ERROR_SUCCESS);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(platform::HiveRewriteCount(), rewrites + 1);
}

// A batch whose write fails claims nothing: the next call reads the file,
// not the changes that never reached it.
TEST_F(RegistryTest, ABatchThatCannotBeWrittenLeavesTheHiveAsItWas) {
    HKEY key = Create("Software\\Drevik");
    ASSERT_EQ(RegSetString(key, "Install", "C:\\Old"), ERROR_SUCCESS);
    const fs::path file = platform::HiveFile();
    const fs::path aside = file.string() + "-aside";
    {
        platform::RegistryBatch batch;
        // Succeeds because only the hive in memory changes; the failure can appear no earlier than
        // the commit.
        EXPECT_EQ(RegSetString(key, "Install", "C:\\New"), ERROR_SUCCESS);
        // A folder in the hive's place: the written file cannot take its name.
        fs::rename(file, aside);
        fs::create_directory(file);
        // The batch also ends while the folder is still in the way, so its end must not bring the
        // failed change back.
        EXPECT_EQ(batch.Commit(), ERROR_CANTWRITE);
    }
    // Removes the folder only if it is empty, which it is because the failed write put nothing
    // inside.
    fs::remove(file);
    fs::rename(aside, file);
    std::string value;
    EXPECT_EQ(RegQueryString(key, "Install", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "C:\\Old");
    // The failed write had a temporary of its own, which must be cleared away too.
    for (auto& e : fs::directory_iterator(platform::MachineDirectory()))
        EXPECT_NE(e.path().filename().string().rfind(".user.reg.", 0), 0u) << e.path();
}

TEST_F(RegistryTest, ReadsWhatAnExportHoldsAndWritesItBack) {
    // Line ends are plain \n here, while the hive itself writes \r\n, so both must be readable.
    // The hex value runs over two lines, joined by a backslash.
    const std::string text =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\DevStudio\\5.0\\Directories]\n"
        "\"Install Dirs\"=\"C:\\\\Program Files\\\\DevStudio\\\\SharedIDE\\\\BIN\"\n"
        "\"Count\"=dword:00000003\n"
        "\"Blob\"=hex:01,02,\\\n  03,04\n"
        "@=\"default\"\n";
    auto hive = platform::RegistryHive::Parse(text);
    ASSERT_TRUE(hive);
    const auto* key = hive->Find("software\\MICROSOFT\\DevStudio\\5.0\\Directories");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.at("Install Dirs").data, "C:\\Program Files\\DevStudio\\SharedIDE\\BIN");
    // Strings are stored unescaped, but numbers and binary data stay as text with their type in
    // front, here "dword:00000003". The lookup by "count" also shows that value names ignore case.
    EXPECT_EQ(key->values.at("count").data, "dword:00000003");
    EXPECT_EQ(key->values.at("Blob").data, "hex:01,02,03,04");
    // The default value, written as @, is kept under the empty name.
    EXPECT_EQ(key->values.at("").data, "default");

    auto again = platform::RegistryHive::Parse(hive->Serialize());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Serialize(), hive->Serialize());

    // One fault each: no REGEDIT4 line, a value before any key, a root other than
    // HKEY_CURRENT_USER, a line that is neither key nor value, and a dword of three digits.
    for (const char* bad :
         {"not a hive\n", "REGEDIT4\n\"orphan\"=\"value\"\n",
          "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", "REGEDIT4\n[HKEY_CURRENT_USER\\X]\nnoise\n",
          "REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:123\n"})
        EXPECT_FALSE(platform::RegistryHive::Parse(bad)) << bad;
}

TEST_F(RegistryTest, TwoProgramsWritingAtOnceLoseNothing) {
    // The two writers go in step, neither more than a few writes ahead of
    // the other, so their writes interleave from first to last however the
    // machine schedules them: a modest count then proves what a long
    // free-running race only makes likely.
    constexpr int kWrites = 200;
    constexpr int kAhead = 4;
    Create("Software\\Race");
    struct Progress {
        // The number of writes each process has finished, read by the other to keep in step.
        std::atomic<int> done[2];
    };
    // Must be mapped before the forks, and as shared memory; with a private mapping each child
    // would count in its own copy and wait forever for the other.
    void* shared =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) Progress{};
    // Runs in a child and never returns: every path ends in _exit, so a child goes on neither to
    // the second fork nor to the checks below.
    auto writer = [progress](int me) {
        const char* prefix = me == 0 ? "a" : "b";
        std::atomic<int>& mine = progress->done[me];
        const std::atomic<int>& other = progress->done[1 - me];
        // A writer that fails lets the other run to its end rather than wait.
        auto fail = [&mine](int code) {
            // Puts the count beyond anything the other can reach, so the other's difference is
            // never above kAhead and it stops waiting.
            mine.store(kWrites + kAhead);
            _exit(code);
        };
        HKEY key;
        if (RegOpenKey(HKEY_CURRENT_USER, "Software\\Race", key) != ERROR_SUCCESS)
            fail(2);
        for (int i = 0; i < kWrites; ++i) {
            // With the other at 0 finished writes, i = 4 may go on and i = 5 waits. Both cannot
            // wait at once, since each would have to be ahead of the other.
            while (i - other.load() > kAhead)
                sched_yield();
            std::string name = std::string(prefix) + std::to_string(i);
            if (RegSetString(key, name, "value " + name) != ERROR_SUCCESS)
                fail(3);
            // Counted only after the write succeeded, so the other never moves on the strength of
            // a write still under way.
            mine.store(i + 1);
        }
        _exit(0);
    };
    pid_t a = fork();
    if (a == 0)
        writer(0);
    pid_t b = fork();
    if (b == 0)
        writer(1);
    int statusA = 0, statusB = 0;
    // Both children must have ended before the file is read and the counters are unmapped.
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    munmap(shared, sizeof(Progress));
    // Exit code 2 means the key could not be opened and 3 that a write failed.
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);

    auto hive = platform::RegistryHive::Parse(ReadFile(platform::HiveFile()));
    ASSERT_TRUE(hive);
    const auto* race = hive->Find("Software\\Race");
    ASSERT_NE(race, nullptr);
    // 200 values from each writer. A writer that started from an outdated hive would have dropped
    // some of the other's.
    EXPECT_EQ(race->values.size(), 2u * kWrites);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            auto it = race->values.find(name);
            ASSERT_NE(it, race->values.end()) << name;
            EXPECT_EQ(it->second.data, "value " + name);
        }
    }
    // No temporary file is left beside the hive.
    for (auto& e : fs::directory_iterator(platform::MachineDirectory())) {
        std::string name = e.path().filename().string();
        // The hive's own name has no dot after "reg" and so passes the check below; the lock file
        // is the one name with that dot that may stay.
        if (name != "user.reg.lock") {
            EXPECT_EQ(name.find("user.reg."), std::string::npos) << name;
        }
    }
}

} // namespace
