// Copies the trees of a CD the way the installer does, for timing against
// `cp -r`. usage: copy_tree_tool dialog|engine CD-FOLDER WINDOWS-DESTINATION
//   dialog: through the Copying dialog (status line, bar, animation)
//   engine: the copy functions alone, without any window
// The CD folder holds bin/ and src/; the destination is on a mapped drive.
#include "engine/CCopying.h"
#include "engine/CopyInstallation.h"
#include "engine/FileSystemHelpers.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "dialog") != 0 && std::strcmp(argv[1], "engine") != 0)) {
        std::fprintf(stderr, "usage: copy_tree_tool dialog|engine CD-FOLDER WINDOWS-DESTINATION\n");
        return 2;
    }
    platform::OverrideModuleFileName(std::filesystem::path(argv[2]) / "setup");
    if (std::strcmp(argv[1], "engine") == 0) {
        InstallRecord record;
        if (!CopyInstallation(GetProgramDirectory(), argv[3], {}, record)) {
            std::fprintf(stderr, "%s", win::FormatMessage(win::GetLastError()).c_str());
            return 1;
        }
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure box would wait for a person: report it and answer it.
    bool failed = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "%s\n", box->text().toStdString().c_str());
            failed = true;
            box->accept();
        }
    });
    answer.start(50);
    CCopying dialog;
    dialog.m_strDestination = argv[3];
    return dialog.DoModal() == win::IDOK && !failed ? 0 : 1;
}
