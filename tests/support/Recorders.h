#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ModalDriver;

// Answers every message box shown while it lives, as a person would: reads
// its title, text and icon and presses OK. A box is taken only from inside
// its own modal loop, so each is seen once, while it shows.
class MessageBoxAnswerer {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = nullptr;
    };

    // `whileShown` runs while each box is up, before it is answered: a test
    // looks at what is behind the box there.
    explicit MessageBoxAnswerer(std::function<void(QMessageBox*)> whileShown = {});
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    QTimer m_poll;
    std::vector<Box> m_boxes;
    std::function<void(QMessageBox*)> m_whileShown;
};

// Any message box that opens while the driver has nothing left to answer:
// kept and closed, so a test can say that nothing was shown and never hangs.
// The driver's own last answer, posted and not yet delivered, is not taken
// for a surprise.
class UnexpectedBoxes {
public:
    explicit UnexpectedBoxes(const ModalDriver& driver);
    // "Title: text" of each box, in the order they opened.
    std::vector<std::string> texts;

private:
    QTimer m_poll;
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
