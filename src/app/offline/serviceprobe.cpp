/*
 * Runs the loop that notices when the service is back. The engine's change signal leads to
 * follow(), which starts or stops a one-shot timer; the timer, a network change or a resume leads
 * to probe(). Its answer either returns to follow() for the next pause or takes the engine out of
 * waiting and sends the outbox. m_probing keeps it to one request at a time.
 */
#include "offline/serviceprobe.h"

#include "api/httppelarvindeapi.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "platform/connectivity.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/platformservices.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

ServiceProbe::ServiceProbe(HttpPelarvindeApi &api, OfflineEngine &engine, Pauses pauses, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_engine(engine)
    , m_pauses(pauses)
    , m_pauseMs(pauses.firstMs) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(probe(), "probing the service"); });
    connect(&engine, &OfflineEngine::changed, this, &ServiceProbe::follow);
    if (auto *network = platform::services().connectivity)
        m_networkListener = network->changed.add([this](bool) {
            m_pauseMs = m_pauses.firstMs;
            probeNow();
        });
    if (auto *lifecycle = platform::services().lifecycle)
        m_resumeListener = lifecycle->resumed.add([this] { probeNow(); });
    // The engine may be waiting already, with no change signal to start the timer.
    follow();
}

ServiceProbe::~ServiceProbe() {
    if (m_networkListener)
        if (auto *network = platform::services().connectivity) network->changed.remove(m_networkListener);
    if (m_resumeListener)
        if (auto *lifecycle = platform::services().lifecycle) lifecycle->resumed.remove(m_resumeListener);
}

void ServiceProbe::probeNow() {
    if (m_engine.link() != OfflineLink::waiting) return;
    if (m_probing) {
        m_askAgain = true;
        return;
    }
    m_timer.stop();
    runDetached(probe(), "probing the service");
}

void ServiceProbe::follow() {
    if (m_engine.link() != OfflineLink::waiting) {
        m_timer.stop();
        // Only a service that took everything starts the pauses over; one that answers
        // probes but not sends keeps them growing.
        if (m_engine.link() == OfflineLink::online && !m_engine.hasPending()) m_pauseMs = m_pauses.firstMs;
        return;
    }
    if (!m_probing && !m_timer.isActive()) m_timer.start(m_pauseMs);
}

void ServiceProbe::grow() {
    // With the default pauses the waits are 1, 2, 4 and 8 seconds, then 15, since 16 is cut to the
    // ceiling.
    m_pauseMs = std::min(m_pauseMs * 2, m_pauses.longestMs);
}

QCoro::Task<> ServiceProbe::probe() {
    if (m_probing) co_return;
    // The probe may be destroyed while a request is out, so this guard is checked before members
    // are used again.
    QPointer<ServiceProbe> self(this);
    m_probing = true;
    const bool answered = co_await m_api.probeService();
    if (!self) co_return;
    m_probing = false;
    grow();
    if (!answered && m_askAgain && m_engine.link() == OfflineLink::waiting) {
        m_askAgain = false;
        m_timer.stop();
        co_await probe();
        co_return;
    }
    m_askAgain = false;
    // The link may have left waiting while the request was out; a yes then has nothing left to do.
    if (!answered || m_engine.link() != OfflineLink::waiting) {
        follow();
        co_return;
    }
    // A refused write stays shown as refused; everything else is back online.
    if (m_engine.hasFailed())
        m_engine.markFailed(QString());
    else
        m_engine.markOnline();
    // A failed send is only logged, and the dive list is still reported as changed.
    try {
        co_await m_api.flushOffline();
    } catch (const std::exception &e) {
        qDebug() << "the outbox was not sent after the service came back:" << e.what();
    }
    if (!self) co_return;
    noteDiveListChanged();
}
