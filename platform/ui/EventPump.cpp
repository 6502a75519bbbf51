/*
 * Handles the events already pending, then returns without waiting for more.
 */
#include "platform/ui/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace platform {

void PumpPaintAndTimers() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace platform
