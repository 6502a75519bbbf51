#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QWidget>

#include <vector>

// Answers every message box shown while it lives, as a person would: reads
// its title, text and icon and presses OK.
class MessageBoxAnswerer {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = nullptr;
    };

    // Looks for a box every `pollMs` milliseconds; a slower pace leaves a
    // box up long enough for a test to look at what is behind it.
    explicit MessageBoxAnswerer(int pollMs = 5);
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    QTimer m_poll;
    std::vector<Box> m_boxes;
};

// Catches the folder views the program opens, through Qt's URL handler,
// instead of starting the desktop's file manager.
class FolderViewRecorder : public QObject {
    Q_OBJECT
public:
    FolderViewRecorder();
    ~FolderViewRecorder() override;
    const QStringList& Opened() const { return m_opened; }

public slots:
    void Open(const QUrl& url);

private:
    QStringList m_opened;
};
