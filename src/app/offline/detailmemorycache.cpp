/*
 * Manages the detail caches, each tied to the lifetime of an owner object, and drops entries from
 * them. Every cache lists itself when constructed, which lets clearAllDetailCaches() reach them
 * all without knowing their owners. The invalidate methods drop all the buckets of one id
 * together, so a screen does not mix new details with old media.
 */
#include "offline/detailmemorycache.h"

#include "api/httppelarvindeapi.h"
#include "offline/revisioncounters.h"

#include <QPointer>

namespace {

QList<QPointer<DetailMemoryCache>> &allCaches() {
    static QList<QPointer<DetailMemoryCache>> caches;
    return caches;
}

bool holdsMedium(const QList<DiveMediaItem> &items, const QString &mediaId) {
    return std::any_of(items.begin(), items.end(), [&](const DiveMediaItem &m) { return m.id == mediaId; });
}

} // namespace

DetailMemoryCache::DetailMemoryCache(QObject *parent)
    : QObject(parent) {
    auto &caches = allCaches();
    // Destroyed caches leave null pointers behind; they are swept here, so the list does not grow
    // with each new client.
    caches.removeIf([](const QPointer<DetailMemoryCache> &c) { return c.isNull(); });
    caches.append(this);
}

DetailMemoryCache::~DetailMemoryCache() = default;

void DetailMemoryCache::invalidateDive(const QString &diveId) {
    dives.invalidate(diveId);
    diveMedia.invalidate(diveId);
    diveProfiles.invalidate(diveId);
}

void DetailMemoryCache::invalidateSite(const QString &siteId) {
    sites.invalidate(siteId);
    siteMedia.invalidate(siteId);
    siteLife.invalidate(siteId);
    siteSeason.invalidate(siteId);
    siteBoard.invalidate(siteId);
    siteDives.invalidate(siteId);
}

void DetailMemoryCache::forgetMedia(const QString &mediaId) {
    const auto holds = [&](const QList<DiveMediaItem> &items) { return holdsMedium(items, mediaId); };
    // Media lists are keyed by dive or site, not by medium, so every list has to be searched.
    diveMedia.removeWhere(holds);
    siteMedia.removeWhere(holds);
}

void DetailMemoryCache::clear() {
    dives.clear();
    diveMedia.clear();
    diveProfiles.clear();
    sites.clear();
    siteMedia.clear();
    siteLife.clear();
    siteSeason.clear();
    siteBoard.clear();
    siteDives.clear();
}

DetailMemoryCache &detailCacheOwnedBy(QObject *owner) {
    Q_ASSERT(owner);
    // Direct children only: a cache belonging to an object nested below the owner must not be
    // taken for the owner's. When none is found, the new one becomes a child, so Qt deletes it
    // with the owner.
    if (auto *cache = owner->findChild<DetailMemoryCache *>(QString(), Qt::FindDirectChildrenOnly))
        return *cache;
    return *new DetailMemoryCache(owner);
}

DetailMemoryCache &detailCacheFor(const HttpPelarvindeApi &client) {
    return detailCacheOwnedBy(client.lifetime());
}

void clearAllDetailCaches() {
    for (const QPointer<DetailMemoryCache> &cache : allCaches())
        if (cache) cache->clear();
}

void noteDiveTripLinksChanged(DetailMemoryCache &cache, const QStringList &diveIds) {
    for (const QString &id : diveIds)
        cache.dives.invalidate(id);
    // Bumped after the entries are dropped, so a screen that reloads on the new revision does not
    // find the old details.
    diveTripLinksRevision().bump();
}

void noteDiveTripLinksChanged(const HttpPelarvindeApi &client, const QStringList &diveIds) {
    noteDiveTripLinksChanged(detailCacheFor(client), diveIds);
}
