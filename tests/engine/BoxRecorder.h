#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

// Answers every message box that opens while it lives with OK, as a person
// would, and keeps what each one said.
class BoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    BoxRecorder() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxes.push_back(
                    {box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_poll.start(5);
    }

    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    QTimer m_poll;
    std::vector<Box> m_boxes;
};
