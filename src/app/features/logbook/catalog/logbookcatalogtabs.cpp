/*
 * Turns the logbook's catalogue groups, dives and dive schools into three searchable, sorted
 * shelves of rows, and runs the actions offered on those rows. Incoming data, search text, sort
 * direction and language changes mark shelves dirty; the shown shelf is rebuilt at once, a hidden
 * one when it is shown or counted. A rebuild stores indexes into the source lists, so those
 * indexes may be read only after the dirty flag has been checked. Deletes and conversions first
 * record a pending question, then run as detached coroutines once confirmed. After a successful
 * change the page is reloaded through a callback, which is expected to feed fresh data back in.
 */
#include "features/logbook/catalog/logbookcatalogtabs.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QPointer>
#include <algorithm>

using l10n::t;

namespace {

// How many of a category's dives its row names.
constexpr int kCatalogNamedDives = 4;

// The three shelf models share these roles, so a role added here also needs a default in
// catalogTabRow.
QList<QByteArray> catalogTabRoles() {
    return {"key", "kind", "itemId", "title", "subtitle", "coverUrl", "locked", "shared", "rating", "picked"};
}

// Fills each role with a neutral default; rebuild then overwrites what applies to the shelf, such
// as the cover for trips or the rating for schools.
QVariantMap catalogTabRow(const QString &key, const QString &kind, const QString &id, const QString &title,
                          const QString &subtitle) {
    return {{QStringLiteral("key"), key},           {QStringLiteral("kind"), kind},
            {QStringLiteral("itemId"), id},         {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("coverUrl"), QString()},
            {QStringLiteral("locked"), false},      {QStringLiteral("shared"), false},
            {QStringLiteral("rating"), QString()}, {QStringLiteral("picked"), false}};
}

bool catalogIsTrip(const CatalogGroup &group) { return group.kind == QLatin1String("trip"); }

// A blank or missing site name falls back to the numbered label. Trimming that label removes the
// space left at its edge when the dive has no number either.
QString catalogDiveLabel(const DiveListItem &dive) {
    const QString site = dive.siteName.value_or(QString()).trimmed();
    if (!site.isEmpty()) return site;
    return t("diveNumberLabel", {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

// Both ends are converted to local time before their days are compared, so a trip that starts and
// ends on the same local day shows one date instead of a range. Without a start the result is
// empty, even if an end is known.
QString catalogTripDates(const CatalogGroup &trip) {
    if (!trip.startedOn) return QString();
    const QDateTime start = trip.startedOn->toLocal().toDateTime();
    if (!trip.endedOn) return formatDate(start);
    const QDateTime end = trip.endedOn->toLocal().toDateTime();
    if (end.date() == start.date()) return formatDate(start);
    return formatDate(start) + QStringLiteral(" \u2013 ") + formatDate(end);
}

} // namespace

LogbookCatalogTabs::LogbookCatalogTabs(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_categoryRows(new KeyedListModel("key", catalogTabRoles(), this))
    , m_tripRows(new KeyedListModel("key", catalogTabRoles(), this))
    , m_schoolRows(new KeyedListModel("key", catalogTabRoles(), this)) {
    setFailureKey("errSchoolsLoad");
}

// Asks the session function on each call, so a changed token is picked up. An empty string stands
// for both no session function and no access token, and callers treat it as not being allowed to
// act.
QString LogbookCatalogTabs::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

// Subtitles are stored in the rows as translated text, so each shelf has to be rebuilt in the new
// language; an open question has its title and body read again.
void LogbookCatalogTabs::retranslate() {
    for (bool &dirty : m_dirty)
        dirty = true;
    rebuildShown();
    Q_EMIT confirmChanged();
}

// Replaces everything that depends on the dives and entries together: the id index, the search and
// the two group shelves. The search must be built from the same dive list, because rebuild uses
// the positions it returns as indexes into m_source.dives.
void LogbookCatalogTabs::setSource(Source source) {
    m_source = std::move(source);
    m_diveIndex.clear();
    for (int i = 0; i < m_source.dives.size(); ++i)
        m_diveIndex.insert(m_source.dives[i].id, i);
    // The flag is cleared on a copy, so m_source.context keeps its own value.
    LogbookSearchContext context = m_source.context;
    context.sharedSource = false;
    m_diveSearch = LogbookDiveSearch(m_source.dives, LogbookCatalog(m_source.entries), m_source.buddies,
                                     std::move(context));
    // The old visible indexes point into the replaced entries, so both shelves must be dirty
    // before anything reads them.
    m_dirty[categoriesShelf] = m_dirty[tripsShelf] = true;
    rebuildShown();
}

void LogbookCatalogTabs::setSchools(QList<DiveSchool> schools) {
    m_schools = std::move(schools);
    m_dirty[schoolsShelf] = true;
    rebuildShown();
}

void LogbookCatalogTabs::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    for (bool &dirty : m_dirty)
        dirty = true;
    rebuildShown();
}

// No rows change here, but emptyText and countText depend on the loading flag, so their readers
// still have to be told.
void LogbookCatalogTabs::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    Q_EMIT rowsChanged();
}

// Only school rows carry the picked state, so the category and trip shelves stay valid.
void LogbookCatalogTabs::setPicked(const QString &picked) {
    if (picked == m_picked) return;
    m_picked = picked;
    m_dirty[schoolsShelf] = true;
    rebuildShown();
}

void LogbookCatalogTabs::setShownShelf(std::optional<Shelf> shelf) {
    m_shown = shelf;
    rebuildShown();
}

// Does nothing when no shelf is shown or the shown one is up to date. Hidden shelves keep their
// dirty flag, which saves rebuilding three lists on each typed letter.
void LogbookCatalogTabs::rebuildShown() {
    if (m_shown && m_dirty[*m_shown]) rebuild(*m_shown);
}

void LogbookCatalogTabs::setAZ(bool az) {
    if (az == m_az) return;
    m_az = az;
    for (bool &dirty : m_dirty)
        dirty = true;
    rebuildShown();
}

// A dive belongs to the group through its category id, its trip id or the group's own id list. One
// test covers all three, so a dive linked in several ways is added once, and the result keeps the
// order of the source dives.
QList<DiveListItem> LogbookCatalogTabs::divesOf(const CatalogGroup &group) const {
    const QSet<QString> listed(group.diveIds.begin(), group.diveIds.end());
    QList<DiveListItem> out;
    for (const DiveListItem &dive : m_source.dives)
        if (dive.categoryId == group.id || dive.tripId == group.id || listed.contains(dive.id)) out << dive;
    return out;
}

// Counts the dives held here and falls back to the group's stored count only when there are none.
// With a stored count of 12, three dives found here give 3, while none found here give 12.
qint64 LogbookCatalogTabs::diveCountOf(const CatalogGroup &group) const {
    const qint64 here = divesOf(group).size();
    return here > 0 ? here : group.diveCount;
}

// The pointer leads into m_source.entries and is valid only until setSource replaces them; copy
// the group before any co_await.
const CatalogGroup *LogbookCatalogTabs::groupOf(const QString &id) const {
    for (const CatalogGroup &g : m_source.entries)
        if (g.id == id) return &g;
    return nullptr;
}

const DiveSchool *LogbookCatalogTabs::schoolOf(const QString &id) const {
    for (const DiveSchool &s : m_schools)
        if (s.id == id) return &s;
    return nullptr;
}

// Expects a query already passed through normSearchText, and matchingDives as indexes into
// m_source.dives. A group matches by its name or through one matching dive that belongs to it.
bool LogbookCatalogTabs::groupMatches(const CatalogGroup &group, const QString &query,
                                      const QSet<int> &matchingDives) const {
    if (query.isEmpty()) return true;
    if (normSearchText(group.name).contains(query)) return true;
    // Typing part of the word itself, such as "cat", keeps all the categories in the list; trips
    // are left out of this rule.
    if (!catalogIsTrip(group) && QStringLiteral("category").contains(query)) return true;
    const QSet<QString> listed(group.diveIds.begin(), group.diveIds.end());
    for (const int i : matchingDives) {
        const DiveListItem &dive = m_source.dives[i];
        if (dive.categoryId == group.id || dive.tripId == group.id || listed.contains(dive.id)) return true;
    }
    return false;
}

bool LogbookCatalogTabs::schoolMatches(const DiveSchool &school, const QString &query) const {
    if (query.isEmpty()) return true;
    // The fields are joined with spaces into one text, so a query can run from the end of the name
    // into the city. Missing fields count as empty.
    const QString text = QStringList{school.name, school.city.value_or(QString()), school.country.value_or(QString()),
                                     school.agencyNumber.value_or(QString()), school.email.value_or(QString())}
                             .join(QLatin1Char(' '))
                             .toLower();
    if (text.contains(query)) return true;
    // When the text does not match, a country code worked out from the country and address gets a
    // second chance against the query.
    const auto code = countryCodeFromText(school.country.value_or(QString()), school.address.value_or(QString()));
    return code && countryCodeMatchesQuery(*code, query);
}

// Joins the parts with middle dots. For six dives held here it gives the count label for 6, the
// first four dive names separated by commas, then an ellipsis as a part of its own. When only the
// stored count is known, no names follow it. The locked, not printed and hidden marks come last.
QString LogbookCatalogTabs::groupSubtitle(const CatalogGroup &group) const {
    const QList<DiveListItem> dives = divesOf(group);
    QStringList parts;
    parts << UiCopy::diveCountLabel(dives.isEmpty() ? group.diveCount : dives.size());
    if (!dives.isEmpty()) {
        QStringList labels;
        for (int i = 0; i < std::min<qsizetype>(kCatalogNamedDives, dives.size()); ++i)
            labels << catalogDiveLabel(dives[i]);
        parts << labels.join(QStringLiteral(", "));
        if (dives.size() > kCatalogNamedDives) parts << QStringLiteral("\u2026");
    }
    if (group.locked) parts << t("locked");
    if (!group.printable) parts << t("doNotPrint");
    if (!group.displayed) parts << t("categoryHidden");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString LogbookCatalogTabs::tripSubtitle(const CatalogGroup &group) const {
    QString line = t("slideshowTripDives", {{QStringLiteral("count"), QString::number(diveCountOf(group))}});
    const QString dates = catalogTripDates(group);
    if (!dates.isEmpty()) line += QStringLiteral(" \u00B7 ") + dates;
    return line;
}

// Takes the first non-blank photo in source dive order; an empty string means the trip has no
// cover.
QString LogbookCatalogTabs::tripCover(const CatalogGroup &group) const {
    for (const DiveListItem &dive : divesOf(group)) {
        const QString photo = dive.photoUrl.value_or(QString()).trimmed();
        if (!photo.isEmpty()) return photo;
    }
    return QString();
}

void LogbookCatalogTabs::rebuild(Shelf shelf) {
    // Cleared before rowsChanged is emitted: a listener that asks for the count would otherwise
    // find the shelf still dirty and start another rebuild from inside this one.
    m_dirty[shelf] = false;
    const QString q = normSearchText(m_search);
    QList<int> &visible = m_visible[shelf];
    visible.clear();
    QList<QVariantMap> rows;
    if (shelf == schoolsShelf) {
        for (int i = 0; i < m_schools.size(); ++i)
            if (schoolMatches(m_schools[i], q)) visible << i;
        // The sort moves indexes, not schools, so the source list keeps its order. Being stable,
        // it leaves names that compare equal in that order too.
        std::stable_sort(visible.begin(), visible.end(), [this](int a, int b) {
            return logbookNameBefore(m_schools[a].name, m_schools[b].name, m_az);
        });
        for (const int i : visible) {
            const DiveSchool &s = m_schools[i];
            QVariantMap row = catalogTabRow(QStringLiteral("logbook-operator-") + s.id, QStringLiteral("operator"), s.id,
                                            s.name, s.subtitle());
            // A rating of 4 becomes "4/5"; a missing or zero rating keeps the empty default.
            if (s.rating && *s.rating > 0) row[QStringLiteral("rating")] = QStringLiteral("%1/5").arg(*s.rating);
            // The page's pick is one string of kind and id, so a pick of another kind never tints
            // a school, even if the ids are equal.
            row[QStringLiteral("picked")] = m_picked == QStringLiteral("operator:") + s.id;
            rows << row;
        }
        m_schoolRows->setRows(rows);
        Q_EMIT rowsChanged();
        return;
    }
    const bool trips = shelf == tripsShelf;
    QSet<int> matching;
    // The dive search runs once per rebuild and its result is turned into a set that all the
    // groups share. With an empty query it is skipped, since groupMatches then accepts each group
    // without looking at dives.
    if (!q.isEmpty()) {
        const QList<int> found = m_diveSearch.filter(m_search);
        matching = QSet<int>(found.begin(), found.end());
    }
    for (int i = 0; i < m_source.entries.size(); ++i) {
        const CatalogGroup &g = m_source.entries[i];
        // Trips and categories live in the same entries list, and this comparison sends each entry
        // to exactly one of the two shelves.
        if (catalogIsTrip(g) == trips && groupMatches(g, q, matching)) visible << i;
    }
    std::stable_sort(visible.begin(), visible.end(), [this, shelf](int a, int b) {
        return logbookNameBefore(m_source.entries[a].name, m_source.entries[b].name, m_az);
    });
    for (const int i : visible) {
        const CatalogGroup &g = m_source.entries[i];
        QVariantMap row =
            trips ? catalogTabRow(QStringLiteral("logbook-trip-") + g.id, QStringLiteral("trip"), g.id, g.name,
                                  tripSubtitle(g))
                  : catalogTabRow(QStringLiteral("logbook-category-") + g.id, QStringLiteral("category"), g.id, g.name,
                                  groupSubtitle(g));
        row[QStringLiteral("locked")] = g.locked;
        row[QStringLiteral("shared")] = g.shared;
        if (trips) row[QStringLiteral("coverUrl")] = tripCover(g);
        rows << row;
    }
    (trips ? m_tripRows : m_categoryRows)->setRows(rows);
    Q_EMIT rowsChanged();
}

// Brings a dirty shelf up to date before counting, so the number is right for hidden shelves as
// well. The method is const, yet it may replace the model's rows and emit rowsChanged.
qsizetype LogbookCatalogTabs::visibleCount(Shelf shelf) const {
    if (m_dirty[shelf]) const_cast<LogbookCatalogTabs *>(this)->rebuild(shelf);
    return m_visible[shelf].size();
}

// The order of the tests matters. An empty source stays silent while loading and afterwards gets
// the plain "none yet" text; a source with entries gets the text naming the query only when the
// filter leaves nothing visible.
QString LogbookCatalogTabs::emptyText(Shelf shelf) const {
    // Counts the unfiltered entries, which is what tells an empty shelf from a search without
    // hits.
    qsizetype source = 0;
    if (shelf == schoolsShelf) {
        source = m_schools.size();
    } else {
        for (const CatalogGroup &g : m_source.entries)
            if (catalogIsTrip(g) == (shelf == tripsShelf)) ++source;
    }
    if (source == 0 && m_loading) return QString();
    const char *empty = shelf == schoolsShelf ? "logbookNoSchools" : shelf == tripsShelf ? "logbookNoTrips" : "logbookNoCats";
    if (source == 0) return t(empty);
    if (visibleCount(shelf) > 0) return QString();
    const char *none = shelf == schoolsShelf ? "logbookNoneSchoolsFor"
                       : shelf == tripsShelf ? "logbookNoneTripsFor"
                                             : "logbookNoneCatsFor";
    return t(none, {{QStringLiteral("query"), m_search.trimmed()}});
}

QString LogbookCatalogTabs::countText(Shelf shelf) const {
    // Blank only while nothing at all has arrived; during a later reload the count of the data
    // already held stays up.
    if (m_loading && m_source.entries.isEmpty() && m_schools.isEmpty()) return QString();
    return tabCountText(visibleCount(shelf));
}

QList<CatalogGroup> LogbookCatalogTabs::visibleCategories() const {
    QList<CatalogGroup> out;
    // Called for its side effect: it rebuilds a dirty shelf, so the indexes read below fit the
    // current entries. The trip and school versions rely on the same step.
    visibleCount(categoriesShelf);
    for (const int i : m_visible[categoriesShelf])
        out << m_source.entries[i];
    return out;
}

QList<CatalogGroup> LogbookCatalogTabs::visibleTrips() const {
    QList<CatalogGroup> out;
    visibleCount(tripsShelf);
    for (const int i : m_visible[tripsShelf])
        out << m_source.entries[i];
    return out;
}

QList<DiveSchool> LogbookCatalogTabs::visibleSchools() const {
    QList<DiveSchool> out;
    visibleCount(schoolsShelf);
    for (const int i : m_visible[schoolsShelf])
        out << m_schools[i];
    return out;
}

// Returns true when the list was applied, when a failure was reported, or when there is no api to
// ask; false means the load ended with neither. A failure leaves the schools already held in
// place.
QCoro::Task<bool> LogbookCatalogTabs::loadSchools(QString accessToken) {
    if (!m_services.api) co_return true;
    bool failed = false;
    // The callback only notes the failure. It refers to a local of this coroutine, which stays
    // alive in the coroutine's frame during the co_await below.
    RunStyle quiet{false, nullptr, [&failed](const QString &) { failed = true; }};
    QCoro::Task<QList<DiveSchool>> task = m_services.api->listDiveSchools(accessToken);
    std::function<void(QList<DiveSchool>)> apply = [this](QList<DiveSchool> schools) { setSchools(std::move(schools)); };
    const bool applied = co_await load(m_schoolsLane, std::move(task), std::move(apply), std::move(quiet));
    co_return applied || failed;
}

// The row number counts within the shown shelf's model. It is checked against the rows and turned
// into an item id, which the open methods look up again in the source.
void LogbookCatalogTabs::activate(int row) {
    if (!m_shown) return;
    const KeyedListModel *model = *m_shown == schoolsShelf ? m_schoolRows
                                  : *m_shown == tripsShelf  ? m_tripRows
                                                            : m_categoryRows;
    if (row < 0 || row >= model->rows().size()) return;
    const QString id = model->rows().at(row).value(QStringLiteral("itemId")).toString();
    if (*m_shown == schoolsShelf) openSchool(id);
    else if (*m_shown == tripsShelf) openTrip(id);
    else openCategory(id);
}

void LogbookCatalogTabs::openCategory(const QString &id) {
    if (const CatalogGroup *g = groupOf(id)) Q_EMIT categoryChosen(g->name);
}

void LogbookCatalogTabs::openTrip(const QString &id) {
    openTripNow(id);
}

// True means the dossier was started, not that it has been closed or shown successfully. False
// means the id is unknown or no dossier screen is installed.
bool LogbookCatalogTabs::openTripNow(const QString &id) {
    const CatalogGroup *g = groupOf(id);
    if (!g || !m_services.screens.openTripDossier) return false;
    // The page neither waits for the dossier nor reloads after it.
    runDetached(m_services.screens.openTripDossier(*g, m_source.dives), "trip dossier from the logbook");
    return true;
}

// Picks the row before opening the editor, so the school is marked while its editor is up. Without
// a pickRow callback the editor still opens.
void LogbookCatalogTabs::openSchool(const QString &id) {
    if (!schoolOf(id)) return;
    if (m_services.pickRow) m_services.pickRow(QStringLiteral("operator"), id);
    editSchool(id);
}

void LogbookCatalogTabs::slideshow(const QString &groupId) {
    const CatalogGroup *g = groupOf(groupId);
    if (!g || !m_services.screens.openSlideshow) return;
    // Exactly one of the two ids is set, depending on the kind of group; the group's own dive list
    // goes along in both cases.
    SlideshowOpening opening;
    if (catalogIsTrip(*g)) opening.tripId = g->id;
    else opening.categoryId = g->id;
    opening.catalogDiveIds = g->diveIds;
    opening.title = g->name;
    runDetached(m_services.screens.openSlideshow(std::move(opening)), "slideshow from the logbook");
}

void LogbookCatalogTabs::editGroup(const QString &groupId) {
    const CatalogGroup *g = groupOf(groupId);
    // A shared group cannot be edited from here; a locked one is not held back at this point.
    if (!g || g->shared) return;
    const auto &editor = catalogIsTrip(*g) ? m_services.screens.editTrip : m_services.screens.editCategory;
    if (!editor) return;
    runDetached(afterEditor(editor(*g), true), "catalogue editor from the logbook");
}

void LogbookCatalogTabs::editSchool(const QString &id) {
    const DiveSchool *s = schoolOf(id);
    if (!s || !m_services.screens.editOperator) return;
    runDetached(afterEditor(m_services.screens.editOperator(*s), false), "operator editor from the logbook");
}

// Reloads only after a saved edit: an empty result from whileOpen and an answer of false both end
// here. The globe flag is true for trips and categories and false for schools.
QCoro::Task<> LogbookCatalogTabs::afterEditor(QCoro::Task<bool> editor, bool globe) {
    const std::optional<bool> saved = co_await whileOpen(std::move(editor));
    if (!saved || !*saved) co_return;
    co_await reloadAll(globe);
}

// The globe reload is a plain call and is started first; only the page reload is awaited, so
// callers resume once the page's task has finished.
QCoro::Task<> LogbookCatalogTabs::reloadAll(bool globe) {
    if (globe && m_services.globeReload) m_services.globeReload();
    if (m_services.reloadPage) co_await m_services.reloadPage();
}

// Kind and target together are the whole pending question, and a new one replaces the old. Two
// empty strings mean that nothing is being asked.
void LogbookCatalogTabs::ask(const QString &kind, const QString &target) {
    m_confirmKind = kind;
    m_confirmTarget = target;
    Q_EMIT confirmChanged();
}

// Needs a token and a group that is neither locked nor shared; otherwise no question appears.
void LogbookCatalogTabs::askDeleteGroup(const QString &groupId) {
    const CatalogGroup *g = groupOf(groupId);
    if (token().isEmpty() || !g || g->locked || g->shared) return;
    ask(QStringLiteral("group-delete"), groupId);
}

void LogbookCatalogTabs::askConvert(const QString &categoryId) {
    const CatalogGroup *g = groupOf(categoryId);
    if (token().isEmpty() || !g || catalogIsTrip(*g)) return;
    // Each time unchecked.
    m_convertClear = false;
    ask(QStringLiteral("convert"), categoryId);
}

void LogbookCatalogTabs::askDeleteSchool(const QString &id) {
    if (token().isEmpty() || !schoolOf(id)) return;
    ask(QStringLiteral("school-delete"), id);
}

void LogbookCatalogTabs::setConvertClear(bool clear) {
    if (clear == m_convertClear) return;
    m_convertClear = clear;
    Q_EMIT confirmChanged();
}

QString LogbookCatalogTabs::confirmTitle() const {
    if (m_confirmKind == u"school-delete") return t("deleteSchoolQ");
    if (m_confirmKind == u"convert") return t("tripConvertQ");
    if (m_confirmKind == u"group-delete") {
        const CatalogGroup *g = groupOf(m_confirmTarget);
        // If the group has disappeared since the question was asked, the title falls back to the
        // category wording, while confirmBody returns an empty text.
        return t(g && catalogIsTrip(*g) ? "deleteTripQ" : "deleteCatQ");
    }
    return QString();
}

QString LogbookCatalogTabs::confirmBody() const {
    if (m_confirmKind == u"school-delete") {
        const DiveSchool *s = schoolOf(m_confirmTarget);
        return t("deleteNamedGone", {{QStringLiteral("name"), s ? s->name : QString()}});
    }
    const CatalogGroup *g = groupOf(m_confirmTarget);
    if (!g) return QString();
    if (m_confirmKind == u"convert") {
        // Counts only the dives held here, unlike the delete text below, which may fall back to
        // the stored count.
        return t("tripConvertBody", {{QStringLiteral("name"), g->name},
                                     {QStringLiteral("count"), QString::number(divesOf(*g).size())}});
    }
    if (m_confirmKind != u"group-delete") return QString();
    const qint64 count = diveCountOf(*g);
    const CopyArgs args{{QStringLiteral("name"), g->name}, {QStringLiteral("count"), QString::number(count)}};
    // Uses the same test as the cascade flag in confirm(). Keep the two in step, or the diver
    // would agree to one kind of deletion and get the other.
    if (count > 0) return t(catalogIsTrip(*g) ? "deleteTripCascadeBody" : "deleteCatCascadeBody", args);
    return t("deleteNamedGone", args);
}

void LogbookCatalogTabs::cancelConfirm() { ask(QString(), QString()); }

void LogbookCatalogTabs::confirm() {
    // Copied first because cancelConfirm empties the kind and target. The question is closed
    // before any work starts, so a second confirm finds no kind and does nothing.
    const QString kind = m_confirmKind;
    const QString target = m_confirmTarget;
    const bool clear = m_convertClear;
    cancelConfirm();
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api) return;
    if (kind == u"school-delete") {
        runDetached(deleteSchoolFlow(accessToken, target), "deleting a dive school");
        return;
    }
    // Looked up again because the entries may have been replaced while the question was open; a
    // group that is gone ends the action quietly.
    const CatalogGroup *g = groupOf(target);
    if (!g) return;
    if (kind == u"group-delete")
        runDetached(deleteGroupFlow(accessToken, *g, diveCountOf(*g) > 0), "deleting a trip or category");
    else if (kind == u"convert")
        runDetached(convertFlow(accessToken, *g, clear), "converting a category");
}

// Takes its arguments by value: the coroutine outlives the call in confirm(), and a reload can
// replace the entry the group came from.
QCoro::Task<> LogbookCatalogTabs::deleteGroupFlow(QString accessToken, CatalogGroup group, bool cascade) {
    const bool trip = catalogIsTrip(group);
    RunStyle snack{true, trip ? "errTripDelete" : "errCatDelete", [](const QString &text) { showSnackBar(text); }};
    QCoro::Task<> task = m_services.api->deleteCatalogGroup(accessToken, group, cascade);
    // A deletion returns nothing to apply, so the callback stays empty; the lists change through
    // the reload that follows.
    std::function<void()> gone;
    const bool deleted = co_await act(std::move(task), std::move(gone), std::move(snack));
    if (!deleted) co_return;
    co_await reloadAll(true);
}

QCoro::Task<> LogbookCatalogTabs::deleteSchoolFlow(QString accessToken, QString schoolId) {
    RunStyle snack{true, "errSchoolDelete", [](const QString &text) { showSnackBar(text); }};
    QCoro::Task<> task = m_services.api->deleteDiveSchool(accessToken, schoolId);
    std::function<void()> gone;
    const bool deleted = co_await act(std::move(task), std::move(gone), std::move(snack));
    if (!deleted) co_return;
    // Passes false, as a school edit does, so the globe is left alone.
    co_await reloadAll(false);
}

// Converts the category, reports the outcome, reloads the page and then opens the new trip's
// dossier. The order matters, because the dossier is given the dives as they stand after the
// reload.
QCoro::Task<> LogbookCatalogTabs::convertFlow(QString accessToken, CatalogGroup category, bool clear) {
    std::optional<CategoryConvertResult> result;
    RunStyle snack{true, "errCatEdit", [](const QString &text) { showSnackBar(text); }};
    QCoro::Task<CategoryConvertResult> task = m_services.api->convertCategoryToTrip(accessToken, category.id, clear);
    std::function<void(CategoryConvertResult)> keep = [&result](CategoryConvertResult r) { result = std::move(r); };
    const bool converted = co_await act(std::move(task), std::move(keep), std::move(snack));
    // The callback above fills result, so both a failed action and one that never delivered its
    // value stop here, before result is read.
    if (!converted || !result) co_return;
    // Dives already in another trip stay there; the diver is told how many.
    CopyArgs args{{QStringLiteral("count"), QString::number(result->converted)},
                  {QStringLiteral("name"), result->trip.name}};
    // With 5 dives converted and 2 skipped, the message gets both numbers and the longer wording;
    // with none skipped, the argument is left out along with the wording that needs it.
    if (result->skipped > 0) args.append({QStringLiteral("skipped"), QString::number(result->skipped)});
    showSnackBar(t(result->skipped > 0 ? "tripConvertOkSkipped" : "tripConvertOk", args));
    // No globe reload: the dives keep their places.
    if (m_services.reloadPage) {
        QCoro::Task<> reloading = m_services.reloadPage();
        // Stops the flow if the wait did not complete, so no dossier is opened afterwards.
        if (!co_await whileOpen(std::move(reloading))) co_return;
    }
    if (!m_services.screens.openTripDossier) co_return;
    CatalogGroup trip = result->trip;
    // Prefers the reloaded entry over the one in the conversion's answer, and copies it so that no
    // pointer into the entries is held across the co_await.
    if (const CatalogGroup *reloaded = groupOf(trip.id)) trip = *reloaded;
    co_await m_services.screens.openTripDossier(std::move(trip), m_source.dives);
}
