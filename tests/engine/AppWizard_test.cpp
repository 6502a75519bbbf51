// The AppWizard file: where Developer Studio keeps it, and its copy from
// the CD.
#include "engine/AppWizard.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a machine of its own: D: is a small disc holding just the AppWizard file, and C:
// has a DevStudio tree with an empty Template folder. The registry value is left unset, so a test
// that wants a copy must write it before it calls InstallAppWizard.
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
        // Makes sure the attributes took; without them the check for a writable copy would pass
        // and prove nothing.
        ASSERT_EQ(win::GetFileAttributes("D:\\Awx\\DDrawAppWiz.awx"),
                  win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
        // InstallAppWizard is given no path, so the running program is made to look as if it sits
        // on this disc.
        platform::OverrideModuleFileName(cd / "setup");
        studio = machine.DriveC() / "DevStudio";
        // The folder has to be there beforehand: a copy into a missing Template directory ends in
        // an error box.
        fs::create_directories(studio / "SharedIDE" / "Template");
    }
    void SetInstallDirs(const std::string& value) {
        win::HKEY key;
        ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(win::RegSetString(key, kDevStudioInstallDirsValue, value), win::ERROR_SUCCESS);
    }
    // Writes the value as a REGEDIT4 export would, in any of its forms
    // ("\"text\"", "hex:..", "dword:..").
    void SetInstallDirsRaw(const std::string& data) {
        // Replaces the whole hive file, so values set earlier are gone. The stream is a temporary
        // that closes at the end of the statement, which puts the text on disk before
        // InstallAppWizard reads it. The data goes in as it stands, so a caller must bring its own
        // quotes and escapes.
        std::ofstream(platform::HiveFile(), std::ios::trunc)
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << kDevStudioDirectoriesKey
            << "]\n\"Install Dirs\"=" << data << "\n";
    }
    // Turns "AB" into "hex:41,42". The bytes are taken as unsigned, so one above 7f still prints
    // as two digits and fits the four-character buffer with its comma and terminator.
    static std::string Hex(const std::string& bytes) {
        std::string out = "hex:";
        char pair[4];
        for (unsigned char c : bytes) {
            std::snprintf(pair, sizeof pair, "%02x,", c);
            out += pair;
        }
        // Drops the comma after the last byte, so the input must hold at least one byte.
        out.pop_back();
        return out;
    }
    TempMachine machine;
    fs::path cd;
    fs::path studio;
};

// What follows the last backslash is replaced by Template and the file's name. "A\B" therefore
// loses its B, while "A\B\" loses nothing but the empty part after it, and a value without a
// backslash is kept whole.
TEST_F(AppWizardTest, TheValueIsCutAtItsLastBackslash) {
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

TEST_F(AppWizardTest, WithoutDeveloperStudioNothingHappensAndNothingIsShown) {
    MessageBoxAnswerer boxes;
    InstallAppWizard();
    win::HKEY key;
    ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, kDevStudioDirectoriesKey, key),
              win::ERROR_SUCCESS);
    InstallAppWizard(); // the key without the value
    // The value is 523 characters long, yet cut at its last backslash it would lead to the
    // Template folder that exists. Code that ignored the length would leave a file there, and the
    // check for an empty folder would catch it.
    SetInstallDirs("C:\\DevStudio\\SharedIDE\\" + std::string(500, 'x')); // too long for the buffer
    InstallAppWizard();
    LetDueEventsRun(); // no box comes late either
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
    // Shortened to one byte, the target can match the disc's size again only if the second run
    // really writes it.
    fs::resize_file(target, 1);
    InstallAppWizard();
    EXPECT_EQ(fs::file_size(target), fs::file_size(cd / "Awx" / "DDrawAppWiz.awx"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The second row goes on with "\x\y" after its zero; if that were read too, the cut would fall at
// the wrong backslash and the file would miss Template. The last row is 26 + 480 = 506 bytes, and
// must be refused although its cut would name an existing folder.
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
        // Clears what the row before installed, so that finding the file speaks for this row
        // alone.
        fs::remove(target);
        SetInstallDirsRaw(row.data);
        MessageBoxAnswerer boxes;
        InstallAppWizard();
        LetDueEventsRun();
        EXPECT_EQ(fs::exists(target), row.installed);
        if (row.installed) {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
    }
}

// The rows share one machine and run in order, each arranging its failure on top of what the last
// one left.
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
        // Last: it takes the disc's file away. A copy that opened it as a
        // file would wait for a writer for ever.
        {"a named pipe in the disc's file's place", "C:\\DevStudio\\SharedIDE\\bin",
         [this] {
             // The read-only target of the row before must go first, or "Access is denied." could
             // come from it and not from the pipe.
             fs::remove(studio / "SharedIDE" / "Template" / "DDrawAppWiz.awx");
             fs::remove(cd / "Awx" / "DDrawAppWiz.awx");
             ASSERT_EQ(::mkfifo((cd / "Awx" / "DDrawAppWiz.awx").c_str(), 0644), 0);
         },
         "The request is not supported."},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetInstallDirs(row.value);
        row.arrange();
        MessageBoxAnswerer boxes;
        InstallAppWizard();
        LetDueEventsRun(); // and no second box after it
        // Stops the test here if no box came, since the lines below read the first one.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "Error");
        EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), row.text);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);
    }
}

} // namespace
