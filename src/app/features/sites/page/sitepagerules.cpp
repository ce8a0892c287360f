/*
 * Works out what a site page shows from plain values, with no state carried between calls.
 * Readings are rated against thresholds, and the worst rating speaks for the day. The clock part
 * picks the listed UTC offset nearest to the sun's time at the longitude and may add an hour for
 * summer, while the map helpers turn longitude, latitude and offsets into positions. The last
 * function compares typed fields with the stored site and returns just the differences.
 */
#include "features/sites/page/sitepagerules.h"

#include "data/coordinates.h"
#include "l10n/uicopy.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace sitepage {

namespace {

// The sign moves into the letter: -4.25 with "E" and "W" gives 4 whole degrees and 0.25 × 60
// minutes, so "4° 15.000' W". Zero takes the positive letter.
QString dmsPart(double value, const QString &positive, const QString &negative) {
    const QString hemisphere = value >= 0 ? positive : negative;
    const double a = std::abs(value) == 0 ? 0.0 : std::abs(value);
    const double degrees = std::floor(a);
    const double minutes = (a - degrees) * 60;
    return QStringLiteral("%1° %2' %3")
        .arg(qint64(degrees))
        .arg(QString::number(minutes, 'f', 3), hemisphere);
}

// The thresholds must rise, since the first one above the value decides. Each is exclusive: with
// 12, 20, 28, 40 a value of 12 is already "good" and 40 is "rough". NaN gets the worst level,
// while a missing value gets none.
std::optional<QString> levelBelow(std::optional<double> value, const double (&thresholds)[4]) {
    if (!value) return std::nullopt;
    static const char *levels[] = {"excellent", "good", "fair", "caution"};
    if (std::isnan(*value)) return QStringLiteral("rough");
    for (int i = 0; i < 4; ++i)
        if (*value < thresholds[i]) return QString::fromLatin1(levels[i]);
    return QStringLiteral("rough");
}

qint64 roundHalfAway(double v) { return qint64(std::llround(v)); }

// Expects a positive count: 60 has its own wording, 120 becomes "2" and 90 becomes "1,5", with a
// decimal comma whatever the language.
QString hoursPhrase(int minutes) {
    if (minutes == 60) return l10n::t("siteTzOneHour");
    const QString n = minutes % 60 == 0 ? QString::number(minutes / 60)
                                        : QString::number(minutes / 60.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return l10n::t("siteTzNHours", {{QStringLiteral("n"), n}});
}

} // namespace

QString formatDms(const QString &east, const QString &north, const QString &south, const QString &west,
                  double latitude, double longitude) {
    return dmsPart(latitude, north, south) + QStringLiteral(" · ") + dmsPart(longitude, east, west);
}

bool notesCut(const QString &notes, bool expanded) { return !expanded && notes.size() > notesLimit; }

QString notesShown(const QString &notes, bool expanded) {
    return notesCut(notes, expanded) ? notes.left(notesLimit) : notes;
}

int conditionRank(const QString &level) {
    static const QStringList order{QStringLiteral("excellent"), QStringLiteral("good"), QStringLiteral("fair"),
                                   QStringLiteral("caution"), QStringLiteral("rough")};
    return int(order.indexOf(level));
}

std::optional<QString> conditionLevelWind(std::optional<double> kmh) {
    static const double thresholds[4] = {12, 20, 28, 40};
    return levelBelow(kmh, thresholds);
}

std::optional<QString> conditionLevelWave(std::optional<double> metres) {
    static const double thresholds[4] = {0.5, 1.0, 1.5, 2.5};
    return levelBelow(metres, thresholds);
}

// On equal rank the earlier chip stays. An unlisted level ranks -1, so it gives way to a listed
// one.
std::optional<QString> worstConditionLevel(const QList<SiteConditionChip> &chips) {
    if (chips.isEmpty()) return std::nullopt;
    QString worst = chips.first().level;
    for (qsizetype i = 1; i < chips.size(); ++i)
        if (conditionRank(chips[i].level) > conditionRank(worst)) worst = chips[i].level;
    return worst;
}

// The day's own chips win untouched. Otherwise a wave of 0.8 m and wind of 30 km/h give "good" and
// "caution", and a missing reading adds no chip.
QList<SiteConditionChip> dayConditionChips(const SiteConditionDay &day) {
    if (!day.chips.isEmpty()) return day.chips;
    QList<SiteConditionChip> chips;
    if (const auto wave = conditionLevelWave(day.waveHeightM)) chips << SiteConditionChip{QStringLiteral("wave"), *wave};
    if (const auto wind = conditionLevelWind(day.windKmh)) chips << SiteConditionChip{QStringLiteral("wind"), *wind};
    return chips;
}

// The day's own level counts just when it comes with chips; else the worst of the chips from
// dayConditionChips() is taken, so that level and chips agree.
std::optional<QString> dayConditionLevel(const SiteConditionDay &day) {
    if (!day.chips.isEmpty() && day.level) return day.level;
    return worstConditionLevel(dayConditionChips(day));
}

std::optional<QString> weatherCopyKey(std::optional<qint64> code) {
    if (!code) return std::nullopt;
    const qint64 c = *code;
    if (c == 0) return QStringLiteral("wxClear");
    if (c == 1 || c == 2) return QStringLiteral("wxPartly");
    if (c == 3) return QStringLiteral("wxCloudy");
    if (c == 45 || c == 48) return QStringLiteral("wxFog");
    if (c >= 51 && c <= 57) return QStringLiteral("wxDrizzle");
    for (qint64 r : {61, 63, 65, 66, 67, 80, 81, 82})
        if (c == r) return QStringLiteral("wxRain");
    for (qint64 s : {71, 73, 75, 77, 85, 86})
        if (c == s) return QStringLiteral("wxSnow");
    if (c == 95 || c == 96 || c == 99) return QStringLiteral("wxThunder");
    return QStringLiteral("wxMixed");
}

QString weatherIconName(std::optional<qint64> code) {
    static const QHash<QString, QString> icons{
        {QStringLiteral("wxClear"), QStringLiteral("sun")},       {QStringLiteral("wxPartly"), QStringLiteral("partly")},
        {QStringLiteral("wxCloudy"), QStringLiteral("cloud")},    {QStringLiteral("wxFog"), QStringLiteral("fog")},
        {QStringLiteral("wxDrizzle"), QStringLiteral("drizzle")}, {QStringLiteral("wxRain"), QStringLiteral("rain")},
        {QStringLiteral("wxSnow"), QStringLiteral("snow")},       {QStringLiteral("wxThunder"), QStringLiteral("thunder")}};
    // A missing code and "wxMixed" have no entry and end as "neutral", as would a key added to
    // weatherCopyKey() alone.
    return icons.value(weatherCopyKey(code).value_or(QString()), QStringLiteral("neutral"));
}

QString directionArrow(std::optional<double> degrees) {
    if (!degrees || !std::isfinite(*degrees)) return {};
    static const char *arrows[] = {" ↑", " ↗", " →", " ↘", " ↓", " ↙", " ←", " ↖"};
    // fmod keeps the sign, so a full turn is added and the remainder taken again: -45 becomes 315.
    const double d = std::fmod(std::fmod(*degrees, 360.0) + 360.0, 360.0);
    // 350 / 45 rounds to 8, one past the last arrow; the remainder brings it back to the first,
    // north.
    const qint64 index = roundHalfAway(d / 45.0) % 8;
    return QString::fromUtf8(arrows[index]);
}

int nowColumns(double width) {
    if (!std::isfinite(width)) width = 400;
    return width < 420 ? 2 : width < 560 ? 3 : 5;
}

double nowCellWidth(double width) {
    const double w = std::isfinite(width) ? width : 400;
    const int columns = nowColumns(w);
    return (w - (columns - 1) * 8.0) / columns;
}

int detailColumns(double width) { return width >= 480 ? 3 : 2; }

std::optional<int> parseUtcOffset(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^UTC(?:([+-])(\\d{1,2})(?::(\\d{2}))?)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // A bare "UTC" is a real offset of zero, unlike text that does not match. "UTC-03:30" comes
    // out as -(3 × 60 + 30) = -210.
    if (m.captured(1).isEmpty()) return 0;
    const int minutes = m.captured(2).toInt() * 60 + (m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    return m.captured(1) == QLatin1String("-") ? -minutes : minutes;
}

QString formatUtcOffset(int minutes) {
    // Split without the sign, because -210 / 60 and -210 % 60 would both be negative; the result
    // is "UTC-03:30".
    const int a = std::abs(minutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

bool likelyObservesDst(const QString &countryCode, const QString &continent) {
    static const QStringList never{
        QStringLiteral("CN"), QStringLiteral("IN"), QStringLiteral("JP"), QStringLiteral("KR"), QStringLiteral("SG"),
        QStringLiteral("AE"), QStringLiteral("SA"), QStringLiteral("QA"), QStringLiteral("MV"), QStringLiteral("TH"),
        QStringLiteral("VN"), QStringLiteral("ID"), QStringLiteral("MY"), QStringLiteral("PH"), QStringLiteral("HK"),
        QStringLiteral("TW"), QStringLiteral("RU"), QStringLiteral("IS"), QStringLiteral("EG"), QStringLiteral("KE"),
        QStringLiteral("TZ"), QStringLiteral("ZA")};
    if (never.contains(countryCode.trimmed().toUpper())) return false;
    const QString c = continent.trimmed().toLower();
    return c == QLatin1String("europe") || c == QLatin1String("americas") || c == QLatin1String("oceania");
}

bool northernDstWindow(QDate date) {
    const int m = date.month();
    return (m >= 4 && m <= 9) || (m == 3 && date.day() >= 25) || (m == 10 && date.day() <= 24);
}

bool southernDstWindow(QDate date) {
    const int m = date.month();
    return m <= 3 || m >= 10;
}

// Longitude gives the sun's time at four minutes a degree, and the zone nearest to it wins, the
// earlier one on a tie. At longitude 10 that is 40 minutes, so of "UTC" and "UTC+01:00" the second
// is taken, 20 away against 40. In July a northern site in Europe then gets 120, unless its
// country is on the list without summer time. With no readable zone the rounded sun time is
// returned, and no summer hour is added.
int siteTimeOffset(const QString &countryCode, QDate date, const QString &continent, const QStringList &zones,
                   double latitude, double longitude) {
    QList<int> parsed;
    for (const QString &zone : zones)
        if (const auto offset = parseUtcOffset(zone)) parsed << *offset;
    const double solar = longitude / 15.0 * 60.0;
    if (parsed.isEmpty()) return int(roundHalfAway(solar));
    int best = parsed.first();
    for (int offset : parsed)
        if (std::abs(offset - solar) < std::abs(best - solar)) best = offset;
    const bool window = latitude < 0 ? southernDstWindow(date) : northernDstWindow(date);
    if (likelyObservesDst(countryCode, continent) && window) best += 60;
    return best;
}

bool timezoneShowYouLine(std::optional<double> userLongitude, int deviceOffset, int siteOffset,
                         double siteLongitude) {
    // Without the user's position the two clocks decide; with it, the distance in longitude alone
    // does.
    if (!userLongitude) return deviceOffset != siteOffset;
    double d = std::abs(*userLongitude - siteLongitude);
    // Goes the short way round the globe: 179 and -179 differ by 358, which makes 2.
    if (d > 180) d = 360 - d;
    return d > 6;
}

QString timezoneDeltaCopy(int siteOffset, int deviceOffset) {
    if (siteOffset == deviceOffset) return l10n::t("siteTzSame");
    const QString delta = hoursPhrase(std::abs(siteOffset - deviceOffset));
    return l10n::t(siteOffset > deviceOffset ? "siteTzLater" : "siteTzEarlier", {{QStringLiteral("delta"), delta}});
}

double timezoneLonToX(double longitude, double width) {
    if (width <= 0) return 0;
    while (longitude > 180) longitude -= 360;
    while (longitude < -180) longitude += 360;
    return std::clamp((longitude + 180) / 360, 0.0, 1.0) * width;
}

double timezoneLatToY(double latitude, double height) {
    if (height <= 0) return 0;
    latitude = std::clamp(latitude, -90.0, 90.0);
    return std::clamp((90 - latitude) / 180, 0.0, 1.0) * height;
}

// Here 180 wraps to -180 and falls in band 0, whereas timezoneLonToX() keeps it at the right edge.
// Bands are 15 degrees wide and start at -180, so longitude 0 gives 180 / 15 = 12.
int timezoneSolarBand(double longitude) {
    while (longitude >= 180) longitude -= 360;
    while (longitude < -180) longitude += 360;
    return std::clamp(int(std::floor((longitude + 180) / 15)), 0, 23);
}

// An hour is 15 degrees, so 840 minutes give 210, wrapped to -150.
double timezoneOffsetToLon(int minutes) {
    double lon = minutes / 60.0 * 15.0;
    while (lon > 180) lon -= 360;
    while (lon < -180) lon += 360;
    return lon;
}

// An unset field means no change: a blank name or region, or a country code that is not two
// characters long, is passed over rather than taken as a removal.
SiteChangeSet siteChangedFields(const QString &country, const SiteDetail &site, const QString &latitude,
                                const QString &longitude, const QString &name, const QString &region) {
    SiteChangeSet out;
    const QString code = country.trimmed().toUpper();
    if (code.size() == 2 && code != site.countryCode.value_or(QString()).trimmed().toUpper()) out.countryCode = code;
    const auto lat = parseCoordNumber(latitude);
    const auto lon = parseCoordNumber(longitude);
    // One readable coordinate without the other is an error, as a position is proposed as a pair;
    // with neither, the position is left alone.
    if (lat.has_value() != lon.has_value()) {
        out.errorKey = QStringLiteral("siteSuggestPinPair");
    } else if (lat && lon) {
        // The tolerance allows for coordinates written with six decimals: a stored 4.1234567 comes
        // back as 4.123457, which is 0.0000003 off and no move. If either half moved, both are
        // set.
        const bool moved = !site.latitude || std::abs(*lat - *site.latitude) > 0.000001 || !site.longitude ||
                           std::abs(*lon - *site.longitude) > 0.000001;
        if (moved) {
            out.latitude = lat;
            out.longitude = lon;
        }
    }
    const QString n = name.trimmed();
    if (!n.isEmpty() && n != site.name.trimmed()) out.name = n;
    const QString r = region.trimmed();
    if (!r.isEmpty() && r != site.region.value_or(QString()).trimmed()) out.region = r;
    return out;
}

} // namespace sitepage
