#pragma once

#include <QLabel>

class QFontMetrics;

namespace platform {

// A path shortened to `width` pixels the way Windows shortens paths: the
// start is kept as far as it fits, then "..." and the last component, so the
// drive and the name the path ends in stay in view
// ("C:\Program Files\Vel...\Demos"). A path that fits is returned as it is;
// when not even the last component fits, its end gives way too.
QString CompactPath(const QString& path, const QFontMetrics& metrics, int width);

// A static text control with the path-ellipsis style (SS_PATHELLIPSIS): it
// shows its text shortened so, on one line, while text() stays whole.
class PathEllipsisLabel : public QLabel {
public:
    explicit PathEllipsisLabel(const QString& text, QWidget* parent = nullptr);

    // The text as the control shows it.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
