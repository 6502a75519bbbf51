#include "platform/ui/MessageBoxWindow.h"

#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WrappedText.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>

#include <algorithm>

namespace platform {

namespace {

// The widest window frame a window manager drew round one of our windows,
// and some room for one when none shows yet.
int FrameAllowance() {
    int widest = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            widest = std::max(widest, w->frameGeometry().width() - w->width());
    return std::max(widest, 12);
}

} // namespace

MessageBoxWindow::MessageBoxWindow(Icon icon, const QString& caption, const QString& text,
                                   QWidget* owner)
    : QMessageBox(icon, caption, text, QMessageBox::Ok, owner) {
    setTextFormat(Qt::PlainText);
    // Assistive technology reads a box's description when it opens, so the
    // text is there as well as in the label that shows it.
    setAccessibleDescription(text);
    // The stock label breaks lines only at blanks up to a limit that can
    // exceed the screen; a text view of ours takes its place in the layout.
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    m_text = new WrappedText(text, this);
    m_text->setContentsMargins(label->contentsMargins());
    m_text->setObjectName("velmora_msgbox_text");
    if (!TakeLabelsPlace()) {
        delete m_text;
        m_text = nullptr;
    }
}

bool MessageBoxWindow::TakeLabelsPlace() {
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int index = label && grid && m_text ? grid->indexOf(label) : -1;
    if (index < 0)
        return false;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    const Qt::Alignment alignment = grid->itemAt(index)->alignment();
    // The stock label stays, hidden, since the box keeps its text there.
    label->hide();
    grid->addWidget(m_text, row, column, rowSpan, columnSpan, alignment);
    m_text->show();
    return true;
}

void MessageBoxWindow::SetDetails(const QString& details) {
    // The stock box lays itself out anew for its details, with its own
    // label back in place: ours takes that place again.
    setDetailedText(details);
    if (m_text && !TakeLabelsPlace()) {
        m_text->hide();
        if (auto* label = findChild<QLabel*>("qt_msgbox_label"))
            label->show();
    }
    // The stock box shows the details in a text view without a name.
    if (auto* view = findChild<QTextEdit*>())
        view->setAccessibleName("Details");
}

QTextEdit* MessageBoxWindow::DetailsView() const {
    return detailedText().isEmpty() ? nullptr : findChild<QTextEdit*>();
}

int MessageBoxWindow::AvailableWidth() const {
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = over && over->screen() ? over->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QWIDGETSIZE_MAX;
    // Three quarters of the work area at most: a box as wide as the screen
    // is hard to read, and the text breaks before that.
    const int work = screen->availableGeometry().width();
    return std::min(work - FrameAllowance(), work * 3 / 4);
}

void MessageBoxWindow::showEvent(QShowEvent* event) {
    if (m_text) {
        // What the box needs beside its text: margins, icon and spacing.
        m_text->SetMaximumTextWidth(QWIDGETSIZE_MAX);
        layout()->invalidate();
        layout()->activate();
        const int besides =
            layout()->totalMinimumSize().width() - m_text->minimumSizeHint().width();
        m_text->SetMaximumTextWidth(AvailableWidth() - besides);
        layout()->invalidate();
    }
    // The stock box sizes itself to the layout here; it is then placed
    // over its owner inside the work area, as the dialogs are.
    QMessageBox::showEvent(event);
    if (!event->spontaneous())
        CentreOverOwner(this, parentWidget() ? parentWidget() : QApplication::activeWindow());
}

} // namespace platform
