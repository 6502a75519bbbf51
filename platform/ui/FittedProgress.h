#pragma once

#include <cstdint>

class CProgressCtrl;

namespace platform {

// Work of a known number of steps shown on a progress bar, whose range is
// carried in 16-bit words: up to 65535 steps each move the bar by one; more
// are scaled down to the range, so the bar is full exactly when the last
// step is done and never wraps. Steps past the count leave it full.
class FittedProgress {
public:
    // Gives the bar its range, from 0, and a step of 1, with nothing done.
    void Start(CProgressCtrl& bar, std::int64_t steps);

    void Advance() { AdvanceTo(m_done + 1); }
    // Moves the bar to `done` steps; it never moves back.
    void AdvanceTo(std::int64_t done);

    std::int64_t Steps() const { return m_steps; }

private:
    CProgressCtrl* m_bar = nullptr;
    std::int64_t m_steps = 0;
    std::int64_t m_done = 0;
    int m_range = 0;
    int m_shown = 0;
};

} // namespace platform
