#pragma once

#include "api/json/json.h"
#include "api/records/geoposition.h"
#include "data/instant.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One card of the timeline feed. The kinds told apart are "news", "message", "share",
// "buddy_dive", "seal", "sighting" and "site_board".
struct TimelineFeedCard {
    QString id;
    QString kind = QStringLiteral("news");
    QString title;
    QString body;
    QString source;
    Instant at; // the epoch when the service gave no readable time
    std::optional<QString> url;
    std::optional<QString> siteId;
    std::optional<QString> diveId;
    std::optional<GeoPosition> position; // only when both coordinates are numbers
    std::optional<QString> chatLinkId;
    std::optional<QString> disclosureId;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes; // fetched by the client, never read from JSON
    std::optional<QString> imageUrl;
    qint64 heartCount = 0;
    bool hearted = false;
    bool hasProfile = false;
    QString logLevel = QStringLiteral("basic");

    static TimelineFeedCard fromJson(const Json &json);
};

// The service's acknowledgement that a suggested news source was stored.
struct FeedSuggestion {
    static FeedSuggestion fromJson(const Json &json);
};
