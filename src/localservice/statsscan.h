#pragma once

#include "http.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>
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

// Dates as the logbook shows them: in the time zone of this machine, which is the zone the
// client shows its dives in (scripts/run starts both here). Offsets are looked up once per
// stretch between two changes of the zone's offset.
class LocalCalendar {
public:
    LocalCalendar();
    // The local calendar date of an instant.
    QDate dateOf(qint64 ms);
    // The instant local midnight of 1 January of that year is.
    qint64 startOfYear(int year) const;
    QDate today();

private:
    QTimeZone m_zone;
    qint64 m_from = 1;
    qint64 m_until = 0;
    qint64 m_offsetMs = 0;
};

// The statement of the scan: the account's dives in [from, until) by start, with their sites;
// dives whose trip or category is left out of the statistics are not scanned.
QString diveScanSql();
QList<ScannedDive> scanDives(Service &service, const QString &userId, std::optional<qint64> from,
                             std::optional<qint64> until);
// The local years in which the account has dives that count, newest first.
Json yearsAvailable(Service &service, const QString &userId, LocalCalendar calendar = {});
// The statistics answer of the scanned dives.
Json statsOf(const QList<ScannedDive> &dives, Json yearsAvailable, LocalCalendar calendar = {});

} // namespace localservice
