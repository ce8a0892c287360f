#pragma once

#include "api/counts.h"
#include "api/json/json.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of a trip's journal: a dive of the trip, or a moment at the surface.
struct TripMoment {
    QString id;
    QString kind = QStringLiteral("surface"); // or "dive"
    std::optional<QString> diveId;
    QString title;
    QString body;
    Instant occurredAt;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> place;
    qint64 photoCount = 0;
    std::optional<QString> coverUrl;
    qint64 heartCount = 0;
    qint64 thumbCount = 0;
    qint64 commentCount = 0;
    std::optional<QString> viewerReaction; // "heart" or "thumb"

    static TripMoment fromJson(const Json &json);
    bool isSurface() const { return kind == QLatin1String("surface"); }
    // The trimmed title, else the trimmed place, else empty.
    QString label() const;
};

struct TripMomentList {
    QList<TripMoment> items;
    static TripMomentList fromJson(const Json &json);
};

// A user who may view a trip.
struct TripViewer {
    QString userId;
    QString name;
    std::optional<QString> chatLinkId;

    static TripViewer fromJson(const Json &json);
};

// The shareable link to a trip's journal.
struct TripJournalLink {
    bool active = false;
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<QString> title;

    static TripJournalLink fromJson(const Json &json);
};

struct TripMomentComment {
    QString id;
    QString body;
    QString authorName;
    bool mine = false; // written by the signed-in user

    static TripMomentComment fromJson(const Json &json);
};

// The reactions ("heart", "thumb") and comments of one moment.
struct TripMomentSocial {
    Counts reactions;
    std::optional<QString> viewerReaction;
    QList<TripMomentComment> comments;

    static TripMomentSocial fromJson(const Json &json);
    qint64 thumbCount() const { return reactions.value(QStringLiteral("thumb")); }
    qint64 heartCount() const { return reactions.value(QStringLiteral("heart")); }
};
