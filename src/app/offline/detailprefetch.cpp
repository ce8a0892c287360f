/*
 * Loads dive or site details into a memory cache ahead of use. Each prefetch checks freshness,
 * claims its key, then reads one part after another and stores each as it arrives, so a failure
 * halfway keeps the parts already stored.
 */
#include "offline/detailprefetch.h"

#include <QPointer>
#include <QSet>

namespace {

// Shared by every client: the keys "dive:<id>" and "site:<id>".
QSet<QString> &inFlight() {
    static QSet<QString> keys;
    return keys;
}

// Removes the mark however the prefetch ends.
class InFlightMark {
public:
    explicit InFlightMark(QString key)
        : m_key(std::move(key)) {}
    ~InFlightMark() { inFlight().remove(m_key); }
    InFlightMark(const InFlightMark &) = delete;
    InFlightMark &operator=(const InFlightMark &) = delete;

private:
    QString m_key;
};

// Test and insert happen with no suspension between them, so two coroutines on one thread cannot
// both claim a key.
bool claim(const QString &key) {
    auto &keys = inFlight();
    if (keys.contains(key)) return false;
    keys.insert(key);
    return true;
}

} // namespace

QCoro::Task<> prefetchDiveDetailInto(QString accessToken, DetailMemoryCache *target, DetailReads reads,
                                     QString diveId) {
    // The cache may be destroyed during any read, so the pointer is checked again after each
    // co_await before it is used.
    const QPointer<DetailMemoryCache> cache(target);
    if (!cache) co_return;
    if (cache->dives.isFresh(diveId) && cache->diveMedia.isFresh(diveId)) {
        // isFresh holds an entry, so get gives it.
        const std::optional<DiveDetail> dive = cache->dives.get(diveId);
        // Profiles matter only for a dive that has one. If they alone are stale, the dive and its
        // media are read again as well.
        if (!dive || !dive->hasProfile || cache->diveProfiles.isFresh(diveId)) co_return;
    }
    const QString key = QStringLiteral("dive:") + diveId;
    if (!claim(key)) co_return;
    // Created only after a successful claim; otherwise a refused call would remove the running
    // prefetch's mark on return.
    const InFlightMark mark(key);
    try {
        const DiveDetail dive = co_await reads.dive(accessToken, diveId);
        if (!cache) co_return;
        cache->dives.put(diveId, dive);
        QList<DiveMediaItem> media = co_await reads.diveMedia(accessToken, diveId);
        if (!cache) co_return;
        cache->diveMedia.put(diveId, std::move(media));
        // Decided by the dive just read, not by the cached one, which may be stale.
        if (dive.hasProfile) {
            QList<DiveProfile> profiles = co_await reads.diveProfiles(accessToken, diveId);
            if (!cache) co_return;
            cache->diveProfiles.put(diveId, std::move(profiles));
        }
    } catch (...) {
        // A warm-up only: what was not fetched is simply not cached.
    }
}

QCoro::Task<> prefetchSiteDetailInto(QString accessToken, DetailMemoryCache *target, DetailReads reads,
                                     QString siteId) {
    const QPointer<DetailMemoryCache> cache(target);
    if (!cache) co_return;
    if (cache->sites.isFresh(siteId) && cache->siteMedia.isFresh(siteId)) co_return;
    const QString key = QStringLiteral("site:") + siteId;
    if (!claim(key)) co_return;
    const InFlightMark mark(key);
    // As with dives, an exception ends the warm-up quietly, and the mark's destructor frees the
    // key for a later try.
    try {
        SiteDetail site = co_await reads.site(accessToken, siteId);
        if (!cache) co_return;
        cache->sites.put(siteId, std::move(site));
        QList<DiveMediaItem> media = co_await reads.siteMedia(accessToken, siteId);
        if (!cache) co_return;
        cache->siteMedia.put(siteId, std::move(media));
    } catch (...) {
    }
}
