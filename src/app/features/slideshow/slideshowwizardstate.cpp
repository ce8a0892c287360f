/*
 * Drives the choice of dives for a slideshow and hands them, with their photos, to the shot
 * picker. load() reads the logbook and, when needed, the groups, sites and buddies to filter by;
 * from then on the lists are derived from m_dives and the chosen ids. Choosing a facet resets the
 * ticks to the dives it leaves, and rebuild() then refreshes the chips and rows. When the opening
 * already names its source, the dives are fixed and facets and ticks no longer decide the
 * selection. handOff() sorts and caps the selected dives, gathers their photos and opens the next
 * page, with m_opening blocking a second start meanwhile.
 */
#include "features/slideshow/slideshowwizardstate.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QTimer>
#include <algorithm>
#include <QVariant>

using l10n::t;

namespace {

constexpr qint64 slideshowDivePage = 200;
// Limits the rows shown for a fixed source, not the selection: with 30 dives, 12 rows appear and
// all 30 are handed on, subject to the dive cap.
constexpr int slideshowLockedRows = 12;

// The lists other than dives stay empty unless the caller asked for them through groups or
// pickMode.
struct SlideshowWizardLoad {
    QList<DiveListItem> dives;
    QList<CatalogGroup> groups;
    QList<UserSite> sites;
    QList<BuddyFiche> buddies;
};

// The whole logbook, page after page: a trip's dives may lie beyond the first page.
QCoro::Task<SlideshowWizardLoad> slideshowLoadWizard(HttpPelarvindeApi *api, QString token,
                                                     std::optional<QString> siteId, bool groups, bool pickMode) {
    SlideshowWizardLoad out;
    while (true) {
        DiveListQuery query;
        query.limit = slideshowDivePage;
        // The offset is the number of dives received so far, so a short page leaves no gap. A log
        // of 450 takes three full-size requests, at offsets 0, 200 and 400.
        query.offset = out.dives.size();
        if (siteId && !siteId->isEmpty()) query.siteId = siteId;
        const DiveListResult page = co_await api->listDives(token, query);
        out.dives += page.items;
        // An empty page must end the loop even when total promises more, or it would ask for the
        // same offset forever. A page from the cache ends it too.
        if (page.items.isEmpty() || page.fromCache || out.dives.size() >= page.total) break;
    }
    if (groups) {
        const QList<CatalogGroup> all = co_await api->listCatalogGroups(token);
        // Groups not marked as displayed are dropped here, so they appear neither as chips nor as
        // the active trip.
        for (const CatalogGroup &g : all)
            if (g.displayed) out.groups << g;
    }
    if (pickMode) {
        // QCoro tasks start when they are created, so both requests run side by side and the
        // awaits below only collect them.
        QCoro::Task<QList<UserSite>> sites = api->listMySites(token);
        QCoro::Task<QList<BuddyFiche>> buddies = api->listBuddyFiches(token, false);
        out.sites = co_await std::move(sites);
        out.buddies = co_await std::move(buddies);
    }
    co_return out;
}

struct SlideshowDiveMedia {
    QString diveId;
    QList<DiveMediaItem> photos;
    QStringList picks;
    SlideshowBytes bytes;
};

QCoro::Task<SlideshowDiveMedia> slideshowListDiveMedia(HttpPelarvindeApi *api, QString token, DiveListItem dive,
                                                       std::chrono::milliseconds limit) {
    // Declared outside the try so that a failure returns what was gathered so far: if the listing
    // fails there are no photos, but if a later picture fails the photos, the picks and the
    // earlier bytes are kept.
    SlideshowDiveMedia out;
    out.diveId = dive.id;
    try {
        // The limit covers the listing, so one slow dive can't hold up the hand-off at this step.
        const QList<DiveMediaItem> media = co_await withTimeout(api->listDiveMedia(token, dive.id), limit);
        out.photos = slideshowPhotos(media);
        if (out.photos.isEmpty()) co_return out;
        out.picks = defaultSlideshowMediaIds(out.photos, dive.photoUrl);
        // Bytes are gathered for the default picks only. A preview in the record is used as it is
        // and saves the request for the card picture.
        for (const QString &id : out.picks) {
            std::optional<QByteArray> bytes;
            for (const DiveMediaItem &m : out.photos)
                if (m.id == id && m.previewBytes && !m.previewBytes->isEmpty()) bytes = m.previewBytes;
            if (!bytes) bytes = co_await api->getMediaBytes(token, id, QStringLiteral("card"));
            if (bytes && !bytes->isEmpty()) out.bytes.insert(id, *bytes);
        }
    } catch (...) {
        // One dive's failure leaves it without photos; the others still come.
    }
    co_return out;
}

// media and picks are keyed by dive id, photos by media id.
struct SlideshowHandOff {
    SlideshowMediaByDive media;
    SlideshowPicks picks;
    SlideshowBytes photos;
};

QCoro::Task<SlideshowHandOff> slideshowLoadPhotos(HttpPelarvindeApi *api, QString token, QList<DiveListItem> dives,
                                                  std::chrono::milliseconds limit) {
    // All started at once; the media cache bounds its own fetches.
    std::vector<QCoro::Task<SlideshowDiveMedia>> running;
    running.reserve(std::size_t(dives.size()));
    for (const DiveListItem &d : dives)
        running.push_back(slideshowListDiveMedia(api, token, d, limit));
    SlideshowHandOff out;
    // Awaited in the order of the dives, whichever finishes first. The tasks already run, so the
    // total wait is about that of the slowest rather than the sum.
    for (auto &task : running) {
        SlideshowDiveMedia one = co_await std::move(task);
        // A dive without photos gets no entry at all, so an empty media map tells handOff() that
        // there is nothing to show.
        if (one.photos.isEmpty()) continue;
        out.media.insert(one.diveId, one.photos);
        out.picks.insert(one.diveId, one.picks);
        for (auto it = one.bytes.cbegin(); it != one.bytes.cend(); ++it)
            out.photos.insert(it.key(), it.value());
    }
    co_return out;
}

// Falls back to the numbered label when the site name is missing or blank.
QString slideshowRowTitle(const DiveListItem &dive) {
    const QString site = dive.siteName.value_or(QString()).trimmed();
    if (!site.isEmpty()) return site;
    return t("diveNumberLabel", {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

QString slideshowDiveDate(const DiveListItem &dive) {
    return formatDate(dive.startedAt.toLocal().toDateTime());
}

// The keys must match the role names given to the chip models in the constructor.
QVariantMap slideshowChip(const QString &id, const QString &label, bool chosen) {
    return {{QStringLiteral("chip_id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("chosen"), chosen}};
}

} // namespace

// The models are children of this object and start empty; their rows come with the first
// rebuild().
SlideshowWizardState::SlideshowWizardState(Deps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_tripChips(new KeyedListModel("chip_id", {"chip_id", "label", "chosen"}, this))
    , m_categoryChips(new KeyedListModel("chip_id", {"chip_id", "label", "chosen"}, this))
    , m_siteChips(new KeyedListModel("chip_id", {"chip_id", "label", "chosen"}, this))
    , m_buddyChips(new KeyedListModel("chip_id", {"chip_id", "label", "chosen"}, this))
    , m_diveRows(new KeyedListModel("diveId", {"diveId", "title", "subtitle", "ticked"}, this)) {
    setFailureKey("errorLoginFailed");
}

// An opening that names dives, a site, a category, a trip or a buddy fixes the source. An id that
// is present but empty counts as not given.
bool SlideshowWizardState::lockedToSource() const {
    const SlideshowOpening &o = m_deps.opening;
    const auto given = [](const std::optional<QString> &v) { return v && !v->isEmpty(); };
    return !o.diveIds.isEmpty() || given(o.siteId) || given(o.categoryId) || given(o.tripId) || given(o.buddyId);
}

QList<DiveListItem> SlideshowWizardState::facetDives() const {
    SlideshowFilter filter;
    filter.siteIds = QStringList(m_chosenSites.begin(), m_chosenSites.end());
    // A chosen trip replaces the category filter; the chosen categories are kept and apply again
    // once the trip is cleared.
    if (!m_chosenTrip) filter.categoryIds = QStringList(m_chosenCategories.begin(), m_chosenCategories.end());
    return selectSlideshowDives(m_dives, QStringList(m_chosenBuddies.begin(), m_chosenBuddies.end()), m_chosenTrip,
                                filter);
}

QList<DiveListItem> SlideshowWizardState::selectedDives() const {
    if (lockedToSource()) return m_dives;
    const bool chosen = !m_chosenCategories.isEmpty() || !m_chosenSites.isEmpty() || !m_chosenBuddies.isEmpty() ||
                        (m_chosenTrip && !m_chosenTrip->isEmpty());
    // With no ticks, a chosen facet stands for all the dives it leaves, while no facet at all
    // means an empty selection.
    if (m_pickedDives.isEmpty()) return chosen ? facetDives() : QList<DiveListItem>();
    QList<DiveListItem> out;
    // Ticks count only within the current facets. The search text plays no part, so a ticked dive
    // hidden by the search stays selected.
    for (const DiveListItem &d : facetDives())
        if (m_pickedDives.contains(d.id)) out << d;
    return out;
}

QList<DiveListItem> SlideshowWizardState::visibleDives() const {
    const QList<DiveListItem> base = lockedToSource() ? m_dives : facetDives();
    const QString q = m_query.trimmed().toLower();
    if (q.isEmpty()) return base;
    QList<DiveListItem> out;
    // The number is matched as text: "12" finds dives 12, 112 and 120. The site name is compared
    // in lower case, as the query is.
    for (const DiveListItem &d : base)
        if (d.siteName.value_or(QString()).toLower().contains(q) || (d.number && QString::number(*d.number).contains(q)))
            out << d;
    return out;
}

// The id alone is not enough: a trip missing from m_trips, for instance before load() has filled
// it, gives no active trip.
std::optional<CatalogGroup> SlideshowWizardState::activeTrip() const {
    const std::optional<QString> id = lockedToSource() ? m_deps.opening.tripId : m_chosenTrip;
    if (!id || id->isEmpty()) return std::nullopt;
    for (const CatalogGroup &g : m_trips)
        if (g.id == *id) return g;
    return std::nullopt;
}

// Takes the first that exists: the title given by the opening, the active trip's name, then the
// names of the chosen facets. Those are gathered as categories, sites, buddies and cut to three,
// so two categories and two sites give both categories and the first site.
QString SlideshowWizardState::title() const {
    const QString given = m_deps.opening.title.trimmed();
    if (!given.isEmpty()) return given;
    if (const auto trip = activeTrip()) return trip->name;
    QStringList names;
    for (const CatalogGroup &g : m_categories)
        if (m_chosenCategories.contains(g.id)) names << g.name;
    for (const UserSite &s : m_sites)
        if (m_chosenSites.contains(s.id)) names << s.name;
    for (const BuddyFiche &b : m_buddies)
        if (m_chosenBuddies.contains(b.id)) names << b.name;
    if (names.isEmpty()) return t("slideshow");
    return names.mid(0, 3).join(QStringLiteral(" · "));
}

QString SlideshowWizardState::summaryText() const {
    // Each dive with photos gives one default pick; the photos are counted as such.
    const QList<DiveListItem> selected = selectedDives();
    const qsizetype photos =
        std::count_if(selected.begin(), selected.end(), [](const DiveListItem &d) { return d.photoUrl && !d.photoUrl->isEmpty(); });
    return t("slideshowSummary",
             {{QStringLiteral("photos"), QString::number(photos)}, {QStringLiteral("dives"), QString::number(selected.size())}});
}

QString SlideshowWizardState::tripName() const {
    const auto trip = activeTrip();
    return trip ? trip->name : QString();
}

QString SlideshowWizardState::tripRangeLabel() const {
    const auto trip = activeTrip();
    if (!trip) return {};
    std::optional<Instant> start = trip->startedOn;
    std::optional<Instant> end = trip->endedOn;
    if (!start || !end) {
        // Missing dates are taken from the dives, the selected ones first and the filtered ones if
        // none is selected. For a trip with no dates and dives on 3, 5 and 9 May, the range
        // becomes 3 to 9 May.
        QList<DiveListItem> dives = selectedDives();
        if (dives.isEmpty()) dives = facetDives();
        for (const DiveListItem &d : dives) {
            if (!start || d.startedAt.micros() < start->micros()) start = d.startedAt;
            if (!end || d.startedAt.micros() > end->micros()) end = d.startedAt;
        }
    }
    if (!start) return {};
    const QDateTime from = start->toLocal().toDateTime();
    // Reached when the trip has a start but no end and there are no dives to supply one.
    if (!end) return formatDate(from);
    const QDateTime to = end->toLocal().toDateTime();
    // Compared as local days, so two dives on the same day give one date instead of a range.
    if (from.date() == to.date()) return formatDate(from);
    return t("slideshowTitleRange", {{QStringLiteral("from"), formatDate(from)}, {QStringLiteral("to"), formatDate(to)}});
}

QString SlideshowWizardState::tripLine() const {
    const auto trip = activeTrip();
    if (!trip) return {};
    const QList<DiveListItem> selected = selectedDives();
    // While nothing is selected, the count stored with the trip stands in.
    const qint64 count = selected.isEmpty() ? trip->diveCount : selected.size();
    QString line = t("slideshowTripDives", {{QStringLiteral("count"), QString::number(count)}});
    const QString range = tripRangeLabel();
    if (!range.isEmpty()) line += QStringLiteral(" · ") + range;
    return line;
}

void SlideshowWizardState::setQuery(const QString &text) {
    if (text == m_query) return;
    m_query = text;
    rebuild();
}

void SlideshowWizardState::retranslate() {
    rebuild();
}

void SlideshowWizardState::rebuild() {
    QList<QVariantMap> trips;
    for (const CatalogGroup &g : m_trips)
        trips << slideshowChip(g.id, g.name, m_chosenTrip == g.id);
    m_tripChips->setRows(trips);
    QList<QVariantMap> categories;
    for (const CatalogGroup &g : m_categories)
        categories << slideshowChip(g.id, g.name, m_chosenCategories.contains(g.id));
    m_categoryChips->setRows(categories);
    QList<QVariantMap> sites;
    for (const UserSite &s : m_sites)
        sites << slideshowChip(s.id, s.name, m_chosenSites.contains(s.id));
    m_siteChips->setRows(sites);
    QList<QVariantMap> buddies;
    for (const BuddyFiche &b : m_buddies)
        buddies << slideshowChip(b.id, b.name, m_chosenBuddies.contains(b.id));
    m_buddyChips->setRows(buddies);
    QList<QVariantMap> rows;
    // For a fixed source the search text is not applied, and the list is cut to its first rows.
    const QList<DiveListItem> shown = lockedToSource() ? m_dives.mid(0, slideshowLockedRows) : visibleDives();
    for (const DiveListItem &d : shown) {
        QString subtitle = slideshowDiveDate(d);
        if (!lockedToSource() && d.number) subtitle = QStringLiteral("#%1 · ").arg(*d.number) + subtitle;
        rows << QVariantMap{{QStringLiteral("diveId"), d.id},
                            {QStringLiteral("title"), slideshowRowTitle(d)},
                            {QStringLiteral("subtitle"), subtitle},
                            {QStringLiteral("ticked"), m_pickedDives.contains(d.id)}};
    }
    // The models are filled before changed() goes out, so whoever reacts to the signal finds rows
    // that agree with the texts.
    m_diveRows->setRows(rows);
    emit changed();
}

// Replaces the ticks rather than adding to them: dives ticked or unticked by hand are forgotten
// whenever a facet changes. Call it after the facet has been altered and before rebuild(), which
// reads the ticks.
void SlideshowWizardState::syncPickedToFacets() {
    m_pickedDives.clear();
    for (const DiveListItem &d : facetDives())
        m_pickedDives.insert(d.id);
}

// One trip at most is chosen; choosing it again clears it.
void SlideshowWizardState::chooseTrip(const QString &id) {
    if (m_chosenTrip == id)
        m_chosenTrip.reset();
    else
        m_chosenTrip = id;
    syncPickedToFacets();
    rebuild();
}

namespace {
void slideshowFlip(QSet<QString> &set, const QString &id) {
    // QSet::remove() returns false when the id was absent, which is the case where it has to be
    // added.
    if (!set.remove(id)) set.insert(id);
}
} // namespace

void SlideshowWizardState::toggleCategory(const QString &id) {
    slideshowFlip(m_chosenCategories, id);
    syncPickedToFacets();
    rebuild();
}

void SlideshowWizardState::toggleSite(const QString &id) {
    slideshowFlip(m_chosenSites, id);
    syncPickedToFacets();
    rebuild();
}

void SlideshowWizardState::toggleBuddy(const QString &id) {
    slideshowFlip(m_chosenBuddies, id);
    syncPickedToFacets();
    rebuild();
}

void SlideshowWizardState::toggleDive(const QString &id) {
    slideshowFlip(m_pickedDives, id);
    rebuild();
}

void SlideshowWizardState::selectAll() {
    // Adds the visible dives to the ticks already there, so searching for one site, selecting all,
    // and doing the same for another ticks the dives of both.
    for (const DiveListItem &d : visibleDives())
        m_pickedDives.insert(d.id);
    rebuild();
}

void SlideshowWizardState::selectNone() {
    m_pickedDives.clear();
    rebuild();
}

void SlideshowWizardState::setNewestFirst(bool on) {
    if (on == m_newestFirst) return;
    m_newestFirst = on;
    // Sorting m_dives is enough, since the rows are derived from it by the rebuild that follows.
    sortSlideshowDives(m_dives, m_newestFirst);
    rebuild();
}

void SlideshowWizardState::setOpening(bool on) {
    if (on == m_opening) return;
    m_opening = on;
    emit openingChanged();
}

QCoro::Task<> SlideshowWizardState::load() {
    const std::optional<QString> token = m_deps.session.accessToken;
    // Without a session no request is made, but m_loading must still be cleared, as handOff()
    // refuses to run while it is set.
    if (!token || token->isEmpty() || !m_deps.api) {
        m_loading = false;
        setErrorText(t("notSignedIn"));
        emit loadingChanged();
        rebuild();
        co_return;
    }
    const SlideshowOpening o = m_deps.opening;
    // A fixed trip needs the groups as well, because activeTrip() looks up its name and dates in
    // them.
    const bool groups = pickMode() || (o.tripId && !o.tripId->isEmpty());
    std::optional<SlideshowWizardLoad> loaded;
    const bool ok = co_await ScreenState::load<SlideshowWizardLoad>(
        slideshowLoadWizard(m_deps.api, *token, o.siteId, groups, pickMode()),
        [&loaded](SlideshowWizardLoad value) { loaded = std::move(value); });
    // After the await the page may be closed; nothing below may run then.
    if (isClosed()) co_return;
    if (ok && loaded) {
        SlideshowFilter filter;
        if (lockedToSource() && !o.diveIds.isEmpty()) filter.diveIds = o.diveIds;
        filter.siteId = o.siteId;
        filter.categoryId = o.categoryId;
        filter.catalogDiveIds = o.catalogDiveIds;
        QStringList buddies;
        if (o.buddyId && !o.buddyId->isEmpty()) buddies << *o.buddyId;
        m_dives = selectSlideshowDives(loaded->dives, buddies, o.tripId, filter);
        sortSlideshowDives(m_dives, m_newestFirst);
        for (const CatalogGroup &g : loaded->groups)
            (g.kind == QLatin1String("trip") ? m_trips : m_categories) << g;
        m_sites = loaded->sites;
        m_buddies = loaded->buddies;
        m_chosenTrip = pickMode() ? std::nullopt : o.tripId;
        m_pickedDives.clear();
        // Dives named by the opening are ticked as given; any other fixed source ticks all its
        // dives, so that the rows show them as chosen.
        if (!o.diveIds.isEmpty())
            m_pickedDives = QSet<QString>(o.diveIds.begin(), o.diveIds.end());
        else if (lockedToSource())
            for (const DiveListItem &d : m_dives)
                m_pickedDives.insert(d.id);
    }
    // Cleared after a failed load too, so the page doesn't stay in its loading state.
    m_loading = false;
    emit loadingChanged();
    rebuild();
    if (ok && o.skipToShots) {
        QPointer<SlideshowWizardState> self(this);
        // A zero timer runs from the event loop, after this coroutine has finished. The page may
        // have been closed or the hand-off started by then, so both are checked again.
        QTimer::singleShot(0, this, [self] {
            if (self && !self->isClosed() && !self->m_opening) self->openShots();
        });
    }
}

void SlideshowWizardState::openShots() {
    runDetached(handOff(), "slideshow hand-off");
}

QCoro::Task<> SlideshowWizardState::handOff() {
    const std::optional<QString> token = m_deps.session.accessToken;
    // The checks on m_opening and m_loading turn away a second tap and a tap made before the dives
    // are there.
    if (!token || token->isEmpty() || m_opening || m_loading || !m_deps.api) co_return;
    const QList<DiveListItem> selected = selectedDives();
    if (selected.isEmpty()) {
        showSnackBar(t(hasTrip() ? "slideshowTripAssign" : "slideshowEmpty"));
        co_return;
    }
    setOpening(true);
    QList<DiveListItem> dives = selected;
    // Sorted before the cut, so the order the user chose decides which dives fall beyond the cap.
    sortSlideshowDives(dives, m_newestFirst);
    if (dives.size() > slideshowDiveCap) dives = dives.mid(0, slideshowDiveCap);
    QCoro::Task<SlideshowHandOff> loading =
        slideshowLoadPhotos(m_deps.api, *token, dives, m_deps.mediaTimeLimit);
    const std::optional<SlideshowHandOff> got = co_await whileOpen(std::move(loading));
    // Without a result the wait was cut short, so the method returns without touching its members.
    if (!got) co_return;
    const SlideshowHandOff &loaded = *got;
    if (loaded.media.isEmpty()) {
        showSnackBar(t("slideshowEmpty"));
        setOpening(false);
        co_return;
    }
    SlideshowShotsInput input;
    input.dives = dives;
    input.mediaByDive = loaded.media;
    input.newestFirst = m_newestFirst;
    input.photos = loaded.photos;
    if (const auto trip = activeTrip()) {
        // Only the trip's own dates are passed on, and either may be unset; the range that
        // tripRangeLabel() derives from the dives is for display here.
        input.rangeStart = trip->startedOn;
        input.rangeEnd = trip->endedOn;
    }
    input.picks = loaded.picks;
    input.title = title();
    if (!m_deps.openShots) {
        setOpening(false);
        co_return;
    }
    // m_opening stays true while this task runs, so a second hand-off can't start on top of it.
    QCoro::Task<> shots = m_deps.openShots(std::move(input));
    RunStyle style{false, "errorLoginFailed", [](const QString &text) { showSnackBar(text); }};
    // Success and failure both release m_opening; otherwise the page would refuse further
    // attempts.
    style.afterFailure = [this] { setOpening(false); };
    std::function<void()> applied = [this] { setOpening(false); };
    (void)co_await act(std::move(shots), std::move(applied), std::move(style));
}
