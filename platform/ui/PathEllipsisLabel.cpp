#include "platform/ui/PathEllipsisLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <numeric>
#include <vector>

namespace platform {

namespace {

const QString kEllipsis = QStringLiteral("...");

// The longest head of `text` (cut between characters, never inside a
// surrogate pair) for which prefix + head + "..." + tail fits in `width`;
// -1 when not even the empty head does.
qsizetype LongestHead(const QString& prefix, const QString& text, const QString& tail,
                      const QFontMetrics& metrics, int width) {
    std::vector<qsizetype> cuts(static_cast<std::size_t>(text.size()) + 1);
    std::iota(cuts.begin(), cuts.end(), 0);
    std::erase_if(cuts, [&](qsizetype cut) { return cut > 0 && text[cut - 1].isHighSurrogate(); });
    // The width grows with the head, so the first cut that no longer fits
    // is found by halving.
    const auto tooWide = std::partition_point(cuts.begin(), cuts.end(), [&](qsizetype cut) {
        return metrics.horizontalAdvance(prefix + text.left(cut) + kEllipsis + tail) <= width;
    });
    return tooWide == cuts.begin() ? -1 : *(tooWide - 1);
}

} // namespace

QString CompactPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash = path.lastIndexOf('\\');
    if (slash > 0) {
        const QString last = path.mid(slash);
        const qsizetype head = LongestHead({}, path.left(slash), last, metrics, width);
        if (head >= 0)
            return path.left(head) + kEllipsis + last;
    }
    // The last component alone is too long: its start stays, its end goes.
    const QString name = slash >= 0 ? path.mid(slash) : path;
    const QString prefix = slash > 0 ? kEllipsis : QString();
    const qsizetype head = LongestHead(prefix, name, {}, metrics, width);
    return prefix + name.left(std::max<qsizetype>(head, 0)) + kEllipsis;
}

PathEllipsisLabel::PathEllipsisLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(false);
}

QString PathEllipsisLabel::ShownText() const {
    return CompactPath(text(), fontMetrics(), contentsRect().width());
}

void PathEllipsisLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

} // namespace platform
