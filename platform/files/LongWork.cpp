/*
 * Keeps a per-thread chain of LongWork objects and calls the innermost one's function at a limited
 * rate. Objects must end in the reverse order of their creation, since each destructor restores
 * the one it enclosed.
 */
#include "platform/files/LongWork.h"

#include <chrono>

namespace platform {

namespace {
// The innermost LongWork of this thread; each keeps the one it encloses.
thread_local LongWork* t_current = nullptr;
thread_local std::chrono::steady_clock::time_point t_last{};
} // namespace

LongWork::LongWork(std::function<void()> betweenSlices)
    : m_betweenSlices(std::move(betweenSlices)), m_outer(t_current) {
    if (!m_outer)
        t_last = std::chrono::steady_clock::now();
    t_current = this;
}

LongWork::~LongWork() {
    t_current = m_outer;
}

void KeepResponsive() {
    if (!t_current || !t_current->m_betweenSlices)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - t_last < std::chrono::milliseconds(kResponsiveIntervalMs))
        return;
    t_current->m_betweenSlices();
    // Timed after the call, so a slow callback still leaves a full interval for work.
    t_last = std::chrono::steady_clock::now();
}

} // namespace platform
