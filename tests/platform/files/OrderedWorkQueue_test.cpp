#include "platform/files/OrderedWorkQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <latch>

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
        [] {});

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

// Two runs that need both threads at once (each waits until the other has
// begun), then an in-order task, then two more such runs. Once the first two
// are done, one thread takes the in-order task and the other finds nothing
// it may begin and waits; the two runs after the task must put it back to
// work, or the queue never ends.
TEST(OrderedWorkQueueTest, AfterAnInOrderTaskEveryThreadIsPutBackToWork) {
    struct Item {
        std::uint64_t first = 0;
        bool inOrder = false;
    };
    using Queue = platform::OrderedWorkQueue<Item>;
    std::latch pairedBefore(2), pairedAfter(2);
    std::atomic<int> returned{0}; // runs before the in-order task, back from it
    std::atomic<bool> inOrderAfterBoth{false};
    std::atomic<int> begunTooSoon{0};
    std::unique_ptr<Queue> queue;
    queue = std::make_unique<Queue>(
        2,
        [&](Item& item) {
            if (item.inOrder) {
                inOrderAfterBoth = queue->Settled() == item.first;
                // Its thread finishes it only once the other thread has
                // gone back for more, and so found nothing to begin.
                for (int seen = returned.load(); seen < 2; seen = returned.load())
                    returned.wait(seen);
                queue->Done(item.first, 1);
                return;
            }
            if (item.first < 2) {
                pairedBefore.arrive_and_wait();
                queue->Done(item.first, 1);
                ++returned;
                returned.notify_all();
                return;
            }
            if (queue->Settled() < 3)
                ++begunTooSoon;
            pairedAfter.arrive_and_wait();
            queue->Done(item.first, 1);
        },
        [] {});

    queue->Hand({0}, 1);
    queue->Hand({1}, 2);
    queue->Hand({2, true}, 3, true);
    queue->Hand({3}, 4);
    queue->Hand({4}, 5);
    queue->WaitForAll();

    EXPECT_TRUE(inOrderAfterBoth) << "begun before the runs ahead of it were done";
    EXPECT_EQ(begunTooSoon, 0) << "a run after the in-order task began before it was done";
    EXPECT_EQ(queue->Settled(), 5u);
}

} // namespace
