/*
 * Runs a long job on the dialog's own thread and closes the dialog with its outcome. PrepareWork
 * may refuse at the start; otherwise a timer leads to DoWork, which can report through FitBar and
 * then Step or StepTo.
 */
#include "platform/ui/WorkDialog.h"

#include "platform/files/LongWork.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/WaitCursor.h"

#include <optional>

namespace platform {

namespace {
// The one timer: it starts the work about this long after the dialog opens,
// once the window has been shown.
constexpr UINT_PTR kWorkTimer = 0;
constexpr UINT kWorkDelayMs = 100;
} // namespace

WorkDialog::WorkDialog(int templateId, QWidget* parent, Cursor cursor)
    : CDialog(templateId, parent), m_cursor(cursor) {}

BOOL WorkDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!PrepareWork()) {
        EndDialog(win::IDCANCEL);
        return FALSE;
    }
    SetTimer(kWorkTimer, kWorkDelayMs);
    return TRUE;
}

void WorkDialog::OnTimer(UINT_PTR) {
    // Stopped before the work begins: the work pumps timers, so one left running could start
    // DoWork again inside itself.
    KillTimer(kWorkTimer);
    std::optional<CWaitCursor> hourglass;
    if (m_cursor == Cursor::Hourglass)
        hourglass.emplace();
    LongWork work(PumpPaintAndTimers);
    EndDialog(DoWork() ? win::IDOK : win::IDCANCEL);
}

void WorkDialog::FitBar(CProgressCtrl& bar, std::int64_t steps) {
    m_progress.Start(bar, steps);
}

void WorkDialog::Step() {
    m_progress.Advance();
    KeepResponsive();
}

void WorkDialog::StepTo(std::int64_t done) {
    m_progress.AdvanceTo(done);
    KeepResponsive();
}

} // namespace platform
