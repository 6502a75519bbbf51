#pragma once

#include "platform/WinMessages.h"

#include <QElapsedTimer>

#include <ctime>

// The processor time of this process so far, in milliseconds.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A progress dialog whose one timer message, the whole of its work, is
// timed by wall clock and by processor time.
template <typename Dialog> class TimedWork : public Dialog {
public:
    using Dialog::Dialog;
    long long workMs = 0;
    double cpuMs = 0;

protected:
    void OnTimer(UINT_PTR id) override {
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuMs();
        Dialog::OnTimer(id);
        workMs = clock.elapsed();
        cpuMs = ProcessCpuMs() - cpu;
    }
};
