#include "platform/ui/ModalLoop.h"

#include "platform/ui/TaskBar.h"

#include <QDialog>
#include <QThread>
#include <QWindow>

namespace platform {

namespace {

std::vector<RunningModalLoop>& Loops() {
    static std::vector<RunningModalLoop> loops;
    return loops;
}

int CurrentLoopLevel() {
    return QThread::currentThread()->loopLevel();
}

} // namespace

int RunModalLoop(QDialog& dialog) {
    // A window over another belongs with it and has no task bar entry.
    if (!dialog.isVisible() &&
        (dialog.parentWidget() ||
         (dialog.windowHandle() && dialog.windowHandle()->transientParent())))
        KeepOffTaskBar(&dialog);
    // exec runs its own event loop one level deeper than the caller's.
    Loops().push_back({&dialog, CurrentLoopLevel() + 1});
    const std::size_t depth = Loops().size();
    const int result = dialog.exec();
    // Inner loops always end before outer ones: each is popped on its way out.
    Loops().resize(depth - 1);
    return result;
}

const std::vector<RunningModalLoop>& RunningModalLoops() {
    return Loops();
}

QWidget* InnermostModalWindow() {
    const auto& loops = Loops();
    if (loops.empty())
        return nullptr;
    const RunningModalLoop& inner = loops.back();
    if (inner.loopLevel != CurrentLoopLevel())
        return nullptr;
    QWidget* window = inner.window.data();
    return window && window->isVisible() ? window : nullptr;
}

} // namespace platform
