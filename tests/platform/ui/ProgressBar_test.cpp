/*
 * Checks a progress bar by its numbers and by its pixels. The first test sets ranges and steps and
 * reads the position back, its blocks going on from the state left in the same bar, so their order
 * matters. The second grabs the bar as an image after each step and measures how far the highlight
 * colour reaches.
 */
#include "platform/ui/ProgressBar.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using platform::ProgressBar;

TEST(ProgressBar, KeepsTheLow16BitsOfItsRangeAndStartsOverPastTheEnd) {
    ProgressBar bar;
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);

    // 65536 + 7 keeps 7, and -1, with all its bits set, keeps 65535.
    struct {
        int upper;
        int kept;
    } ranges[] = {{3, 3}, {65535, 65535}, {65536, 0}, {65536 + 7, 7}, {40000, 40000}, {-1, 65535}};
    for (auto& r : ranges) {
        bar.SetRange(0, r.upper);
        bar.GetRange(lower, upper);
        EXPECT_EQ(upper, r.kept) << r.upper;
    }

    bar.SetRange(0, 3);
    ASSERT_EQ(bar.GetPos(), 0);
    bar.SetStep(1);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        bar.StepIt();
        seen.push_back(bar.GetPos());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2}));

    bar.StepIt();
    bar.SetStep(2);
    // The position was 3, and 3 + 2 passes the upper end, so it restarts at 0 rather than carrying
    // the excess over.
    EXPECT_EQ(bar.StepIt(), 3) << "StepIt returns the previous position";
    EXPECT_EQ(bar.GetPos(), 0);

    // A range change keeps the position inside the new range.
    bar.SetStep(3);
    bar.StepIt();
    // The step brought the position to 3, which is pulled back to the new end, 2, and not
    // restarted at 0.
    bar.SetRange(0, 2);
    EXPECT_EQ(bar.GetPos(), 2);

    // An empty range: stepping stays at the one position.
    bar.SetRange(0, 0);
    bar.SetStep(1);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 0);
}

// The filled part grows with the position and is the whole bar at the end.
TEST(ProgressBar, DrawsTheFilledPartInTheHighlightColour) {
    ProgressBar bar;
    bar.resize(152, 14);
    bar.SetRange(0, 4);
    bar.SetStep(1);
    const QColor highlight = bar.palette().color(QPalette::Highlight);
    auto filledColumns = [&] {
        QImage image = bar.grab().toImage();
        // Ends as the rightmost highlighted column of the middle row, or -1 if there is none.
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, image.height() / 2)) == highlight)
                last = x;
        return last;
    };
    EXPECT_EQ(filledColumns(), -1);
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i) {
        bar.StepIt();
        widths.push_back(filledColumns());
    }
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
    EXPECT_GT(widths.front(), 0);
    // Columns run from 0 to 151, so the last filled one must lie from 144 to 149.
    EXPECT_GE(widths.back(), 152 - 2 - 6) << "full, up to the last block's gap";
    EXPECT_LE(widths.back(), 152 - 3);

    bar.SetRange(0, 0);
    bar.StepIt();
    EXPECT_EQ(filledColumns(), -1) << "an empty range fills nothing";
}

} // namespace
