#pragma once

#include <QMessageBox>

class QTextEdit;

namespace platform {

class WrappedText;

// The message box's window: a QMessageBox with the OK button whose text
// breaks where it must, so that the box is never wider than three quarters
// of its screen's work area and every character of a long name without
// blanks shows.
// Its text() is the text as given, which is also its accessible description.
class MessageBoxWindow : public QMessageBox {
public:
    MessageBoxWindow(Icon icon, const QString& caption, const QString& text, QWidget* owner);

    // The widget that shows the text (null if the box could not take it).
    WrappedText* TextView() const { return m_text; }
    // Text that the box keeps behind its "Show Details..." button, shown
    // whole in a text view that can be scrolled and read out.
    void SetDetails(const QString& details);
    // That view, null without details.
    QTextEdit* DetailsView() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Puts the text view where the stock label is in the layout, hiding
    // that label; false when the box has no such place.
    bool TakeLabelsPlace();
    // The widest the whole box may be, its frame included.
    int AvailableWidth() const;

    WrappedText* m_text = nullptr;
};

} // namespace platform
