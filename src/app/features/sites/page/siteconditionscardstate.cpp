/*
 * Turns a set of site conditions into the texts, colours, icons and maps that a card view
 * displays. The setters store data, unit flags and the selected day, then emit changed(); the
 * getters hold no cache and rebuild their output from that state on each call. Without conditions
 * the getters return empty values. Ranks, icons and day levels come from the sitepage rules, while
 * this code does the wording and formatting.
 */
#include "features/sites/page/siteconditionscardstate.h"

#include "data/numberformat.h"
#include "data/units.h"
#include "features/sites/page/sitepagerules.h"
#include "l10n/uicopy.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>

namespace {

QString fixed(double value, int decimals) { return formatDecimal(value, decimals, true, decimals); }

// Prefers the translated text for the code, then the label supplied with the data, and shows a
// dash when neither exists.
QString weatherText(std::optional<qint64> code, const std::optional<QString> &label) {
    if (const auto key = sitepage::weatherCopyKey(code)) return UiCopy::t(*key);
    if (label) return *label;
    return QStringLiteral("—");
}

QVariantMap cell(const QString &icon, const QString &label, const QString &value) {
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Only the first ten characters are parsed, so a date with a time attached also works:
// "2024-05-03T06:00" becomes "Fri 3" in an English locale. Text that does not parse is returned
// unchanged.
QString dayTitle(const QString &date) {
    const QDate d = QDate::fromString(date.left(10), Qt::ISODate);
    if (!d.isValid()) return date;
    return QLocale().toString(d, QStringLiteral("ddd d"));
}

// Tries ISO first, then the explicit minute format, and returns the input if both fail. No time
// zone conversion takes place, so "2024-05-03T14:00" reads "14:00".
QString hourLabel(const QString &time) {
    QDateTime t = QDateTime::fromString(time, Qt::ISODate);
    if (!t.isValid()) t = QDateTime::fromString(time, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!t.isValid()) return time;
    return t.toString(QStringLiteral("HH:mm"));
}

} // namespace

SiteConditionsCardState::SiteConditionsCardState(QObject *parent)
    : QObject(parent) {}

// All three values are replaced before the single signal, so listeners never read new data with
// old units. The selected day is kept, even if the new forecast is shorter; daySummary() and
// dayChips() clamp it for that reason.
void SiteConditionsCardState::setConditions(std::optional<SiteConditions> conditions, bool imperial, bool fahrenheit) {
    m_conditions = std::move(conditions);
    m_imperial = imperial;
    m_fahrenheit = fahrenheit;
    Q_EMIT changed();
}

// Texts are looked up when read, so signalling a change is enough for the view to fetch them again
// in the new language.
void SiteConditionsCardState::retranslate() { Q_EMIT changed(); }

// Negative indexes and repeats are ignored without a signal. There is no upper check here: index 9
// with a seven-day forecast is stored as 9 and read as 6 by daySummary() and dayChips().
void SiteConditionsCardState::selectDay(int index) {
    if (index < 0 || index == m_selected) return;
    m_selected = index;
    Q_EMIT changed();
}

// The colour follows the numeric rank, not the level text. A level outside ranks 0 to 4 gets a
// transparent colour, so callers can use the result without checking.
QColor SiteConditionsCardState::levelColor(const QString &level) {
    switch (sitepage::conditionRank(level)) {
    case 0: return QColor(0x0B, 0x7C, 0x72);
    case 1: return QColor(0x14, 0xB8, 0xA6);
    case 2: return QColor(0xE8, 0xB8, 0x6D);
    case 3: return QColor(0xC2, 0x41, 0x0C);
    case 4: return QColor(0xB9, 0x1C, 0x1C);
    default: return QColor(Qt::transparent);
    }
}

// A missing speed gives a dash even if a direction is known. Callers that want no direction pass
// nullopt.
QString SiteConditionsCardState::windText(std::optional<double> kmh, std::optional<double> direction) {
    if (!kmh) return QStringLiteral("—");
    return fixed(*kmh, 1) + QStringLiteral(" km/h") + sitepage::directionArrow(direction);
}

// The switch happens at 1000 metres: 999 stays in metres, while 1500 is divided to 1.5 and shown
// in kilometres. The imperial branch tests the same metre value to pick one decimal or none.
QString SiteConditionsCardState::visibilityText(double metres, bool imperial) {
    if (imperial) return formatDepth(metres, true, metres >= 1000 ? 1 : 0);
    if (metres >= 1000) return fixed(metres / 1000, 1) + QStringLiteral(" km");
    return fixed(metres, 0) + QStringLiteral(" m");
}

// Requires both the key and the level, because watchRough() and watchText() dereference them after
// this check alone.
bool SiteConditionsCardState::watchShown() const {
    return m_conditions && m_conditions->watchKey && m_conditions->watchLevel;
}

bool SiteConditionsCardState::watchRough() const {
    return watchShown() && *m_conditions->watchLevel == QLatin1String("rough");
}

// Driver and level are translated first and then inserted into the sentence, so a key "wave" needs
// a copy entry named "condDriver_wave".
QString SiteConditionsCardState::watchText() const {
    if (!watchShown()) return {};
    return UiCopy::t(QStringLiteral("circumstancesWatch"),
                     {{QStringLiteral("driver"), UiCopy::t(QStringLiteral("condDriver_") + *m_conditions->watchKey)},
                      {QStringLiteral("level"), UiCopy::t(QStringLiteral("condLevel_") + *m_conditions->watchLevel)}});
}

// The five cells keep a fixed order whatever data is present. Current and wind without a value
// show a dash instead of dropping their cell, unlike details(), which leaves absent rows out.
QVariantList SiteConditionsCardState::nowCells() const {
    if (!m_conditions) return {};
    const SiteConditions &c = *m_conditions;
    const QString current = c.currentKn ? fixed(*c.currentKn, 1) + QStringLiteral(" kn") + sitepage::directionArrow(c.currentDirDeg)
                                        : QStringLiteral("—");
    return {cell(sitepage::weatherIconName(c.weatherCode), UiCopy::t(QStringLiteral("wx")).toUpper(),
                 weatherText(c.weatherCode, c.weatherLabel)),
            cell(QStringLiteral("waves"), UiCopy::t(QStringLiteral("wave")).toUpper(), formatDepth(c.waveHeightM, m_imperial)),
            cell(QStringLiteral("air"), UiCopy::t(QStringLiteral("condWind")).toUpper(), windText(c.windKmh, c.windDirDeg)),
            cell(QStringLiteral("water"), UiCopy::t(QStringLiteral("seaWater")).toUpper(),
                 formatTemp(c.surfaceCelsius, m_fahrenheit)),
            cell(QStringLiteral("navigation"), UiCopy::t(QStringLiteral("condCurrent")).toUpper(), current)};
}

// A negative rank clears the "ranked" flag, the same case in which levelColor() returns
// transparent, so the view can style such chips differently.
QVariantList SiteConditionsCardState::chipList(const QList<SiteConditionChip> &chips) const {
    QVariantList out;
    for (const SiteConditionChip &chip : chips)
        out << QVariantMap{{QStringLiteral("text"), UiCopy::t(QStringLiteral("condMetric_") + chip.key) + QStringLiteral(" · ") +
                                                        UiCopy::t(QStringLiteral("condLevel_") + chip.level)},
                           {QStringLiteral("colour"), levelColor(chip.level)},
                           {QStringLiteral("ranked"), sitepage::conditionRank(chip.level) >= 0}};
    return out;
}

QVariantList SiteConditionsCardState::chips() const { return m_conditions ? chipList(m_conditions->chips) : QVariantList(); }

// Each row appears only if its value exists, so the list length varies and can be zero.
QVariantList SiteConditionsCardState::details() const {
    if (!m_conditions) return {};
    const SiteConditions &c = *m_conditions;
    QVariantList out;
    const auto add = [&out](const char *key, const QString &value) {
        out << QVariantMap{{QStringLiteral("label"), UiCopy::t(QString::fromLatin1(key))}, {QStringLiteral("value"), value}};
    };
    if (c.wavePeriodS) add("condWavePeriod", fixed(*c.wavePeriodS, 1) + QStringLiteral(" s"));
    // The swell period is shown only as a suffix to the height, as in a height followed by " / 8.0
    // s"; without a height the row is left out.
    if (c.swellHeightM)
        add("condSwell", formatDepth(c.swellHeightM, m_imperial) +
                             (c.swellPeriodS ? QStringLiteral(" / ") + fixed(*c.swellPeriodS, 1) + QStringLiteral(" s") : QString()));
    if (c.windGustKmh) add("condGust", windText(c.windGustKmh, std::nullopt));
    if (c.airCelsius) add("airTemp", formatTemp(c.airCelsius, m_fahrenheit));
    if (c.uvIndex) add("condUv", fixed(*c.uvIndex, 1));
    if (c.visibilityM) add("condVis", visibilityText(*c.visibilityM, m_imperial));
    if (c.rainMm) add("condRain", fixed(*c.rainMm, 1) + QStringLiteral(" mm"));
    if (c.seaLevelM) add("condSeaLevel", formatDepth(c.seaLevelM, m_imperial));
    if (c.humidityPct) add("condHumidity", fixed(*c.humidityPct, 0) + QStringLiteral("%"));
    return out;
}

QVariantList SiteConditionsCardState::days() const {
    if (!m_conditions) return {};
    QVariantList out;
    for (qsizetype i = 0; i < m_conditions->forecast.size(); ++i) {
        const SiteConditionDay &day = m_conditions->forecast[i];
        const auto level = sitepage::dayConditionLevel(day);
        const QList<SiteConditionChip> chips = sitepage::dayConditionChips(day);
        QVariantList dots;
        QStringList tips;
        // Dots and tooltip lines are filled in the same pass, so the third dot always matches the
        // third line.
        for (const SiteConditionChip &chip : chips) {
            dots << levelColor(chip.level);
            tips << UiCopy::t(QStringLiteral("condMetric_") + chip.key) + QStringLiteral(": ") +
                        UiCopy::t(QStringLiteral("condLevel_") + chip.level);
        }
        // The dash replaces the range only if both ends are missing. With one end known, both
        // still go through formatTemp and are joined as a range.
        const QString air = !day.airMinC && !day.airMaxC
                                ? QStringLiteral("—")
                                : formatTemp(day.airMinC, m_fahrenheit, 0) + QStringLiteral("–") +
                                      formatTemp(day.airMaxC, m_fahrenheit, 0);
        out << QVariantMap{{QStringLiteral("date"), day.date},
                           {QStringLiteral("title"), dayTitle(day.date)},
                           {QStringLiteral("icon"), sitepage::weatherIconName(day.weatherCode)},
                           {QStringLiteral("wave"), formatDepth(day.waveHeightM, m_imperial)},
                           {QStringLiteral("air"), air},
                           {QStringLiteral("level"), level.value_or(QString())},
                           {QStringLiteral("hasLevel"), level.has_value()},
                           {QStringLiteral("levelText"), level ? UiCopy::t(QStringLiteral("condLevel_") + *level) : QString()},
                           {QStringLiteral("levelColour"), levelColor(level.value_or(QString()))},
                           {QStringLiteral("dots"), dots},
                           {QStringLiteral("tooltip"), tips.join(QLatin1Char('\n'))},
                           {QStringLiteral("selected"), i == m_selected}};
    }
    return out;
}

QString SiteConditionsCardState::daySummary() const {
    // The empty check also protects the clamp: with no days its upper bound would be -1, below the
    // lower bound 0, which std::clamp does not allow.
    if (!m_conditions || m_conditions->forecast.isEmpty()) return {};
    const SiteConditionDay &day = m_conditions->forecast[std::clamp<qsizetype>(m_selected, 0, m_conditions->forecast.size() - 1)];
    // The weather part is always present, since weatherText() falls back to a dash; the parts
    // after it are added only for values the day has.
    QStringList parts{weatherText(day.weatherCode, day.weatherLabel)};
    if (day.waveHeightM) parts << UiCopy::t(QStringLiteral("wave")) + QLatin1Char(' ') + formatDepth(day.waveHeightM, m_imperial);
    if (day.windKmh) parts << UiCopy::t(QStringLiteral("condWind")) + QLatin1Char(' ') + windText(day.windKmh, std::nullopt);
    if (day.waterC) parts << UiCopy::t(QStringLiteral("seaWater")) + QLatin1Char(' ') + formatTemp(day.waterC, m_fahrenheit);
    if (day.rainMm) parts << UiCopy::t(QStringLiteral("condRain")) + QLatin1Char(' ') + fixed(*day.rainMm, 1) + QStringLiteral(" mm");
    return parts.join(QStringLiteral("  ·  "));
}

QVariantList SiteConditionsCardState::dayChips() const {
    if (!m_conditions || m_conditions->forecast.isEmpty()) return {};
    // Uses the same clamp as daySummary(), so chips and summary describe the same day.
    const qsizetype i = std::clamp<qsizetype>(m_selected, 0, m_conditions->forecast.size() - 1);
    return chipList(sitepage::dayConditionChips(m_conditions->forecast[i]));
}

// Lists every hourly entry in the order received, independent of the selected day.
QVariantList SiteConditionsCardState::hours() const {
    if (!m_conditions) return {};
    QVariantList out;
    for (const SiteConditionHour &hour : m_conditions->hourly)
        out << QVariantMap{{QStringLiteral("label"), hourLabel(hour.time)},
                           {QStringLiteral("icon"), sitepage::weatherIconName(hour.weatherCode)},
                           {QStringLiteral("air"), formatTemp(hour.airCelsius, m_fahrenheit, 0)}};
    return out;
}
