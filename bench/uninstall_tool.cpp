// Installs and uninstalls the way the program does, for timing the removal
// against `rm -rf` of the same tree.
// usage: uninstall_tool install CD DESTINATION   (Windows paths)
//          copies the CD's trees, makes the shortcuts, saves the record and
//          the settings, as the Install command leaves them
//        uninstall_tool remove
//          runs the Deleting dialog on what the settings name and prints
//          the milliseconds of its removal (its timer message: all four
//          stages with the record checks, status lines, bar and animation)
//          as wall and processor time, then the whole DoModal's wall time
#include "bench/RecordFailure.h"
#include "bench/TimedWork.h"
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/ui/WinApp.h"
#include "uninstall/CDeleting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using TimedDeleting = TimedWork<CDeleting>;

int Install(const std::string& cd, const std::string& destination, CWinApp& app) {
    InstallJournal journal;
    if (const platform::Result opened = journal.Open(); !opened)
        return ReportRecordFailure(opened);
    const std::string folder = win::GetProgramsFolderPath() + "\\Velmora";
    platform::Directory links;
    platform::Result done = CopyInstallation(cd, destination, {}, journal);
    if (done)
        done = OpenShortcutFolder(folder, journal, links);
    if (done)
        done = CreateShortcuts(destination + "\\bin", links, {}, journal);
    if (!done) {
        std::fprintf(stderr, "%s", win::FormatMessage(done.Error()).c_str());
        return 1;
    }
    if (const platform::Result synced = journal.Sync(); !synced)
        return ReportRecordFailure(synced);
    const InstallRecord& record = journal.Record();
    app.WriteProfileString("Locations", "Install", destination);
    app.WriteProfileString("Locations", "Shortcuts", folder);
    std::printf("%zu files, %zu shortcuts, %zu directories\n", record.files.size(),
                record.shortcuts.size(), record.directories.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool install = argc == 4 && std::strcmp(argv[1], "install") == 0;
    const bool remove = argc == 2 && std::strcmp(argv[1], "remove") == 0;
    if (!install && !remove) {
        std::fprintf(stderr, "usage: uninstall_tool install CD DESTINATION | remove\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    CWinApp app("Velmora Install");
    app.SetRegistryKey("Drevik");
    if (install)
        return Install(argv[2], argv[3], app);

    // Any message box means something was not removed: report it and answer it.
    FailureBoxes failures;
    TimedDeleting dialog;
    QElapsedTimer whole;
    whole.start();
    // As the Uninstall command does before it asks its question.
    dialog.StartReadingRecord();
    const bool ok = dialog.DoModal() == win::IDOK && !failures.Failed();
    std::printf("%lld %.0f %lld\n", dialog.workMs, dialog.cpuMs,
                static_cast<long long>(whole.elapsed()));
    return ok ? 0 : 1;
}
