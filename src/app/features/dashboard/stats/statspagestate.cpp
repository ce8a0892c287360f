/*
 * Fetches the logbook statistics of one period and keeps them in two forms: the raw answer in
 * m_stats and the ready texts, charts and lists in m_views. A load replaces the first and rebuilds
 * the second once, and the signals follow after that. A change of unit rebuilds only the parts
 * that print depths or temperatures, while a change of language rebuilds them all. Gas series with
 * 49 or more values are averaged by local month before they are charted. Opening a record goes
 * through a hook and then loads the current period again.
 */
#include "features/dashboard/stats/statspagestate.h"

#include "../../../../common/civildate.h"
#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/instant.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dashboard/figuretile.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"

#include <QHash>
#include <QMap>
#include <QTimeZone>
#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

using l10n::t;

namespace statstexts {

// Cuts off to whole minutes: 5400 gives 1 hour and 30 minutes, 59 gives "0 min". Zero and negative
// lengths end at the first line, so the divisions below see positive numbers only.
QString durationLabel(qint64 seconds) {
    if (seconds <= 0) return QStringLiteral("0 min");
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours == 0) return QString::number(minutes) + QStringLiteral(" min");
    return t("durationHoursMinutes", {{QStringLiteral("h"), QString::number(hours)},
                                      {QStringLiteral("m"), QString::number(minutes)}});
}

// A band without an upper bound keeps its unit and gets a plus sign. A closed band keeps only what
// stands before the first space of each bound, so the numbers are joined by an en dash without
// units. This depends on formatDepth putting a space before the unit.
QString bandLabel(const StatsDepthBandView &band, bool imperial) {
    const QString lo = formatDepth(band.loM, imperial, 0);
    if (!band.hiM) return lo + QLatin1Char('+');
    const QString hi = formatDepth(*band.hiM, imperial, 0);
    return lo.section(QLatin1Char(' '), 0, 0) + QChar(0x2013) + hi.section(QLatin1Char(' '), 0, 0);
}

// Month 3 gives the third name of the comma-separated list. A month outside 1 to 12, or one the
// list is too short for, is shown as its number.
QString monthName(qint64 month) {
    const QStringList names = t("statsMonthsShort").split(QLatin1Char(','));
    if (month >= 1 && month <= 12 && names.size() >= month) return names.at(month - 1).trimmed();
    return QString::number(month);
}

// A two-letter code that is known gives the name in the bound language; otherwise the name sent
// with the figures is used, so a country always has something to show.
QString countryName(const StatsCountryRankView &country) {
    if (country.code.size() == 2)
        if (const WorldCountry *known = countryByCode(country.code.toUpper()))
            return known->nameFor(UiCopy::boundLanguage());
    return country.name;
}

// Takes millilitres: 15000 becomes 15 litres. The gas series in buildTrends() is in litres already
// and must not pass through here.
QString sacText(double mlPerMin) {
    return formatDecimal(mlPerMin / 1000.0, 1, true, 1) + QStringLiteral(" l/min");
}

QList<TrendSample> bucketGasTrend(const QList<TrendSample> &samples) {
    // 48 samples are charted one by one, 49 or more as monthly means. buildTrends() uses the same
    // bound to choose its faster way, so the two numbers have to change together.
    if (samples.size() < 49) return samples;
    QMap<QString, std::pair<double, int>> months;
    for (const TrendSample &s : samples) {
        const QDate d = s.at.date();
        // The month is padded to two digits because the map sorts its keys as text: without the
        // zero "2024-10" would come before "2024-2" and the trend would run out of order.
        const QString key = QString::number(d.year()) + QLatin1Char('-') +
                            QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
        auto &sum = months[key];
        sum.first += s.value;
        ++sum.second;
    }
    QList<TrendSample> out;
    for (auto it = months.begin(); it != months.end(); ++it) {
        // Takes the year from before the dash and the month from the last two digits, and puts the
        // mean on the first of that month. Samples of 12, 14 and 16 in March 2024 become a single
        // 14 on 1 March.
        const QDate first(it.key().left(it.key().indexOf(QLatin1Char('-'))).toInt(), it.key().right(2).toInt(), 1);
        out.append({QDateTime(first, QTime(0, 0)), it.value().first / it.value().second});
    }
    return out;
}

// Gives one label for each sample, in the same order as the values. The number of samples picks
// the format for the whole list: up to 12 use the numeric one.
QStringList trendLabels(const QList<TrendSample> &samples) {
    QStringList labels;
    for (const TrendSample &s : samples)
        labels << (samples.size() <= 12 ? formatNumericMonthDay(s.at) : formatMonthDay(s.at));
    return labels;
}

} // namespace statstexts

using namespace statstexts;

namespace {

QString count(qint64 n) {
    return formatDecimal(double(n), 0);
}

QVariantMap chart(const QList<int> &values, const QStringList &labels) {
    QVariantList v;
    for (int x : values)
        v << x;
    return {{QStringLiteral("values"), v}, {QStringLiteral("labels"), labels}};
}

// Each fraction is the share of the largest row, not of the total: 8 and 2 dives give 1.0 and
// 0.25. The rows keep the order they came in. When no row has any dives the fractions are 0, which
// avoids a division by zero.
QVariantList ranks(const QList<std::pair<QString, qint64>> &rows) {
    qint64 largest = 0;
    for (const auto &r : rows)
        largest = std::max(largest, r.second);
    QVariantList out;
    for (const auto &r : rows)
        out << QVariantMap{{QStringLiteral("name"), r.first},
                           {QStringLiteral("dives"), count(r.second)},
                           {QStringLiteral("fraction"), largest > 0 ? double(r.second) / double(largest) : 0.0}};
    return out;
}

} // namespace

StatsPageState::StatsPageState(HttpPelarvindeApi *api, Session session, FiguresHooks hooks, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_hooks(std::move(hooks)) {
    setFailureKey("errorServer");
}

// Loading wins over an error, and an error over the figures. With no dives in the answer, the list
// of years decides: if it is empty nothing was ever logged, otherwise only the chosen period has
// no dives.
QString StatsPageState::body() const {
    if (m_loading) return QStringLiteral("loading");
    if (!errorText().isEmpty()) return QStringLiteral("error");
    if (m_stats.summary.diveCount == 0)
        return m_stats.yearsAvailable.isEmpty() ? QStringLiteral("first_use") : QStringLiteral("empty_period");
    return QStringLiteral("sections");
}

QString StatsPageState::subtitle() const {
    const StatsSummaryView &s = m_stats.summary;
    if (s.diveCount == 0) return t("overviewOwnDives");
    const QString sep = QStringLiteral("  \u00b7  ");
    return UiCopy::diveCountLabel(s.diveCount, count(s.diveCount)) + sep + statstexts::durationLabel(s.totalDurationS) + sep +
           UiCopy::siteCountLabel(s.siteCount, count(s.siteCount)) + sep +
           UiCopy::countryCountLabel(s.countryCount, count(s.countryCount));
}

QStringList StatsPageState::yearChoices() const {
    QStringList out;
    for (qint64 y : m_stats.yearsAvailable)
        out << QString::number(y);
    return out;
}

// Gives -1 both for a period that is not a number, such as "all", and for a year missing from the
// list.
int StatsPageState::yearIndex() const {
    bool ok = false;
    const qint64 year = m_period.toLongLong(&ok);
    return ok ? int(m_stats.yearsAvailable.indexOf(year)) : -1;
}

// An unchanged unit returns early, so nothing is rebuilt or announced. The views hold finished
// texts, so they have to be made again before the signal goes out.
void StatsPageState::setImperial(bool imperial) {
    if (imperial == m_imperial) return;
    m_imperial = imperial;
    buildUnitViews();
    Q_EMIT unitsChanged();
}

void StatsPageState::setFahrenheit(bool fahrenheit) {
    if (fahrenheit == m_fahrenheit) return;
    m_fahrenheit = fahrenheit;
    buildUnitViews();
    Q_EMIT unitsChanged();
}

// The cached views hold translated texts, so a signal alone would show the former language;
// everything is built again first.
void StatsPageState::retranslate() {
    buildViews();
    Q_EMIT unitsChanged();
    Q_EMIT viewChanged();
}

// Leaves the rows alone, which is sound because units change only how values are written: whether
// a record, an aggregate or a band exists stays the same.
void StatsPageState::buildUnitViews() {
    m_views.records = makeRecords();
    m_views.aggregates = makeAggregates();
    m_views.depthChart = makeDepthChart();
}

void StatsPageState::buildViews() {
    buildUnitViews();
    Views &v = m_views;
    v.summary = makeSummary();
    v.yearChart = makeYearChart();
    v.seasonChart = makeSeasonChart();
    buildTrends();
    // The slices have to come first: the counts and colours are read back from m_views.gasSlices,
    // and in another order they would belong to the previous figures.
    v.gasSlices = makeGasSlices();
    v.gasCounts = makeGasCounts();
    v.gasColors = makeGasColors();
    v.topSites = makeTopSites();
    v.topCountries = makeTopCountries();
    const auto filled = [](const QVariantMap &chart) {
        return !chart.value(QStringLiteral("values")).toList().isEmpty();
    };
    // Cleared before the early return, so a period without dives does not keep the sections of the
    // one before. It comes after all the views are built, as the tests below look at the new ones.
    v.rows.clear();
    if (m_stats.summary.diveCount == 0) return;
    v.rows << QStringLiteral("summary");
    if (!v.records.isEmpty()) v.rows << QStringLiteral("records");
    // One section may have several parts and is shown as soon as one of them has data; here either
    // the aggregates or the depth chart will do.
    if (!v.aggregates.isEmpty() || filled(v.depthChart)) v.rows << QStringLiteral("totals");
    if (filled(v.sacTrend) || filled(v.airTrend)) v.rows << QStringLiteral("trends");
    if (filled(v.yearChart) || filled(v.seasonChart)) v.rows << QStringLiteral("years");
    if (gasRowShown()) v.rows << QStringLiteral("gas");
    if (!v.topCountries.isEmpty()) v.rows << QStringLiteral("countries");
}

QVariantList StatsPageState::makeSummary() const {
    const StatsSummaryView &s = m_stats.summary;
    const auto tile = figureTile;
    return {tile("stats-summary-dives", count(s.diveCount), l10n::copyKey("dives"), "diver", "teal"),
            tile("stats-total-duration", statstexts::durationLabel(s.totalDurationS), l10n::copyKey("bottomTime"), "watch",
                 "mint"),
            tile("stats-summary-sites", count(s.siteCount), l10n::copyKey("logbookTabSites"), "pin", "blue"),
            tile("stats-summary-countries", count(s.countryCount), l10n::copyKey("countries"), "globe", "sky")};
}

// The way back from a card to its record: the keys must match those given in makeRecords(). It
// returns a pointer into m_stats, null for an unknown key, and the record it points to may itself
// be empty.
const std::optional<StatsRecordView> *StatsPageState::recordOf(const QString &key) const {
    if (key == QLatin1String("stats-record-deepest")) return &m_stats.records.deepest;
    if (key == QLatin1String("stats-record-longest")) return &m_stats.records.longest;
    if (key == QLatin1String("stats-record-coldest")) return &m_stats.records.coldestWater;
    if (key == QLatin1String("stats-record-warmest")) return &m_stats.records.warmestWater;
    return nullptr;
}

QVariantList StatsPageState::makeRecords() const {
    QVariantList out;
    const auto card = [&](const char *key, const char *title, const char *accent,
                          const std::optional<StatsRecordView> &record, const QString &value) {
        if (!record) return;
        QStringList line;
        const QString site = record->siteName.value_or(QString()).trimmed();
        if (!site.isEmpty()) line << site;
        // The year is taken in local time, so a dive around New Year falls in the year the diver
        // would give it. Without a site the line is just the year.
        line << formatYear(record->startedAt.toLocal().toDateTime());
        out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("title_key"), QString::fromLatin1(title)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("line"), line.join(QStringLiteral(" \u00b7 "))},
                           {QStringLiteral("accent"), QString::fromLatin1(accent)}};
    };
    const StatsRecordsView &r = m_stats.records;
    // The value is worked out before card() can test the record, so each call has to check the
    // optional itself; the empty string it passes otherwise is dropped along with the card.
    card("stats-record-deepest", l10n::copyKey("deepest"), "cyan", r.deepest,
         r.deepest ? formatDepth(r.deepest->valueM, m_imperial, 1) : QString());
    card("stats-record-longest", l10n::copyKey("longest"), "teal", r.longest,
         r.longest ? statstexts::durationLabel(r.longest->valueS.value_or(0)) : QString());
    card("stats-record-coldest", l10n::copyKey("coldestWater"), "blue", r.coldestWater,
         r.coldestWater ? formatTemp(r.coldestWater->valueC, m_fahrenheit, 1) : QString());
    card("stats-record-warmest", l10n::copyKey("warmestWater"), "violet", r.warmestWater,
         r.warmestWater ? formatTemp(r.warmestWater->valueC, m_fahrenheit, 1) : QString());
    return out;
}

QVariantList StatsPageState::makeAggregates() const {
    QVariantList out;
    const auto row = [&](const QString &label, const std::optional<StatsAggregateView> &a,
                         const std::function<QString(double)> &shown) {
        // A quantity without data gets no row at all, rather than a row of zeros.
        if (!a) return;
        out << QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("min"), shown(a->min)},
                           {QStringLiteral("avg"), shown(a->avg)},
                           {QStringLiteral("max"), shown(a->max)}};
    };
    const StatsAggregatesView &a = m_stats.aggregates;
    const bool imperial = m_imperial, fahrenheit = m_fahrenheit;
    row(t("depth"), a.depthM, [imperial](double v) { return formatDepth(v, imperial, 1); });
    // An average need not be whole seconds, so it is rounded before the label cuts it to minutes:
    // 3599.6 becomes 3600 and reads as one hour, not as 59 minutes.
    row(t("duration"), a.durationS, [](double v) { return statstexts::durationLabel(std::llround(v)); });
    row(t("water"), a.waterTempC, [fahrenheit](double v) { return formatTemp(v, fahrenheit, 1); });
    row(QStringLiteral("SAC"), a.sacMlMin, [](double v) { return sacText(v); });
    return out;
}

QVariantMap StatsPageState::makeDepthChart() const {
    QList<int> values;
    QStringList labels;
    bool any = false;
    for (const StatsDepthBandView &band : m_stats.depthBands) {
        values << int(band.dives);
        labels << bandLabel(band, m_imperial);
        any = any || band.dives != 0;
    }
    // If all bands are zero the chart comes back empty, which buildViews() takes as nothing to
    // show. As soon as one band has dives, the empty ones stay in as zeros, so the depth scale has
    // no gaps.
    return any ? chart(values, labels) : chart({}, {});
}

QVariantMap StatsPageState::makeYearChart() const {
    QList<int> values;
    QStringList labels;
    for (const StatsYearView &y : m_stats.years) {
        values << int(y.dives);
        labels << QString::number(y.year);
    }
    return chart(values, labels);
}

// Works like the depth chart: twelve months of zeros count as no chart, but single months without
// dives are kept.
QVariantMap StatsPageState::makeSeasonChart() const {
    QList<int> values;
    QStringList labels;
    bool any = false;
    for (const StatsSeasonView &m : m_stats.season) {
        values << int(m.dives);
        labels << monthName(m.month);
        any = any || m.dives != 0;
    }
    return any ? chart(values, labels) : chart({}, {});
}

namespace {

// The local offsets over [fromMs, untilMs] from the system zone's transitions, so that a
// long series needs no local-time conversion per sample; empty when the zone gives none.
struct LocalOffsets {
    QList<std::pair<qint64, int>> changes; // from this instant (ms) on, this offset (s)
    int first = 0;
    bool usable = false;

    LocalOffsets(qint64 fromMs, qint64 untilMs) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid()) return;
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs, QTimeZone::utc());
        // The offset that holds at the start of the range; at() falls back on it for instants
        // before the first change.
        first = zone.offsetFromUtc(from);
        if (zone.hasTransitions()) {
            for (const QTimeZone::OffsetData &t :
                 zone.transitions(from, QDateTime::fromMSecsSinceEpoch(untilMs, QTimeZone::utc())))
                changes.append({t.atUtc.toMSecsSinceEpoch(), t.offsetFromUtc});
        } else if (zone.hasDaylightTime()) {
            // The zone has daylight time but cannot list its changes, so one fixed offset would be
            // wrong for part of the year. It stays unusable and buildTrends() converts each sample
            // itself.
            return;
        }
        usable = true;
    }
    // The changes come in time order: the last one at or before the instant holds. A
    // series comes mostly in time order, so the span of the last answer is tried first.
    int at(qint64 ms) {
        // The span is half open: it includes the instant of its own change but not the next one.
        // It starts as 0 to 0, which contains nothing, so the first call always searches.
        if (ms >= m_spanFrom && ms < m_spanUntil) return m_spanOffset;
        // Finds the first change after the instant, so the one before it is in force. Before the
        // first change the span is open at the lower end, and after the last one at the upper end.
        const auto after = std::upper_bound(changes.begin(), changes.end(), ms,
                                            [](qint64 t, const std::pair<qint64, int> &c) { return t < c.first; });
        m_spanFrom = after == changes.begin() ? std::numeric_limits<qint64>::min() : std::prev(after)->first;
        m_spanUntil = after == changes.end() ? std::numeric_limits<qint64>::max() : after->first;
        m_spanOffset = after == changes.begin() ? first : std::prev(after)->second;
        return m_spanOffset;
    }

private:
    qint64 m_spanFrom = 0, m_spanUntil = 0;
    int m_spanOffset = 0;
};

// Sums of one trend by local month, in the series' order.
class MonthSums {
public:
    void add(int month, double value) {
        // Looks in the map only when the month differs from the previous one. The pointer may be
        // kept because adding other months does not move an entry of the map. New entries start at
        // zero, so no separate setup is needed.
        if (!m_last || month != m_lastMonth) {
            m_last = &m_months[month];
            m_lastMonth = month;
        }
        m_last->first += value;
        ++m_last->second;
    }
    // At the first of each month, local time: made once a month for both trends, as each
    // costs a look at the system's zone.
    QList<TrendSample> means(QHash<int, QDateTime> &firsts) const {
        QList<TrendSample> out;
        out.reserve(m_months.size());
        // The keys are whole numbers, so the map walks them in time order even if the samples were
        // added out of order.
        for (auto it = m_months.begin(); it != m_months.end(); ++it) {
            auto first = firsts.find(it.key());
            // The key is the year times 12 plus the month counted from zero. March 2025 is 24302:
            // divided by 12 it gives 2025, and the remainder 2 plus 1 gives month 3.
            if (first == firsts.end())
                first = firsts.insert(it.key(), QDateTime(QDate(it.key() / 12, it.key() % 12 + 1, 1), QTime(0, 0)));
            out.append({*first, it.value().first / it.value().second});
        }
        return out;
    }

private:
    QMap<int, std::pair<double, int>> m_months;
    std::pair<double, int> *m_last = nullptr;
    int m_lastMonth = 0;
};

QVariantMap trendView(const QList<TrendSample> &samples, const QStringList &labels) {
    QVariantList values;
    values.reserve(samples.size());
    for (const TrendSample &s : samples)
        values << s.value;
    return {{QStringLiteral("values"), values}, {QStringLiteral("labels"), labels}};
}

// Compares length, dates and times but not the values, which is all the labels depend on.
bool sameDates(const QList<TrendSample> &a, const QList<TrendSample> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TrendSample &x, const TrendSample &y) {
        return x.at.date() == y.at.date() && x.at.time() == y.at.time();
    });
}

} // namespace

void StatsPageState::buildTrends() {
    const QList<StatsGasPointView> &series = m_stats.gasSeries;
    qsizetype sacCount = 0, airCount = 0;
    qint64 fromMs = std::numeric_limits<qint64>::max(), untilMs = std::numeric_limits<qint64>::min();
    for (const StatsGasPointView &p : series) {
        // Points with neither value are skipped here, so they do not widen the range for which
        // offsets are looked up.
        if (!p.sacLMin && !p.airLMin) continue;
        sacCount += p.sacLMin ? 1 : 0;
        airCount += p.airLMin ? 1 : 0;
        const qint64 ms = p.startedAt.msecs();
        fromMs = std::min(fromMs, ms);
        untilMs = std::max(untilMs, ms);
    }
    // Without any point the two limits still hold their extreme starting values, so zeros are
    // passed in place of a range that runs backwards.
    LocalOffsets offsets(sacCount + airCount > 0 ? fromMs : 0, sacCount + airCount > 0 ? untilMs : 0);
    // Each trend decides by its own count: with 60 SAC values and 20 of the other, only the first
    // is averaged.
    const bool sacMonthly = sacCount >= 49 && offsets.usable, airMonthly = airCount >= 49 && offsets.usable;
    // One walk for both trends: a point's local month is read from the wall clock the
    // offsets give, once per local day.
    MonthSums sacMonths, airMonths;
    if (sacMonthly || airMonthly) {
        qint64 lastDay = 0;
        int month = 0;
        bool any = false;
        for (const StatsGasPointView &p : series) {
            const bool sac = sacMonthly && p.sacLMin, air = airMonthly && p.airLMin;
            if (!sac && !air) continue;
            const qint64 ms = p.startedAt.msecs();
            // Moves the instant by the local offset, so that calendar functions meant for UTC read
            // the local date. At two hours ahead, 31 March 23:30 UTC becomes 1 April 01:30 and
            // counts for April.
            const qint64 wall = ms + qint64(offsets.at(ms)) * 1000;
            const qint64 day = dayOfInstant(wall);
            // The month is worked out again only when the local day changes. The extra flag is
            // needed because day 0 is a real day and cannot mean that none has been seen.
            if (!any || day != lastDay) {
                any = true;
                lastDay = day;
                month = utcMonthIndexOf(wall);
            }
            if (sac) sacMonths.add(month, *p.sacLMin);
            if (air) airMonths.add(month, *p.airLMin);
        }
    }
    // Shared by both trends: the second finds the month starts that the first has already made.
    QHash<int, QDateTime> firsts;
    const auto samplesOf = [&](bool sac) {
        if (sac ? sacMonthly : airMonthly) return (sac ? sacMonths : airMonths).means(firsts);
        QList<TrendSample> samples;
        for (const StatsGasPointView &p : series) {
            const std::optional<double> v = sac ? p.sacLMin : p.airLMin;
            if (v) samples.append({p.startedAt.toLocal().toDateTime(), *v});
        }
        // Leaves a short series as it is. It still averages a long one when the offsets were not
        // usable, so that case differs in speed and not in being monthly.
        return bucketGasTrend(samples);
    };
    const QList<TrendSample> sac = samplesOf(true), air = samplesOf(false);
    const QStringList sacLabels = trendLabels(sac);
    // Both trends mostly share their months, and so their labels.
    m_views.sacTrend = trendView(sac, sacLabels);
    m_views.airTrend = trendView(air, sameDates(sac, air) ? sacLabels : trendLabels(air));
}

QVariantList StatsPageState::makeGasSlices() const {
    const StatsGasView &g = m_stats.gas;
    QVariantList out;
    // Dives of unknown gas alone do not make a chart, so the list is empty even if there are many
    // of them. Once one known gas is present, the unknown ones get their own slice at the end.
    if (g.air + g.nitrox + g.trimix < 1) return out;
    const auto slice = [&](const QString &label, qint64 n, const QString &colour) {
        if (n == 0) return;
        out << QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("count"), n},
                           {QStringLiteral("amount"), count(n)},
                           {QStringLiteral("color"), colour}};
    };
    slice(t("diveAir"), g.air, QStringLiteral("#3B82F6"));
    slice(QStringLiteral("Nitrox"), g.nitrox, QStringLiteral("#14B8A6"));
    slice(QStringLiteral("Trimix"), g.trimix, QStringLiteral("#7C6FBF"));
    if (g.unknown > 0) slice(t("unknown"), g.unknown, QString());
    return out;
}

// Like makeGasColors(), it gives one entry for each slice in slice order, so counts, colours and
// legend share their index. A gas without dives is missing from all of them.
QList<int> StatsPageState::makeGasCounts() const {
    QList<int> out;
    for (const QVariant &s : m_views.gasSlices)
        out << s.toMap().value(QStringLiteral("count")).toInt();
    return out;
}

QList<QColor> StatsPageState::makeGasColors() const {
    QList<QColor> out;
    for (const QVariant &s : m_views.gasSlices)
        out << QColor(s.toMap().value(QStringLiteral("color")).toString());
    return out;
}

// The row also appears for top sites alone, so it can be there while the gas slices are empty.
bool StatsPageState::gasRowShown() const {
    const StatsGasView &g = m_stats.gas;
    return g.air + g.nitrox + g.trimix > 0 || !m_stats.topSites.isEmpty();
}

QVariantList StatsPageState::makeTopSites() const {
    QList<std::pair<QString, qint64>> rows;
    for (const StatsSiteRankView &s : m_stats.topSites)
        rows.append({s.name, s.dives});
    return ranks(rows);
}

QVariantList StatsPageState::makeTopCountries() const {
    QList<std::pair<QString, qint64>> rows;
    for (const StatsCountryRankView &c : m_stats.topCountries)
        rows.append({countryName(c), c.dives});
    return ranks(rows);
}

// The period is taken by value: a coroutine goes on after its caller has returned, and
// openRecordFlow() passes m_period itself, which this function may assign.
QCoro::Task<> StatsPageState::load(QString period) {
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || !m_api) {
        // Ends the loading state here too, as body() would otherwise go on reporting "loading"
        // over the message.
        m_loading = false;
        setErrorText(t("notSignedIn"));
        Q_EMIT viewChanged();
        co_return;
    }
    m_loading = true;
    // The choice is stored and announced before the answer arrives, so the selection moves at once
    // while the spinner is shown. Loading the same period again sends no periodChanged.
    if (period != m_period) {
        m_period = period;
        Q_EMIT periodChanged();
    }
    Q_EMIT viewChanged();
    QCoro::Task<LogbookStatsView> fetch = m_api->getStats(token, period);
    std::function<void(LogbookStatsView)> take = [this](LogbookStatsView stats) {
        m_stats = std::move(stats);
        // Runs as part of taking the answer, so m_stats and m_views change together and the
        // signals below find both of them new.
        buildViews();
    };
    // Only the newest choice applies and ends the spinner; an older answer is dropped.
    const Ticket newest = beginAction();
    // Has to be read before the base class load starts. One step further marks this load as the
    // only one since; a higher number means another has begun and will end the spinner itself.
    const quint64 before = generation();
    const bool applied = co_await ScreenState::load(std::move(fetch), std::move(take));
    if (!newest || generation() != before + 1) co_return;
    m_loading = false;
    Q_EMIT unitsChanged();
    Q_EMIT viewChanged();
    // Last, so the rows are made from the figures they show.
    if (applied) Q_EMIT sectionRowsChanged();
}

void StatsPageState::choosePeriod(const QString &period) {
    runDetached(load(period), "statistics");
}

void StatsPageState::chooseYear(int index) {
    // The index may come from a list the page drew earlier, so it is checked against the years
    // held now.
    if (index < 0 || index >= m_stats.yearsAvailable.size()) return;
    choosePeriod(QString::number(m_stats.yearsAvailable.at(index)));
}

void StatsPageState::openRecord(const QString &key) {
    runDetached(openRecordFlow(key), "statistics record");
}

// Ends quietly for an unknown key, an empty record or a missing hook. The key is taken by value
// because the flow runs detached from its caller.
QCoro::Task<> StatsPageState::openRecordFlow(QString key) {
    const std::optional<StatsRecordView> *found = recordOf(key);
    if (!found || !*found || !m_hooks.openDive) co_return;
    // The found pointer leads into m_stats, which a load overwrites, so the record is copied out
    // before anything is awaited.
    const StatsRecordView record = **found;
    FiguresHooks::DiveOpening opening;
    opening.existingDiveId = record.diveId;
    opening.siteLabel = record.siteName;
    opening.seed = figureSeed(record.diveId, record.startedAt, record.valueS, std::nullopt, record.siteName,
                              record.valueM);
    const Ticket ticket = beginAction();
    const bool saved = co_await m_hooks.openDive(std::move(opening));
    Q_UNUSED(saved);
    // If the ticket no longer holds after the wait, the flow ends without touching m_period.
    if (!ticket) co_return;
    co_await load(m_period);
}

QCoro::Task<> showStatsPage(HttpPelarvindeApi *api, Session session, FiguresHooks hooks) {
    // Tested before the state is created, because only a route takes ownership of it.
    if (!AppNavigator::current()) co_return;
    auto *state = new StatsPageState(api, std::move(session), std::move(hooks));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("StatsPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("stats-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.26f);
    // Starts with all years and does not wait, so the page can open while the figures are on their
    // way. The function itself completes when the route closes.
    runDetached(state->load(QStringLiteral("all")), "statistics");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
