#pragma once

#include "api/json/json.h"
#include "api/records/partymember.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A dive as the logbook lists it; also the row the outbox store keeps on disk, so it
// reads back what it writes (all but the party).
struct DiveListItem {
    QString id;
    Instant startedAt;
    std::optional<qint64> number;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<QString> siteCountryCode;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    std::optional<QString> photoUrl;
    std::optional<double> maxDepthM;
    bool hasProfile = false;
    QString logLevel = QStringLiteral("basic");
    std::optional<QString> notes;
    std::optional<qint64> sacMlMin;
    QString visibility = QStringLiteral("private");
    std::optional<Instant> createdAt;
    std::optional<QString> ownerName;
    QStringList buddyIds;
    QStringList buddyNames;
    std::optional<QString> instructorId;
    std::optional<QString> instructorName;
    std::optional<QString> divemasterId;
    std::optional<QString> divemasterName;
    bool locked = false;
    bool printable = true;
    QList<PartyMember> party;
    QStringList confirmedRoles;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> tripId;
    std::optional<QString> tripName;
    bool pending = false; // only in the local outbox, not yet confirmed by the service
    qint64 heartCount = 0;
    bool hearted = false;
    std::optional<QString> ownerId;

    static DiveListItem fromJson(const Json &json);
    // Keys in field order; absent values left out; the party is never written.
    Json toJson() const;

    DiveListItem withPending(bool pending) const;
    // Each given value replaces its field; a value not given keeps it (nothing clears).
    struct Catalog {
        std::optional<QString> categoryId;
        std::optional<QString> categoryName;
        std::optional<QString> tripId;
        std::optional<QString> tripName;
    };
    DiveListItem withCatalog(const Catalog &catalog) const;
    DiveListItem withHeart(qint64 heartCount, bool hearted) const;

    // The confirmed roles the service sent, else those of the signed party members.
    QStringList validatedRoles() const;
    bool hasConfirmedSeal() const { return !validatedRoles().isEmpty(); }

    bool operator==(const DiveListItem &) const = default;
};
// Its members hold no pointer into themselves: a list of rows grows by moving bytes.
Q_DECLARE_TYPEINFO(DiveListItem, Q_RELOCATABLE_TYPE);

// One page of the dive list. Cached rows come whole, not as a page; a caller that pages
// stops at such a result.
struct DiveListResult {
    QList<DiveListItem> items;
    qint64 total = 0;
    bool fromCache = false;

    // The service's page ({"items": [...], "total": n}) read straight from its text, row
    // by row, without a tree of the rows: the same rows, and the same JsonReadError with
    // the same text, as DiveListItem::fromJson of every object under "items" of the
    // parsed answer ("total" defaults to the number of rows).
    static DiveListResult fromAnswer(const QByteArray &body);

    bool operator==(const DiveListResult &) const = default;
};
