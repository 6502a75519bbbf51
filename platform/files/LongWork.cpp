#include "platform/files/LongWork.h"

#include "platform/files/EventPump.h"

#include <chrono>

namespace platform {

namespace {
thread_local int t_depth = 0;
thread_local std::chrono::steady_clock::time_point t_last{};
} // namespace

LongWork::LongWork() {
    if (t_depth++ == 0)
        t_last = std::chrono::steady_clock::now();
}

LongWork::~LongWork() {
    --t_depth;
}

void KeepResponsive() {
    if (t_depth == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - t_last < std::chrono::milliseconds(kResponsiveIntervalMs))
        return;
    PumpPaintAndTimers();
    t_last = std::chrono::steady_clock::now();
}

} // namespace platform
