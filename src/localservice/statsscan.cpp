#include "statsscan.h"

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

double numberIn(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A fraction of one, also when the mix was written in percent.
double fractionIn(const Json &mix, const char *key) {
    const double v = numberIn(mix, key);
    return v > 1.0 ? v / 100.0 : v;
}

// The gas class and the gas used in litres, from the dive's tanks.
void readTanks(const QString &text, ScannedDive &d, double &usedL) {
    usedL = 0;
    if (text.isEmpty()) return;
    const Json tanks = Json::parse(text.toStdString(), nullptr, false);
    if (!tanks.is_array()) return;
    bool known = false, rich = false, helium = false;
    for (const Json &tank : tanks) {
        if (!tank.is_object()) continue;
        const double used = (numberIn(tank, "start_bar") - numberIn(tank, "end_bar")) * numberIn(tank, "size_l");
        if (used > 0) usedL += used;
        const auto mix = tank.find("gasmix");
        if (mix == tank.end() || !mix->is_object()) continue;
        const double o2 = fractionIn(*mix, "o2");
        if (o2 <= 0) continue;
        known = true;
        if (fractionIn(*mix, "he") > 0) helium = true;
        else if (o2 > 0.22) rich = true;
    }
    d.gas = !known ? ScannedGas::unknown : helium ? ScannedGas::trimix : rich ? ScannedGas::nitrox : ScannedGas::air;
}

} // namespace

QString diveScanSql() {
    return QStringLiteral(
        "SELECT d.id, d.started_at, d.duration_s, json_extract(d.doc, '$.max_depth_m'),"
        " json_extract(d.doc, '$.mean_depth_m'), json_extract(d.doc, '$.water_temp_c'),"
        " json_extract(d.doc, '$.sac_ml_min'), json_extract(d.doc, '$.cylinders'), d.site_id, s.name,"
        " UPPER(s.country_code) FROM dives d LEFT JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
        " WHERE d.user_id = ? AND d.started_at >= ? AND d.started_at < ? ORDER BY d.started_at, d.id");
}

Json yearsAvailable(Service &service, const QString &userId) {
    Json years = Json::array();
    qint64 before = std::numeric_limits<qint64>::max();
    for (;;) {
        const QList<Row> rows = service.store().rows(
            QStringLiteral("SELECT MAX(started_at) FROM dives WHERE user_id = ? AND started_at < ?"), {userId, before});
        if (rows.isEmpty() || rows.first().value(0).isNull()) break;
        const int year = QDateTime::fromMSecsSinceEpoch(rows.first()[0].toLongLong(), QTimeZone::utc()).date().year();
        years.push_back(year);
        before = QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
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
        double usedL = 0;
        readTanks(r[7].toString(), d, usedL);
        d.siteId = r[8].toString();
        d.siteName = r[9].toString();
        d.countryCode = r[10].toString();
        const double minutes = double(d.durationS.value_or(0)) / 60.0;
        if (usedL > 0 && minutes > 0) {
            d.airLMin = usedL / minutes;
            // Without a mean depth, half the deepest point stands in for it.
            const double mean = meanDepth.value_or(d.maxDepthM.value_or(0) / 2.0);
            if (!d.sacMlMin) d.sacMlMin = *d.airLMin / (mean / 10.0 + 1.0) * 1000.0;
        }
        out.append(std::move(d));
    }
    return out;
}

} // namespace localservice
