// The floor of a Qt program's fixed cost: the least a program that shows a
// dialog and waits for a 100 ms timer can take. It starts the framework as
// the copy tool does (offscreen), shows a dialog with a line of text and a
// progress bar, and ends when the timer fires.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Copying files..."));
    layout->addWidget(new QProgressBar);
    QTimer::singleShot(100, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
