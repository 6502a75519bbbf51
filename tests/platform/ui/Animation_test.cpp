/*
 * Runs the animation widget against a real AVI clip and checks its size, its timer interval, its
 * choice of frame by time, its transparency and its failed opens. The fixture first puts the
 * clip's bytes under "AVI" resource 142, and the tests then open the clip by that number. The
 * frame arithmetic is checked with times passed to FrameAt, so it does not depend on how fast the
 * machine runs. The last test uses the real clock and has to pump events itself.
 */
#include "platform/files/LongWork.h"
#include "platform/formats/Resources.h"
#include "platform/ui/Animation.h"
#include "platform/ui/EventPump.h"
#include "tests/support/TempMachine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using platform::ResourceName;

namespace {

using platform::Animation;

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string copy =
            ReadFile(fs::path(VELMORA_SOURCE_DIR) / "resources" / "animations" / "copy.avi");
        platform::OverrideResource("AVI", ResourceName::FromId(142),
                                   std::vector<std::uint8_t>(copy.begin(), copy.end()));
    }
};

TEST_F(AnimationTest, AutoPlayStartsAtOnceAtTheClipsRateAndTakesItsSize) {
    QWidget dialog;
    dialog.resize(400, 200);
    // Declared after its parent, so it is destroyed first and has left the dialog's child list
    // before the dialog deletes its children.
    Animation animate(&dialog, win::ACS_TRANSPARENT | win::ACS_AUTOPLAY);
    animate.setGeometry(10, 10, 30, 30);
    ASSERT_TRUE(animate.Open(142u + 0x10000u)) << animate.ErrorText(); // the low 16 bits name it
    EXPECT_TRUE(animate.IsPlaying());
    EXPECT_EQ(animate.size(), QSize(272, 60));
    EXPECT_EQ(animate.TimerInterval(), 100);

    // Frames follow the clock and loop without end.
    struct {
        std::int64_t us;
        std::size_t frame;
    } times[] = {{0, 0},        {99999, 0},   {100000, 1},
                 {2500000, 25}, {2600000, 0}, {26 * 100000 * 7 + 300000, 3}};
    // At 100000 us a frame, 2500000 gives frame 25, the last of 26, and 2600000 wraps to 0. The
    // final row is seven whole loops plus three frames, hence 3.
    for (auto& t : times)
        EXPECT_EQ(animate.FrameAt(t.us), t.frame) << t.us;

    // The background is transparent, the drawing is not.
    const QImage& image = animate.CurrentImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 1000) << "the folders";
}

TEST_F(AnimationTest, WithoutTransparencyOrAutoPlayItShowsTheFirstFrameAndWaits) {
    Animation animate(nullptr, win::ACS_CENTER);
    animate.resize(400, 100);
    ASSERT_TRUE(animate.Open(142));
    EXPECT_FALSE(animate.IsPlaying());
    EXPECT_EQ(animate.size(), QSize(400, 100)) << "centred, it keeps its own size";
    EXPECT_EQ(QColor(animate.CurrentImage().pixel(0, 0)), QColor(192, 192, 192));
    EXPECT_TRUE(animate.Play(3, 5, 1));
    EXPECT_EQ(animate.CurrentFrame(), 3);
    // From frame 3 the range ends after three steps of 100 ms, so one second is well past its end.
    EXPECT_EQ(animate.FrameAt(1000000), 5u) << "played once, it stays on its last frame";

    EXPECT_FALSE(animate.Open(999));
    EXPECT_FALSE(animate.IsOpen());
    platform::OverrideResource("AVI", ResourceName::FromId(5),
                               std::vector<std::uint8_t>{'R', 'I', 'F', 'F'});
    EXPECT_FALSE(animate.Open(5));
    EXPECT_FALSE(animate.ErrorText().empty());
}

// Long work on the user-interface thread that lets events through now and
// then: the clip keeps moving.
TEST_F(AnimationTest, KeepsMovingWhileLongWorkHoldsTheThread) {
    QWidget dialog;
    Animation animate(&dialog, win::ACS_TRANSPARENT | win::ACS_AUTOPLAY);
    ASSERT_TRUE(animate.Open(142));
    dialog.show();
    std::set<int> frames;
    QObject::connect(&animate, &platform::Animation::FrameShown, [&](int f) { frames.insert(f); });
    {
        platform::LongWork work(platform::PumpPaintAndTimers);
        QElapsedTimer clock;
        clock.start();
        // Volatile keeps the compiler from removing the busy loop.
        volatile std::uint64_t sink = 0;
        while (frames.size() < 4 && clock.elapsed() < 120000) { // only a hang takes this long
            for (int i = 0; i < 10000; ++i)
                sink = sink + static_cast<std::uint64_t>(i);
            // The thread does not return to Qt's event loop here, so the clip's timer can fire
            // only through this call.
            platform::KeepResponsive();
        }
    }
    EXPECT_GE(frames.size(), 4u);
}

} // namespace
