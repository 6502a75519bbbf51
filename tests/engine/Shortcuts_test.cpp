#include "engine/AppWizard.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "tests/support/LnkInfo.h"
#include "tests/support/Recorders.h"

#include "tests/support/TempMachine.h"
#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override { d = machine.DriveC() / "Velmora"; }
    // The links in the folder, by file name, as lnkinfo reads them.
    std::map<std::string, LnkInfo> Links(const fs::path& folder) {
        std::map<std::string, LnkInfo> out;
        for (auto& e : fs::directory_iterator(folder))
            out[e.path().filename().string()] = ReadLnkInfo(e.path());
        return out;
    }
    TempMachine machine;
    fs::path d;
    InstallJournal record; // in memory: what the calls report
    int steps = 0;
    std::function<void()> step = [this] { ++steps; };
};

TEST_F(ShortcutsTest, OneLinkPerProgramDirectlyInTheFolderWithItsFields) {
    for (const char* file : {"bin/Fire/Release/fire.exe", "bin/DEMO.EXE", "bin/Tunnel/Tunnel.Exe",
                             "bin/Viewer/setupexe", "bin/Viewer/notes.txt", "bin/Viewer/viewer.ex",
                             "bin/.hidden/secret.exe", "bin/exe", "bin/aexe"})
        WriteFile(d / file, 10);
    const std::string folder = "C:\\Windows\\Start Menu\\Programs\\Velmora";
    platform::Directory opened;
    ASSERT_TRUE(OpenShortcutFolder(folder, record, opened));
    EXPECT_EQ(CountPrograms("C:\\Velmora\\bin"), 6);

    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", opened, step, record));
    EXPECT_EQ(steps, 6) << "every program counts, whether or not it got a link";

    auto links = Links(machine.DriveC() / "Windows" / "Start Menu" / "Programs" / "Velmora");
    struct Expected {
        const char* file;
        const char* target;
        const char* description;
        const char* workingDirectory;
    } expected[] = {
        {"fire.lnk", "C:\\Velmora\\bin\\Fire\\Release\\fire.exe", "fire",
         "C:\\Velmora\\bin\\Fire\\Release"},
        {"DEMO.lnk", "C:\\Velmora\\bin\\DEMO.EXE", "DEMO", "C:\\Velmora\\bin"},
        {"Tunnel.lnk", "C:\\Velmora\\bin\\Tunnel\\Tunnel.Exe", "Tunnel",
         "C:\\Velmora\\bin\\Tunnel"},
        {"setu.lnk", "C:\\Velmora\\bin\\Viewer\\setupexe", "setu", "C:\\Velmora\\bin\\Viewer"},
    };
    ASSERT_EQ(links.size(), std::size(expected)) << ::testing::PrintToString([&] {
        std::vector<std::string> n;
        for (auto& [k, v] : links)
            n.push_back(k);
        return n;
    }());
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        ASSERT_TRUE(links.count(e.file));
        const LnkInfo& info = links[e.file];
        EXPECT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.localPath, e.target);
        EXPECT_EQ(info.description, e.description);
        EXPECT_EQ(info.workingDirectory, e.workingDirectory);
    }
    EXPECT_EQ(record.Record().shortcutFolders,
              (std::vector<InstallRecord::Folder>{{folder, true}}));
    EXPECT_EQ(record.Record().shortcuts.size(), std::size(expected));
}

TEST_F(ShortcutsTest, ALaterProgramOfTheSameNameReplacesTheLinkAndInstallingTwiceReplacesEach) {
    WriteFile(d / "bin" / "A" / "demo.exe", 10);
    WriteFile(d / "bin" / "B" / "demo.exe", 10);
    const std::string folder = "C:\\Links";
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder(folder, record, links));
    CreateShortcuts("C:\\Velmora\\bin", links, step, record);
    // The one walked later is the one the file system lists later.
    std::string last;
    for (auto& e : fs::directory_iterator(d / "bin"))
        last = e.path().filename().string();
    EXPECT_EQ(ReadLnkInfo(machine.DriveC() / "Links" / "demo.lnk").localPath,
              "C:\\Velmora\\bin\\" + last + "\\demo.exe");
    EXPECT_EQ(record.Record().shortcuts.size(), 1u);

    // Again, over the links of the first time: each is written anew.
    fs::path link = machine.DriveC() / "Links" / "demo.lnk";
    fs::resize_file(link, 3);
    WriteFile(machine.DriveC() / "Links" / "mine.txt", 1);
    CreateShortcuts("C:\\Velmora\\bin", links, step, record);
    EXPECT_TRUE(ReadLnkInfo(link).ok);
    EXPECT_TRUE(fs::exists(machine.DriveC() / "Links" / "mine.txt"))
        << "the folder's other content stays";
}

TEST_F(ShortcutsTest, ALinkThatCannotBeWrittenIsSkippedAndTheRestAreMade) {
    WriteFile(d / "bin" / "a.exe", 1);
    WriteFile(d / "bin" / "b.exe", 1);
    fs::path folder = machine.DriveC() / "Links";
    WriteFile(folder / "a.lnk", 1);
    ASSERT_TRUE(win::SetFileAttributes("C:\\Links\\a.lnk", win::FILE_ATTRIBUTE_READONLY));
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", record, links));
    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(fs::file_size(folder / "a.lnk"), 1u);
    EXPECT_TRUE(ReadLnkInfo(folder / "b.lnk").ok);
    EXPECT_EQ(record.Record().shortcuts.size(), 1u);
}

TEST_F(ShortcutsTest, TheFolderIsCreatedOneLevelDeepAndAnEmptyBinGivesNoLinks) {
    fs::create_directories(d / "bin");
    platform::Directory links;
    ASSERT_TRUE(OpenShortcutFolder("C:\\Links", record, links));
    EXPECT_TRUE(CreateShortcuts("C:\\Velmora\\bin", links, step, record));
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(fs::is_empty(machine.DriveC() / "Links"));
    EXPECT_TRUE(OpenShortcutFolder("C:\\Links", record, links))
        << "an existing folder is used as it is";

    EXPECT_FALSE(OpenShortcutFolder("C:\\Two\\Levels", record, links));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(OpenShortcutFolder("C:\\Bad<Name", record, links));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
    ASSERT_FALSE(record.Record().shortcutFolders.empty());
    EXPECT_TRUE(record.Record().shortcutFolders[0].made) << "the first call made it";
}

// ---- The AppWizard file ----

TEST(AppWizardRule, TheValueIsCutAtItsLastBackslash) {
    struct {
        const char* value;
        const char* file;
    } rows[] = {
        {"A\\B", "A\\Template\\DDrawAppWiz.awx"},
        {"A\\B\\", "A\\B\\Template\\DDrawAppWiz.awx"},
        {"DevStudio", "DevStudio\\Template\\DDrawAppWiz.awx"},
        {"C:\\Program Files\\DevStudio\\SharedIDE\\bin",
         "C:\\Program Files\\DevStudio\\SharedIDE\\Template\\DDrawAppWiz.awx"},
        {"", "\\Template\\DDrawAppWiz.awx"},
    };
    for (auto& row : rows)
        EXPECT_EQ(AppWizardFileFor(row.value), row.file) << row.value;
}

class AppWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A disc of our own whose AppWizard file is read-only and hidden,
        // as a file on a CD may be; the copy must not keep either.
        cd = machine.MapDrive('D', "cdrom", "cd");
        fs::create_directories(cd / "Awx");
        fs::copy_file(fs::path(VELMORA_CD_DIR) / "Awx" / "DDrawAppWiz.awx",
                      cd / "Awx" / "DDrawAppWiz.awx");
        ASSERT_TRUE(win::SetFileAttributes(
            "D:\\Awx\\DDrawAppWiz.awx", win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
        ASSERT_EQ(win::GetFileAttributes("D:\\Awx\\DDrawAppWiz.awx"),
                  win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
        platform::OverrideModuleFileName(cd / "setup");
        studio = machine.DriveC() / "DevStudio";
        fs::create_directories(studio / "SharedIDE" / "Template");
    }
    void TearDown() override { platform::OverrideModuleFileName({}); }
    void SetInstallDirs(const std::string& value) {
        win::HKEY key;
        ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(win::RegSetString(key, kDevStudioInstallDirsValue, value), win::ERROR_SUCCESS);
    }
    // Writes the value as a REGEDIT4 export would, in any of its forms
    // ("\"text\"", "hex:..", "dword:..").
    void SetInstallDirsRaw(const std::string& data) {
        std::ofstream(platform::HiveFile(), std::ios::trunc)
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << kDevStudioDirectoriesKey
            << "]\n\"Install Dirs\"=" << data << "\n";
    }
    static std::string Hex(const std::string& bytes) {
        std::string out = "hex:";
        char pair[4];
        for (unsigned char c : bytes) {
            std::snprintf(pair, sizeof pair, "%02x,", c);
            out += pair;
        }
        out.pop_back();
        return out;
    }
    TempMachine machine;
    fs::path cd;
    fs::path studio;
};

TEST_F(AppWizardTest, WithoutDeveloperStudioNothingHappensAndNothingIsShown) {
    MessageBoxAnswerer boxes;
    InstallAppWizard();
    win::HKEY key;
    ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key),
              win::ERROR_SUCCESS);
    InstallAppWizard(); // the key without the value
    SetInstallDirs("C:\\DevStudio\\SharedIDE\\" + std::string(500, 'x')); // too long for the buffer
    InstallAppWizard();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(fs::is_empty(studio / "SharedIDE" / "Template"));
}

TEST_F(AppWizardTest, CopiesTheFileWritableAndReplacesItTheSecondTime) {
    SetInstallDirs("C:\\DevStudio\\SharedIDE\\bin");
    fs::path target = studio / "SharedIDE" / "Template" / "DDrawAppWiz.awx";
    MessageBoxAnswerer boxes;
    InstallAppWizard();
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadFile(target), ReadFile(cd / "Awx" / "DDrawAppWiz.awx"));
    EXPECT_EQ(win::GetFileAttributes("C:\\DevStudio\\SharedIDE\\Template\\DDrawAppWiz.awx"),
              win::FILE_ATTRIBUTE_ARCHIVE);
    fs::resize_file(target, 1);
    InstallAppWizard();
    EXPECT_EQ(fs::file_size(target), fs::file_size(cd / "Awx" / "DDrawAppWiz.awx"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AppWizardTest, AValueOfAnyTypeIsReadAsTextUpToItsFirstZero) {
    const std::string dirs = "C:\\DevStudio\\SharedIDE\\bin";
    struct Row {
        const char* what;
        std::string data;
        bool installed;
    } rows[] = {
        {"binary without a terminator", Hex(dirs), true},
        {"binary with a zero and more after it", Hex(dirs + std::string(1, '\0') + "\\x\\y"), true},
        {"binary longer than the buffer", Hex(dirs + std::string(480, 'x')), false},
    };
    const fs::path target = studio / "SharedIDE" / "Template" / "DDrawAppWiz.awx";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(target);
        SetInstallDirsRaw(row.data);
        MessageBoxAnswerer boxes;
        InstallAppWizard();
        QApplication::processEvents();
        EXPECT_EQ(fs::exists(target), row.installed);
        if (row.installed)
            EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(AppWizardTest, AFailedCopyShowsTheSystemsText) {
    struct {
        const char* what;
        const char* value;
        std::function<void()> arrange;
        const char* text;
    } rows[] = {
        {"no Template directory", "C:\\Elsewhere\\bin", [] {},
         "The system cannot find the path specified."},
        {"a read-only target", "C:\\DevStudio\\SharedIDE\\bin",
         [this] {
             WriteFile(studio / "SharedIDE" / "Template" / "DDrawAppWiz.awx", 1);
             win::SetFileAttributes("C:\\DevStudio\\SharedIDE\\Template\\DDrawAppWiz.awx",
                                    win::FILE_ATTRIBUTE_READONLY);
         },
         "Access is denied."},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetInstallDirs(row.value);
        row.arrange();
        MessageBoxAnswerer boxes;
        InstallAppWizard();
        QApplication::processEvents();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "Error");
        EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), row.text);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);
    }
}

} // namespace
