#pragma once

#include <QLabel>
#include <QStringList>

class QFontMetrics;

namespace platform {

// Plain text broken into lines as the era's message boxes break it: at
// blanks where a word fits on a line, and anywhere in a word too long for
// any line, which then starts where the line stands and fills it, so a long
// name without blanks is shown whole and not cut off. Blanks at a break are
// not shown; a line break in the text always breaks.
QStringList BreakLines(const QString& text, const QFontMetrics& metrics, int width);

// A label showing such text: as wide as its longest line, up to a maximum,
// and as high as its lines at the width it is given. It is a label so that
// assistive technology finds it as one, static text named by the whole
// text, as it finds the label of any box.
class WrappedText : public QLabel {
public:
    explicit WrappedText(const QString& text, QWidget* parent = nullptr);

    QString Text() const { return m_text; }
    // The widest the text may be made, in pixels.
    void SetMaximumTextWidth(int pixels);
    // The lines as they are laid out at the widget's width.
    QStringList Lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_maxWidth = QWIDGETSIZE_MAX;
};

} // namespace platform
