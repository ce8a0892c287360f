// Place look-ups and weather, offline: names to positions and back from the bundled
// gazetteer, and an air and sea temperature worked out from latitude and season, so the
// same place and day always get the same figures.
#include "fields.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace localservice {

// Its own namespace: the sources are compiled in batches, so short helper names stay apart.
namespace meteo {

// A position farther than this from every place of the gazetteer names no place.
constexpr double reverseRadiusKm = 250;
constexpr double pi = 3.14159265358979323846;

struct Place {
    QString name;
    QString region;
    QString countryCode;
    QString country;
    double latitude = 0;
    double longitude = 0;
    bool freshWater = false;
    QStringList aliases;
};

// Lower case without accents, so "curacao" finds "Curaçao".
QString folded(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.simplified();
}

QList<Place> places(Service &s, const std::optional<QString> &countryCode) {
    QList<Place> out;
    const QList<Row> rows = s.store().rows(
        QStringLiteral("SELECT name, region, country_code, country, latitude, longitude, water, aliases"
                       " FROM places WHERE ? IS NULL OR country_code = ? ORDER BY name"),
        {countryCode ? QVariant(*countryCode) : QVariant(),
         countryCode ? QVariant(*countryCode) : QVariant()});
    for (const Row &r : rows)
        out << Place{r[0].toString(),
                     r[1].toString(),
                     r[2].toString(),
                     r[3].toString(),
                     r[4].toDouble(),
                     r[5].toDouble(),
                     r[6].toString() == QLatin1String("fresh"),
                     r[7].toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)};
    return out;
}

QString labelOf(const Place &p) {
    QStringList parts{p.name};
    if (p.region != p.name && p.region != p.country) parts << p.region;
    if (p.country != p.name) parts << p.country;
    return parts.join(QStringLiteral(", "));
}

Json hitJson(const Place &p) {
    return Json{{"label", labelOf(p).toStdString()},
                {"latitude", p.latitude},
                {"longitude", p.longitude},
                {"country_code", p.countryCode.toStdString()},
                {"region", p.region.toStdString()}};
}

// How well a place answers a term; lower is better, none when it does not.
std::optional<int> rank(const Place &p, const QString &term) {
    std::optional<int> best;
    const auto consider = [&](int score) { best = best ? std::min(*best, score) : score; };
    QStringList names{p.name};
    names += p.aliases;
    for (const QString &name : names) {
        const QString n = folded(name);
        if (n == term)
            consider(0);
        else if (n.startsWith(term))
            consider(1);
        else if (n.contains(QLatin1Char(' ') + term) || n.contains(QLatin1Char('-') + term))
            consider(2);
        else if (term.size() >= 3 && n.contains(term))
            consider(4);
    }
    const QString region = folded(p.region);
    if (region == term || folded(p.country) == term)
        consider(3);
    else if (region.startsWith(term))
        consider(5);
    return best;
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    const auto rad = [](double d) { return d * pi / 180; };
    const double dLat = rad(lat2 - lat1);
    const double dLon = rad(lon2 - lon1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(rad(lat1)) * std::cos(rad(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::optional<Place> nearest(Service &s, double latitude, double longitude) {
    std::optional<Place> best;
    double bestKm = reverseRadiusKm;
    for (const Place &p : places(s, std::nullopt)) {
        const double km = distanceKm(latitude, longitude, p.latitude, p.longitude);
        if (km <= bestKm) {
            bestKm = km;
            best = p;
        }
    }
    return best;
}

std::optional<double> queryNumber(const Request &request, const char *key, double min, double max,
                                  bool required) {
    const QString k = QString::fromLatin1(key);
    if (!request.hasQuery(k)) {
        if (required) throw HttpError(422, k, QStringLiteral("\"%1\" is required").arg(k));
        return std::nullopt;
    }
    bool ok = false;
    const double v = request.queryValue(k).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < min || v > max)
        throw HttpError(422, k,
                        QStringLiteral("\"%1\" must be a number from %2 to %3").arg(k).arg(min).arg(max));
    return v;
}

Reply geocode(Call &c) {
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    if (q.size() > 200) throw HttpError(422, QStringLiteral("q"), QStringLiteral("\"q\" is too long"));
    const int count = int(queryInteger(c.request, "count", 3, 1, 10));
    std::optional<QString> country;
    if (c.request.hasQuery(QStringLiteral("country_code"))) {
        static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
        const QString code = c.request.queryValue(QStringLiteral("country_code")).trimmed();
        if (!twoLetters.match(code).hasMatch())
            throw HttpError(422, QStringLiteral("country_code"),
                            QStringLiteral("\"country_code\" must be a two-letter country code"));
        country = code.toUpper();
    }
    // "Dahab, South Sinai": the place, then words that prefer one of its namesakes.
    QStringList parts;
    for (const QString &part : q.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!folded(part).isEmpty()) parts << folded(part);
    Json items = Json::array();
    // An address ("Harbour Road 4, Dahab") names no place itself: the first part that
    // names one is the place, and the parts after it prefer its namesakes.
    for (int lead = 0; lead < int(parts.size()) && items.empty(); ++lead) {
        if (parts[lead].size() < 2) continue;
        struct Scored {
            int score;
            Place place;
        };
        QList<Scored> hits;
        for (const Place &p : places(c.service, country)) {
            const auto score = rank(p, parts[lead]);
            if (!score) continue;
            int total = *score * 2;
            for (int i = lead + 1; i < int(parts.size()); ++i)
                if (folded(p.region).contains(parts[i]) || folded(p.country).contains(parts[i])) total -= 1;
            hits << Scored{total, p};
        }
        std::stable_sort(hits.begin(), hits.end(),
                         [](const Scored &a, const Scored &b) { return a.score < b.score; });
        for (int i = 0; i < int(hits.size()) && i < count; ++i)
            items.push_back(hitJson(hits[i].place));
    }
    return Reply::json(200, Json{{"items", items}});
}

Reply reverse(Call &c) {
    const double latitude = *queryNumber(c.request, "latitude", -90, 90, true);
    const double longitude = *queryNumber(c.request, "longitude", -180, 180, true);
    const auto place = nearest(c.service, latitude, longitude);
    if (!place) return Reply::json(200, Json(nullptr));
    Json hit = hitJson(*place);
    // The position asked about, named by the place nearest to it.
    hit["latitude"] = latitude;
    hit["longitude"] = longitude;
    return Reply::json(200, hit);
}

double oneDecimal(double v) {
    return std::round(v * 10) / 10;
}

// A yearly wave around a mean that falls off with latitude, warmest a month after the
// summer solstice of the hemisphere; the water lags the air and swings less.
struct Climate {
    double air;
    double sea;
};

Climate climateAt(double latitude, std::optional<double> longitude, qint64 atMs) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc());
    const double absLat = std::abs(latitude);
    const double mean = absLat <= 12 ? 27.0 : 27.0 - 0.42 * (absLat - 12);
    const double swing = std::min(12.0, 0.17 * absLat);
    const double hemisphere = latitude >= 0 ? 1.0 : -1.0;
    const double day = at.date().dayOfYear() - 1 + at.time().msecsSinceStartOfDay() / 86400000.0;
    const double season = std::cos(2 * pi * (day - 196) / 365.25);
    double air = mean + hemisphere * swing * season;
    if (longitude) {
        // Warmest in the early afternoon of local solar time.
        const double solarHour =
            std::fmod(at.time().msecsSinceStartOfDay() / 3600000.0 + *longitude / 15 + 48, 24.0);
        air += 2.5 * std::cos(2 * pi * (solarHour - 15) / 24);
    }
    const double seaSeason = std::cos(2 * pi * (day - 227) / 365.25);
    const double sea = std::max(-1.0, mean + 1 + hemisphere * swing * 0.6 * seaSeason);
    return {oneDecimal(air), oneDecimal(sea)};
}

Reply airTemp(Call &c) {
    const QString atText = c.request.queryValue(QStringLiteral("at"));
    const auto at = parseInstant(atText);
    if (!at) throw HttpError(422, QStringLiteral("at"), QStringLiteral("\"at\" must be an ISO-8601 time"));
    const double latitude = *queryNumber(c.request, "latitude", -90, 90, true);
    const auto longitude = queryNumber(c.request, "longitude", -180, 180, false);
    const Climate climate = climateAt(latitude, longitude, *at);
    Json out = {{"celsius", climate.air}, {"source", "climate-model"}, {"latitude", latitude}};
    if (longitude) out["longitude"] = *longitude;
    const auto place = longitude ? nearest(c.service, latitude, *longitude) : std::nullopt;
    if (place) out["place"] = labelOf(*place).toStdString();
    // A lake or quarry has no sea surface: the client shows the air figure for it.
    if (place && place->freshWater) {
        out["surface_source"] = "air-fallback";
    } else {
        out["surface_celsius"] = climate.sea;
        out["surface_source"] = "climate-model";
    }
    return Reply::json(200, out);
}

} // namespace meteo

void addMeteoRoutes(Router &r) {
    r.add("GET", QStringLiteral("/meteo/geocode"), meteo::geocode);
    r.add("GET", QStringLiteral("/meteo/reverse"), meteo::reverse);
    r.add("GET", QStringLiteral("/meteo/air-temp"), meteo::airTemp);
}

} // namespace localservice
