#include "platform/ui/WrappedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform {

namespace {

// How many characters of `text`, cut between two graphemes, fit in `width`;
// at least the first grapheme, so that every line takes something.
qsizetype FittingLength(const QString& text, const QFontMetrics& metrics, int width) {
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        cuts.push_back(at);
    if (cuts.empty())
        return text.size();
    // The widths grow with the cut, so the last cut that fits is found by halving.
    const auto fits = std::partition_point(cuts.begin(), cuts.end(), [&](qsizetype cut) {
        return metrics.horizontalAdvance(text.left(cut)) <= width;
    });
    return fits == cuts.begin() ? cuts.front() : *(fits - 1);
}

void BreakParagraph(const QString& paragraph, const QFontMetrics& metrics, int width,
                    QStringList& lines) {
    QString line;
    qsizetype at = 0;
    const qsizetype size = paragraph.size();
    while (at < size) {
        // The blanks before the next word, and the word.
        qsizetype wordStart = at;
        while (wordStart < size && paragraph[wordStart] == ' ')
            ++wordStart;
        qsizetype wordEnd = wordStart;
        while (wordEnd < size && paragraph[wordEnd] != ' ')
            ++wordEnd;
        const QString blanks = paragraph.mid(at, wordStart - at);
        const QString word = paragraph.mid(wordStart, wordEnd - wordStart);
        at = wordEnd;
        if (metrics.horizontalAdvance(line + blanks + word) <= width) {
            line += blanks + word;
        } else if (!line.isEmpty() && metrics.horizontalAdvance(word) <= width) {
            lines << line;
            line = word;
        } else {
            // No line holds the word: it goes on where the line stands.
            line += blanks + word;
            while (metrics.horizontalAdvance(line) > width) {
                const qsizetype fitting = FittingLength(line, metrics, width);
                lines << line.left(fitting);
                line = line.mid(fitting);
            }
        }
    }
    lines << line;
}

} // namespace

QStringList BreakLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n'))
        BreakParagraph(paragraph, metrics, std::max(width, 1), lines);
    return lines;
}

WrappedText::WrappedText(const QString& text, QWidget* parent) : QLabel(parent), m_text(text) {
    // The label holds the text for whoever reads it; the lines drawn are ours.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void WrappedText::SetMaximumTextWidth(int pixels) {
    m_maxWidth = std::max(1, pixels);
    updateGeometry();
}

QStringList WrappedText::Lines() const {
    return BreakLines(m_text, fontMetrics(), width());
}

QSize WrappedText::sizeHint() const {
    int natural = 0;
    for (const QString& paragraph : m_text.split('\n'))
        natural = std::max(natural, fontMetrics().horizontalAdvance(paragraph));
    const int width = std::min(natural, m_maxWidth);
    return QSize(width, heightForWidth(width));
}

QSize WrappedText::minimumSizeHint() const {
    // As wide as the longest line up to the maximum: lines break only there.
    return sizeHint();
}

int WrappedText::heightForWidth(int width) const {
    return static_cast<int>(BreakLines(m_text, fontMetrics(), width).size()) *
           fontMetrics().lineSpacing();
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    int baseline = metrics.ascent();
    for (const QString& line : Lines()) {
        painter.drawText(0, baseline, line);
        baseline += metrics.lineSpacing();
    }
}

} // namespace platform
