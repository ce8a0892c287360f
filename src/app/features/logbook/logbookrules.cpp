/*
 * Turns dives and their trips and categories into what a logbook list shows: group keys and
 * headers, surface intervals, running totals, labels, accent colours and search hits. Dives are
 * mostly passed as row numbers into one list, so the grouping and search results hold positions
 * rather than copies. LogbookCatalog resolves names and membership for both the grouping and the
 * search. The search builds one normalised text row per dive, in list order and in portions if
 * wanted, then tests each row against a query parsed once. The interval and running-total
 * functions walk the list as given, so it has to be in chronological order first.
 */
#include "features/logbook/logbookrules.h"

#include "data/countries.h"
#include "data/dateformat.h"
#include "data/inputlimits.h"
#include "data/units.h"
#include "features/logbook/depthquery.h"
#include "l10n/uicopy.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <vector>
#include <cmath>

LogbookCatalog::LogbookCatalog(QList<CatalogGroup> entries)
    : m_entries(std::move(entries)) {
    m_listed.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        // The first entry with an id wins; a later duplicate stays in m_entries but byId never
        // returns it.
        if (!m_byId.contains(m_entries[i].id)) m_byId.insert(m_entries[i].id, i);
        // One set per entry, duplicates included, so that m_listed[i] belongs to m_entries[i];
        // holds relies on the two lists running in step.
        m_listed << QSet<QString>(m_entries[i].diveIds.begin(), m_entries[i].diveIds.end());
    }
}

// Gives nullptr for an unknown id. The pointer goes into m_entries, so it must not outlive the
// catalog.
const CatalogGroup *LogbookCatalog::byId(const QString &id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : &m_entries[*it];
}

// A dive belongs to an entry either through an id it carries itself or because the entry lists it.
// A dive without a trip or category id equals no entry id here, and can then only be listed.
bool LogbookCatalog::holds(const CatalogGroup &entry, const DiveListItem &dive) const {
    if (dive.categoryId == entry.id || dive.tripId == entry.id) return true;
    // The entry's address gives its position in m_entries, and with it the ready-made set in
    // m_listed, which saves a walk through diveIds for each dive.
    const qsizetype index = &entry - m_entries.constData();
    if (index >= 0 && index < m_listed.size()) return m_listed[index].contains(dive.id);
    return entry.diveIds.contains(dive.id);
}

namespace {
// The name stored with the dive comes first, trimmed; a blank one counts as missing and falls back
// to the catalog's name for the id. An id the catalog doesn't know gives no name.
std::optional<QString> nameFrom(const std::optional<QString> &stored, const std::optional<QString> &id,
                                const LogbookCatalog &catalog) {
    if (stored && !stored->trimmed().isEmpty()) return stored->trimmed();
    if (id)
        if (const CatalogGroup *entry = catalog.byId(*id)) return entry->name;
    return std::nullopt;
}
} // namespace

std::optional<QString> LogbookCatalog::tripNameFor(const DiveListItem &dive) const {
    return nameFrom(dive.tripName, dive.tripId, *this);
}

std::optional<QString> LogbookCatalog::categoryNameFor(const DiveListItem &dive) const {
    return nameFrom(dive.categoryName, dive.categoryId, *this);
}

// Ids go before names and trips before categories. The prefixes keep the four sources apart: a
// trip and a category that both have id 7 give "t:7" and "c:7". By the time names are tried the
// dive has no ids, so only names stored with it can count.
QString LogbookCatalog::catalogKey(const DiveListItem &dive) const {
    if (dive.tripId) return QStringLiteral("t:") + *dive.tripId;
    if (dive.categoryId) return QStringLiteral("c:") + *dive.categoryId;
    if (const auto trip = tripNameFor(dive)) return QStringLiteral("tn:") + *trip;
    if (const auto category = categoryNameFor(dive)) return QStringLiteral("cn:") + *category;
    return QStringLiteral("none");
}

// One matching entry with calcStats off is enough to leave the dive out. Only the dive's own ids
// are compared: being listed in an entry's diveIds has no effect here.
bool LogbookCatalog::countsInStats(const DiveListItem &dive) const {
    for (const CatalogGroup &entry : m_entries) {
        if (entry.calcStats) continue;
        if ((dive.categoryId && entry.id == *dive.categoryId) || (dive.tripId && entry.id == *dive.tripId))
            return false;
    }
    return true;
}

// Only the first entry that holds the dive is used, in catalog order, and it fills either the trip
// or the category, not both. Values the dive already has take precedence over the entry's.
DiveListItem LogbookCatalog::withCatalog(const DiveListItem &dive) const {
    for (const CatalogGroup &entry : m_entries) {
        if (!holds(entry, dive)) continue;
        DiveListItem::Catalog change;
        if (entry.kind == QLatin1String("trip")) {
            change.tripId = dive.tripId.value_or(entry.id);
            change.tripName = dive.tripName.value_or(entry.name);
        } else {
            change.categoryId = dive.categoryId.value_or(entry.id);
            change.categoryName = dive.categoryName.value_or(entry.name);
        }
        return dive.withCatalog(change);
    }
    return dive;
}

// Only neighbouring rows with the same key share a group: keys A, A, B, A give three groups. The
// order of the rows therefore decides the headers, and a key may occur more than once.
QList<DiveGroup> groupDives(const QList<DiveListItem> &ordered, const QList<int> &rows,
                            const LogbookCatalog &catalog, const QStringList *keys) {
    QList<DiveGroup> groups;
    for (const int row : rows) {
        const DiveListItem &dive = ordered[row];
        // Ready-made keys are looked up by the dive's position in `ordered`, not by its place in
        // `rows`, so they must cover the whole list even when few rows are shown.
        const QString key = keys ? keys->at(row) : catalog.catalogKey(dive);
        if (!groups.isEmpty() && groups.last().key == key) {
            groups.last().dives << row;
            continue;
        }
        DiveGroup group;
        group.dives << row;
        group.key = key;
        const auto trip = catalog.tripNameFor(dive);
        // The first dive of a group names it. If its trip id resolves to no name, the category's
        // name is shown and the group isn't marked as a trip, though its key still starts with
        // "t:".
        if (key != QLatin1String("none")) group.label = trip ? trip : catalog.categoryNameFor(dive);
        group.trip = trip.has_value();
        groups << std::move(group);
    }
    return groups;
}

// Each name appears once, in the order first met; without any name there is no text at all rather
// than an empty one.
std::optional<QString> categoriesBeside(const QList<DiveListItem> &dives, const QList<int> &rows,
                                        const LogbookCatalog &catalog) {
    QStringList names;
    for (const int row : rows) {
        const auto name = catalog.categoryNameFor(dives[row]);
        if (name && !name->isEmpty() && !names.contains(*name)) names << *name;
    }
    if (names.isEmpty()) return std::nullopt;
    return names.join(QStringLiteral(" · "));
}

QList<DiveListItem> chronological(QList<DiveListItem> dives) {
    // Equal start times are settled by id, so dives with different ids come out in the same order
    // however the list arrived.
    const auto before = [&dives](qsizetype a, qsizetype b) {
        if (dives[a].startedAt != dives[b].startedAt) return dives[a].startedAt < dives[b].startedAt;
        return dives[a].id < dives[b].id;
    };
    bool sorted = true;
    // Stops at the first dive that belongs before its neighbour; a list already in order is handed
    // back without sorting.
    for (qsizetype i = 1; i < dives.size() && sorted; ++i)
        sorted = !before(i, i - 1);
    if (sorted) return dives;
    // Sorting positions moves no records, which are large.
    std::vector<qsizetype> order(dives.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    QList<DiveListItem> out;
    out.reserve(dives.size());
    for (const qsizetype i : order)
        out << dives[i];
    return out;
}

// A negative duration or one above kLongestDiveS is treated as unknown, while zero is kept.
std::optional<qint64> logbookDurationS(const DiveListItem &dive) {
    if (!dive.durationS || *dive.durationS < 0 || *dive.durationS > kLongestDiveS) return std::nullopt;
    return dive.durationS;
}

// Whole minutes between the end of one dive and the start of the next, keyed by the later dive's
// id. A 45-minute dive begun at 10:00 and a next one at 12:30 give 105. The first dive has no
// entry, nor has one that overlaps its predecessor. An unknown duration counts as zero, so the gap
// then runs from the previous start.
QHash<QString, qint64> surfaceIntervals(const QList<DiveListItem> &dives) {
    QHash<QString, qint64> out;
    for (int i = 1; i < dives.size(); ++i) {
        const DiveListItem &previous = dives[i - 1];
        const qint64 next = dives[i].startedAt.micros();
        // Start times may lie hundreds of millennia apart: an end past the last moment
        // overlaps, a gap past the largest count is more than 12 hours. The 12 hours are
        // tested on the exact gap: a part of a second past them counts.
        qint64 endMicros = 0;
        qint64 gapMicros = 0;
        if (__builtin_add_overflow(previous.startedAt.micros(),
                                   logbookDurationS(previous).value_or(0) * 1'000'000, &endMicros) ||
            next < endMicros || __builtin_sub_overflow(next, endMicros, &gapMicros))
            continue;
        // A gap of exactly 12 hours still counts and gives 720.
        if (gapMicros > qint64(43'200) * 1'000'000) continue;
        out.insert(dives[i].id, gapMicros / 60'000'000);
    }
    return out;
}

// Each dive gets the total up to and including itself. One that is kept out of the statistics or
// has no usable duration still gets an entry, with the sum unchanged: 2400 s, an excluded 1800 s
// and 3000 s give 2400, 2400 and 5400.
QHash<QString, qint64> runningDurations(const QList<DiveListItem> &dives, const LogbookCatalog &catalog) {
    QHash<QString, qint64> out;
    qint64 sum = 0;
    for (const DiveListItem &dive : dives) {
        if (const auto duration = logbookDurationS(dive); duration && catalog.countsInStats(dive))
            sum += *duration;
        out.insert(dive.id, sum);
    }
    return out;
}

qint64 roundedMinutes(qint64 seconds) {
    // Split before rounding, so that no value near either end of the range overflows.
    const qint64 minutes = seconds / 60;
    // Division truncates toward zero, so the rest has the sign of `seconds` and halves round away
    // from zero: 89 gives 1, 90 gives 2, -90 gives -2.
    const qint64 rest = seconds % 60;
    if (rest >= 30) return minutes + 1;
    if (rest <= -30) return minutes - 1;
    return minutes;
}

QString logDurationLabel(qint64 seconds) {
    // Minutes are written as the language writes them beside hours ("59 Min." in German).
    const auto minutesOnly = [](qint64 m) {
        return l10n::t("durationMinutesOnly", {{QStringLiteral("m"), QString::number(m)}});
    };
    // Zero and negative durations read as 0 minutes. Above that, leftover seconds are dropped, not
    // rounded: 3599 gives 59 minutes, 7500 gives 2 hours 5 minutes.
    if (seconds < 1) return minutesOnly(0);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    if (h == 0) return minutesOnly(m);
    if (m == 0) return l10n::t("logbookHoursOnly", {{QStringLiteral("h"), QString::number(h)}});
    return l10n::t("durationHoursMinutes",
                   {{QStringLiteral("h"), QString::number(h)}, {QStringLiteral("m"), QString::number(m)}});
}

// An FNV-1a hash of the id's UTF-8 bytes picks the colour, so an id keeps its colour without
// anything being stored. Reordering or resizing the palette would recolour existing entries.
QRgb catalogAccent(const QString &id) {
    static constexpr QRgb palette[6] = {0xFF14B8A6, 0xFF7C6FBF, 0xFF3B82F6,
                                        0xFFD97706, 0xFFDB2777, 0xFF059669};
    quint32 hash = 2166136261u;
    for (const char byte : id.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Read as signed, then widened to 64 bits before std::abs: the smallest 32-bit value has no
    // positive counterpart in 32 bits.
    const qint64 signedHash = qint32(hash);
    return palette[std::abs(signedHash) % 6];
}

// Lower case, trimmed, with each run of white space made one space. Queries, row texts and catalog
// names must all pass through here, or the plain contains() tests would miss.
QString normSearchText(const QString &text) {
    return text.toLower().simplified();
}

bool logbookNameBefore(const QString &a, const QString &b, bool az) {
    const int order = a.toLower().compare(b.toLower());
    // Strict in both directions: names that differ only in case come before neither, as a sort's
    // comparison requires.
    return az ? order < 0 : order > 0;
}

QString tabCountText(qint64 count) {
    return count >= 1000 ? QStringLiteral("999+") : QString::number(count);
}

// Unless the whole source is shared, both the owner and the user must be known; a dive with either
// missing counts as the user's own.
bool isSharedDive(const DiveListItem &dive, bool sharedSource, const std::optional<QString> &userId) {
    if (sharedSource) return true;
    return dive.ownerId && userId && *dive.ownerId != *userId;
}

// The query worked out once per keystroke.
struct LogbookDiveSearch::Prepared {
    QString q;
    std::optional<DepthQuery> depth;
    QSet<QString> catalogHits; // ids of entries whose name fits the query
    QStringList words;
    std::optional<int> year;
    std::optional<double> depthWithUnit;
    std::optional<qint64> minutes;
    // Answers per country code for this one query, filled in while rows are matched, so dives in
    // the same country cost one lookup. It is mutable because matching takes the query as const.
    mutable QHash<QString, bool> countries;
};

LogbookDiveSearch::LogbookDiveSearch(const QList<DiveListItem> &dives, const LogbookCatalog &catalog,
                                     const QList<BuddyFiche> &buddies, LogbookSearchContext context)
    : m_dives(dives)
    , m_catalog(catalog)
    , m_buddies(buddies)
    , m_instructorWord(l10n::t("validationInstructor"))
    , m_divemasterWord(l10n::t("validationDm"))
    , m_context(std::move(context)) {
    for (const CatalogGroup &entry : catalog.entries()) {
        const QString name = normSearchText(entry.name);
        // An empty name is contained in every query and would make its entry a hit each time.
        if (!name.isEmpty()) m_catalogNames << qMakePair(name, entry.id);
    }
}

// Builds at most `count` further rows, going on where the last call stopped: 250 dives at 100 a
// call take three calls. Rows are appended in the order of m_dives, so m_rows[i] describes
// m_dives[i], which filter relies on for its results.
bool LogbookDiveSearch::prepare(int count) const {
    if (m_rows.isEmpty()) m_rows.reserve(m_dives.size());
    const qsizetype end = std::min(m_dives.size(), m_rows.size() + qsizetype(std::max(count, 0)));
    for (qsizetype i = m_rows.size(); i < end; ++i)
        m_rows << buildRow(m_dives[i]);
    return prepared();
}

LogbookDiveSearch::Row LogbookDiveSearch::buildRow(const DiveListItem &dive) const {
    Row row;
    const QDateTime local = dive.startedAt.toLocal().toDateTime();
    QStringList parts;
    parts << dive.siteName.value_or(QString());
    // The number goes in bare and with a hash sign, so that both "12" and "#12" find dive 12.
    if (dive.number) parts << QString::number(*dive.number) << QStringLiteral("#%1").arg(*dive.number);
    parts << formatDate(local) << local.toString(QStringLiteral("yyyy-MM-dd"))
          << QString::number(local.date().year()) << dive.notes.value_or(QString());
    const auto category = m_catalog.categoryNameFor(dive);
    const auto trip = m_catalog.tripNameFor(dive);
    parts << category.value_or(QString()) << trip.value_or(QString());
    // A fixed word marks each dive that has a category, as another does for a trip, so typing that
    // word finds them.
    if (category) parts << QStringLiteral("categorie");
    if (trip) parts << QStringLiteral("trip");
    parts << dive.buddyNames;
    for (const QString &id : dive.buddyIds)
        for (const BuddyFiche &buddy : m_buddies) {
            if (buddy.id != id) continue;
            parts << buddy.name;
            if (buddy.email) parts << *buddy.email;
            if (buddy.city) parts << *buddy.city;
        }
    parts << dive.ownerName.value_or(QString());
    if (isSharedDive(dive, m_context.sharedSource, m_context.userId)) parts << m_context.accountName;
    parts << dive.instructorName.value_or(QString()) << dive.divemasterName.value_or(QString());
    if (dive.instructorName) parts << m_instructorWord;
    if (dive.divemasterName) parts << m_divemasterWord;
    if (dive.maxDepthM) {
        // A depth of 18.4 is found as "18m" and "18 m", besides the formatted texts.
        const QString whole = QString::number(std::llround(*dive.maxDepthM));
        parts << whole + QStringLiteral("m") << whole + QStringLiteral(" m")
              << formatDepth(dive.maxDepthM, false) << formatDepth(dive.maxDepthM, true);
    }
    if (const auto durationS = logbookDurationS(dive)) {
        const QString minutes = QString::number(roundedMinutes(*durationS));
        parts << minutes + QStringLiteral(" min") << minutes + QStringLiteral("min");
        row.minutes = roundedMinutes(*durationS);
    }
    row.text = normSearchText(parts.join(QLatin1Char(' ')));
    row.depth = dive.maxDepthM;
    row.year = local.date().year();
    row.country = dive.siteCountryCode.value_or(QString());
    // Taken through holds, so a dive that is merely listed by an entry is also found by that
    // entry's name.
    for (const CatalogGroup &entry : m_catalog.entries())
        if (m_catalog.holds(entry, dive)) row.catalogIds << entry.id;
    return row;
}

QList<int> LogbookDiveSearch::filter(const QString &query) const {
    QList<int> out;
    const QString q = normSearchText(query);
    out.reserve(m_dives.size());
    // An empty query keeps every dive and builds no rows.
    if (q.isEmpty()) {
        for (int i = 0; i < m_dives.size(); ++i)
            out << i;
        return out;
    }
    // Whatever earlier calls left undone is built now; the loop below runs over m_rows and would
    // miss dives without a row.
    prepare(int(m_dives.size()));
    Prepared prepared;
    prepared.q = q;
    prepared.depth = parseDepthQuery(q, m_context.imperial);
    if (!prepared.depth) {
        // Fits either way round: the name "red sea" is hit by "red" as well as by "red sea 2023".
        for (const auto &[name, id] : m_catalogNames)
            if (name.contains(q) || q.contains(name)) prepared.catalogHits.insert(id);
        const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A single word would only repeat the test on the whole query.
        if (words.size() > 1) prepared.words = words;
        static const QRegularExpression yearPattern(QStringLiteral("^(19|20)\\d\\d$"));
        if (yearPattern.match(q).hasMatch()) prepared.year = q.toInt();
        prepared.depthWithUnit = parseDepthWithUnit(q);
        static const QRegularExpression minutesPattern(QStringLiteral("^(\\d+)\\s*(min|minuut|minuten)$"));
        if (const auto m = minutesPattern.match(q); m.hasMatch())
            prepared.minutes = m.captured(1).toLongLong();
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (matchesPrepared(m_rows[i], prepared)) out << i;
    return out;
}

// The order matters. A depth query decides alone; otherwise catalog names, country and the whole
// text can each accept a row. After those, a depth with a unit or a year gives the final answer,
// so the tests below it are not reached.
bool LogbookDiveSearch::matchesPrepared(const Row &row, const Prepared &p) const {
    if (p.depth) return p.depth->accepts(row.depth);
    for (const QString &id : row.catalogIds)
        if (p.catalogHits.contains(id)) return true;
    if (!row.country.isEmpty()) {
        auto it = p.countries.constFind(row.country);
        if (it == p.countries.constEnd())
            it = p.countries.insert(row.country, countryCodeMatchesQuery(row.country, p.q));
        if (*it) return true;
    }
    if (row.text.contains(p.q)) return true;
    // A number with a length unit is a depth within a metre, never a pair of words.
    if (p.depthWithUnit) return row.depth && std::abs(*row.depth - *p.depthWithUnit) <= 1.0;
    if (!p.words.isEmpty() &&
        std::all_of(p.words.begin(), p.words.end(), [&](const QString &w) { return row.text.contains(w); }))
        return true;
    if (p.year) return row.year == *p.year;
    // Compared with the rounded minutes, so a dive of 44 minutes 40 seconds fits "45 min".
    if (p.minutes) return row.minutes && *row.minutes == *p.minutes;
    return false;
}
