#include "platform/ui/ProgressBar.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace platform {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::SetRange(int lower, int upper) {
    m_lower = lower & 0xFFFF;
    m_upper = upper & 0xFFFF;
    int old = m_pos;
    m_pos = std::clamp(m_pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    Moved(old);
    update();
}

void ProgressBar::GetRange(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
}

int ProgressBar::SetStep(int step) {
    int old = m_step;
    m_step = step;
    return old;
}

int ProgressBar::StepIt() {
    int old = m_pos;
    long long next = static_cast<long long>(m_pos) + m_step;
    if (next > m_upper)
        next = m_lower;
    else if (next < m_lower)
        next = m_upper;
    m_pos = static_cast<int>(next);
    Moved(old);
    return old;
}

double ProgressBar::FractionAt(int pos) const {
    if (m_upper <= m_lower)
        return 0.0;
    return static_cast<double>(pos - m_lower) / static_cast<double>(m_upper - m_lower);
}

int ProgressBar::Filled(int pos) const {
    const int inside = std::max(0, width() - 4); // within the sunken frame
    return static_cast<int>(inside * FractionAt(pos) + 0.5);
}

void ProgressBar::Moved(int oldPos) {
    // Drawn again only when the filled part changes by a pixel: a bar of
    // tens of thousands of steps is stepped many times for each.
    if (oldPos != m_pos && Filled(oldPos) != Filled(m_pos))
        update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    qDrawWinPanel(&painter, rect(), pal, true, nullptr);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const int filled = Filled(m_pos);
    // Blocks two-thirds as wide as the bar is high, two pixels apart.
    const int block = std::max(2, inner.height() * 2 / 3);
    const QColor colour = pal.color(QPalette::Highlight);
    for (int x = 0; x < filled; x += block + 2) {
        QRect r(inner.left() + 1 + x, inner.top() + 1, std::min(block, filled - x),
                inner.height() - 2);
        painter.fillRect(r.intersected(inner.adjusted(1, 1, -1, -1)), colour);
    }
}

} // namespace platform
