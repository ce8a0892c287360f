/*
 * Turns the season data of a site into what a strip of twelve months shows: bars and climate
 * levels for each month, and texts and species for the selected one. `setSeason` and `setLoading`
 * bring the data in and `toggleMonth` moves the selection; each emits `changed` when it alters
 * something, and the getters work out their answers from the stored fields on every call. A
 * selection of 0 means no month: `diveText` then sums over all months, while the heading, water
 * line and species lists are empty.
 */
#include "widgets/season/seasonstripstate.h"

#include "data/units.h"
#include "l10n/uicopy.h"

#include <algorithm>
#include <cmath>

namespace {

QString displayName(const TaxonHit &taxon) {
    // `vernacularNl` goes before `vernacularEn` whatever `language` returns. A blank name counts
    // as missing, which leaves the scientific name as the last resort.
    if (taxon.vernacularNl && !taxon.vernacularNl->trimmed().isEmpty()) return *taxon.vernacularNl;
    if (taxon.vernacularEn && !taxon.vernacularEn->trimmed().isEmpty()) return *taxon.vernacularEn;
    return taxon.scientificName;
}

// The text before the first space, so "1.2 m" gives "1.2"; it lets a range carry its unit once.
QString numberPart(const QString &formatted) { return formatted.section(QLatin1Char(' '), 0, 0); }

} // namespace

SeasonStripState::SeasonStripState(QObject *parent)
    : QObject(parent) {}

void SeasonStripState::setSeason(std::optional<SiteSeason> season, bool loading, bool imperial, bool fahrenheit) {
    // The selected month is left as it is, so a selection carries over to the new season.
    m_season = std::move(season);
    m_loading = loading;
    m_imperial = imperial;
    m_fahrenheit = fahrenheit;
    Q_EMIT changed();
}

void SeasonStripState::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    Q_EMIT changed();
}

QString SeasonStripState::language() const {
    const QString lang = UiCopy::boundLanguage();
    static const QStringList five{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                                  QStringLiteral("es")};
    // The month name tables hold just these five languages, so another bound language gets English
    // month names.
    return five.contains(lang) ? lang : QStringLiteral("en");
}

QString SeasonStripState::mode() const {
    // The order counts: loading wins even while an older season is still held, and `tooWide` is
    // asked before emptiness. Climate or dives alone are enough for a chart.
    if (m_loading) return QStringLiteral("busy");
    if (m_season && m_season->tooWide) return QStringLiteral("wide");
    if (!m_season || (m_season->isEmpty() && !m_season->hasClimate() && !m_season->hasDives()))
        return QStringLiteral("empty");
    return QStringLiteral("chart");
}

QString SeasonStripState::emptyText() const {
    return UiCopy::t(m_season && m_season->tooWide ? QStringLiteral("zoomForSeason") : m_littleDataKey);
}

QStringList SeasonStripState::diveBits(const std::optional<SiteSeasonDiveMonth> &entry) {
    QStringList bits;
    // A missing month and a month without dives both give an empty list, which `diveText` and
    // `diveTextMuted` take as no dives. With 1 own and 3 shared dives the list holds two texts,
    // the singular one first.
    if (!entry || entry->own + entry->visible <= 0) return bits;
    if (entry->own == 1) bits << UiCopy::t(QStringLiteral("oneOwnDive"));
    else if (entry->own > 1) bits << UiCopy::t(QStringLiteral("nOwnDives"), {{QStringLiteral("count"), QString::number(entry->own)}});
    if (entry->visible == 1) bits << UiCopy::t(QStringLiteral("oneSharedDive"));
    else if (entry->visible > 1)
        bits << UiCopy::t(QStringLiteral("nSharedDives"), {{QStringLiteral("count"), QString::number(entry->visible)}});
    return bits;
}

QVariantList SeasonStripState::months() const {
    QVariantList out;
    if (!m_season) return out;
    const bool climate = m_season->hasClimate();
    double minT = 0, maxT = 0;
    // Marks whether a temperature has been seen, because 0 is a possible sea temperature and
    // cannot stand for none.
    bool anyT = false;
    for (const SiteSeasonClimate &c : m_season->climate)
        if (c.sstC) {
            minT = anyT ? std::min(minT, *c.sstC) : *c.sstC;
            maxT = anyT ? std::max(maxT, *c.sstC) : *c.sstC;
            anyT = true;
        }
    const QString lang = language();
    // Twelve entries come out even where data is lacking. The first record for a month counts; a
    // month without one keeps 0 sightings.
    for (int month = 1; month <= 12; ++month) {
        qint64 observations = 0;
        double relative = 0;
        for (const SiteSeasonMonth &m : m_season->months)
            if (m.month == month) {
                observations = m.observations;
                relative = m.relative;
                break;
            }
        // The clamp keeps `bar` and `mix` at 1 or below even if the data strays outside 0 to 1.
        const double rel = std::clamp(relative, 0.0, 1.0);
        const auto dive = m_season->diveFor(month);
        const auto weather = m_season->climateFor(month);
        // Besides steering the dive bar, this guards `sharedShare` below against dividing by zero.
        const bool hasDive = dive && dive->own + dive->visible >= 1;
        QStringList tip{monthLongName(month, lang),
                        UiCopy::t(QStringLiteral("nSightings"), {{QStringLiteral("count"), QString::number(observations)}})};
        if (weather && weather->sstC)
            tip << UiCopy::t(QStringLiteral("seaShort")) + QLatin1Char(' ') + formatTemp(weather->sstC, m_fahrenheit);
        if (weather && weather->waveHeightM)
            tip << UiCopy::t(QStringLiteral("wavesLower")) + QLatin1Char(' ') + formatDepth(weather->waveHeightM, false);
        tip << diveBits(dive);
        // A month without a temperature stays at 0.2, just under the 0.22 of the coldest known
        // month.
        double stub = 0.2;
        bool hasTemp = weather && weather->sstC;
        // Scales between the coldest and warmest month: with 10 and 20 as the ends, 15 gives 0.22
        // + 0.78 * 0.5 = 0.61. When all known temperatures are equal the span is 0, and the fixed
        // 0.7 avoids dividing by it.
        if (hasTemp) stub = maxT > minT ? 0.22 + 0.78 * (*weather->sstC - minT) / (maxT - minT) : 0.7;
        // With sightings and a `rel` of 0.5, `bar` is 0.56 and `mix` 0.64; without sightings `bar`
        // drops to 0.08, below the 0.12 that any sighting gets. One own and three shared dives
        // give a `sharedShare` of 0.75.
        out << QVariantMap{
            {QStringLiteral("month"), month},
            {QStringLiteral("short"), monthShortName(month, lang)},
            {QStringLiteral("tip"), tip.join(QStringLiteral(" · "))},
            {QStringLiteral("bar"), observations > 0 ? 0.12 + 0.88 * rel : 0.08},
            {QStringLiteral("mix"), 0.28 + 0.72 * rel},
            {QStringLiteral("empty"), observations <= 0},
            {QStringLiteral("selected"), month == m_selected},
            {QStringLiteral("hasDive"), hasDive},
            {QStringLiteral("loggedBar"), hasDive ? 0.1 + 0.72 * std::clamp(dive->relative, 0.0, 1.0) : 0.0},
            {QStringLiteral("sharedShare"), hasDive ? double(dive->visible) / double(dive->own + dive->visible) : 0.0},
            {QStringLiteral("climate"), climate},
            {QStringLiteral("stub"), stub},
            {QStringLiteral("stubMix"), 0.35 + 0.65 * stub},
            {QStringLiteral("hasTemp"), hasTemp}};
    }
    return out;
}

void SeasonStripState::toggleMonth(int month) {
    // 0 must be refused as well, since it is the mark for no selection.
    if (month < 1 || month > 12) return;
    // Choosing the selected month again clears the selection.
    m_selected = m_selected == month ? 0 : month;
    Q_EMIT changed();
}

void SeasonStripState::openTaxon(const QString &taxonId) {
    if (!m_openTaxon || !m_season || m_selected == 0) return;
    const SiteLife life = m_season->lifeFor(m_selected);
    // Searches the same first eight animals and plants that `monthAnimals` and `monthPlants` list,
    // so a taxon beyond those rows is not opened. The limit has to stay equal in all three.
    for (const QList<SiteLifeItem> *group : {&life.animals, &life.plants})
        for (qsizetype i = 0; i < group->size() && i < 8; ++i)
            if (group->at(i).taxon.id == taxonId) {
                // The taxon lives in the local `life`, so it outlasts the call even if the
                // callback sets another season.
                m_openTaxon(group->at(i).taxon);
                return;
            }
}

QString SeasonStripState::waterLine() const {
    if (!m_season || m_selected == 0) return {};
    const auto c = m_season->climateFor(m_selected);
    // A month may have a record with neither value, and that gives no line either; with one of the
    // two, the line holds just that part.
    if (!c || (!c->sstC && !c->waveHeightM)) return {};
    QStringList parts;
    if (c->sstC) parts << UiCopy::t(QStringLiteral("seaWaterApprox"), {{QStringLiteral("value"), formatTemp(c->sstC, m_fahrenheit)}});
    if (c->waveHeightM)
        parts << UiCopy::t(QStringLiteral("wavesApprox"), {{QStringLiteral("value"), formatDepth(c->waveHeightM, m_imperial)}});
    return parts.join(QStringLiteral(" · "));
}

QString SeasonStripState::climateSummary() const {
    if (!m_season) return {};
    // Covers all months, whatever is selected. Temperature and waves are tracked apart, and an
    // empty optional means no value was seen, so a real 0 still counts.
    std::optional<double> minT, maxT, minW, maxW;
    for (const SiteSeasonClimate &c : m_season->climate) {
        if (c.sstC) {
            minT = minT ? std::min(*minT, *c.sstC) : *c.sstC;
            maxT = maxT ? std::max(*maxT, *c.sstC) : *c.sstC;
        }
        if (c.waveHeightM) {
            minW = minW ? std::min(*minW, *c.waveHeightM) : *c.waveHeightM;
            maxW = maxW ? std::max(*maxW, *c.waveHeightM) : *c.waveHeightM;
        }
    }
    QStringList parts;
    if (minT) {
        // Equal ends read as one value instead of a range from a number to itself.
        const QString range = *minT == *maxT ? formatTemp(minT, m_fahrenheit)
                                             : formatTempValue(m_fahrenheit, *minT) + QStringLiteral("–") +
                                                   formatTemp(maxT, m_fahrenheit);
        parts << UiCopy::t(QStringLiteral("seaRange"), {{QStringLiteral("value"), range}});
    }
    if (minW) {
        // The low end loses its unit: if `formatDepth` gives "0.5 m" and "1.2 m", the range reads
        // "0.5–1.2 m".
        const QString range = *minW == *maxW ? formatDepth(minW, m_imperial)
                                             : numberPart(formatDepth(minW, m_imperial)) + QStringLiteral("–") +
                                                   formatDepth(maxW, m_imperial);
        parts << UiCopy::t(QStringLiteral("wavesLower")) + QLatin1Char(' ') + range;
    }
    return parts.join(QStringLiteral(" · "));
}

QString SeasonStripState::diveText() const {
    if (!m_season) return {};
    // With no month selected the counts of all months are added up: 2 own in one and 1 own with 3
    // shared in another make 3 own and 3 shared. No dives at all give an empty text here, whereas
    // a selected month gets a sentence saying so.
    if (m_selected == 0) {
        SiteSeasonDiveMonth sum;
        for (const SiteSeasonDiveMonth &d : m_season->dives) {
            sum.own += d.own;
            sum.visible += d.visible;
        }
        return diveBits(sum).join(QStringLiteral(" · "));
    }
    const QStringList bits = diveBits(m_season->diveFor(m_selected));
    return bits.isEmpty() ? UiCopy::t(QStringLiteral("noOwnOrSharedThisMonth")) : bits.join(QStringLiteral(" · "));
}

bool SeasonStripState::diveTextMuted() const {
    // Holds exactly when `diveText` falls back to its sentence for a month without dives, so both
    // conditions must change together.
    return m_season && m_selected != 0 && diveBits(m_season->diveFor(m_selected)).isEmpty();
}

bool SeasonStripState::legendOwn() const {
    if (!m_season) return false;
    // Looks at all months, so the legend does not shift with the selection; `legendShared` does
    // the same for shared dives.
    return std::any_of(m_season->dives.cbegin(), m_season->dives.cend(), [](const SiteSeasonDiveMonth &d) { return d.own > 0; });
}

bool SeasonStripState::legendShared() const {
    if (!m_season) return false;
    return std::any_of(m_season->dives.cbegin(), m_season->dives.cend(),
                       [](const SiteSeasonDiveMonth &d) { return d.visible > 0; });
}

QString SeasonStripState::monthHeading() const {
    // Without this return `monthLongName` would clamp 0 to 1 and the heading would name January.
    if (m_selected == 0) return {};
    return UiCopy::t(QStringLiteral("inMonth"), {{QStringLiteral("month"), monthLongName(m_selected, language())}});
}

QVariantMap SeasonStripState::taxonRow(const SiteLifeItem &item, const QString &group) {
    const QString name = displayName(item.taxon);
    // `scientific` stays empty when the name already fell back to it, so a row does not carry the
    // same name twice. `line` counts sightings from a score of 1 and shows the kingdom label below
    // that.
    return {{QStringLiteral("id"), item.taxon.id},
            {QStringLiteral("name"), name},
            {QStringLiteral("scientific"), name != item.taxon.scientificName ? item.taxon.scientificName : QString()},
            {QStringLiteral("line"), item.score >= 1 ? UiCopy::t(QStringLiteral("nSightings"),
                                                                   {{QStringLiteral("count"), QString::number(item.score)}})
                                                     : item.taxon.kingdomLabel()},
            {QStringLiteral("kingdom"), item.taxon.kingdom},
            {QStringLiteral("thumb"), item.taxon.thumbnailUrl.value_or(QString())},
            {QStringLiteral("group"), group}};
}

QVariantList SeasonStripState::monthAnimals() const {
    QVariantList out;
    if (!m_season || m_selected == 0) return out;
    const SiteLife life = m_season->lifeFor(m_selected);
    // Keeps the order `lifeFor` gives and stops after eight rows.
    for (qsizetype i = 0; i < life.animals.size() && i < 8; ++i) out << taxonRow(life.animals[i], QStringLiteral("animals"));
    return out;
}

QVariantList SeasonStripState::monthPlants() const {
    QVariantList out;
    if (!m_season || m_selected == 0) return out;
    const SiteLife life = m_season->lifeFor(m_selected);
    // The `group` value is what tells these rows from those of `monthAnimals`.
    for (qsizetype i = 0; i < life.plants.size() && i < 8; ++i) out << taxonRow(life.plants[i], QStringLiteral("plants"));
    return out;
}

QString SeasonStripState::attribution() const {
    // The first and last credits are given in any case, the water and logbook ones only when such
    // data is present.
    QStringList parts{UiCopy::t(QStringLiteral("seasonObis"))};
    if (hasClimate()) parts << UiCopy::t(QStringLiteral("waterOpenMeteo"));
    if (hasDives()) parts << UiCopy::t(QStringLiteral("divesLogbook"));
    parts << UiCopy::t(QStringLiteral("namesWorms"));
    return parts.join(QStringLiteral(" · "));
}

QString SeasonStripState::monthShortName(int month, const QString &language) {
    static const QHash<QString, QStringList> names{
        {QStringLiteral("nl"), {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"}},
        {QStringLiteral("en"), {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
        {QStringLiteral("de"), {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
        {QStringLiteral("fr"),
         {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."}},
        {QStringLiteral("es"), {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"}}};
    // An unknown language falls back to English. The month is clamped, so 0 gives January and 13
    // December, but each list must hold twelve names for the index to stay in range.
    const QStringList list = names.value(language, names.value(QStringLiteral("en")));
    return list.at(std::clamp(month, 1, 12) - 1);
}

QString SeasonStripState::monthLongName(int month, const QString &language) {
    static const QHash<QString, QStringList> names{
        {QStringLiteral("nl"),
         {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober", "november",
          "december"}},
        {QStringLiteral("en"),
         {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
          "December"}},
        {QStringLiteral("de"),
         {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
          "Dezember"}},
        {QStringLiteral("fr"),
         {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
          "décembre"}},
        {QStringLiteral("es"),
         {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
          "diciembre"}}};
    // Same fallback and clamping as in `monthShortName`; a new language belongs in both tables and
    // in the list in `language`, which would otherwise turn it into English first.
    const QStringList list = names.value(language, names.value(QStringLiteral("en")));
    return list.at(std::clamp(month, 1, 12) - 1);
}
