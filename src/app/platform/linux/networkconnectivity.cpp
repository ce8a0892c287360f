#include "networkconnectivity.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

namespace platform {

NetworkConnectivity::NetworkConnectivity(QObject *parent)
    : QObject(parent)
    , m_last(anyInterfaceUp()) {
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
