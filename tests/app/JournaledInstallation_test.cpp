// What the installation records, whatever happens to it, and what Uninstall
// then removes: installed twice, a copy that failed on a full drive, a
// copy killed part-way, an Uninstall that failed, two programs at once.
#include "app/InstallCommand.h"
#include "engine/InstallRecord.h"
#include "engine/InstallationLock.h"
#include "engine/RecordFile.h"
#include "platform/files/WorkerThreads.h"
#include "platform/ui/CPropertySheet.h"
#include "tests/app/RecordedCommandsFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"
#include "tests/support/SmallDrive.h"
#include "uninstall/UninstallCommand.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class JournaledInstallationTest : public install_test::RecordedCommandsFixture {};

TEST_F(JournaledInstallationTest, InstalledTwiceThenUninstalledLeavesNothing) {
    // What a program killed while it rewrote the record left behind goes
    // with the next command, as the hive's temporary files do.
    const fs::path leftover = machine.MachineDir() / ".install-record.txt.Ab12Cd";
    WriteFile(leftover, 30);
    EXPECT_THAT(Install(), ElementsAre("Velmora is now installed."));
    EXPECT_FALSE(fs::exists(leftover));
    WriteFile(leftover, 30);
    EXPECT_THAT(Install(), ElementsAre("Velmora is now installed."));
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
    EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(JournaledInstallationTest, TwoInstallationsElsewhereAreBothRemoved) {
    Install("C:\\Velmora");
    Install("C:\\Other");
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
    EXPECT_FALSE(fs::exists(C() / "Other"));
}

// A drive that fills up mid-copy: the copy fails, the settings are never
// written, but what it wrote is recorded; once there is room, the next
// installation into the same directory takes it over and its Uninstall
// removes everything both wrote.
TEST_F(JournaledInstallationTest, ACopyThatFailedOnAFullDriveIsCleanedUpByTheNextOnes) {
    SmallDrive drive(machine, 'F', "128k");
    if (!drive.Mounted())
        GTEST_SKIP() << drive.Error();
    const fs::path small = drive.Root();
    // The destination page would stop a person before a copy that cannot
    // fit; this drive claims room enough and runs out part-way.
    platform::OverrideDiskFreeBytes('F', 1ull << 30);

    EXPECT_THAT(Install("F:\\Velmora"), ElementsAre("There is not enough space on the disk.",
                                                    "Failed to install Velmora!"));
    EXPECT_EQ(Setting("Install"), "");
    ASSERT_TRUE(fs::exists(small / "Velmora"));
    EXPECT_THAT(Uninstall(false), ElementsAre("No installation detected!"));

    ASSERT_TRUE(drive.Resize("4m"));
    EXPECT_THAT(Install("F:\\Velmora"), ElementsAre("Velmora is now installed."));
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    platform::OverrideDiskFreeBytes('F', std::nullopt);
    ExpectNothingLeft(small / "Velmora");
    EXPECT_TRUE(fs::is_empty(small));
}

// The copy in a program of its own, killed part-way: every file it left
// under a real name is in the record, and the next installation into the
// same directory and its Uninstall leave nothing, its temporary files
// included.
TEST_F(JournaledInstallationTest, ACopyKilledPartWayLeavesARecordOfEveryFile) {
    const fs::path big = machine.MapDrive('E', "cdrom", "big-cd");
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 100; ++f)
            WriteFile(big / "bin" / ("Demo" + std::to_string(d)) /
                          ("part" + std::to_string(f) + ".exe"),
                      2048);

    // Killed once the journal names a few hundred files, whatever the pace.
    RunChildUntil({"E:", "C:\\Velmora"}, [] {
        std::ifstream in(RecordFile().Location());
        std::string line;
        int files = 0;
        while (std::getline(in, line))
            files += line.rfind("file\t", 0) == 0;
        return files >= 300;
    });

    auto record = RecordFile().Read();
    ASSERT_TRUE(record);
    std::set<std::string> recorded;
    for (const auto& f : record->files)
        recorded.insert(f.path);
    int onDisk = 0;
    for (auto& e : fs::recursive_directory_iterator(C() / "Velmora")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name[0] == '.')
            continue;
        ++onDisk;
        const std::string path =
            "C:\\Velmora\\bin\\" + e.path().parent_path().filename().string() + "\\" + name;
        EXPECT_TRUE(recorded.count(path)) << path << " is on the disk but not in the record";
    }
    // A file is recorded before it takes its name, and a copying thread
    // records a run of up to eight new files at once before it names them:
    // each thread may have been killed between the two.
    EXPECT_GE(onDisk, 300 - 8 * std::max(1, platform::WorkerThreads()));

    EXPECT_THAT(Install(), ElementsAre("Velmora is now installed."));
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
}

// A read-only installed file fails the Uninstall as the stages say; the
// record keeps what is left, so the next installation and its Uninstall
// finish the job once the file may go.
TEST_F(JournaledInstallationTest, AFailedUninstallKeepsTheRecordOfWhatRemains) {
    Install();
    const std::string stuck = "C:\\Velmora\\bin\\Terrain\\terrain.exe";
    ASSERT_TRUE(win::SetFileAttributes(stuck, win::FILE_ATTRIBUTE_READONLY));
    EXPECT_THAT(Uninstall(),
                ElementsAre("Access is denied.",
                            "Failed to delete installation directory!\n\nC:\\Velmora\n\nYou will "
                            "have to delete it manually."));
    EXPECT_EQ(Setting("Install"), "") << "the settings go whatever happened";
    EXPECT_TRUE(fs::exists(C() / "Velmora" / "bin" / "Terrain" / "terrain.exe"));
    EXPECT_THAT(Uninstall(false), ElementsAre("No installation detected!"));

    ASSERT_TRUE(win::SetFileAttributes(stuck, win::FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_THAT(Install(), ElementsAre("Velmora is now installed."));
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
}

// A folder of the installation replaced by a link to a folder outside it
// that holds files of the recorded names, sizes and times: on C: and on Z:
// (the host's own root, where no link can lead off the drive), nothing
// behind the link is removed, and the user is told the link was kept.
TEST_F(JournaledInstallationTest, ALinkPlantedInTheInstallationIsNeverFollowed) {
    const fs::path outsideZ = machine.Root() / "onZ";
    fs::create_directories(outsideZ);
    struct Case {
        fs::path host;
        std::string windows;
    };
    for (const Case& c : {Case{C() / "Velmora", "C:\\Velmora"},
                          Case{outsideZ / "Velmora", ZPath(outsideZ / "Velmora")}}) {
        ASSERT_THAT(Install(c.windows), ElementsAre("Velmora is now installed.")) << c.windows;
        const fs::path terrain = c.host / "bin" / "Terrain";
        const fs::path elsewhere = machine.Root() / "elsewhere" / c.host.parent_path().filename();
        fs::create_directories(elsewhere.parent_path());
        fs::rename(terrain, elsewhere);
        fs::create_directory_symlink(elsewhere, terrain);

        const auto texts = Uninstall();
        ASSERT_EQ(texts.size(), 2u) << c.windows;
        EXPECT_THAT(texts[0], ::testing::HasSubstr(c.windows + "\\bin\\Terrain\n")) << c.windows;
        EXPECT_EQ(texts[1], "Velmora is now Uninstalled!");
        EXPECT_TRUE(fs::exists(elsewhere / "terrain.exe")) << c.windows;
        EXPECT_TRUE(fs::is_symlink(terrain)) << c.windows;
        EXPECT_FALSE(fs::exists(c.host / "src")) << c.windows;
        fs::remove(terrain);
    }
}

// The settings file spoiled while the success message is up (another
// program, a person with an editor): the write that follows fails, and the
// user is told which file and why instead of being left with an
// installation that Uninstall cannot find.
TEST_F(JournaledInstallationTest, ASettingsWriteThatFailsAfterTheCopyIsReported) {
    SeenWindow failure;
    ModalDriver driver;
    driver.Expect("Destination Directory").Press(ID_WIZNEXT);
    driver.Expect("Start Menu Folder").Press(ID_WIZFINISH);
    driver.Expect("Message")
        .Do([&](QWidget*) {
            std::ofstream(machine.MachineDir() / "user.reg") << "REGEDIT4\n[not closed\n";
        })
        .Press("OK");
    driver.Expect("Error").Read(&failure).Press("OK");
    RunInstallCommand(nullptr);
    ASSERT_TRUE(driver.Done()) << driver.Pending();
    EXPECT_THAT(failure.text, ::testing::StartsWith("The settings file cannot be read:"));
    EXPECT_THAT(failure.text, ::testing::HasSubstr((machine.MachineDir() / "user.reg").string()));
    EXPECT_TRUE(RecordFile().Read()) << "the record names what was installed all the same";
}

// Another program installing or uninstalling holds the machine's
// installation lock: this one says so and changes nothing, and once the
// other is done it may go ahead.
TEST_F(JournaledInstallationTest, WhileAnotherProgramInstallsNothingIsChanged) {
    Install();
    const auto before = Layout(C());
    const std::string recordBefore = RecordFile().Read()->Serialize();

    // The other program: takes the lock, says so, and holds it until told.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        InstallationLock lock;
        const char got = lock.Held() ? 'y' : 'n';
        char go;
        if (::write(held[1], &got, 1) != 1 || ::read(release[0], &go, 1) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    char got = 0;
    ASSERT_EQ(::read(held[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    {
        MessageBoxAnswerer boxes;
        RunInstallCommand(nullptr);
        OnUninstallCommand(nullptr);
        EXPECT_THAT(Texts(boxes), ElementsAre(kInstallationBusy, kInstallationBusy));
    }
    EXPECT_EQ(Layout(C()), before);
    EXPECT_EQ(RecordFile().Read()->Serialize(), recordBefore);
    EXPECT_EQ(Setting("Install"), "C:\\Velmora");

    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
}

} // namespace
