#pragma once

// The time from a moment (a held answer let go) to the swap of the first frame that shows
// a state once it has come about. The frame must have been synchronised after the state
// held, so a frame already on its way when it came about does not count; the state is
// checked as each frame starts as well as between events, so no frame is missed either.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

namespace bench {

class FrameWatch {
public:
    explicit FrameWatch(QQuickWindow *window) : m_window(window) {}

    // Runs `start` (which lets the answer go), then the event loop until the frame that
    // shows `done`; the milliseconds from `start` to its swap, or -1 after the limit.
    double measure(const std::function<void()> &start, const std::function<bool()> &done, int limitMs = 20'000) {
        // Shared with the render thread's handlers, which may outlive a call that timed out.
        struct Marks {
            std::atomic<bool> ready{false}, synced{false};
            std::atomic<qint64> swappedNs{-1}, readyNs{-1};
            QElapsedTimer timer;
        };
        const auto marks = std::make_shared<Marks>();
        QObject context;
        // On the GUI thread, before the items are polished and the scene synchronised.
        QObject::connect(m_window, &QQuickWindow::afterAnimating, &context, [marks, &done] {
            if (!marks->ready && done()) {
                marks->readyNs = marks->timer.nsecsElapsed();
                marks->ready = true;
            }
        }, Qt::DirectConnection);
        // On the render thread while the GUI thread waits; then the swap of that frame.
        QObject::connect(m_window, &QQuickWindow::afterSynchronizing, &context, [marks] {
            if (marks->ready) marks->synced = true;
        }, Qt::DirectConnection);
        QObject::connect(m_window, &QQuickWindow::frameSwapped, &context, [marks] {
            if (marks->synced && marks->swappedNs < 0) marks->swappedNs = marks->timer.nsecsElapsed();
        }, Qt::DirectConnection);
        // Wakes the loop below at least every millisecond: a swap on the render thread
        // posts nothing to this one.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        tick.start();
        marks->timer.start();
        start();
        while (marks->swappedNs < 0 && marks->timer.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (!marks->ready && done()) {
                marks->readyNs = marks->timer.nsecsElapsed();
                marks->ready = true;
                m_window->update();
            }
        }
        const qint64 ns = marks->swappedNs;
        m_readyMs = ns < 0 ? -1 : double(marks->readyNs) / 1e6;
        return ns < 0 ? -1 : double(ns) / 1e6;
    }

    // Of the last measure: the milliseconds until `done` first held (the answer read and
    // handed to the state); the rest is polishing, synchronising and drawing the frame.
    double readyMs() const { return m_readyMs; }

private:
    QQuickWindow *m_window;
    double m_readyMs = -1;
};

} // namespace bench
