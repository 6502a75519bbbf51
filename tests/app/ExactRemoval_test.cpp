// Uninstall removes exactly what Install made at every edge: any spelling of
// the destination or the Start Menu folder, a folder that could not be made,
// a shortcut stage killed part-way, a record that cannot be written, a mount
// planted inside, a CD with a pipe or with "bin" as a file, a failure in one
// of two installations, a lock that cannot be taken, and a drive that must
// be free to go once a command is done.
#include "engine/InstallationLock.h"
#include "engine/RecordFile.h"
#include "platform/files/FileCopy.h"
#include "platform/files/WinPath.h"
#include "platform/files/WindowsPath.h"
#include "tests/app/RecordedCommandsFixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kInstalled = "Velmora is now installed.";
constexpr const char* kUninstalled = "Velmora is now Uninstalled!";
constexpr const char* kFailed = "Failed to install Velmora!";

class ExactRemovalTest : public install_test::RecordedCommandsFixture {
protected:
    // A CD of our own making as drive E:, the program started from it.
    fs::path UseOwnCd() {
        const fs::path own = machine.MapDrive('E', "cdrom", "own-cd");
        platform::OverrideModuleFileName(own / "setup");
        return own;
    }

    // What the record names, as a set of lines.
    static std::vector<std::string> RecordLines() {
        std::ifstream in(RecordFile().Location());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// A bind mount that the test takes down again whatever happens.
class BindMount {
public:
    BindMount(const fs::path& from, const fs::path& onto) : m_onto(onto) {
        m_mounted = ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_error = m_mounted ? "" : std::strerror(errno);
    }
    ~BindMount() {
        if (m_mounted)
            ::umount2(m_onto.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    // Unmounts as a person would: refused while anything holds it open.
    int Unmount() {
        const int result = ::umount2(m_onto.c_str(), 0);
        if (result == 0)
            m_mounted = false;
        return result == 0 ? 0 : errno;
    }

private:
    fs::path m_onto;
    bool m_mounted = false;
    std::string m_error;
};

// Whatever spelling the user gives, the record holds the folders as the
// file system made them, and Uninstall leaves nothing of them behind.
TEST_F(ExactRemovalTest, EverySpellingInstallsAndUninstallsToNothing) {
    struct Case {
        const char* destination;
        const char* folder;
    } cases[] = {
        {"C:\\Velmora ", "Velmora\\"}, {"C:\\Velmora.", "Velmora "},  {"C:\\Velmora\\", "Velmora."},
        {"C:\\Velmora\\.", "velmora"}, {"c:\\VELMORA", "Velmora\\."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " / " + c.folder);
        ASSERT_THAT(Install(c.destination, c.folder), ElementsAre(kInstalled));
        ASSERT_NE(win::GetFileAttributes("C:\\Velmora\\bin"), win::INVALID_FILE_ATTRIBUTES);
        EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
        ExpectNothingLeft(C() / "Velmora");
        EXPECT_FALSE(fs::exists(C() / "VELMORA"));
        EXPECT_FALSE(fs::exists(Programs() / "velmora"));
    }
}

// A destination whose parent is missing fails as it always did, and leaves
// no trace in the record: the folder the user makes there later is theirs,
// and no Uninstall ever touches it or names it.
TEST_F(ExactRemovalTest, AFolderThatCouldNotBeMadeIsNotTheInstallations) {
    EXPECT_THAT(Install("C:\\Projects\\Velmora"),
                ElementsAre("The system cannot find the path specified.", kFailed));
    for (const std::string& line : RecordLines())
        EXPECT_THAT(line, ::testing::Not(HasSubstr("Projects"))) << line;

    WriteFile(C() / "Projects" / "Velmora" / "mine.txt", 4);
    EXPECT_THAT(Install(), ElementsAre(kInstalled));
    EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
    ExpectNothingLeft(C() / "Velmora");
    EXPECT_TRUE(fs::exists(C() / "Projects" / "Velmora" / "mine.txt"));
}

// The shortcut stage in a program of its own, killed after each entry it
// records (the folder, then each link, each just before it takes its
// name), on a fresh machine and over an earlier installation: every link
// and the folder on the disk are in the record, no temporary name is left,
// and the next Install and Uninstall leave nothing.
TEST_F(ExactRemovalTest, AShortcutStageKilledAtAnyPointLeavesNothingUnrecorded) {
    const std::string folder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
    auto links = [] {
        int n = 0;
        for (const std::string& line : RecordLines())
            n += line.rfind("link\t", 0) == 0 || line.rfind("folder\t", 0) == 0;
        return n;
    };
    for (bool again : {false, true}) {
        for (int entries = 1; entries <= 5; ++entries) {
            SCOPED_TRACE(std::string(again ? "over an installation" : "fresh") + ", killed after " +
                         std::to_string(entries) + " entries");
            if (again) {
                ASSERT_THAT(Install(), ElementsAre(kInstalled));
            }
            const int before = links();
            // The record is rewritten whole when the child opens it, so its
            // entries count from there.
            RunChildUntil({"D:", "C:\\Velmora", folder},
                          [&] { return links() >= before + entries; });

            auto record = RecordFile().Read();
            ASSERT_TRUE(record);
            if (fs::exists(Programs() / "Velmora")) {
                EXPECT_TRUE(record->FindFolder(folder));
                for (const auto& e : fs::directory_iterator(Programs() / "Velmora")) {
                    const std::string name = e.path().filename().string();
                    // A link killed while it replaced another leaves the
                    // copy's kind of temporary file, which the next
                    // Install clears; nothing else.
                    if (platform::IsCopyLeftoverName(name))
                        continue;
                    EXPECT_NE(name[0], '.') << "a temporary name was left: " << name;
                    const bool recorded = std::any_of(
                        record->shortcuts.begin(), record->shortcuts.end(), [&](const auto& s) {
                            return platform::WinPath(s.path) ==
                                   platform::WinPath(folder + "\\" + name);
                        });
                    EXPECT_TRUE(recorded) << name << " is on the disk but not in the record";
                }
            }
            EXPECT_THAT(Install(), ElementsAre(kInstalled));
            for (const auto& e : fs::directory_iterator(Programs() / "Velmora"))
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
            EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
            ExpectNothingLeft(C() / "Velmora");
        }
    }
}

// The machine directory on a small file system that fills up part-way
// through the copy: the append that fails is taken back whole and stops the
// installation with the system's text before any success; once there is
// room, the next Install and Uninstall remove everything the first made.
TEST_F(ExactRemovalTest, ARecordThatCannotBeWrittenStopsTheInstallation) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path own = UseOwnCd();
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 40; ++f)
            WriteFile(own / "bin" / ("Demo" + std::to_string(d)) /
                          ("part" + std::to_string(f) + ".dat"),
                      16);
    machine.MapDrive('F', "fixed", "target");

    // The machine directory, as it stands, moved onto a small file system.
    const fs::path dir = machine.MachineDir();
    const fs::path saved = machine.Root() / "machine-saved";
    fs::copy(dir, saved, fs::copy_options::recursive);
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    struct Unmount {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{dir};
    fs::copy(saved, dir, fs::copy_options::recursive);
    // Room for the record's first pages only.
    {
        struct statvfs vfs {};
        ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
        const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>((vfs.f_bavail - 2) * vfs.f_bsize)),
                  0);
        ::close(fd);
    }

    EXPECT_THAT(Install("F:\\Velmora"),
                ElementsAre("There is not enough space on the disk.", kFailed));
    EXPECT_EQ(Setting("Install"), "");
    auto record = RecordFile().Read();
    ASSERT_TRUE(record) << "only whole lines are left in the record";
    EXPECT_TRUE(RecordFile().DamagedCopies().empty());
    int onDisk = 0;
    for (const auto& e : fs::recursive_directory_iterator(machine.Root() / "target")) {
        ++onDisk;
        const std::string path =
            *platform::ToWindowsPath(e.path()); // on F:, as the record names it
        const bool recorded =
            e.is_directory()
                ? std::any_of(record->directories.begin(), record->directories.end(),
                              [&](const auto& d) {
                                  return platform::WinPath(d) == platform::WinPath(path);
                              })
                : std::any_of(record->files.begin(), record->files.end(), [&](const auto& f) {
                      return platform::WinPath(f.path) == platform::WinPath(path);
                  });
        EXPECT_TRUE(recorded) << path << " is on the disk but not in the record";
    }
    EXPECT_GT(onDisk, 3) << "the copy got some way before the record filled up";

    fs::remove(dir / "filler");
    EXPECT_THAT(Install("F:\\Velmora"), ElementsAre(kInstalled));
    EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
    EXPECT_TRUE(fs::is_empty(machine.Root() / "target"));
}

// A folder of somebody's own mounted inside the installation, holding files
// of the recorded names, sizes and times: on C: and on Z: (the host's own
// root), nothing on it is removed, and the user is told it was kept.
TEST_F(ExactRemovalTest, AMountPlantedInsideTheInstallationIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const fs::path onZ = machine.Root() / "onZ";
    fs::create_directories(onZ);
    struct Case {
        fs::path host;
        std::string windows;
    };
    for (const Case& c :
         {Case{C() / "Velmora", "C:\\Velmora"}, Case{onZ / "Velmora", ZPath(onZ / "Velmora")}}) {
        SCOPED_TRACE(c.windows);
        ASSERT_THAT(Install(c.windows), ElementsAre(kInstalled));
        const fs::path terrain = c.host / "bin" / "Terrain";
        const fs::path theirs = machine.Root() / ("theirs-" + c.windows.substr(0, 1));
        fs::copy(terrain, theirs, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(terrain))
            fs::last_write_time(theirs / e.path().filename(), fs::last_write_time(e.path()));
        const auto before = Layout(theirs);
        BindMount planted(theirs, terrain);
        ASSERT_TRUE(planted.Mounted()) << planted.Error();

        const auto texts = Uninstall();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_THAT(texts[0], HasSubstr(c.windows + "\\bin\\Terrain\n"));
        EXPECT_EQ(texts[1], kUninstalled);
        EXPECT_EQ(Layout(theirs), before) << "nothing on the mount was removed";
        EXPECT_FALSE(fs::exists(c.host / "src"));
        ASSERT_EQ(planted.Unmount(), 0);
    }
}

// A CD whose trees hold a named pipe: the copy refuses it at once with the
// system's text, never waiting for a writer. A CD whose "bin" is a plain
// file has an empty "bin" tree, as one without it has.
TEST_F(ExactRemovalTest, APipeOnTheCdFailsAtOnceAndBinAsAFileIsAnEmptyTree) {
    const fs::path own = UseOwnCd();
    WriteFile(own / "bin" / "Demo" / "demo.exe", 10);
    ASSERT_EQ(::mkfifo((own / "bin" / "Demo" / "feed").c_str(), 0644), 0);
    EXPECT_THAT(Install(), ElementsAre("The request is not supported.", kFailed));

    fs::remove_all(own / "bin");
    WriteFile(own / "bin", 5);
    WriteFile(own / "src" / "Demo" / "demo.cpp", 7);
    EXPECT_THAT(Install("C:\\Other"), ElementsAre(kInstalled));
    EXPECT_TRUE(fs::is_empty(C() / "Other" / "bin"));
    EXPECT_TRUE(fs::exists(C() / "Other" / "src" / "Demo" / "demo.cpp"));
    EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
    ExpectNothingLeft(C() / "Velmora");
    EXPECT_FALSE(fs::exists(C() / "Other"));
}

// Two recorded installations, the settings naming the second: a file that
// cannot be deleted in the first stops the removal, and each folder that
// still holds something of an installation's is named once, the system's
// text right before the folder it belongs to.
TEST_F(ExactRemovalTest, AFailureInTheFirstOfTwoInstallationsNamesThatFolderOnce) {
    ASSERT_THAT(Install("C:\\First"), ElementsAre(kInstalled));
    ASSERT_THAT(Install("C:\\Second"), ElementsAre(kInstalled));
    ASSERT_TRUE(win::SetFileAttributes("C:\\First\\bin\\Terrain\\terrain.exe",
                                       win::FILE_ATTRIBUTE_READONLY));
    EXPECT_THAT(Uninstall(),
                ElementsAre("Failed to delete installation directory!\n\nC:\\Second\n\n"
                            "You will have to delete it manually.",
                            "Access is denied.",
                            "Failed to delete installation directory!\n\nC:\\First\n\n"
                            "You will have to delete it manually."));
}

// An installation lock that cannot be made (a folder of its name) is not
// another program's: the user is told which file and why, and nothing runs.
TEST_F(ExactRemovalTest, ALockThatCannotBeTakenIsNamedWithItsReason) {
    ASSERT_THAT(Install(), ElementsAre(kInstalled));
    fs::remove(InstallationLock::Location());
    fs::create_directories(InstallationLock::Location());
    const std::string expected = "Velmora Install cannot take its installation lock, so it changes "
                                 "nothing:\n\n" +
                                 *platform::ToWindowsPath(InstallationLock::Location()) +
                                 "\n\nAccess is denied.";
    {
        MessageBoxAnswerer boxes;
        RunInstallCommand(nullptr);
        OnUninstallCommand(nullptr);
        EXPECT_THAT(Texts(boxes), ElementsAre(expected, expected));
    }
    EXPECT_EQ(Setting("Install"), "C:\\Velmora");
    fs::remove_all(InstallationLock::Location());
    EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
}

// A record damaged within (one tag changed in the middle) is set aside by
// the next Install; every Uninstall then says that what it named was not
// deleted, and where the damaged copy is.
TEST_F(ExactRemovalTest, ARecordSetAsideAsDamagedIsNamedByUninstall) {
    ASSERT_THAT(Install(), ElementsAre(kInstalled));
    std::vector<std::string> lines = RecordLines();
    lines[lines.size() / 2].replace(0, lines[lines.size() / 2].find('\t'), "dyr");
    {
        std::ofstream out(RecordFile().Location(), std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    ASSERT_THAT(Install(), ElementsAre(kInstalled));
    const std::string told =
        "The record of what Velmora installed was damaged, so Velmora could not trust it and did "
        "not delete anything it names. It was kept here:\n\n" +
        *platform::ToWindowsPath(RecordFile().Location().string() + ".damaged") +
        "\n\nYou will have to delete what it names manually.";
    // The second Install found the folders there, so they are not its own:
    // they stay, and are named.
    EXPECT_THAT(Uninstall(),
                ElementsAre(told,
                            "These folders were there before Velmora was installed in them, so "
                            "they were kept:\n\nC:\\Velmora\n\n"
                            "Everything else Velmora installed was removed.",
                            "This Start Menu folder was there before Velmora put its shortcuts in "
                            "it, so it was kept:\n\nC:\\Windows\\Start Menu\\Programs\\Velmora\n\n"
                            "The shortcuts Velmora created were removed.",
                            kUninstalled));
}

// A removable disk mapped as a drive can be unmounted as soon as Install,
// and then Uninstall, are done, while the program goes on: nothing of it
// is held open between commands.
TEST_F(ExactRemovalTest, AMappedDriveIsFreeToGoAfterEachCommand) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const fs::path disk = machine.Root() / "disk";
    const fs::path point = machine.Root() / "media";
    fs::create_directories(disk);
    fs::create_directories(point);
    machine.AddDriveTableLine("E: removable " + point.string());
    {
        BindMount mounted(disk, point);
        ASSERT_TRUE(mounted.Mounted()) << mounted.Error();
        ASSERT_THAT(Install("E:\\Velmora"), ElementsAre(kInstalled));
        EXPECT_EQ(mounted.Unmount(), 0) << "the drive is still held after Install";
    }
    ASSERT_TRUE(fs::exists(disk / "Velmora" / "bin"));
    {
        BindMount mounted(disk, point);
        ASSERT_TRUE(mounted.Mounted()) << mounted.Error();
        EXPECT_THAT(Uninstall(), ElementsAre(kUninstalled));
        EXPECT_EQ(mounted.Unmount(), 0) << "the drive is still held after Uninstall";
    }
    EXPECT_TRUE(fs::is_empty(disk));
}

} // namespace
