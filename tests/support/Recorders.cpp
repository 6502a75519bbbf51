#include "tests/support/Recorders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>

MessageBoxAnswerer::MessageBoxAnswerer(int pollMs) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
        box->button(QMessageBox::Ok)->click();
    });
    m_poll.start(pollMs);
}

FolderViewRecorder::FolderViewRecorder() {
    QDesktopServices::setUrlHandler("file", this, "Open");
}

FolderViewRecorder::~FolderViewRecorder() {
    QDesktopServices::unsetUrlHandler("file");
}

void FolderViewRecorder::Open(const QUrl& url) {
    m_opened.append(url.toLocalFile());
}
