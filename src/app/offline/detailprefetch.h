#pragma once

#include "offline/detailmemorycache.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// The reads a prefetch makes of one client's service operations.
struct DetailReads {
    std::function<QCoro::Task<DiveDetail>(QString token, QString diveId)> dive;
    std::function<QCoro::Task<QList<DiveMediaItem>>(QString token, QString diveId)> diveMedia;
    std::function<QCoro::Task<QList<DiveProfile>>(QString token, QString diveId)> diveProfiles;
    std::function<QCoro::Task<SiteDetail>(QString token, QString siteId)> site;
    std::function<QCoro::Task<QList<DiveMediaItem>>(QString token, QString siteId)> siteMedia;
};

// Warm the cache unless it is fresh. They never fail and at most one runs per dive and
// per site at a time; a second call meanwhile returns at once. Callers do not wait.
[[nodiscard]] QCoro::Task<> prefetchDiveDetailInto(QString accessToken, DetailMemoryCache *cache,
                                                   DetailReads reads, QString diveId);
[[nodiscard]] QCoro::Task<> prefetchSiteDetailInto(QString accessToken, DetailMemoryCache *cache,
                                                   DetailReads reads, QString siteId);

// Any client with the service's detail reads and a lifetime() object; the client must
// outlive the prefetch (its cache going first ends the prefetch).
template <typename Client> DetailReads detailReadsOf(Client &client) {
    DetailReads reads;
    reads.dive = [&client](QString token, QString id) { return client.getDive(token, id); };
    reads.diveMedia = [&client](QString token, QString id) { return client.listDiveMedia(token, id); };
    reads.diveProfiles = [&client](QString token, QString id) { return client.listDiveProfiles(token, id); };
    reads.site = [&client](QString token, QString id) { return client.getSite(token, id); };
    reads.siteMedia = [&client](QString token, QString id) {
        return client.listEntityMedia(token, id, QStringLiteral("site"));
    };
    return reads;
}

template <typename Client>
[[nodiscard]] QCoro::Task<> prefetchDiveDetail(QString accessToken, Client &client, QString diveId) {
    DetailReads reads = detailReadsOf(client);
    return prefetchDiveDetailInto(std::move(accessToken), &detailCacheOwnedBy(client.lifetime()),
                                  std::move(reads), std::move(diveId));
}

template <typename Client>
[[nodiscard]] QCoro::Task<> prefetchSiteDetail(QString accessToken, Client &client, QString siteId) {
    DetailReads reads = detailReadsOf(client);
    return prefetchSiteDetailInto(std::move(accessToken), &detailCacheOwnedBy(client.lifetime()),
                                  std::move(reads), std::move(siteId));
}
