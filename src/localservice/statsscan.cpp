/*
 * Reads an account's dives from dive_figures into plain structs and finds the local years that
 * hold them. scanDives runs the statement of diveScanSql and turns each row into a ScannedDive,
 * working out breathing rates where the row allows it. yearsAvailable steps backwards in time, one
 * query per year. Both filter by the same trip and category switch, so a listed year has a dive
 * the scan would return. LocalCalendar supplies the dates and keeps its last offset between calls.
 */
#include "statsscan.h"

#include "fields.h"
#include "groupswitches.h"
#include "service.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

std::optional<double> numberOf(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

LocalCalendar::LocalCalendar()
    : m_zone(QTimeZone::systemTimeZone()) {}

QDate LocalCalendar::dateOf(qint64 ms) {
    // The offset found for one instant holds from there up to the next transition. The fields
    // start as the empty range 1 to 0, so the first call looks it up.
    if (ms < m_from || ms >= m_until) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        m_offsetMs = qint64(m_zone.offsetFromUtc(at)) * 1000;
        m_from = ms;
        m_until = std::numeric_limits<qint64>::max();
        if (m_zone.hasTransitions()) {
            const QTimeZone::OffsetData next = m_zone.nextTransition(at);
            if (next.atUtc.isValid()) m_until = next.atUtc.toMSecsSinceEpoch();
        }
    }
    // Adding the offset first makes the UTC split yield local fields: 23:30 on 31 December at +1
    // hour gives 1 January.
    const UtcFields f = utcFieldsOf(ms + m_offsetMs);
    return QDate(f.year, f.month, f.day);
}

qint64 LocalCalendar::startOfYear(int year) const {
    return QDate(year, 1, 1).startOfDay(m_zone).toMSecsSinceEpoch();
}

QDate LocalCalendar::today() {
    return dateOf(QDateTime::currentMSecsSinceEpoch());
}

QString diveScanSql() {
    return QStringLiteral(
               "SELECT f.dive_id, f.started_at, f.duration_s, f.max_depth_m, f.mean_depth_m, f.water_temp_c,"
               " f.sac_ml_min, f.used_l, f.gas, f.site_id, s.name, UPPER(s.country_code) FROM dive_figures f"
               " LEFT JOIN sites s ON s.id = f.site_id AND s.user_id = f.user_id"
               " WHERE f.user_id = ? AND f.started_at >= ? AND f.started_at < ? AND %1"
               " ORDER BY f.started_at, f.dive_id")
        .arg(switchOnFor(GroupSwitch::countsInStats, QStringLiteral("f.trip_id"),
                         QStringLiteral("f.category_id")));
}

Json yearsAvailable(Service &service, const QString &userId, LocalCalendar calendar) {
    Json years = Json::array();
    qint64 before = std::numeric_limits<qint64>::max();
    const QString latest =
        QStringLiteral(
            "SELECT f.started_at FROM dive_figures f WHERE f.user_id = ? AND f.started_at < ? AND %1"
            " ORDER BY f.started_at DESC LIMIT 1")
            .arg(switchOnFor(GroupSwitch::countsInStats, QStringLiteral("f.trip_id"),
                             QStringLiteral("f.category_id")));
    for (;;) {
        const QList<Row> rows = service.store().rows(latest, {userId, before});
        if (rows.isEmpty()) break;
        const int year = calendar.dateOf(rows.first()[0].toLongLong()).year();
        years.push_back(year);
        // The next query looks strictly before this local midnight, so the rest of the year is
        // skipped and the loop ends. Dives in 2024, 2024 and 2021 take three queries and give
        // 2024, 2021.
        before = calendar.startOfYear(year);
    }
    return years;
}

QList<ScannedDive> scanDives(Service &service, const QString &userId, std::optional<qint64> from,
                             std::optional<qint64> until) {
    const QList<Row> rows = service.store().rows(
        diveScanSql(), {userId, from.value_or(std::numeric_limits<qint64>::min()),
                        until.value_or(std::numeric_limits<qint64>::max())});
    QList<ScannedDive> out;
    out.reserve(rows.size());
    for (const Row &r : rows) {
        ScannedDive d;
        d.id = r[0].toString();
        d.startedAt = r[1].toLongLong();
        if (!r[2].isNull()) d.durationS = r[2].toLongLong();
        d.maxDepthM = numberOf(r[3]);
        const std::optional<double> meanDepth = numberOf(r[4]);
        d.waterTempC = numberOf(r[5]);
        d.sacMlMin = numberOf(r[6]);
        const double usedL = r[7].toDouble();
        const int gas = r[8].toInt();
        // Codes map by position in ScannedGas, so reordering the enum changes what stored rows
        // mean.
        d.gas = gas >= 0 && gas <= 3 ? ScannedGas(gas) : ScannedGas::unknown;
        d.siteId = r[9].toString();
        d.siteName = r[10].toString();
        d.countryCode = r[11].toString();
        const double minutes = double(d.durationS.value_or(0)) / 60.0;
        if (usedL > 0 && minutes > 0) {
            d.airLMin = usedL / minutes;
            // Without a mean depth, half the deepest point stands in for it.
            const double mean = meanDepth.value_or(d.maxDepthM.value_or(0) / 2.0);
            // A stored rate wins. Otherwise the rate at depth is divided by the pressure, 1 bar
            // plus 1 per 10 m: 1800 l in 45 min is 40 l/min, and a mean of 10 m halves it to 20000
            // ml/min.
            if (!d.sacMlMin) d.sacMlMin = *d.airLMin / (mean / 10.0 + 1.0) * 1000.0;
        }
        out.append(std::move(d));
    }
    return out;
}

} // namespace localservice
