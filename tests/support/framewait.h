#pragma once

#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

namespace testing {

// Counts the frames a window swaps, on this thread. The threaded render loop emits
// frameSwapped on its own thread: a QSignalSpy, connected directly, would be written to
// there while this thread reads or destroys it.
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow *window) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &m_receiver, [this] {
            ++m_frames;
            if (m_loop) m_loop->quit();
        }, Qt::QueuedConnection);
    }
    int count() const { return m_frames; }
    // Runs the event loop until one more frame is swapped or the time is up.
    bool wait(int timeoutMs) {
        const int before = m_frames;
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_frames > before;
    }

private:
    QObject m_receiver;
    int m_frames = 0;
    QEventLoop *m_loop = nullptr;
};

} // namespace testing
