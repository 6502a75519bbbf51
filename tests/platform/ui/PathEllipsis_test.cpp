// Paths shortened as Windows shortens them: the start, "...", the last component.
#include "platform/ui/PathEllipsisLabel.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

QFontMetrics Metrics() {
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    return QFontMetrics(font);
}

TEST(PathEllipsis, KeepsAsMuchOfTheStartAsFitsAndTheLastComponent) {
    const QFontMetrics m = Metrics();
    const QString path = "C:\\Program Files\\Velmora Companion CD-ROM\\Demos\\Direct3D Samples";
    EXPECT_EQ(platform::CompactPath(path, m, m.horizontalAdvance(path)), path) << "it fits";
    struct Case {
        QString shown; // what a control exactly this wide shows
    } cases[] = {{"C:\\Program Files\\Velmora Companion CD-ROM\\Dem...\\Direct3D Samples"},
                 {"C:\\Program Files\\...\\Direct3D Samples"},
                 {"C:\\...\\Direct3D Samples"},
                 {"C...\\Direct3D Samples"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Exactly as wide as the expected text: one more character would not fit.
        EXPECT_EQ(platform::CompactPath(path, m, m.horizontalAdvance(c.shown)), c.shown);
    }
    // Any width: never wider than asked, ending in the last component.
    for (int width = m.horizontalAdvance("...\\Direct3D Samples");
         width < m.horizontalAdvance(path); width += 7) {
        const QString shown = platform::CompactPath(path, m, width);
        EXPECT_LE(m.horizontalAdvance(shown), width) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("...\\Direct3D Samples")) << shown.toStdString();
        EXPECT_TRUE(path.startsWith(shown.left(shown.indexOf("...")))) << shown.toStdString();
    }
}

TEST(PathEllipsis, ALastComponentTooLongItselfKeepsItsStart) {
    const QFontMetrics m = Metrics();
    EXPECT_EQ(platform::CompactPath("C:\\Velmora\\Direct3D Samples", m,
                                    m.horizontalAdvance("...\\Direct...")),
              "...\\Direct...");
    EXPECT_EQ(platform::CompactPath("Velmora", m, m.horizontalAdvance("Vel...")), "Vel...");
}

} // namespace
