#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QString>
#include <QStringList>
#include <optional>

// A trip or a category: one record, told apart by `kind`. A trip has a first and a
// last day, a category has none.
struct CatalogGroup {
    QString id;
    QString name;
    QString kind; // "trip" or "category"
    bool locked = false;
    bool printable = true; // its dives may appear in the printed logbook
    bool displayed = true; // shown on the globe
    bool calcStats = true; // its dives count in the statistics
    qint64 diveCount = 0;
    QStringList diveIds;
    std::optional<Instant> startedOn;
    std::optional<Instant> endedOn;
    bool shared = false; // another diver's trip shared with the user

    // The kind comes from the operation that was called, never from the JSON.
    static CatalogGroup fromJson(const Json &json, const QString &kind);

    // Fields to change; an absent one keeps its value, so a copy cannot clear a date.
    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<bool> locked = std::nullopt;
        std::optional<bool> printable = std::nullopt;
        std::optional<bool> displayed = std::nullopt;
        std::optional<bool> calcStats = std::nullopt;
        std::optional<Instant> startedOn = std::nullopt;
        std::optional<Instant> endedOn = std::nullopt;
        std::optional<bool> shared = std::nullopt;
    };
    CatalogGroup copyWith(const Changes &changes) const;
};

// The outcome of turning a category into a trip.
struct CategoryConvertResult {
    CatalogGroup trip;
    qint64 converted = 0; // dives moved to the trip
    qint64 skipped = 0;   // dives left where they were: already in another trip

    static CategoryConvertResult fromJson(const Json &json);
};
