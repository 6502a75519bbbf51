/*
 * Watches for windows a test does not open itself and records them. The two box classes poll every
 * 5 ms for a message box on the innermost modal loop, note it and close it, so the code that
 * opened it can go on. The folder recorder takes over Qt's handling of file URLs while it lives.
 */
#include "tests/support/Recorders.h"

#include "platform/ui/ModalLoop.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>

MessageBoxAnswerer::MessageBoxAnswerer(std::function<void(QMessageBox*)> whileShown)
    : m_whileShown(std::move(whileShown)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(platform::InnermostModalWindow());
        if (!box)
            return;
        // Recorded before the callback and the click, as the box may be gone afterwards.
        m_boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
        if (m_whileShown)
            m_whileShown(box);
        // The box must have an OK button.
        box->button(QMessageBox::Ok)->click();
    });
    m_poll.start(5);
}

UnexpectedBoxes::UnexpectedBoxes(const ModalDriver& driver) {
    // The driver is held by reference and must outlive this object's polling.
    QObject::connect(&m_poll, &QTimer::timeout, [this, &driver] {
        auto* box = qobject_cast<QMessageBox*>(platform::InnermostModalWindow());
        if (!box || !driver.Idle())
            return;
        texts.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        box->accept();
    });
    m_poll.start(5);
}

FolderViewRecorder::FolderViewRecorder() {
    // Qt calls the handler by its name, so Open must stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler("file", this, "Open");
}

FolderViewRecorder::~FolderViewRecorder() {
    QDesktopServices::unsetUrlHandler("file");
}

void FolderViewRecorder::Open(const QUrl& url) {
    m_opened.append(url.toLocalFile());
}
