#include "api/quitwork.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <exception>

namespace {

int held = 0;
QEventLoop *waiting = nullptr;

QCoro::Task<> hold(QCoro::Task<> task) {
    ++held;
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning() << "work at quit failed:" << e.what();
    } catch (...) {
        qWarning() << "work at quit failed";
    }
    --held;
    if (held == 0 && waiting) waiting->quit();
}

} // namespace

void holdQuitUntilDone(QCoro::Task<> task) {
    // Not awaited: it logs its own failure, and the count tells who waits that it ended.
    (void)hold(std::move(task));
}

bool finishQuitWork(int timeoutMs) {
    if (held == 0) return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    waiting = &loop;
    loop.exec();
    waiting = nullptr;
    return held == 0;
}
