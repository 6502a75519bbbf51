#pragma once

#include "platform/ui/CDialog.h"
#include "platform/ui/FittedProgress.h"

#include <cstdint>

class CProgressCtrl;

namespace platform {

// A dialog that does one long piece of work and ends by its result: the
// work starts on the dialog's first timer message, once the window is
// shown, and runs on the UI thread with paint and timer events let through
// (the status line, the bar and the animation move while clicks and keys
// wait). A derived dialog gives its preparation, its work and its texts;
// this class gives the order around them.
class WorkDialog : public CDialog {
public:
    // Whether the hourglass shows while the work runs.
    enum class Cursor { Hourglass, Unchanged };

    // Prepares the work, then starts the timer that begins it. A
    // preparation that fails ends the dialog with IDCANCEL and no work.
    BOOL OnInitDialog() override;

protected:
    WorkDialog(int templateId, QWidget* parent, Cursor cursor);

    // Runs when the dialog opens, before the timer starts (the animation,
    // the bar's range). False when there is nothing to work on; the user
    // has been told why.
    virtual bool PrepareWork() = 0;
    // The whole work. Its result ends the dialog: IDOK when it succeeded,
    // IDCANCEL when it failed (the user has seen why).
    virtual bool DoWork() = 0;

    // Runs the work once: the timer is killed before anything else, since
    // a message box shown by the work runs a message loop of its own.
    void OnTimer(UINT_PTR id) override;

    // The bar, fitted to `steps` steps of the work, full after the last.
    void FitBar(CProgressCtrl& bar, std::int64_t steps);
    // A step of the work is done: the bar moves and the window repaints.
    void Step();
    // `done` steps of the work are done; the bar never moves back.
    void StepTo(std::int64_t done);
    std::int64_t BarSteps() const { return m_progress.Steps(); }

private:
    Cursor m_cursor;
    FittedProgress m_progress;
};

} // namespace platform
