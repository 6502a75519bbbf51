#include "engine/CopyInstallation.h"
#include "engine/CopyWorkers.h"
#include "engine/InstallRecord.h"
#include "engine/RecordFile.h"
#include "platform/base/LastError.h"
#include "platform/files/WorkerThreads.h"
#include "tests/support/TempMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::size_t FilesBeneath(const fs::path& root) {
    std::size_t files = 0;
    if (fs::exists(root))
        for (auto& e : fs::recursive_directory_iterator(root))
            files += e.is_regular_file() ? 1 : 0;
    return files;
}

// What a copy shows, each with the number of files it should follow: a
// status line or a step is shown once every file walked before it is in
// place.
struct Shown {
    std::string what;
    std::size_t filesBefore;
    bool operator==(const Shown&) const = default;
};

// Walks the CD's tree as the copy does (the file system's order), noting
// each file it passes.
void ExpectedShows(const fs::path& dir, const std::string& format, std::size_t& files,
                   std::vector<Shown>& out) {
    for (auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory()) {
            ++files;
            continue;
        }
        if (NamesADemo(name))
            out.push_back({FormatStatus(format, name), files});
        ExpectedShows(entry.path(), format, files, out);
    }
    out.push_back({"step", files});
}

// Every entry of a tree in the order the walk meets it, as paths below the
// installation ("bin\\Demo0\\f1.dat").
void WalkOrder(const fs::path& dir, const std::string& path, std::vector<std::string>& out) {
    for (auto& entry : fs::directory_iterator(dir)) {
        const std::string child = path + "\\" + entry.path().filename().string();
        out.push_back(child);
        if (entry.is_directory() && !entry.is_symlink())
            WalkOrder(entry.path(), child, out);
    }
}

// Fills `dir` with files, four folders (each with a file and a folder of
// its own) and one entry that `make` makes, until the file system lists
// that entry just before a folder and after a few other entries: names and
// the order of making are tried until it does (some file systems list in
// the order made, some in reverse, some by a hash of the name). The entry's
// name, or nothing.
std::string EntryJustBeforeAFolder(const fs::path& dir,
                                   const std::function<void(const fs::path&)>& make) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        fs::remove_all(dir);
        const std::string suffix = std::to_string(attempt);
        const std::string name = "failing" + suffix + ".dat";
        auto files = [&] {
            for (int f = 0; f < 24; ++f)
                WriteFile(dir / ("f" + std::to_string(f) + ".dat"), 16);
        };
        auto folders = [&] {
            for (int d = 0; d < 4; ++d) {
                const fs::path folder = dir / ("Zdemo" + std::to_string(d) + "_" + suffix);
                WriteFile(folder / "top.txt", 4);
                WriteFile(folder / "Ysub" / "inside.txt", 3);
            }
        };
        if (attempt % 2 == 0) {
            files();
            make(dir / name);
            folders();
        } else {
            folders();
            make(dir / name);
            files();
        }
        std::vector<fs::directory_entry> order(fs::directory_iterator(dir), {});
        for (std::size_t i = 8; i + 1 < order.size(); ++i)
            if (order[i].path().filename() == name && order[i + 1].is_directory())
                return name;
    }
    return {};
}

class CopyWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd = machine.MapDrive('E', "cdrom", "cd");
        // Folders of many files, so each is shared among the workers, some
        // nested and some named as parts of a demo.
        for (int d = 0; d < 4; ++d) {
            const fs::path demo = cd / "bin" / ("Demo" + std::to_string(d));
            for (int f = 0; f < 30; ++f)
                WriteFile(demo / ("f" + std::to_string(f) + ".dat"), 64 + f, char('a' + d));
            for (const char* part : {"res", "Release"})
                for (int f = 0; f < 12; ++f)
                    WriteFile(demo / part / ("p" + std::to_string(f) + ".dat"), 32);
        }
        WriteFile(cd / "src" / "Demo0" / "demo.cpp", 10);
    }

    TempMachine machine;
    fs::path cd;
};

TEST_F(CopyWorkersTest, StatusLinesAndStepsFollowEveryFileBeforeThemWhateverTheThreads) {
    std::vector<Shown> expected;
    std::size_t files = 0;
    expected.push_back({kInstallingExecutables, 0});
    ExpectedShows(cd / "bin", kExecutableFormat, files, expected);
    ExpectedShows(cd / "src", kSourceFormat, files, expected);

    for (int threads : {0, 1, 2, 4}) {
        SCOPED_TRACE("threads: " + std::to_string(threads));
        platform::OverrideWorkerThreads(threads);
        fs::remove_all(machine.DriveC() / "Velmora");
        const fs::path bin = machine.DriveC() / "Velmora" / "bin";
        const fs::path src = machine.DriveC() / "Velmora" / "src";
        // Each is noted with the files in place when it is shown; the walk's
        // count is the least there may be.
        std::vector<Shown> shown;
        auto inPlace = [&] { return FilesBeneath(bin) + FilesBeneath(src); };
        CopyProgress progress;
        progress.showStatus = [&](const std::string& s) { shown.push_back({s, inPlace()}); };
        progress.step = [&] { shown.push_back({"step", inPlace()}); };
        InstallJournal record;
        const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", progress, record);
        ASSERT_TRUE(copied) << copied.Error();
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].what, expected[i].what) << "shown " << i;
            EXPECT_GE(shown[i].filesBefore, expected[i].filesBefore)
                << shown[i].what << " was shown before the files walked ahead of it were copied";
        }
        EXPECT_EQ(record.Record().files.size(), files);
    }
}

// Two files of one folder fail, one early and one late in the walk's order,
// each with its own error; the workers share the folder's files, so the
// later one may well fail first. The early one's error is the one reported.
TEST_F(CopyWorkersTest, TheErrorShownIsThatOfTheFirstFailingFileInTheWalksOrder) {
    const fs::path demo = cd / "bin" / "Demo1";
    std::vector<std::string> order; // the folder's files as the walk meets them
    for (auto& e : fs::directory_iterator(demo))
        if (e.is_regular_file())
            order.push_back(e.path().filename().string());
    ASSERT_GE(order.size(), 30u);

    enum class Fault { MissingSource, ReadOnlyTarget };
    struct Case {
        const char* what;
        Fault early, late;
        DWORD error;
    } cases[] = {
        {"a source gone early, a read-only target late", Fault::MissingSource,
         Fault::ReadOnlyTarget, win::ERROR_FILE_NOT_FOUND},
        {"a read-only target early, a source gone late", Fault::ReadOnlyTarget,
         Fault::MissingSource, win::ERROR_ACCESS_DENIED},
    };
    const fs::path target = machine.DriveC() / "Velmora" / "bin" / "Demo1";
    for (const Case& c : cases) {
        for (auto [early, late] : {std::pair{3u, 26u}, std::pair{9u, 10u}}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(early) + " and " +
                         std::to_string(late));
            platform::OverrideWorkerThreads(2);
            fs::remove_all(machine.DriveC() / "Velmora");
            fs::create_directories(target);
            std::vector<fs::path> restore;
            auto arrange = [&](Fault fault, const std::string& name) {
                if (fault == Fault::MissingSource) {
                    fs::rename(demo / name, demo / (name + ".away"));
                    fs::create_symlink(demo / "gone", demo / name);
                    restore.push_back(demo / name);
                } else {
                    WriteFile(target / name, 1);
                    fs::permissions(target / name, fs::perms::owner_write,
                                    fs::perm_options::remove);
                }
            };
            arrange(c.early, order[early]);
            arrange(c.late, order[late]);

            std::vector<std::string> status;
            CopyProgress progress;
            progress.showStatus = [&](const std::string& s) { status.push_back(s); };
            InstallJournal record;
            const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", progress, record);
            EXPECT_FALSE(copied);
            EXPECT_EQ(copied.Error(), c.error) << win::FormatMessage(copied.Error());
            EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora" / "src" / "Demo0"))
                << "nothing is made after the failure";
            EXPECT_EQ(std::count(status.begin(), status.end(), "Installing Demo1 executable..."),
                      1);
            // Every file in place is recorded.
            std::size_t recorded = 0;
            for (auto& f : record.Record().files)
                recorded += f.path.find("\\Demo1\\") != std::string::npos ? 1 : 0;
            EXPECT_EQ(
                recorded,
                FilesBeneath(target) -
                    (c.early == Fault::ReadOnlyTarget || c.late == Fault::ReadOnlyTarget ? 1 : 0));

            for (const fs::path& link : restore) {
                fs::remove(link);
                fs::rename(link.string() + ".away", link);
            }
            fs::permissions(machine.DriveC() / "Velmora", fs::perms::owner_all,
                            fs::perm_options::add);
            for (auto& e : fs::recursive_directory_iterator(machine.DriveC() / "Velmora"))
                fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        }
    }
}

// A file that fails just before a folder in the walk's order, while the
// threads still copy the files before it: however many threads copy, the
// folder and everything after it is neither made nor recorded, and the copy
// ends with the error, the files and the record one thread leaves (no file
// after the failure comes before that folder, so none may be under way).
TEST_F(CopyWorkersTest, NoFolderAfterAFailedFileIsMadeWhateverTheThreads) {
    const fs::path mixed = cd / "bin" / "Mixed";
    const fs::path velmora = machine.DriveC() / "Velmora";
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make; // the entry on the CD
        bool readOnlyTarget;                       // a read-only file of its name in the way
        DWORD error;
    } rows[] = {
        {"a source that is gone",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); }, false,
         win::ERROR_FILE_NOT_FOUND},
        {"a read-only file in the way", [](const fs::path& p) { WriteFile(p, 8); }, true,
         win::ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string failing = EntryJustBeforeAFolder(mixed, row.make);
        ASSERT_FALSE(failing.empty()) << "the file system never listed it before a folder";
        std::vector<std::string> walk;
        WalkOrder(cd / "bin", "bin", walk);
        WalkOrder(cd / "src", "src", walk);
        const auto failedAt =
            std::find(walk.begin(), walk.end(), "bin\\Mixed\\" + failing) - walk.begin();
        // Whether a path of the installation comes after the failing file in the walk.
        auto afterTheFailure = [&](const std::string& below) {
            auto at = std::find(walk.begin(), walk.end(), below);
            return at != walk.end() && at - walk.begin() > failedAt;
        };

        struct Outcome {
            bool copied;
            DWORD error;
            std::map<std::string, std::string> layout;
            std::set<std::string> directories, files;
        };
        auto copy = [&](int threads) {
            platform::OverrideWorkerThreads(threads);
            fs::remove_all(velmora);
            if (row.readOnlyTarget) {
                WriteFile(velmora / "bin" / "Mixed" / failing, 1);
                fs::permissions(velmora / "bin" / "Mixed" / failing, fs::perms::owner_write,
                                fs::perm_options::remove);
            }
            InstallJournal journal;
            const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", {}, journal);
            Outcome outcome{static_cast<bool>(copied), copied.Error(), Layout(velmora), {}, {}};
            const InstallRecord& record = journal.Record();
            outcome.directories.insert(record.directories.begin(), record.directories.end());
            for (const auto& f : record.files)
                outcome.files.insert(f.path);
            return outcome;
        };
        const Outcome alone = copy(0);
        for (int threads : {0, 1, 2, 4}) {
            SCOPED_TRACE("threads: " + std::to_string(threads));
            const Outcome shared = copy(threads);
            EXPECT_FALSE(shared.copied);
            EXPECT_EQ(shared.error, row.error) << win::FormatMessage(shared.error);
            const std::string root = "C:\\Velmora\\";
            for (const std::string& directory : shared.directories)
                EXPECT_FALSE(directory.rfind(root, 0) == 0 &&
                             afterTheFailure(directory.substr(root.size())))
                    << directory << " was made after the failure";
            for (const auto& [path, contents] : shared.layout) {
                std::string below = path;
                std::replace(below.begin(), below.end(), '/', '\\');
                EXPECT_FALSE(contents == "<dir>" && afterTheFailure(below))
                    << path << " was made after the failure";
            }
            EXPECT_EQ(shared.directories, alone.directories);
            EXPECT_EQ(shared.files, alone.files);
            EXPECT_EQ(shared.layout, alone.layout);
        }
    }
}

// A record that cannot take another line (here: the process may not make
// it any longer) stops every worker: no file takes its name unrecorded,
// and the copy fails.
TEST_F(CopyWorkersTest, ARecordThatCannotBeWrittenStopsEveryWorker) {
    platform::OverrideWorkerThreads(2);
    InstallJournal journal;
    ASSERT_TRUE(journal.Open());
    ASSERT_TRUE(journal.Sync()) << "the record is on the disk, under its name";
    const auto recordSize = fs::file_size(RecordFile().Location());

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = recordSize + 3000; // some forty lines
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    CopyProgress progress;
    const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", progress, journal);
    const DWORD error = copied.Error();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(copied);
    EXPECT_NE(error, win::ERROR_SUCCESS);
    EXPECT_FALSE(journal.Sync());
    const std::size_t inPlace = FilesBeneath(machine.DriveC() / "Velmora");
    EXPECT_GT(inPlace, 0u);
    EXPECT_LT(inPlace, 100u);
    EXPECT_EQ(journal.Record().files.size(), inPlace) << "a file took its name unrecorded";
    EXPECT_FALSE(fs::exists(machine.DriveC() / "Velmora" / "src" / "Demo0"));
}

// A folder whose name differs only in case from a file of the same folder
// still being copied waits for it, so the copy ends as one thread's would:
// the same outcome, the same error, the same names on the disk, whichever
// of the two the file system lists first. When the file is the one that
// fails (the folder came first), files after it that another thread had
// under way may be there too, each of them recorded.
TEST_F(CopyWorkersTest, AFolderNamedLikeAFileStillBeingCopiedEndsAsOneThreadsCopyWould) {
    const std::pair<const char*, const char*> pairs[] = {
        {"Notes", "NOTES"}, {"read.me", "READ.ME"}, {"a", "A"}, {"Setup.exe", "setup.EXE"}};
    for (const auto& [file, folder] : pairs) {
        SCOPED_TRACE(std::string(file) + " and " + folder);
        const fs::path demo = cd / "bin" / "Demo9";
        fs::remove_all(demo);
        // Enough files beside them that the workers are busy when the walk meets the folder.
        for (int f = 0; f < 40; ++f)
            WriteFile(demo / ("f" + std::to_string(f) + ".dat"), 16);
        WriteFile(demo / file, 5, 'f');
        WriteFile(demo / folder / "inside.txt", 3, 'i');

        struct Outcome {
            bool copied;
            DWORD error;
            std::map<std::string, std::string> layout;
            std::set<std::string> recorded;
        };
        auto copy = [&](int threads) {
            platform::OverrideWorkerThreads(threads);
            fs::remove_all(machine.DriveC() / "Velmora");
            InstallJournal journal;
            const platform::Result copied = CopyInstallation("E:", "C:\\Velmora", {}, journal);
            Outcome outcome{static_cast<bool>(copied),
                            copied.Error(),
                            Layout(machine.DriveC() / "Velmora" / "bin" / "Demo9"),
                            {}};
            for (const auto& f : journal.Record().files)
                outcome.recorded.insert(f.path);
            return outcome;
        };
        const Outcome alone = copy(0), shared = copy(2);
        EXPECT_EQ(shared.copied, alone.copied);
        EXPECT_EQ(shared.error, alone.error) << win::FormatMessage(shared.error);
        for (const auto& [name, contents] : alone.layout) {
            auto there = shared.layout.find(name);
            EXPECT_TRUE(there != shared.layout.end() && there->second == contents)
                << name << " is not as one thread left it";
        }
        for (const auto& [name, contents] : shared.layout) {
            if (alone.layout.count(name))
                continue;
            EXPECT_FALSE(alone.copied)
                << name << ": more than one thread's copy, without a failure";
            EXPECT_NE(contents, "<dir>") << name << ": a folder made after the failure";
            EXPECT_TRUE(shared.recorded.count("C:\\Velmora\\bin\\Demo9\\" + name))
                << name << " is there but not recorded";
        }
        fs::remove_all(demo);
    }
}

} // namespace
