#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct DashboardStatsView {
    qint64 diveCount = 0;
    qint64 siteCount = 0;
    qint64 countryCount = 0;
    qint64 totalDurationS = 0;
    std::optional<double> maxDepthM;
    qint64 divesThisYear = 0;

    static DashboardStatsView fromJson(const Json &json);
    bool operator==(const DashboardStatsView &) const = default;
};

// Dives in one month; `ym` is "yyyy-MM".
struct DashboardMonthView {
    QString ym;
    qint64 dives = 0;
    bool operator==(const DashboardMonthView &) const = default;
};

struct DashboardLastDiveView {
    QString id;
    Instant startedAt;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<double> maxDepthM;
    std::optional<qint64> durationS;
    std::optional<QString> coverMediaId;
    std::optional<QByteArray> coverBytes; // the "card" picture, fetched by the client

    static DashboardLastDiveView fromJson(const Json &json);
    // Without bytes the held ones stay.
    DashboardLastDiveView copyWith(const std::optional<QByteArray> &bytes) const;
    bool operator==(const DashboardLastDiveView &) const = default;
};

struct DashboardCertView {
    QString id;
    QString agency;
    std::optional<QString> level;
    std::optional<Instant> certifiedOn;
    bool isPrimary = false;
    std::optional<QString> frontMediaId;
    std::optional<QByteArray> frontBytes; // the "card" picture, fetched by the client

    static DashboardCertView fromJson(const Json &json);
    // Without bytes the held ones stay.
    DashboardCertView copyWith(const std::optional<QByteArray> &bytes) const;
    bool operator==(const DashboardCertView &) const = default;
};

// The species seen last.
struct DashboardSpeciesView {
    QString scientificName;
    std::optional<QString> vernacularNl;

    static DashboardSpeciesView fromJson(const Json &json);
    // The trimmed common name in every language, else the scientific name.
    QString label() const;
    bool operator==(const DashboardSpeciesView &) const = default;
};

// An item of equipment whose service is due.
struct DashboardGearDueView {
    QString id;
    QString name;
    std::optional<QString> reason;
    std::optional<Instant> nextServiceOn;
    qint64 divesSinceService = 0;

    static DashboardGearDueView fromJson(const Json &json);
    bool operator==(const DashboardGearDueView &) const = default;
};

struct DashboardView {
    QString displayName;
    DashboardStatsView stats;
    QList<DashboardMonthView> months;
    std::optional<DashboardLastDiveView> lastDive;
    std::optional<DashboardCertView> latestCertification;
    qint64 speciesCount = 0;
    std::optional<DashboardSpeciesView> lastSpecies;
    qint64 buddyAccepted = 0;  // accepted buddy links
    qint64 buddyPendingIn = 0; // invitations waiting for the account's answer
    QList<DashboardGearDueView> gearDue;

    static DashboardView fromJson(const Json &json);
    // A given value replaces its field; none keeps it, so a copy never clears one.
    DashboardView copyWith(const std::optional<DashboardLastDiveView> &lastDive = std::nullopt,
                           const std::optional<DashboardCertView> &latestCertification = std::nullopt) const;
    bool operator==(const DashboardView &) const = default;
};
