#pragma once

// Long work runs on the user-interface thread, as the program's dialogs do
// their copying and removal inside one timer message. While a LongWork
// lives, KeepResponsive lets paint and timer events through now and then so
// the status line, the bar and the animation keep moving; user input stays
// queued until the work is done, as it would on a busy thread.
namespace platform {

class LongWork {
public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;
};

// PumpPaintAndTimers, rationed for work that calls it very often (once per
// file of a copy, once per slice of a large file): outside a LongWork, off
// the thread that started it, or within a few milliseconds of the last
// time, it returns at once.
void KeepResponsive();

// How often KeepResponsive passes events on, in milliseconds.
inline constexpr int kResponsiveIntervalMs = 20;

} // namespace platform
