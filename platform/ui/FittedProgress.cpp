/*
 * Start fixes the scale; AdvanceTo then turns finished steps into a bar position and issues only
 * the StepIt calls still missing.
 */
#include "platform/ui/FittedProgress.h"

#include "platform/ui/ProgressCtrl.h"

#include <algorithm>

namespace platform {

namespace {
// The bar's range is carried in 16-bit words.
constexpr std::int64_t kMaxRange = 0xFFFF;
} // namespace

void FittedProgress::Start(CProgressCtrl& bar, std::int64_t steps) {
    m_bar = &bar;
    m_steps = std::max<std::int64_t>(steps, 0);
    m_range = static_cast<int>(std::min(m_steps, kMaxRange));
    m_done = 0;
    m_shown = 0;
    bar.SetRange(0, static_cast<short>(m_range));
    bar.SetStep(1);
}

void FittedProgress::AdvanceTo(std::int64_t done) {
    if (!m_bar || m_steps == 0)
        return;
    m_done = std::clamp(done, m_done, m_steps);
    // With 131070 steps the range is 65535, so 3 done give 196605 / 131070, position 1.
    const int position = static_cast<int>(m_done * m_range / m_steps);
    while (m_shown < position) {
        m_bar->StepIt();
        ++m_shown;
    }
}

} // namespace platform
