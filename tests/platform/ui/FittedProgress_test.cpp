#include "platform/ui/FittedProgress.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ProgressCtrl.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Whatever the count, the bar moves forward only, is full exactly when the
// last step is done, and stays full after it: a count above the bar's
// 16-bit range is scaled down rather than wrapped.
TEST(FittedProgress, FillsTheBarExactlyAtTheLastStepWhateverTheCount) {
    const struct {
        std::int64_t steps;
        int upper;
    } cases[] = {{0, 0},         {1, 1},         {4, 4},         {40000, 40000},
                 {65535, 65535}, {65536, 65535}, {200001, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        platform::ProgressBar bar;
        CProgressCtrl control;
        control.Attach(&bar);
        platform::FittedProgress progress;
        progress.Start(control, c.steps);
        int lower = -1, upper = -1;
        control.GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(control.GetPos(), 0);

        int previous = 0;
        bool forward = true;
        for (std::int64_t done = 1; done < c.steps; ++done) {
            progress.Advance();
            forward &= control.GetPos() >= previous;
            previous = control.GetPos();
        }
        EXPECT_TRUE(forward);
        if (c.steps > 0) {
            EXPECT_LT(control.GetPos(), c.upper) << "full one step early";
        }
        progress.Advance();
        EXPECT_EQ(control.GetPos(), c.upper);
        progress.Advance();
        progress.AdvanceTo(c.steps + 10);
        EXPECT_EQ(control.GetPos(), c.upper) << "a step past the count";
        control.Detach();
    }
}

} // namespace
