/*
 * Gives the number of worker threads: a forced count if one is set, otherwise the processors the
 * calling thread may run on.
 */
#include "platform/files/WorkerThreads.h"

#include <atomic>
#include <sched.h>
#include <thread>

namespace platform {

namespace {
std::atomic<int> g_override{-1};
} // namespace

int WorkerThreads() {
    if (const int forced = g_override.load(std::memory_order_relaxed); forced >= 0)
        return forced;
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = 1;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
    else
        processors = static_cast<int>(std::thread::hardware_concurrency());
    // One processor, or the 0 that hardware_concurrency gives when it cannot tell, yields 0.
    return processors > 1 ? processors : 0;
}

void OverrideWorkerThreads(std::optional<int> threads) {
    g_override.store(threads.value_or(-1), std::memory_order_relaxed);
}

} // namespace platform
