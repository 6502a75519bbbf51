// Install's settings: both land in one rewrite of the hive, and a rewrite
// that fails is reported with the registry's error, as a single write's
// would be.
#include "app/InstallSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/ui/WinApp.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Files this process writes may not grow past `bytes` while it lives: a
// write beyond fails with EFBIG, as on a full disk, since tests run as root
// and permissions stop nothing.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

TEST(InstallSettings, AWriteThatCannotLandIsReportedAndChangesNothing) {
    TempMachine machine;
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    ASSERT_TRUE(WriteInstallSettings(app, "C:\\Earlier", "C:\\Menu\\Earlier"));
    const std::string before = ReadFile(platform::HiveFile());
    const std::uint64_t rewrites = platform::HiveRewriteCount();
    bool written = true;
    {
        FileSizeLimit limit(before.size());
        written = WriteInstallSettings(app, "C:\\A Longer Path Than Before", "C:\\Menu\\Velmora");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(win::GetLastError(), DWORD(win::ERROR_CANTWRITE));
    EXPECT_EQ(platform::HiveRewriteCount(), rewrites + 1) << "both values, one attempt";
    EXPECT_EQ(ReadFile(platform::HiveFile()), before);
    EXPECT_EQ(app.GetProfileString("Locations", "Install"), "C:\\Earlier");
    EXPECT_EQ(app.GetProfileString("Locations", "Shortcuts"), "C:\\Menu\\Earlier");
}

} // namespace
