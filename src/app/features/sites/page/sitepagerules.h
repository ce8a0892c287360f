#pragma once

#include "api/records/siteconditions.h"
#include "api/records/siterecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The site page's pure rules: how it writes positions, cuts notes, rates conditions,
// estimates the site's clock and works out a suggested change.
namespace sitepage {

// "52° 30.000' N · 4° 15.000' W" with the given hemisphere letters, in every locale.
QString formatDms(const QString &east, const QString &north, const QString &south, const QString &west,
                  double latitude, double longitude);

// Longer notes show this many UTF-16 units until the user asks for all.
inline constexpr qsizetype notesLimit = 2000;
bool notesCut(const QString &notes, bool expanded);
QString notesShown(const QString &notes, bool expanded);

// Ranks of the condition levels from best to worst; an unlisted text ranks -1.
int conditionRank(const QString &level);
std::optional<QString> conditionLevelWind(std::optional<double> kmh);
std::optional<QString> conditionLevelWave(std::optional<double> metres);
std::optional<QString> worstConditionLevel(const QList<SiteConditionChip> &chips);
QList<SiteConditionChip> dayConditionChips(const SiteConditionDay &day);
std::optional<QString> dayConditionLevel(const SiteConditionDay &day);
std::optional<QString> weatherCopyKey(std::optional<qint64> code);
// The icon group of a weather code: "sun", "partly", "cloud", "fog", "drizzle", "rain",
// "snow", "thunder" or "neutral".
QString weatherIconName(std::optional<qint64> code);
// " ↑" … " ↖" by the nearest of the eight directions; empty without one.
QString directionArrow(std::optional<double> degrees);
// How many columns the "now" row takes at this width.
int nowColumns(double width);
double nowCellWidth(double width);
int detailColumns(double width);

// The site's clock: offsets in whole minutes.
std::optional<int> parseUtcOffset(const QString &text);
QString formatUtcOffset(int minutes);
bool likelyObservesDst(const QString &countryCode, const QString &continent);
bool northernDstWindow(QDate date);
bool southernDstWindow(QDate date);
int siteTimeOffset(const QString &countryCode, QDate date, const QString &continent, const QStringList &zones,
                   double latitude, double longitude);
bool timezoneShowYouLine(std::optional<double> userLongitude, int deviceOffset, int siteOffset,
                         double siteLongitude);
// "siteTzSame", or how far ahead or behind the site is, in the bound language.
QString timezoneDeltaCopy(int siteOffset, int deviceOffset);
double timezoneLonToX(double longitude, double width);
double timezoneLatToY(double latitude, double height);
int timezoneSolarBand(double longitude);
double timezoneOffsetToLon(int minutes);

// What a suggestion changes: each field only when it is to change.
struct SiteChangeSet {
    std::optional<QString> errorKey;
    std::optional<QString> countryCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> name;
    std::optional<QString> region;
    bool changesNothing() const { return !countryCode && !latitude && !name && !region; }
};
SiteChangeSet siteChangedFields(const QString &country, const SiteDetail &site, const QString &latitude,
                                const QString &longitude, const QString &name, const QString &region);

} // namespace sitepage
