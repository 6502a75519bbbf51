#include "platform/files/OrderedWorkQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <future>

namespace {

// A run of items that holds its thread until the test lets it finish, so
// the runs end in an order the test chooses rather than the threads'.
struct HeldRun {
    std::uint64_t first = 0;
    std::size_t count = 0;
    std::uint64_t failed = platform::OrderedWorkQueue<HeldRun>::kNone;
    DWORD error = 0;
    int gate = 0;
};

// The later run ends first, failing too; the earlier one, failing sooner
// in the order handed in, ends last. What counts as settled never passes
// an item still under way or the first failure, and the failure reported
// is the first in order, not the first to happen.
TEST(OrderedWorkQueueTest, RunsEndingOutOfOrderAreFollowedInTheOrderHandedIn) {
    struct Gate {
        std::promise<void> open, done;
    };
    std::array<Gate, 2> gates;
    std::array<std::shared_future<void>, 2> opened = {gates[0].open.get_future().share(),
                                                      gates[1].open.get_future().share()};
    std::array<std::future<void>, 2> done = {gates[0].done.get_future(),
                                             gates[1].done.get_future()};
    using Queue = platform::OrderedWorkQueue<HeldRun>;
    std::unique_ptr<Queue> queue;
    queue = std::make_unique<Queue>(
        2,
        [&](HeldRun& run) {
            opened[run.gate].wait();
            queue->Done(run.first, run.count, run.failed, run.error);
            gates[run.gate].done.set_value();
        },
        [] {}, Queue::Wake::ForWhatItWaitsOn);

    queue->Hand({0, 4, 2, 5, 0}, 4);
    queue->Hand({4, 4, 5, 6, 1}, 8);
    EXPECT_EQ(queue->Settled(), 0u);

    gates[1].open.set_value();
    done[1].wait();
    EXPECT_EQ(queue->Settled(), 0u) << "items 0 to 3 are still under way";
    EXPECT_TRUE(queue->Failed());
    EXPECT_TRUE(queue->MayBegin(3));
    EXPECT_FALSE(queue->MayBegin(6)) << "begun after a known failure";

    gates[0].open.set_value();
    done[0].wait();
    queue->WaitForAll();
    EXPECT_EQ(queue->Settled(), 2u) << "settled past the first failure";
    EXPECT_FALSE(queue->MayBegin(3));
    EXPECT_EQ(queue->Failure(), std::optional<DWORD>(5));
}

} // namespace
