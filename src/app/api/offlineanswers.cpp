// What the client answers for the service while it does not answer: how long a caller
// waits for it, the probe that tells when it answers again, and the sites this device
// knows.
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/withtimeout.h"
#include "api/records/siterecords.h"

#include <QSet>
#include <algorithm>

bool HttpPelarvindeApi::serviceUnreachable() const {
    return m_engine && m_engine->unreachable();
}

int HttpPelarvindeApi::queuedWritePatienceMs() const {
    // Known to be out of reach: a short try, for a service that has just come back.
    return serviceUnreachable() ? std::min(m_answerPatienceMs, 500) : m_answerPatienceMs;
}

QCoro::Task<bool> HttpPelarvindeApi::runFlushOffline() {
    co_await flushOffline();
    co_return true;
}

QCoro::Task<bool> HttpPelarvindeApi::flushWithin(int ms) {
    const SharedTask<bool> replay = SharedTask<bool>::start(runFlushOffline());
    if (!replay.isDone()) (void)co_await finishesWithin(detail::settled(replay), ms);
    if (!replay.isDone()) co_return false;
    (void)co_await replay.wait();
    co_return true;
}

QCoro::Task<HttpResponse> HttpPelarvindeApi::patientGet(QString path, QString token, QueryItems query) {
    // Known to be out of reach: no wait at all; the probe tells when the service is back.
    if (serviceUnreachable()) throw TransportError(TransportError::Kind::Unreachable, 0);
    AuthedRequest request{"GET", std::move(path), std::move(query)};
    request.transferTimeoutMs = m_answerPatienceMs;
    // The client may go while the request waits (a window closing mid-load).
    const QPointer<QObject> alive(lifetime());
    try {
        HttpResponse r = co_await sendAuthed(std::move(token), request);
        if (!alive) throw TransportError(TransportError::Kind::Unreachable, 0);
        co_return r;
    } catch (const std::exception &e) {
        if (alive && m_engine && isConnectivityFailure(e)) m_engine->markWaiting();
        throw;
    }
}

QCoro::Task<bool> HttpPelarvindeApi::probeService() {
    // Without the refresh of sendAuthed: a refused token is an answer too, and the replay
    // that follows a good probe refreshes it.
    AuthedRequest request{"GET", QStringLiteral("/me/logbook")};
    request.transferTimeoutMs = m_answerPatienceMs;
    try {
        const HttpResponse r = co_await sendWithToken(liveToken(QString()), request);
        co_return r.status > 0 && r.status < 500;
    } catch (...) {
        co_return false;
    }
}

QList<NamedEntity> HttpPelarvindeApi::localSiteHits(const QString &query) const {
    QList<NamedEntity> hits;
    if (!m_engine) return hits;
    const QString needle = query.trimmed();
    QSet<QString> seen;
    const auto offer = [&](NamedEntity hit) {
        if (hit.id.isEmpty() || hit.name.isEmpty() || seen.contains(hit.id)) return;
        if (!hit.name.contains(needle, Qt::CaseInsensitive)) return;
        seen.insert(hit.id);
        hits << std::move(hit);
    };
    // The sites of the newest dives first: those are the ones a diver logs again.
    QList<DiveListItem> dives = m_engine->cachedDives();
    std::stable_sort(dives.begin(), dives.end(),
                     [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt > b.startedAt; });
    QHash<QString, UserSite> own;
    QList<UserSite> ownInOrder;
    for (const auto &row : m_engine->cachedSiteRows()) {
        try {
            const UserSite site = UserSite::fromJson(row.get());
            own.insert(site.id, site);
            ownInOrder << site;
        } catch (const JsonReadError &) {
            // A stored row that no longer reads offers nothing.
        }
    }
    const auto ofSite = [](const SitePlace &site) {
        NamedEntity hit;
        hit.id = site.id;
        hit.name = site.name;
        hit.source = QStringLiteral("own");
        hit.countryCode = site.countryCode;
        hit.region = site.region;
        hit.waterType = site.waterType;
        hit.altitudeClass = site.altitudeClass;
        hit.latitude = site.latitude;
        hit.longitude = site.longitude;
        return hit;
    };
    for (const DiveListItem &dive : std::as_const(dives)) {
        if (!dive.siteId) continue;
        if (const auto it = own.constFind(*dive.siteId); it != own.constEnd()) {
            offer(ofSite(*it));
            continue;
        }
        if (const auto it = m_seenSites.constFind(*dive.siteId); it != m_seenSites.constEnd()) {
            offer(*it);
            continue;
        }
        NamedEntity hit;
        hit.id = *dive.siteId;
        hit.name = dive.siteName.value_or(QString());
        hit.source = QStringLiteral("own");
        hit.countryCode = dive.siteCountryCode;
        hit.latitude = dive.siteLatitude;
        hit.longitude = dive.siteLongitude;
        offer(std::move(hit));
    }
    for (const UserSite &site : std::as_const(ownInOrder))
        offer(ofSite(site));
    if (hits.size() > 20) hits.resize(20);
    return hits;
}

DiveListItem HttpPelarvindeApi::withKnownSite(DiveListItem row) const {
    if (!row.siteId || (row.siteName && !row.siteName->isEmpty())) return row;
    const QString id = *row.siteId;
    if (const auto it = m_seenSites.constFind(id); it != m_seenSites.constEnd()) {
        row.siteName = it->name;
        row.siteCountryCode = it->countryCode;
        row.siteLatitude = it->latitude;
        row.siteLongitude = it->longitude;
        return row;
    }
    if (!m_engine) return row;
    // The store keeps its sites by id: a create for a site not seen costs the same however
    // many rows it holds.
    if (const std::optional<StoredSite> site = m_engine->storedSite(id)) {
        row.siteName = site->name;
        row.siteCountryCode = site->countryCode;
        row.siteLatitude = site->latitude;
        row.siteLongitude = site->longitude;
    }
    return row;
}
