// A program that copies a CD's trees as the installation does, journal and
// all, and with a Start Menu folder also makes the shortcuts, and nothing
// else: the tests kill it part-way to see what a killed installation leaves.
// Usage: install_child CD-DIRECTORY DESTINATION [START-MENU-FOLDER]
#include "engine/CopyInstallation.h"
#include "engine/InstallJournal.h"
#include "engine/Shortcuts.h"
#include "platform/base/LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: install_child CD-DIRECTORY DESTINATION [START-MENU-FOLDER]\n");
        return 2;
    }
    InstallJournal journal;
    if (const platform::Result opened = journal.Open(); !opened) {
        std::fprintf(stderr, "the record cannot be written: %s",
                     win::FormatMessage(opened.Error()).c_str());
        return 1;
    }
    platform::Result done = CopyInstallation(argv[1], argv[2], {}, journal);
    if (done && argc == 4) {
        platform::Directory folder;
        done = OpenShortcutFolder(argv[3], journal, folder);
        if (done)
            done = CreateShortcuts(std::string(argv[2]) + "\\bin", folder, {}, journal);
    }
    if (!done) {
        std::fprintf(stderr, "%s", win::FormatMessage(done.Error()).c_str());
        return 1;
    }
    return journal.Sync() ? 0 : 1;
}
