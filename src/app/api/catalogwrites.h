#pragma once

#include "data/instant.h"

#include <QString>
#include <optional>

// A new trip or category. Dates are kept only for a trip.
struct NewCatalogGroup {
    QString kind = QStringLiteral("category"); // or "trip"
    QString name;
    bool locked = false;
    bool printable = true;
    bool displayed = true;
    bool calcStats = true;
    std::optional<Instant> startedOn;
    std::optional<Instant> endedOn;
};

// A surface moment of a trip journal as the editor writes it.
struct SurfaceMomentFields {
    QString title;
    QString body;
    Instant occurredAt; // sent in UTC
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// The calendar day of the instant in its own zone, "yyyy-MM-dd" with the year padded to
// four digits; never shifted to UTC.
QString jsonDay(const Instant &day);
