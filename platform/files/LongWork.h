#pragma once

#include <functional>

// Long work runs on the user-interface thread, as the program's dialogs do
// their copying and removal inside one timer message. While a LongWork
// lives, KeepResponsive calls what its creator handed in now and then (a
// dialog lets paint and timer events through, so the status line, the bar
// and the animation keep moving). The files layer itself runs no event
// loop: it only knows that there is something to do between slices.
namespace platform {

class LongWork {
public:
    explicit LongWork(std::function<void()> betweenSlices);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

private:
    friend void KeepResponsive();
    std::function<void()> m_betweenSlices;
    LongWork* m_outer = nullptr;
};

// The current LongWork's call, rationed for work that calls this very often
// (once per file of a copy, once per slice of a large file): outside a
// LongWork, off the thread that started it, or within a few milliseconds of
// the last time, it returns at once.
void KeepResponsive();

// How often KeepResponsive passes the call on, in milliseconds.
inline constexpr int kResponsiveIntervalMs = 20;

} // namespace platform
