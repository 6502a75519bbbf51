// Times a run of registry writes, as the program and a merged export make
// them: distinct values under one key (the hive grows with every write), and
// the profile calls that record an installation (the hive stays small).
// Each write is synced to disk, so the wall time is mostly the disk's; the
// processor time is the registry's own cost. Give a folder on tmpfs
// (/dev/shm) to see the wall time without the disk.
// With "settings" it times what the two commands write: Install's settings
// step on a machine that has none yet, then Uninstall's removal of them, each
// on a machine directory of its own, and prints the medians with the hive
// rewrites each took (every rewrite syncs the file and its directory).
// usage: registry_tool [WRITES] [FOLDER]   (a fresh machine directory in FOLDER, default /tmp)
//        registry_tool settings [RUNS] [FOLDER]
#include "app/InstallSettings.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/ui/WinApp.h"
#include "uninstall/SettingsRemoval.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename Work> void Time(const char* what, int writes, Work work) {
    QElapsedTimer clock;
    clock.start();
    const double cpu = ProcessCpuMs();
    if (!work()) {
        std::fprintf(stderr, "%s: a write failed\n", what);
        std::exit(1);
    }
    std::printf("%-34s %6d writes: %8lld ms wall, %8.0f ms processor\n", what, writes,
                static_cast<long long>(clock.elapsed()), ProcessCpuMs() - cpu);
}

// A machine directory of its own for each run, removed afterwards.
class Fresh {
public:
    static inline std::string s_base = "/tmp";
    Fresh() {
        std::string dir = s_base + "/velmora-registry-XXXXXX";
        if (!::mkdtemp(dir.data()))
            std::exit(1);
        m_dir = dir;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    Fresh& operator=(Fresh&& other) {
        Remove();
        m_dir = std::move(other.m_dir);
        other.m_dir.clear();
        return *this;
    }
    ~Fresh() { Remove(); }

private:
    void Remove() {
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int TimeSettingsSteps(int runs) {
    std::vector<double> install, removal;
    std::uint64_t installRewrites = 0, removalRewrites = 0;
    for (int i = 0; i < runs; ++i) {
        Fresh machine;
        CWinApp app("Velmora Install");
        app.SetRegistryKey("Drevik");
        QElapsedTimer clock;
        std::uint64_t rewrites = platform::HiveRewriteCount();
        clock.start();
        if (!WriteInstallSettings(app, "C:\\Velmora",
                                  "C:\\Windows\\Start Menu\\Programs\\Velmora")) {
            std::fprintf(stderr, "the settings could not be written\n");
            return 1;
        }
        install.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        installRewrites += platform::HiveRewriteCount() - rewrites;

        rewrites = platform::HiveRewriteCount();
        clock.restart();
        if (DeleteSettingsKeys(app.RegistryKey(), app.ProfileName()) != win::ERROR_SUCCESS) {
            std::fprintf(stderr, "the settings could not be removed\n");
            return 1;
        }
        removal.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        removalRewrites += platform::HiveRewriteCount() - rewrites;
    }
    std::printf("Install's settings step:  median %7.2f ms, %.1f rewrites of the hive\n",
                Median(install), static_cast<double>(installRewrites) / runs);
    std::printf("Uninstall's registry stage: median %7.2f ms, %.1f rewrites of the hive\n",
                Median(removal), static_cast<double>(removalRewrites) / runs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "settings") {
        if (argc > 3)
            Fresh::s_base = argv[3];
        return TimeSettingsSteps(argc > 2 ? std::max(1, std::atoi(argv[2])) : 21);
    }
    const int writes = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (argc > 2)
        Fresh::s_base = argv[2];
    Fresh machine;
    Time("distinct values under one key", writes, [&] {
        win::HKEY key;
        if (win::RegCreateKey(win::HKEY_CURRENT_USER, "Software\\Bench", key) != win::ERROR_SUCCESS)
            return false;
        for (int i = 0; i < writes; ++i) {
            const std::string name = "value" + std::to_string(i);
            if (win::RegSetString(key, name, "data of " + name) != win::ERROR_SUCCESS)
                return false;
        }
        return true;
    });

    machine = Fresh();
    Time("profile writes (two settings)", writes, [&] {
        CWinApp app("Velmora Install");
        app.SetRegistryKey("Drevik");
        for (int i = 0; i < writes; ++i) {
            const char* entry = i % 2 ? "Shortcuts" : "Install";
            if (!app.WriteProfileString("Locations", entry, "C:\\Velmora" + std::to_string(i)))
                return false;
        }
        return true;
    });
    return 0;
}
