#include "networkconnectivity.h"

#include <QGuiApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>
#include <QWindow>

namespace platform {

NetworkConnectivity::NetworkConnectivity(QObject *parent)
    : QObject(parent)
    , m_last(anyInterfaceUp()) {
    QTimer::singleShot(0, this, &NetworkConnectivity::startAfterFirstFrame);
}

void NetworkConnectivity::startAfterFirstFrame() {
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // A Qt Quick window, reached by its signal's name: the host does not link Qt Quick.
        if (window->metaObject()->indexOfSignal("frameSwapped()") < 0) continue;
        m_window = window;
        connect(window, SIGNAL(frameSwapped()), this, SLOT(startWatching()));
        // Its first frame may already be drawn when no second one comes.
        QTimer::singleShot(2000, this, &NetworkConnectivity::startWatching);
        return;
    }
    startWatching();
}

void NetworkConnectivity::startWatching() {
    if (m_watching) return;
    m_watching = true;
    if (m_window) disconnect(m_window, nullptr, this, nullptr);
    recheck();
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &NetworkConnectivity::recheck);
    } else {
        auto *timer = new QTimer(this);
        timer->setInterval(5000);
        connect(timer, &QTimer::timeout, this, &NetworkConnectivity::recheck);
        timer->start();
    }
}

bool NetworkConnectivity::anyInterfaceUp() const {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const auto &iface : interfaces) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

void NetworkConnectivity::recheck() {
    const bool now = anyInterfaceUp();
    if (now == m_last) return;
    m_last = now;
    changed.notify(now);
}

} // namespace platform
