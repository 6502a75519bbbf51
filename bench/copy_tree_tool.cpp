// Copies the trees of a CD the way the installer does, for timing against
// `cp -r`. usage: copy_tree_tool dialog|engine CD-FOLDER WINDOWS-DESTINATION
//   dialog: through the Copying dialog (status line, bar, animation)
//   engine: the copy functions alone, without any window
// The CD folder holds bin/ and src/; the destination is on a mapped drive.
// Prints the milliseconds the copy itself took (for the dialog: its timer
// message, with every status line, step and animation frame) on stdout,
// as wall time and as the process's processor time. With
// VELMORA_NAMED_TEMPORARY=1 every copy is written under a temporary name and
// renamed, as on a file system without unnamed files (to measure the two);
// VELMORA_COPY_THREADS=N copies with N threads (0: on the window's thread
// alone) instead of one per processor.
#include "bench/RecordFailure.h"
#include "bench/TimedWork.h"
#include "engine/CCopying.h"
#include "engine/CopyInstallation.h"
#include "engine/CopyWorkers.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InstallJournal.h"
#include "platform/base/LastError.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WorkerThreads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {
using TimedCopying = TimedWork<CCopying>;
} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "dialog") != 0 && std::strcmp(argv[1], "engine") != 0)) {
        std::fprintf(stderr, "usage: copy_tree_tool dialog|engine CD-FOLDER WINDOWS-DESTINATION\n");
        return 2;
    }
    platform::OverrideModuleFileName(std::filesystem::path(argv[2]) / "setup");
    if (qEnvironmentVariableIntValue("VELMORA_NAMED_TEMPORARY") == 1)
        platform::UseUnnamedFiles(false);
    bool forced = false;
    const int threads = qEnvironmentVariableIntValue("VELMORA_COPY_THREADS", &forced);
    if (forced)
        platform::OverrideWorkerThreads(threads);
    if (std::strcmp(argv[1], "engine") == 0) {
        // The record is journaled as in a real installation: its cost counts.
        // Open leaves the record's first syncs to the journal's thread while
        // the Copying dialog comes up; with no dialog here, they are waited
        // for before the clock starts, so the copy's figure stays the copy's.
        InstallJournal journal;
        platform::Result ready = journal.Open();
        if (ready)
            ready = journal.Sync();
        if (!ready)
            return ReportRecordFailure(ready);
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuMs();
        platform::Result copied = CopyInstallation(GetProgramDirectory(), argv[3], {}, journal);
        if (copied)
            copied = journal.Sync();
        if (!copied) {
            std::fprintf(stderr, "%s", win::FormatMessage(copied.Error()).c_str());
            return 1;
        }
        std::printf("%lld %.0f\n", static_cast<long long>(clock.elapsed()), ProcessCpuMs() - cpu);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure box would wait for a person: report it and answer it.
    FailureBoxes failures;
    InstallJournal journal;
    if (const platform::Result opened = journal.Open(); !opened)
        return ReportRecordFailure(opened);
    TimedCopying dialog(journal);
    dialog.m_strDestination = argv[3];
    const bool ok = dialog.DoModal() == win::IDOK && !failures.Failed();
    std::printf("%lld %.0f\n", dialog.workMs, dialog.cpuMs);
    return ok ? 0 : 1;
}
