#pragma once

#include "http.h"

#include <QList>
#include <QString>
#include <optional>

namespace localservice {

class Service;

enum class ScannedGas { air, nitrox, trimix, unknown };

// One dive as the figures need it, from one row of the scan.
struct ScannedDive {
    QString id;
    qint64 startedAt = 0;
    std::optional<qint64> durationS;
    std::optional<double> maxDepthM;
    std::optional<double> waterTempC;
    QString siteId;
    QString siteName;
    QString countryCode; // upper case, empty when unknown
    ScannedGas gas = ScannedGas::unknown;
    // From the tanks: the surface rate in ml/min and the rate at depth in l/min.
    std::optional<double> sacMlMin;
    std::optional<double> airLMin;
};

// The statement of the scan: the account's dives in [from, until) by start, with their sites.
QString diveScanSql();
QList<ScannedDive> scanDives(Service &service, const QString &userId, std::optional<qint64> from,
                             std::optional<qint64> until);
// The years in which the account has dives, newest first: one index seek a year.
Json yearsAvailable(Service &service, const QString &userId);
// The statistics answer of the scanned dives.
Json statsOf(const QList<ScannedDive> &dives, Json yearsAvailable);

} // namespace localservice
