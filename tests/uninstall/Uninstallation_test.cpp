// Uninstall's four stages run without a window: what each removes, what it
// keeps in the record, and what the user is told, in order.
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/RecordFile.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempMachine.h"
#include "uninstall/Uninstallation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

const std::string kPrograms = "C:\\Windows\\Start Menu\\Programs";
const std::string kFolder = kPrograms + "\\Velmora";

std::string FailedDirectory(const std::string& path) {
    return "Failed to delete installation directory!\n\n" + path +
           "\n\nYou will have to delete it manually.";
}

class UninstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd = machine.MapDrive('D', "cdrom");
        for (const char* demo : {"Terrain", "Tunnel"}) {
            WriteFile(cd / "bin" / demo / (std::string(demo) + ".exe"), 30);
            WriteFile(cd / "src" / demo / (std::string(demo) + ".cpp"), 20);
        }
    }

    // Installs the CD into `where` with its shortcuts, as Install does, and
    // leaves the settings naming it.
    void Install(const std::string& where, const std::string& folder = kFolder) {
        InstallJournal journal;
        ASSERT_TRUE(journal.Open());
        const platform::Result copied = CopyInstallation("D:", where, {}, journal);
        ASSERT_TRUE(copied) << win::FormatMessage(copied.Error());
        platform::Directory links;
        ASSERT_TRUE(OpenShortcutFolder(folder, journal, links));
        ASSERT_TRUE(CreateShortcuts(where + "\\bin", links, {}, journal));
        ASSERT_TRUE(journal.Sync());
        installDir = where;
        this->folder = folder;
    }

    // The four stages, as the Deleting dialog runs them: every notice's
    // text in order, and whether the dialog would end with IDOK.
    std::vector<std::string> Uninstall(bool* succeeded = nullptr) {
        Uninstallation work;
        work.StartReadingRecord();
        work.TakeRecord({});
        std::vector<std::string> told;
        auto tell = [&](const Uninstallation::Stage& stage) {
            for (const Notice& notice : stage.notices)
                told.push_back(notice.text);
            return stage.failed;
        };
        int steps = 0;
        const bool failed = tell(work.RemoveInstallation(installDir, [&] { ++steps; })) |
                            tell(work.RemoveShortcuts(folder, [&] { ++steps; }));
        tell(work.RemoveSettings("Drevik", "Velmora Install"));
        if (succeeded)
            *succeeded = !failed;
        return told;
    }

    static std::vector<std::string> RecordedPaths() {
        std::vector<std::string> paths;
        if (auto record = RecordFile().Read()) {
            for (const auto& f : record->files)
                paths.push_back(f.path);
            for (const auto& f : record->shortcuts)
                paths.push_back(f.path);
        }
        return paths;
    }

    static void SetSettings() {
        win::HKEY key;
        ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER,
                                    "Software\\Drevik\\Velmora Install\\Locations", key),
                  win::ERROR_SUCCESS);
        win::RegSetString(key, "Install", "C:\\Velmora");
    }

    TempMachine machine;
    fs::path cd;
    std::string installDir, folder;
    fs::path C(const std::string& relative) const { return machine.DriveC() / relative; }
};

// Two installations and a file that cannot be deleted in one of them: the
// removal stops there, and each folder that still holds something of an
// installation's is named once, the system's text right before its own;
// what stays is recorded for a later Uninstall.
TEST_F(UninstallationTest, AFailureInEitherOfTwoInstallationsNamesEveryFolderLeft) {
    struct Case {
        const char* readOnly;
        std::vector<std::string> told;
    } cases[] = {
        {"A\\bin\\Terrain\\Terrain.exe",
         {FailedDirectory("C:\\B"), "Access is denied.", FailedDirectory("C:\\A")}},
        {"B\\bin\\Terrain\\Terrain.exe",
         {"Access is denied.", FailedDirectory("C:\\B"), FailedDirectory("C:\\A")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        fs::remove_all(C("A"));
        fs::remove_all(C("B"));
        RecordFile().Remove();
        Install("C:\\A");
        Install("C:\\B"); // the settings name the second
        ASSERT_TRUE(
            win::SetFileAttributes(std::string("C:\\") + c.readOnly, win::FILE_ATTRIBUTE_READONLY));
        bool succeeded = true;
        EXPECT_THAT(Uninstall(&succeeded), ElementsAreArray(c.told));
        EXPECT_FALSE(succeeded);
        // Whatever is left of either is still recorded, and nothing gone is.
        const auto recorded = RecordedPaths();
        for (const char* root : {"A", "B"})
            for (const auto& entry : fs::recursive_directory_iterator(C(root)))
                if (entry.is_regular_file()) {
                    std::string path =
                        "C:\\" + fs::relative(entry.path(), machine.DriveC()).string();
                    std::replace(path.begin(), path.end(), '/', '\\');
                    EXPECT_THAT(recorded, ::testing::Contains(path));
                }
        for (const std::string& path : recorded)
            EXPECT_NE(win::GetFileAttributes(path), win::INVALID_FILE_ATTRIBUTES)
                << path << " is gone but still recorded";
        auto record = RecordFile().Read();
        ASSERT_TRUE(record);
        EXPECT_THAT(record->installDirs, ElementsAre("C:\\A", "C:\\B"));
    }
}

// The folder the settings name was deleted by hand and a file of the other
// installation cannot be deleted: each message stands beside its own folder.
TEST_F(UninstallationTest, TheSystemsTextStandsBesideTheFolderItBelongsTo) {
    Install("C:\\A");
    Install("C:\\B");
    fs::remove_all(C("B"));
    ASSERT_TRUE(
        win::SetFileAttributes("C:\\A\\src\\Tunnel\\Tunnel.cpp", win::FILE_ATTRIBUTE_READONLY));
    EXPECT_THAT(Uninstall(), ElementsAre(FailedDirectory("C:\\B"), "Access is denied.",
                                         FailedDirectory("C:\\A")));
}

// A removable drive that is away, its mount folder left empty or gone:
// nothing of the installation there is taken for removed. The user is told
// the drive is not ready, and the record keeps every entry for the day the
// disk is back.
TEST_F(UninstallationTest, AnInstallationOnADriveThatIsAwayIsNotReadyAndStaysRecorded) {
    const fs::path stick = machine.MapDrive('E', "removable", "stick");
    for (const bool folderGone : {false, true}) {
        SCOPED_TRACE(folderGone ? "mount folder gone" : "mount folder empty");
        fs::create_directories(stick);
        Install("E:\\Velmora");
        fs::remove_all(stick);
        if (!folderGone)
            fs::create_directory(stick);
        bool succeeded = true;
        EXPECT_THAT(Uninstall(&succeeded),
                    ElementsAre("The device is not ready.", FailedDirectory("E:\\Velmora")));
        EXPECT_FALSE(succeeded);
        auto record = RecordFile().Read();
        ASSERT_TRUE(record);
        EXPECT_THAT(record->installDirs, ::testing::Contains("E:\\Velmora"));
        size_t onTheStick = 0;
        for (const auto& f : record->files)
            onTheStick += f.path.rfind("E:\\Velmora\\", 0) == 0;
        EXPECT_EQ(onTheStick, 4u); // the two programs and the two sources
        RecordFile().Remove();
    }
}

// A stick that is there, its installation deleted by hand, is no drive
// that is away: the folder is gone, told as any folder deleted by hand, and
// so is its record.
TEST_F(UninstallationTest, AnInstallationDeletedFromAStickThatIsThereIsGone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const fs::path stick = machine.MapDrive('E', "removable", "stick");
    ASSERT_EQ(::mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=1m"), 0);
    Install("E:\\Velmora");
    fs::remove_all(stick / "Velmora");
    EXPECT_THAT(Uninstall(), ElementsAre(FailedDirectory("E:\\Velmora")));
    EXPECT_FALSE(fs::exists(RecordFile().Location()));
    ::umount(stick.c_str());
}

// A folder a disk is mounted on, chosen as the installation directory, is
// a root like any other: what was installed at its top goes. Beneath it the
// no-crossing rule holds as before.
TEST_F(UninstallationTest, AnInstallationMadeStraightIntoAMountPointIsRemoved) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const fs::path disk = C("Velmora");
    fs::create_directories(disk);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m"), 0);
    Install("C:\\Velmora");
    ASSERT_TRUE(fs::exists(disk / "bin" / "Tunnel" / "Tunnel.exe"));
    bool succeeded = false;
    // The folder was there before the installation, and stays: it is named.
    EXPECT_THAT(Uninstall(&succeeded),
                ElementsAre("These folders were there before Velmora was installed in them, so "
                            "they were kept:\n\nC:\\Velmora\n\n"
                            "Everything else Velmora installed was removed."));
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(fs::is_empty(disk));
    EXPECT_FALSE(fs::exists(RecordFile().Location()));
    ::umount(disk.c_str());
}

// A record damaged within is set aside and named in one notice that says
// what could not be trusted, where the copy is and what to do; the two
// "no record" notices that would repeat it are not given.
TEST_F(UninstallationTest, ADamagedRecordIsToldOfOnce) {
    Install("C:\\Velmora");
    std::ofstream(RecordFile().Location(), std::ios::app) << "garbage\tline\n";
    const auto told = Uninstall();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], ::testing::StartsWith("The record of what Velmora installed was damaged"));
    EXPECT_THAT(told[0], ::testing::HasSubstr("install-record.txt.damaged"));
    EXPECT_THAT(told[0], ::testing::EndsWith("You will have to delete what it names manually."));
    EXPECT_TRUE(fs::exists(C("Velmora/bin/Tunnel/Tunnel.exe")));
}

// A settings removal that fails is told with the system's text and is a
// failure; the record stays whole for the next Uninstall, which the
// settings still lead to.
TEST_F(UninstallationTest, ASettingsRemovalThatFailsIsToldAndKeepsTheRecord) {
    Install("C:\\Velmora");
    SetSettings();
    Uninstallation work;
    work.TakeRecord({});
    EXPECT_FALSE(work.RemoveInstallation(installDir, {}).failed);
    EXPECT_FALSE(work.RemoveShortcuts(folder, {}).failed);
    std::ofstream(platform::MachineDirectory() / "user.reg") << "REGEDIT4\n[not closed\n";
    const auto settings = work.RemoveSettings("Drevik", "Velmora Install");
    EXPECT_TRUE(settings.failed);
    ASSERT_EQ(settings.notices.size(), 1u);
    EXPECT_EQ(settings.notices[0].kind, Notice::Kind::SystemText);
    EXPECT_THAT(settings.notices[0].text,
                ::testing::StartsWith("The settings file cannot be read"));
    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    EXPECT_THAT(record->installDirs, ElementsAre("C:\\Velmora"));
}

// A reinstall killed after a file's or a link's new stamp was recorded and
// before the new copy took its name leaves the old copy, which is the
// installation's all the same: it goes, and nothing is named as kept.
TEST_F(UninstallationTest, AReinstallKilledBeforeARenameNeverDisownsTheOldCopy) {
    struct Case {
        const char* path;
        bool link;
    } cases[] = {{"C:\\Windows\\Start Menu\\Programs\\Velmora\\Tunnel.lnk", true},
                 {"C:\\Velmora\\bin\\Tunnel\\Tunnel.exe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Install("C:\\Velmora");
        {
            // What the killed reinstall got as far as: the line, not the name.
            InstallJournal journal;
            ASSERT_TRUE(journal.Open());
            const win::FileStamp next{999, 1234567890};
            ASSERT_TRUE(journal.Write(c.link ? RecordLine::Link(c.path, next)
                                             : RecordLine::File(c.path, next)));
        }
        bool succeeded = false;
        EXPECT_THAT(Uninstall(&succeeded), ElementsAre());
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(win::GetFileAttributes(c.path), win::INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora")));
        EXPECT_FALSE(fs::exists(RecordFile().Location()));
    }
}

// A reinstall that finishes tells the record each replaced file took its
// name: the old copy's stamp is no longer the installation's.
TEST_F(UninstallationTest, AFinishedReinstallLeavesNoOldStampAcceptable) {
    Install("C:\\Velmora");
    WriteFile(cd / "bin" / "Tunnel" / "Tunnel.exe", 31); // a newer disc
    Install("C:\\Velmora");
    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    for (const auto& file : record->files)
        EXPECT_FALSE(file.replaced) << file.path;
    for (const auto& link : record->shortcuts)
        EXPECT_FALSE(link.replaced) << link.path;
}

// Twelve files of the user's in an installed folder: the box names the
// first ten and how many more, and its details name every one of them.
TEST_F(UninstallationTest, EveryKeptPathCanBeReadInTheDetails) {
    Install("C:\\Velmora");
    for (int i = 1; i <= 12; ++i)
        WriteFile(C("Velmora/src/Tunnel/note" + std::to_string(i) + ".txt"), 1);
    Uninstallation work;
    work.TakeRecord({});
    const auto stage = work.RemoveInstallation(installDir, {});
    ASSERT_EQ(stage.notices.size(), 1u);
    const Notice& kept = stage.notices[0];
    EXPECT_THAT(kept.text, ::testing::HasSubstr("note10.txt\nand 2 more"));
    EXPECT_THAT(kept.text, ::testing::Not(::testing::HasSubstr("note12.txt")));
    for (int i = 1; i <= 12; ++i)
        EXPECT_THAT(kept.details, ::testing::HasSubstr("C:\\Velmora\\src\\Tunnel\\note" +
                                                       std::to_string(i) + ".txt\n"));
    EXPECT_THAT(kept.details,
                ::testing::HasSubstr("These folders were kept because they still hold them:"));
}

// A clean run tells nothing, removes everything and leaves no record.
TEST_F(UninstallationTest, ACleanRunTellsNothingAndLeavesNothing) {
    Install("C:\\Velmora");
    SetSettings();
    bool succeeded = false;
    EXPECT_THAT(Uninstall(&succeeded), ElementsAre());
    EXPECT_TRUE(succeeded);
    EXPECT_FALSE(fs::exists(C("Velmora")));
    EXPECT_FALSE(fs::exists(C("Windows/Start Menu/Programs/Velmora")));
    EXPECT_FALSE(fs::exists(RecordFile().Location()));
    win::HKEY key;
    EXPECT_NE(win::RegOpenKey(win::HKEY_CURRENT_USER, "Software\\Drevik", key), win::ERROR_SUCCESS);
}

} // namespace
