/*
 * Turns search hits into what the palette shows and remembers: grouped rows, a short list of
 * suggestions, the title, subtitle and icon of a hit, and the stored recent searches. hitSubtitle
 * leads the wording: places go to placeSubtitle, sites combine placeLine with a source label.
 * Country and source names pass through one memo that empties itself when the language changes; it
 * has no lock, so the wording has to stay on one thread. Recent searches are written by
 * recentRecord and read by hitFromRecent, which must agree on the position of each field.
 */
#include "features/globe/search/globesearchrows.h"

#include "api/json/jsonfull.h"
#include "data/countries.h"
#include "l10n/uicopy.h"
#include "platform/preferences.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QVariantMap>

namespace globesearch {

namespace {

using l10n::t;

// Appends the hits that fit as indices into `hits`, in their own order. The header goes in with
// the first fitting hit, so an empty group leaves no header behind. A limit of 0 means no limit;
// with 3, the fourth fitting hit ends the scan.
template <typename Fits>
void searchAddGroup(QList<QPair<int, QString>> &rows, const QList<GlobeSearchHit> &hits, const char *headerKey,
                    Fits fits, int limit) {
    int taken = 0;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (!fits(hits[i])) continue;
        if (limit > 0 && taken >= limit) break;
        if (taken++ == 0) rows.append({-1, t(headerKey)});
        rows.append({int(i), QString()});
    }
}

// A place is turned away whatever its layer, so it cannot land in a logbook or catalog group. A
// hit without a layer matches none.
bool searchLayerIs(const GlobeSearchHit &hit, const char *layer) {
    return !hit.isPlace() && hit.layer == QLatin1String(layer);
}

bool searchSectionIs(const GlobeSearchHit &hit, const char *section) {
    return hit.section == QLatin1String(section);
}

// A keystroke writes thousands of rows naming a handful of countries and sources: their
// names are looked up once per language, not once per row.
struct SearchNameMemo {
    QString language;
    QHash<QString, QString> countries;
    QHash<QString, QString> sources;
    // Both maps hold words of one language, so they are emptied together when it changes.
    // `language` is set first and is also what searchCountryName asks the name for.
    void follow() {
        const QString now = UiCopy::boundLanguage();
        if (now == language) return;
        language = now;
        countries.clear();
        sources.clear();
    }
};

// The memo is reached through here so that follow() runs before each lookup; going around it could
// return names in the previous language.
SearchNameMemo &searchNames() {
    static SearchNameMemo memo;
    memo.follow();
    return memo;
}

QString searchCountryName(const std::optional<QString> &code) {
    if (!code) return {};
    SearchNameMemo &memo = searchNames();
    const auto known = memo.countries.constFind(*code);
    if (known != memo.countries.constEnd()) return *known;
    const WorldCountry *country = countryByCode(*code);
    // A code without a country is remembered as an empty name, which spares the next search for
    // it. Callers take empty as no name.
    const QString name = country ? country->nameFor(memo.language) : QString();
    // The map is emptied whole once it holds 257 names, which bounds it without tracking which are
    // in use.
    if (memo.countries.size() > 256) memo.countries.clear();
    memo.countries.insert(*code, name);
    return name;
}

// Fills a throwaway marker so that a hit gets its label from the same sourceLabel() as a marker. A
// hit without a layer counts as external.
QString searchSourceLabel(const GlobeSearchHit &hit) {
    GlobeMarker source;
    source.layer = hit.layer.value_or(QStringLiteral("external"));
    source.externalSource = hit.externalSource;
    source.buddyName = hit.buddyName;
    QString key = source.layer;
    // The separator keeps the fields apart: source "ab" with buddy "c" and source "a" with buddy
    // "bc" would otherwise share a key. A field newly given to the marker belongs in the key as
    // well.
    key += QChar(0x1f);
    key += hit.externalSource.value_or(QString());
    key += QChar(0x1f);
    key += hit.buddyName.value_or(QString());
    SearchNameMemo &memo = searchNames();
    const auto known = memo.sources.constFind(key);
    if (known != memo.sources.constEnd()) return *known;
    const QString label = source.sourceLabel();
    if (memo.sources.size() > 256) memo.sources.clear();
    memo.sources.insert(key, label);
    return label;
}

// The source is matched regardless of case and outer spaces. One that is not listed gets the
// general label, without a name.
QString searchOwnCatalogSource(const GlobeSearchHit &hit) {
    const QString source = hit.externalSource.value_or(QString()).trimmed().toLower();
    QString name;
    if (source == QLatin1String("marlofeen")) name = QStringLiteral("Marlofeen");
    else if (source == QLatin1String("opendivemap")) name = QStringLiteral("OpenDiveMap");
    else if (source == QLatin1String("opendeepmap")) name = QStringLiteral("OpenDeepMap");
    if (name.isEmpty()) return t("ownLogbookCatalog");
    return t("ownLogbookCatalogFrom", {{QStringLiteral("source"), name}});
}

using JsonValue = nlohmann::ordered_json;

// get<std::string>() throws on another type, so a value that is not a string becomes empty text
// instead.
QString searchText(const JsonValue &v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Undoes recentRecord's writing of a missing value as an empty string. Missing and empty are
// therefore the same after a reload.
std::optional<QString> searchOptional(const JsonValue &v) {
    const QString s = searchText(v);
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// A fraction is cut off, so 3.9 gives 3; a value that is no number gives 0.
qint64 searchInteger(const JsonValue &v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return qint64(v.get<double>());
    return 0;
}

} // namespace

// Section, layer and country play no part: a site listed as recent and again as popular is one
// entry. Two hits without a site id can still be equal.
bool sameEntry(const GlobeSearchHit &a, const GlobeSearchHit &b) {
    return a.kind == b.kind && a.label == b.label && a.siteId == b.siteId;
}

QList<GlobeSearchRow> rowsFor(const QList<GlobeSearchHit> &hits, bool emptyQuery) {
    QList<GlobeSearchRow> rows;
    for (const auto &[hit, header] : rowIndicesFor(hits, emptyQuery))
        rows << (hit < 0 ? GlobeSearchRow{std::nullopt, header} : GlobeSearchRow{hits[hit], {}});
    return rows;
}

// Each group scans the whole list on its own, so the order of the calls is the order on screen,
// and a hit that fits no group gets no row. An index of -1 marks a header.
QList<QPair<int, QString>> rowIndicesFor(const QList<GlobeSearchHit> &hits, bool emptyQuery) {
    QList<QPair<int, QString>> rows;
    if (hits.isEmpty()) return rows;
    if (emptyQuery) {
        searchAddGroup(rows, hits, "recentSearches", [](const auto &h) { return searchSectionIs(h, "recent"); }, 3);
        searchAddGroup(rows, hits, "yourLastDiveArea", [](const auto &h) { return searchSectionIs(h, "last"); }, 0);
        searchAddGroup(rows, hits, "nearYou", [](const auto &h) { return searchSectionIs(h, "nearby"); }, 0);
        searchAddGroup(rows, hits, "popularDestinations", [](const auto &h) { return searchSectionIs(h, "popular"); },
                       0);
        return rows;
    }
    // With a query the section is ignored; layer and kind decide the group.
    searchAddGroup(rows, hits, "ownLogbook", [](const auto &h) { return searchLayerIs(h, "own"); }, 0);
    searchAddGroup(rows, hits, "catalog", [](const auto &h) { return searchLayerIs(h, "external"); }, 0);
    searchAddGroup(rows, hits, "areas", [](const auto &h) { return h.isPlace(); }, 4);
    searchAddGroup(rows, hits, "logbookSchools", [](const auto &h) { return h.kind == QLatin1String("operator"); }, 3);
    searchAddGroup(rows, hits, "buddy", [](const auto &h) { return searchLayerIs(h, "other"); }, 0);
    return rows;
}

// Freeing a long list means freeing the strings of its hits, so above 256 the pool does it. That
// helps only if the caller moved its list in: another copy would keep the data alive. Shorter
// lists are freed along with the parameter.
void releaseAside(QList<GlobeSearchHit> hits) {
    if (hits.size() > 256)
        QThreadPool::globalInstance()->start([gone = std::move(hits)]() mutable { gone = {}; });
}

// Fills up to 8 places in order of preference: previews first, then site hits, then popular hits
// and places with a photo.
QList<GlobeSearchHit> suggestionHits(const QList<GlobeSearchHit> &hits) {
    constexpr qsizetype kept = 8;
    QList<GlobeSearchHit> out;
    QSet<QString> seen;
    // Collecting only appends, so it may stop once the strip is full.
    const auto collect = [&](const GlobeSearchHit &hit) {
        if (out.size() >= kept) return;
        // A site found in a preview and again among the hits is taken once, by its id. Without an
        // id the kind, label and country form the key, as in "operator:Blue Reef:NL".
        const QString key = hit.siteId ? *hit.siteId
                                       : hit.kind + QLatin1Char(':') + hit.label + QLatin1Char(':') +
                                             hit.countryCode.value_or(QString());
        if (seen.contains(key)) return;
        seen.insert(key);
        out << hit;
    };
    for (qsizetype i = 0; i < hits.size() && out.size() < kept; ++i)
        for (const GlobeSearchHit &preview : hits[i].preview)
            collect(preview);
    for (qsizetype i = 0; i < hits.size() && out.size() < kept; ++i)
        if (hits[i].kind == QLatin1String("site")) collect(hits[i]);
    // The last group is only a filler: with 3 collected it may add up to 5 more, with 4 it adds
    // none.
    if (out.size() < 4)
        for (const GlobeSearchHit &hit : hits)
            if (hit.section == QLatin1String("popular") ||
                (hit.isPlace() && hit.photoUrl && !hit.photoUrl->isEmpty()))
                collect(hit);
    return out;
}

// Gives region and country, and reads the subtitle only when the hit has neither.
QString placeLine(const GlobeSearchHit &hit) {
    const QString region = hit.region.value_or(QString()).trimmed();
    QString country = searchCountryName(hit.countryCode);
    // A code without a known name is shown itself, in capitals.
    if (country.isEmpty()) country = hit.countryCode.value_or(QString()).trimmed().toUpper();
    QStringList parts;
    if (!region.isEmpty()) parts << region;
    // A region named like its country is not written twice.
    if (!country.isEmpty() && country.compare(region, Qt::CaseInsensitive) != 0) parts << country;
    if (!parts.isEmpty()) return parts.join(QStringLiteral(" · "));
    static const QSet<QString> sourceWords{QStringLiteral("catalogus"),     QStringLiteral("catalog"),
                                           QStringLiteral("marlofeen"),     QStringLiteral("opendivemap"),
                                           QStringLiteral("opendeepmap"),   QStringLiteral("eigen logboek"),
                                           QStringLiteral("own logbook"),   QStringLiteral("buddy")};
    QStringList kept;
    // "Catalogus · Zeeland · Nederland · 12 m" gives "Zeeland · Nederland": source words are
    // skipped, as hitSubtitle adds the source itself, and two pieces are enough.
    for (const QString &piece : hit.subtitle.value_or(QString()).split(QStringLiteral(" · "))) {
        const QString p = piece.trimmed();
        const QString lower = p.toLower();
        if (p.isEmpty() || sourceWords.contains(lower) || lower.startsWith(QLatin1String("catalogus"))) continue;
        kept << p;
        if (kept.size() == 2) break;
    }
    return kept.join(QStringLiteral(" · "));
}

// Also decides whether a row gets a catalogKey in GlobeSearchRowModel, so a change here affects
// more than the wording.
bool isOwnCatalog(const GlobeSearchHit &hit) {
    return hit.kind == QLatin1String("site") && hit.catalog && hit.layer == QLatin1String("own");
}

QString siteCountText(qint64 count) {
    return QString::number(count) + QLatin1Char(' ') + t(count == 1 ? "diveSiteOne" : "diveSiteMany");
}

// Builds the line anew in the current language, from the hit's numbers or else from those found in
// its Dutch subtitle. "12 duiklocaties · Nederland" without a siteCount becomes the count text for
// 12, followed by the country's name in that language.
QString placeSubtitle(const GlobeSearchHit &hit) {
    const QString text = hit.subtitle.value_or(QString()).trimmed();
    const QString country = searchCountryName(hit.countryCode);
    const QStringList pieces = text.split(QStringLiteral(" · "));
    QString tail = pieces.size() >= 2 ? pieces.last().trimmed() : QString();
    // The looked-up country name replaces the subtitle's last piece, which stays in the language
    // it was written in.
    if (!country.isEmpty()) tail = country;
    std::optional<qint64> distance = hit.nearbyKm;
    if (!distance) {
        // "Geen locaties binnen 25 km" gives a distance of 25. It is tried only when the hit
        // brings no distance of its own.
        static const QRegularExpression none(QStringLiteral("^Geen (?:duik)?locaties binnen (\\d+) km"));
        const auto m = none.match(text);
        if (m.hasMatch()) distance = m.captured(1).toLongLong();
    }
    bool showTail = hit.placeKind != QLatin1String("country");
    QString count;
    // A known count wins, even when a distance is present.
    if (hit.siteCount >= 1) {
        count = siteCountText(hit.siteCount);
    } else if (!distance) {
        static const QRegularExpression some(QStringLiteral("^(\\d+) duiklocaties?"));
        static const QRegularExpression noneHere(QStringLiteral("^Geen (?:duik)?locaties in dit gebied"));
        const auto m = some.match(text);
        if (m.hasMatch()) count = siteCountText(m.captured(1).toLongLong());
        else if (noneHere.match(text).hasMatch()) count = t("noSites");
        else return text;
    } else {
        count = t("noSitesWithinKm", {{QStringLiteral("km"), QString::number(*distance)}});
        // A country shows no tail behind a count, but it does behind a distance.
        showTail = true;
    }
    return showTail && !tail.isEmpty() ? count + QStringLiteral(" · ") + tail : count;
}

// The operator test comes first, so a school keeps its own subtitle and does not reach the place
// or site wording.
QString hitSubtitle(const GlobeSearchHit &hit) {
    if (hit.kind == QLatin1String("operator")) {
        const QString s = hit.subtitle.value_or(QString()).trimmed();
        return s.isEmpty() ? t("school") : s;
    }
    if (hit.isPlace()) return placeSubtitle(hit);
    const QString line = placeLine(hit);
    const QString source = isOwnCatalog(hit) ? searchOwnCatalogSource(hit) : searchSourceLabel(hit);
    // The source is left out when the line already contains it, compared with case.
    if (!line.isEmpty())
        return !source.isEmpty() && !line.contains(source) ? line + QStringLiteral(" · ") + source : line;
    if (!source.isEmpty()) return source;
    return hit.subtitle.value_or(QString()).trimmed();
}

QString titleOf(const GlobeSearchHit &hit) {
    return localizedPlaceLabel(hit.countryCode.value_or(QString()), hit.label, hit.placeKind.value_or(QString()));
}

QString leadingIcon(const GlobeSearchHit &hit) {
    if (hit.kind == QLatin1String("operator")) return QStringLiteral("store");
    if (hit.isPlace()) return hit.placeKind == QLatin1String("city") ? QStringLiteral("city") : QStringLiteral("globe");
    return QStringLiteral("flag");
}

// Writes 14 values by position, 0 for the kind up to 13 for the photo. A new field can only go at
// the end, since stored records are read by these positions.
QString recentRecord(const GlobeSearchHit &hit) {
    const auto text = [](const std::optional<QString> &v) { return v.value_or(QString()).toStdString(); };
    JsonValue record = JsonValue::array();
    record.push_back(hit.kind.toStdString());
    record.push_back(text(hit.placeKind));
    record.push_back(text(hit.siteId));
    record.push_back(text(hit.layer));
    record.push_back(hit.label.toStdString());
    record.push_back(text(hit.subtitle));
    record.push_back(hit.position.latitude);
    record.push_back(hit.position.longitude);
    record.push_back(hit.bbox.toStdString());
    record.push_back(text(hit.countryCode));
    record.push_back(text(hit.region));
    record.push_back(hit.siteCount);
    record.push_back(hit.diveCount);
    record.push_back(text(hit.photoUrl));
    return QString::fromStdString(record.dump());
}

std::optional<GlobeSearchHit> hitFromRecent(const QString &record) {
    // With exceptions off, text that is not JSON gives a discarded value, which is no array and so
    // ends at the next check.
    const JsonValue r = JsonValue::parse(record.toStdString(), nullptr, false);
    // The first 12 values, up to siteCount, are required. diveCount and the photo are read only
    // when the record is long enough.
    if (!r.is_array() || r.size() < 12) return std::nullopt;
    // A record without a numeric position is refused whole, while other values of the wrong type
    // fall back to empty or 0.
    if (!r[6].is_number() || !r[7].is_number()) return std::nullopt;
    GlobeSearchHit hit;
    hit.kind = searchText(r[0]);
    hit.placeKind = searchOptional(r[1]);
    hit.siteId = searchOptional(r[2]);
    hit.layer = searchOptional(r[3]);
    hit.label = searchText(r[4]);
    hit.subtitle = searchOptional(r[5]);
    hit.position = GeoPosition{r[6].get<double>(), r[7].get<double>()};
    hit.bbox = searchText(r[8]);
    hit.countryCode = searchOptional(r[9]);
    hit.region = searchOptional(r[10]);
    hit.siteCount = searchInteger(r[11]);
    hit.diveCount = r.size() >= 13 ? searchInteger(r[12]) : 0;
    if (r.size() >= 14) hit.photoUrl = searchOptional(r[13]);
    hit.section = QStringLiteral("recent");
    return hit;
}

QList<GlobeSearchHit> loadRecent(const platform::Preferences &prefs, const QString &userId) {
    QList<GlobeSearchHit> out;
    if (userId.isEmpty()) return out;
    const QVariantMap byUser = prefs.value(QStringLiteral("globe_search_recent")).toMap();
    // The stored string list is read as variants. Entries of another type or that cannot be read
    // are skipped one by one, so one bad record does not lose the rest.
    for (const QVariant &record : byUser.value(userId).toList())
        if (record.typeId() == QMetaType::QString)
            if (auto hit = hitFromRecent(record.toString())) out << *hit;
    if (out.size() > recentCap) out.resize(recentCap);
    return out;
}

// The whole map is read and written back with one user's list replaced, so the lists of other
// users survive. Nothing is cut here; rememberedList does that.
void storeRecent(platform::Preferences &prefs, const QString &userId, const QList<GlobeSearchHit> &hits) {
    if (userId.isEmpty()) return;
    QVariantMap byUser = prefs.value(QStringLiteral("globe_search_recent")).toMap();
    QStringList records;
    for (const GlobeSearchHit &hit : hits)
        records << recentRecord(hit);
    byUser.insert(userId, records);
    prefs.setValue(QStringLiteral("globe_search_recent"), byUser);
}

// Copies just the fields recentRecord stores, so the list in memory holds no more than a reload
// would bring back. Previews and distance are left out.
QList<GlobeSearchHit> rememberedList(const GlobeSearchHit &hit, const QList<GlobeSearchHit> &recent) {
    GlobeSearchHit copy;
    copy.kind = hit.kind;
    copy.placeKind = hit.placeKind;
    copy.siteId = hit.siteId;
    copy.layer = hit.layer;
    copy.label = hit.label;
    copy.subtitle = hit.subtitle;
    copy.position = hit.position;
    copy.bbox = hit.bbox;
    copy.countryCode = hit.countryCode;
    copy.region = hit.region;
    copy.siteCount = hit.siteCount;
    copy.diveCount = hit.diveCount;
    copy.photoUrl = hit.photoUrl;
    copy.section = QStringLiteral("recent");
    // The chosen hit goes first and its older copy is dropped: choosing B from A, B, C gives B, A,
    // C. Cutting at the cap then loses the oldest.
    QList<GlobeSearchHit> out{copy};
    for (const GlobeSearchHit &old : recent)
        if (!(old.label == copy.label && old.kind == copy.kind && old.siteId == copy.siteId)) out << old;
    if (out.size() > recentCap) out.resize(recentCap);
    return out;
}

} // namespace globesearch
