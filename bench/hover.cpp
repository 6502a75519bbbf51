// The cost of one hover change on the main window (the lit button column
// drawn at once over the menu and put on the screen), against a full repaint
// of the window (invalidate and paint the main picture and the column), the
// only other way to show a new highlight.
#include "app/CMainFrame.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

class BenchFrame : public CMainFrame {
public:
    using CMainFrame::m_bLoaded;
    using CMainFrame::m_nHover;
    using CMainFrame::OnTimer;
};

BenchFrame* g_frame = nullptr;

void Move(QWidget* w, int x, int y) {
    // Client coordinates, inside the 5-pixel frame.
    const QPointF pos(x + 5, y + 5);
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void BM_HoverChange(benchmark::State& state) {
    bool upper = false;
    for (auto _ : state) {
        // Alternate between Install and Exit, so every move is a change.
        Move(g_frame, 500, upper ? 30 : 150);
        upper = !upper;
    }
    if (g_frame->m_nHover != (upper ? 5 : 0))
        state.SkipWithError("the highlight did not follow the mouse");
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
    for (auto _ : state) {
        g_frame->Invalidate(TRUE);
        g_frame->repaint();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_frame = new BenchFrame;
    const std::string cls = AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW, win::IDC_ARROW,
                                                win::COLOR_WINDOW + 1);
    if (!g_frame->Create(cls, "Velmora Install", win::WS_BORDER, win::RECT{0, 0, 640, 480}))
        return 1;
    g_frame->ShowWindow(win::SW_SHOW);
    while (CMainFrame::s_nPaintCount == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_frame->OnTimer(1);
    while (CMainFrame::s_nPaintCount < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!g_frame->m_bLoaded)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_frame;
    return 0;
}
