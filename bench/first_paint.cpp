// Time from process start to the main window's first paint (the splash),
// against a bare Qt program that shows a 640 x 480 window and paints it once.
//
//   first_paint [RUNS]        runs both RUNS times (default 21), in pairs whose
//                             order alternates,
//                             and prints the medians and their ratio; with
//                             BUSY=N in the environment, beside N busy
//                             processes (a loaded machine)
//   first_paint --child setup|bare FD    one start; writes the time of the
//                             first paint (CLOCK_MONOTONIC, ns) to FD and ends
//
// The parent takes the clock just before it spawns the child, so the figure
// covers loading the program, the start-up and the first paint. The setup
// child starts exactly as the program's own main does (the application
// object, then the framework's start with the classic look); it is only
// watched, from a filter the framework installs as it starts. Set
// QT_QPA_PLATFORM (offscreen by default) or run under Xvfb to measure a real
// X server.
#include "app/CInstallApp.h"
#include "app/CMainFrame.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int g_fd = -1;

[[noreturn]] void Report() {
    const std::int64_t t = Now();
    if (write(g_fd, &t, sizeof t) != sizeof t)
        _exit(2);
    _exit(0);
}

// Reports once the first paint of the watched window has been handled:
// the paint is handed to the window here, then the run ends.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<QObject*()> watched) : m_watched(std::move(watched)) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && receiver == m_watched()) {
            receiver->event(event);
            Report();
        }
        return false;
    }

private:
    std::function<QObject*()> m_watched;
};

// As the program's own QApplication is made, before anything is shown.
void WatchTheMainWindow() {
    static PaintWatch watch([]() -> QObject* {
        CWinApp* app = AfxGetApp();
        return app ? app->m_pMainWnd : nullptr;
    });
    qApp->installEventFilter(&watch);
}

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkBlue);
    }
};

int Child(const std::string& kind, int argc, char** argv) {
    if (kind == "setup") {
        // As the program's main: the application object first, then the
        // framework's start.
        static CInstallApp theApp;
        qAddPreRoutine(WatchTheMainWindow);
        return AfxWinMain(argc, argv);
    }
    QApplication qapp(argc, argv);
    BareWindow window;
    window.setFixedSize(640, 480);
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    PaintWatch watch([&]() -> QObject* { return &window; });
    qapp.installEventFilter(&watch);
    window.show();
    return qapp.exec();
}

double RunOnce(const char* self, const char* kind) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string fd = std::to_string(fds[1]);
    const char* args[] = {self, "--child", kind, fd.c_str(), nullptr};
    pid_t pid;
    const std::int64_t start = Now();
    if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        return -1;
    close(fds[1]);
    std::int64_t painted = 0;
    const bool ok = read(fds[0], &painted, sizeof painted) == sizeof painted;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok ? (painted - start) / 1e6 : -1;
}

// Processes that keep a processor busy each until the run ends.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::atomic<unsigned> spin{0};
                for (;;)
                    spin.fetch_add(1, std::memory_order_relaxed);
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;
    int Count() const { return static_cast<int>(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        g_fd = std::atoi(argv[3]);
        return Child(argv[2], argc, argv);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = 0;
    const char* busyCount = std::getenv("BUSY");
    const BusyProcesses busy(busyCount ? std::max(0, std::atoi(busyCount)) : 0);
    RunOnce(self, "setup"); // warm the file cache
    RunOnce(self, "bare");
    std::vector<double> ours, bare;
    for (int i = 0; i < runs; ++i) {
        // Alternating which goes first, so neither always follows the other.
        if (i % 2 == 0) {
            ours.push_back(RunOnce(self, "setup"));
            bare.push_back(RunOnce(self, "bare"));
        } else {
            bare.push_back(RunOnce(self, "bare"));
            ours.push_back(RunOnce(self, "setup"));
        }
        if (ours.back() < 0 || bare.back() < 0) {
            std::fprintf(stderr, "first_paint: a run failed\n");
            return 1;
        }
    }
    const double mo = Median(ours), mb = Median(bare);
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    std::printf("platform %s, %d runs, beside %d busy processes, load average %.2f\n",
                std::getenv("QT_QPA_PLATFORM"), runs, busy.Count(), load);
    std::printf("setup: first splash paint  median %.1f ms  (min %.1f, max %.1f)\n", mo,
                *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()));
    std::printf("bare Qt window: first paint median %.1f ms  (min %.1f, max %.1f)\n", mb,
                *std::min_element(bare.begin(), bare.end()),
                *std::max_element(bare.begin(), bare.end()));
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / bare[i]);
    std::printf("ratio setup / bare Qt: %.2f of the medians, %.3f median of the pairs' ratios (min "
                "%.3f, max %.3f); target: setup within 150 ms: %s\n",
                mo / mb, Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), mo <= 150 ? "met" : "NOT met");
    return 0;
}
