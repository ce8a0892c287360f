#pragma once

#include "api/records/geoposition.h"
#include "api/records/globerecords.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// One happening of the globe's timeline.
struct TimelineEvent {
    QString id;
    QString kind;
    QString title;
    Instant at;
    QString subtitle;
    std::optional<QString> siteId;
    std::optional<QString> diveId;
    std::optional<GeoPosition> position;
    std::optional<QString> personName;
    std::optional<QString> url;
    std::optional<QString> chatLinkId;
    std::optional<QString> disclosureId;
    std::optional<QByteArray> avatarBytes;
    std::optional<QString> imageUrl;
    qint64 heartCount = 0;
    bool hearted = false;
    bool buddyDive = false;
    bool hasProfile = false;
    bool professional = false;

    bool isDive() const;
};

struct TimelineFeedResult {
    bool failed = false;
    QList<TimelineEvent> items;
};

// The feed's cards as events; never fails (a failure is `failed` with no events).
[[nodiscard]] QCoro::Task<TimelineFeedResult> loadFeedTimelineEvents(HttpPelarvindeApi *api, QString token);
// Events of the diver's latest dives, own sites and buddies; fails when a request fails.
[[nodiscard]] QCoro::Task<QList<TimelineEvent>> loadLocalTimelineEvents(HttpPelarvindeApi *api, QString token,
                                                                        QList<GlobeMarker> markers);
// Newest first (ties by id), the feed's error card first when it failed, at most 16.
QList<TimelineEvent> capTimelineEvents(QList<TimelineEvent> events, bool feedFailed = false);
