#pragma once

#include "platform/ui/WinMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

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

// A message box during a timed run would wait for a person: each one is
// written to standard error, answered, and counted as a failure.
class FailureBoxes {
public:
    FailureBoxes() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "%s\n", box->text().toStdString().c_str());
                m_failed = true;
                box->accept();
            }
        });
        m_poll.start(50);
    }
    bool Failed() const { return m_failed; }

private:
    QTimer m_poll;
    bool m_failed = false;
};
