// The program's whole path from the CD as a user's machine has it: an ISO
// 9660 image of the sample CD, mounted read-only (through FUSE where the
// kernel has no CD driver), found by the program as a CD-ROM drive of its
// own. scripts/disc-run.sh makes and mounts the images and runs these
// tests with their folders; without them they are skipped.
#include "directx/DirectXCommands.h"
#include "directx/DirectXVersion.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/DriveTable.h"
#include "platform/ui/Shell.h"
#include "tests/app/RecordedCommandsFixture.h"

#include <gmock/gmock.h>

#include <QDir>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The drive the program sees a host folder as, by its own letter.
std::optional<platform::Drive> DriveOf(const fs::path& folder) {
    for (const platform::Drive& drive : platform::DriveTable::Drives())
        if (drive.root == folder)
            return drive;
    return std::nullopt;
}

class DiscRunTest : public install_test::RecordedCommandsFixture {
protected:
    // The program started from the mounted disc `variable` names, as from
    // its drive's root; nothing of the sample CD's folder is used.
    void StartFrom(const char* variable) {
        const char* folder = std::getenv(variable);
        if (!folder)
            GTEST_SKIP() << variable << " is not set: scripts/disc-run.sh runs this test";
        disc = fs::path(folder);
        fs::remove(platform::DriveTableFile());
        fs::remove(System() / "d3drm.dll");
        // The rest goes on from the disc's folder on Z: where it has no
        // drive of its own, so every fault of the run shows at once.
        std::string root = ZPath(disc);
        if (const auto drive = DriveOf(disc)) {
            EXPECT_EQ(drive->type, UINT(win::DRIVE_CDROM))
                << platform::DriveTable::TypeName(drive->type);
            root = std::string(1, drive->letter) + ":\\";
        } else {
            ADD_FAILURE() << "the mounted disc has no drive letter of its own";
        }
        platform::OverrideModuleFileName(disc / "setup");
        ASSERT_TRUE(win::SetCurrentDirectory(root)) << root;
    }
    void TearDown() override {
        QDir::setCurrent(QDir::rootPath());
        RecordedCommandsFixture::TearDown();
    }
    static bool SameFolder(const QString& opened, const fs::path& folder) {
        return QDir(opened).canonicalPath() ==
               QDir(QString::fromStdString(folder.string())).canonicalPath();
    }

    fs::path disc;
};

TEST_F(DiscRunTest, InstallDirectXTwiceRunDemosExploreInstallAndUninstall) {
    StartFrom("VELMORA_DISC");
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        SCOPED_TRACE("Run Demos without DirectX");
        FolderViewRecorder views;
        MessageBoxAnswerer boxes;
        RunDemos(nullptr);
        EXPECT_THAT(Texts(boxes),
                    ElementsAre("DirectX is not installed on your system!\nPlease run install."));
        ASSERT_EQ(views.Opened().size(), 1);
        EXPECT_TRUE(SameFolder(views.Opened()[0], disc / "bin"));
    }
    // The disc's files are read-only; what the setup library installs from
    // it must not be, or the second time is refused.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("Install DirectX, time " + std::to_string(time));
        MessageBoxAnswerer boxes;
        InstallDirectX(nullptr);
        EXPECT_THAT(Texts(boxes), ElementsAre("DirectX has been installed."));
    }
    std::string version;
    EXPECT_TRUE(GetDirectXVersion(version));
    EXPECT_TRUE(IsCurrentDirectX(version)) << version;
    {
        SCOPED_TRACE("Explore CD");
        FolderViewRecorder views;
        win::OpenFolderView(".\\");
        ASSERT_EQ(views.Opened().size(), 1);
        EXPECT_TRUE(SameFolder(views.Opened()[0], disc));
    }

    ASSERT_THAT(Install(), ElementsAre("Velmora is now installed."));
    for (const char* tree : {"bin", "src"}) {
        SCOPED_TRACE(tree);
        EXPECT_EQ(Layout(C() / "Velmora" / tree), Layout(disc / tree)) << "bit for bit";
        for (auto& entry : fs::recursive_directory_iterator(C() / "Velmora" / tree)) {
            if (entry.is_regular_file()) {
                EXPECT_TRUE((entry.status().permissions() & fs::perms::owner_write) !=
                            fs::perms::none)
                    << entry.path() << " arrived read-only";
            }
        }
    }
    EXPECT_EQ(Setting("Install"), "C:\\Velmora");

    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
}

// A disc of plain ISO 9660 names (no Rock Ridge, no Joliet: capitals,
// versions after the names, as the mount shows them) is read as far as its
// names reach: each command says what it did or what was missing, none
// waits, and no half installation is left.
TEST_F(DiscRunTest, APlainIso9660DiscIsReadAsFarAsItsNamesReach) {
    StartFrom("VELMORA_PLAIN_DISC");
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        MessageBoxAnswerer boxes;
        InstallDirectX(nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_FALSE(boxes.Boxes()[0].text.isEmpty());
    }
    const std::vector<std::string> said = Install();
    ASSERT_FALSE(said.empty());
    if (said.back() == "Velmora is now installed.") {
        // Whatever arrived is the whole of what the disc holds.
        for (const auto& entry : fs::directory_iterator(disc)) {
            const std::string name =
                QString::fromStdString(entry.path().filename().string()).toLower().toStdString();
            if (name == "bin" || name == "src") {
                EXPECT_EQ(Layout(C() / "Velmora" / name), Layout(entry.path())) << name;
            }
        }
    }
    EXPECT_THAT(Uninstall(), ElementsAre("Velmora is now Uninstalled!"));
    ExpectNothingLeft(C() / "Velmora");
}

} // namespace
