#pragma once

#include "api/records/divedetail.h"
#include "api/records/divelistitem.h"
#include "api/records/divemedia.h"
#include "api/records/diveprofile.h"
#include "api/records/siteboard.h"
#include "api/records/sitelife.h"
#include "api/records/siterecords.h"
#include "api/records/siteseason.h"
#include "offline/detailcachebucket.h"

#include <QList>
#include <QObject>
#include <QStringList>

class HttpPelarvindeApi;

// Recently loaded dive and site details of one client, so that the logbook can warm them
// while the pointer rests on a row and the editor and the site page open at once. The
// dive buckets are keyed by dive id, the site buckets by site id.
class DetailMemoryCache : public QObject {
    Q_OBJECT
public:
    // Listed for clearAllDetailCaches as long as it exists.
    explicit DetailMemoryCache(QObject *parent = nullptr);
    ~DetailMemoryCache() override;

    DetailCacheBucket<DiveDetail> dives;
    DetailCacheBucket<QList<DiveMediaItem>> diveMedia;
    DetailCacheBucket<QList<DiveProfile>> diveProfiles;
    DetailCacheBucket<SiteDetail> sites;
    DetailCacheBucket<QList<DiveMediaItem>> siteMedia;
    DetailCacheBucket<SiteLife> siteLife;
    DetailCacheBucket<SiteSeason> siteSeason;
    DetailCacheBucket<SiteBoard> siteBoard;
    DetailCacheBucket<QList<DiveListItem>> siteDives; // the first 20 dives at the site

    void invalidateDive(const QString &diveId);
    void invalidateSite(const QString &siteId);
    // Drops every cached media list that holds the medium, not only the item.
    void forgetMedia(const QString &mediaId);
    void clear();
};

// The cache of the client, made on first use; it goes with the client.
DetailMemoryCache &detailCacheFor(const HttpPelarvindeApi &client);
// The cache that lives as long as `owner`, made on first use.
DetailMemoryCache &detailCacheOwnedBy(QObject *owner);
void clearAllDetailCaches();

// The trips of these dives changed: their cached details are stale, and screens that
// show links of dives and trips reload.
void noteDiveTripLinksChanged(const HttpPelarvindeApi &client, const QStringList &diveIds);
void noteDiveTripLinksChanged(DetailMemoryCache &cache, const QStringList &diveIds);
