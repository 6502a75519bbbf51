// The application's profile calls, which keep their settings in the
// registry: reading and writing through them, and what they do when the
// hive cannot be read.
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/ui/WinApp.h"
#include "tests/support/RegistryFixtures.h"
#include "tests/support/TempMachine.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace win;

namespace {

class ProfileTest : public RegistryFixture {};

TEST_F(ProfileTest, ProfileReadsLeaveTheKeyPathAndMissingValuesReadEmpty) {
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "");
    // Even the read that found nothing has created the key path of the section.
    EXPECT_TRUE(Exists("Software\\Drevik\\Velmora Install\\Locations"));

    EXPECT_TRUE(app.WriteProfileString("Locations", "Install", "D:\\Games\\Velmora"));
    EXPECT_TRUE(app.WriteProfileString("Locations", "Shortcuts",
                                       "C:\\Windows\\Start Menu\\Programs\\Velmora"));
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "D:\\Games\\Velmora");
    EXPECT_TRUE(app.WriteProfileString("Locations", "Install", "E:\\Velmora \"quoted\""));
    // Section and value names are matched without regard to case, the second write has replaced
    // the first, and quotes inside a value survive being stored.
    EXPECT_EQ(app.GetProfileString("LOCATIONS", "install"), "E:\\Velmora \"quoted\"");
}

TEST_F(ProfileTest, AnUnreadableHiveIsNeverOverwritten) {
    // The value name's opening quote is never closed, which makes the hive unparsable.
    const std::string corrupt = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\"broken=\r\n";
    WriteFile(platform::HiveFile(), 0);
    {
        // Opening the stream empties the file, binary mode keeps the line ends as written, and the
        // inner scope closes it so that the text is on disk before the registry is read.
        std::ofstream out(platform::HiveFile(), std::ios::binary);
        out << corrupt;
    }
    HKEY key;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Drevik", key), ERROR_BADDB);
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", key), ERROR_BADDB);
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    EXPECT_FALSE(app.WriteProfileString("Locations", "Install", "C:\\Velmora"));
    // The failed read looks just like a missing value; the last error is what tells the two apart.
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "");
    {
        platform::RegistryBatch batch;
        EXPECT_FALSE(app.WriteProfileString("Locations", "Install", "C:\\Velmora"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BADDB));
        // The batch already holds the hive: telling the user must not wait for it.
        EXPECT_NE(platform::HiveUnreadableText().find(platform::HiveFile().string()),
                  std::string::npos);
        // Commit succeeds although the write inside the batch failed, so a caller learns of the
        // failure from the write itself and not from here.
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadFile(platform::HiveFile()), corrupt);
}

TEST_F(ProfileTest, AHiveTooDeepToKeepIsAParseErrorAndIsLeftAlone) {
    // 100000 is far past the limit of 512 levels that the message below names, so reading the hive
    // has to end in an error.
    const std::string deep = HiveWithKey(DeepPath(100000));
    WriteHive(deep);

    HKEY key;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", key), ERROR_BADDB);
    EXPECT_EQ(Set("Software\\Drevik", "v", "1"), ERROR_BADDB);
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    EXPECT_FALSE(app.WriteProfileString("Locations", "Install", "C:\\Velmora"));
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "");
    EXPECT_TRUE(platform::IsHiveUnreadable(static_cast<long>(GetLastError())));

    const std::string text = platform::HiveUnreadableText();
    EXPECT_THAT(text, StartsWith("The settings file cannot be read:\n\n" +
                                 platform::HiveFile().string() + "\n\n"));
    EXPECT_THAT(text, HasSubstr("Line 3: a key deeper than 512 levels"));
    EXPECT_EQ(ReadFile(platform::HiveFile()), deep);
}

TEST_F(ProfileTest, AMissingValueAndAnUnreadableFileAreToldApart) {
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(platform::IsHiveUnreadable(static_cast<long>(GetLastError())));

    // A hive that is there but cannot be read at all (a folder in its place,
    // which even the superuser cannot read as a file).
    fs::remove(platform::HiveFile());
    fs::create_directory(platform::HiveFile());
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "");
    // A file that cannot be read has its own code, apart from the ERROR_BADDB of a hive that was
    // read but not parsed.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_REGISTRY_IO_FAILED));
    EXPECT_FALSE(app.WriteProfileString("Locations", "Install", "C:\\Velmora"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_REGISTRY_IO_FAILED));
    EXPECT_THAT(platform::HiveUnreadableText(), StartsWith("The settings file cannot be read:\n\n" +
                                                           platform::HiveFile().string()));
    // The failed write must not have replaced the folder with a new hive.
    EXPECT_TRUE(fs::is_directory(platform::HiveFile()));

    // Once it is readable again, so are the settings.
    fs::remove(platform::HiveFile());
    // With nothing at the hive's path the write starts a new one: an absent file counts as empty,
    // not as unreadable.
    EXPECT_TRUE(app.WriteProfileString("Locations", "Install", "C:\\Velmora"));
    // A successful write resets the last error, or the ERROR_REGISTRY_IO_FAILED from the calls
    // above would still stand.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "C:\\Velmora");
}

} // namespace
