/*
 * Both waits hand control to Qt's event loop through QTest::qWaitFor, so timers and posted events
 * run meanwhile.
 */
#include "tests/support/WaitUntil.h"

#include <QTest>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& condition, int hangMs) {
    return QTest::qWaitFor(condition, hangMs);
}

void LetDueEventsRun() {
    int ticks = 0;
    QTimer witness;
    QObject::connect(&witness, &QTimer::timeout, [&] { ++ticks; });
    witness.start(1);
    WaitUntil([&] { return ticks >= 3; });
}
