/*
 * Feeds the species collection page from one loaded record: the seen species as a keyed model, the
 * sites and the buddy comparison as lists built on each read. reload() fetches the collection and
 * the buddy links together and stores both before it signals. Tab, search, slice and the opened
 * sites are view state that only changes what is derived from that record, without a new request.
 * Picking a buddy does need a new request, since the comparison comes from the service.
 */
#include "features/life/collection/lifecollectionstate.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/editorsheet.h"

namespace {

// The second line shows the dive count when there is one, else the "not seen yet" text for a
// missing species, else nothing. The keys match the roles given to m_seenCells, so a new key must
// be added in both places.
QVariantMap lifeCell(const TaxonHit &taxon, std::optional<qint64> diveCount, bool missing) {
    QString line;
    if (diveCount) line = UiCopy::diveCountLabel(*diveCount);
    else if (missing) line = l10n::t("lifeNotSeenYet");
    return {{QStringLiteral("id"), taxon.id},
            {QStringLiteral("name"), LifeCollectionState::taxonName(taxon)},
            {QStringLiteral("scientific"), taxon.scientificName},
            {QStringLiteral("line"), line},
            {QStringLiteral("thumb"), taxon.thumbnailUrl.value_or(QString())},
            {QStringLiteral("missing"), missing}};
}

QVariantList lifeCells(const QList<TaxonHit> &taxa, bool missing) {
    QVariantList out;
    for (const TaxonHit &taxon : taxa) out << lifeCell(taxon, std::nullopt, missing);
    return out;
}

} // namespace

// The model is keyed by the species id and is a child of this state, which therefore deletes it.
LifeCollectionState::LifeCollectionState(HttpPelarvindeApi *api, Session session, OpenTaxon openTaxon,
                                         QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_openTaxon(std::move(openTaxon))
    , m_seenCells(new KeyedListModel("id", {"id", "name", "scientific", "line", "thumb", "missing"}, this)) {
    setFailureKey("errCollectionLoad");
}

QString LifeCollectionState::taxonName(const TaxonHit &taxon) {
    if (taxon.vernacularNl) return *taxon.vernacularNl;
    if (taxon.vernacularEn) return *taxon.vernacularEn;
    return taxon.scientificName;
}

// Counts the whole collection, not the rows that are left after a search.
QString LifeCollectionState::countText() const {
    const qsizetype n = m_collection.seen.size();
    return l10n::t("lifeSeenCount", {{QStringLiteral("count"), QString::number(n)}});
}

void LifeCollectionState::setTab(int tab) {
    if (tab < 0 || tab > 2 || tab == m_tab) return;
    m_tab = tab;
    Q_EMIT changed();
}

// The model is refilled before the signal, so a binding that wakes on changed() finds rows that
// fit the new text.
void LifeCollectionState::setSearch(const QString &search) {
    if (search == m_search) return;
    m_search = search;
    refreshSeen();
    Q_EMIT changed();
}

// Keeps an entry when the trimmed, lower-cased search occurs in its shown name or its scientific
// name, so a species listed by its Dutch name is still found by its Latin one. A blank search
// keeps everything.
void LifeCollectionState::refreshSeen() {
    const QString needle = m_search.trimmed().toLower();
    QList<QVariantMap> rows;
    for (const LifeCollectionTaxon &entry : m_collection.seen) {
        if (!needle.isEmpty() && !taxonName(entry.taxon).toLower().contains(needle) &&
            !entry.taxon.scientificName.toLower().contains(needle))
            continue;
        rows << lifeCell(entry.taxon, entry.diveCount, false);
    }
    m_seenCells->setRows(rows);
}

QVariantList LifeCollectionState::sites() const {
    QVariantList out;
    for (const LifeCollectionSite &site : m_collection.bySite) {
        // A site where nothing was seen yet is left out, even when it has a list of missing
        // species.
        if (site.seen.isEmpty()) continue;
        const qsizetype seen = site.seen.size();
        // Seen and missing together make the total: 3 seen and 9 missing read as 3 of 12, with a
        // progress of 0.25.
        const qsizetype total = seen + site.missing.size();
        QStringList parts;
        if (site.countryCode && !site.countryCode->isEmpty()) parts << *site.countryCode;
        if (site.region && !site.region->isEmpty()) parts << *site.region;
        parts << (total > 0 ? l10n::t("lifeSeenOfTotal", {{QStringLiteral("seen"), QString::number(seen)},
                                                          {QStringLiteral("total"), QString::number(total)}})
                            : l10n::t("lifeSeenCount", {{QStringLiteral("count"), QString::number(seen)}}));
        // The missing cells are built only for sites where they are unfolded; the count is given
        // regardless, because the toggle's text needs it.
        const bool shown = m_missingShown.contains(site.siteId);
        const bool open = m_openSites.contains(site.siteId);
        out << QVariantMap{
            {QStringLiteral("id"), site.siteId},
            {QStringLiteral("title"), site.siteName},
            {QStringLiteral("subtitle"), parts.join(QStringLiteral(" \u00B7 "))},
            {QStringLiteral("open"), open},
            {QStringLiteral("progress"), total > 0 ? double(seen) / double(total) : -1.0},
            {QStringLiteral("seen"), lifeCells(site.seen, false)},
            {QStringLiteral("missing"), shown ? lifeCells(site.missing, true) : QVariantList()},
            {QStringLiteral("missingCount"), int(site.missing.size())},
            {QStringLiteral("toggleText"),
             shown ? l10n::t("lifeHideNotSeen")
                   : l10n::t("lifeShowNotSeen", {{QStringLiteral("count"), QString::number(site.missing.size())}})},
        };
    }
    return out;
}

// The "no comparison" entry comes first, so buddy i of m_buddies stands at position i + 1.
// compareIndex() and chooseBuddy() rely on that shift.
QVariantList LifeCollectionState::buddies() const {
    QVariantList out{l10n::t("notCompare")};
    for (const BuddyLinkItem &link : m_buddies) out << link.peerDisplayName;
    return out;
}

// Falls back to 0 when the compared user is not among the loaded buddies, as before the first
// load.
int LifeCollectionState::compareIndex() const {
    if (!m_compareUserId) return 0;
    for (qsizetype i = 0; i < m_buddies.size(); ++i)
        if (m_buddies[i].peerUserId == *m_compareUserId) return int(i) + 1;
    return 0;
}

void LifeCollectionState::setSlice(int slice) {
    if (slice < 0 || slice > 2 || slice == m_slice) return;
    m_slice = slice;
    Q_EMIT changed();
}

// The order of the labels is the meaning of m_slice: 0 shared, 1 only mine, 2 only the buddy's.
// sliceCells() picks its list by the same numbers.
QStringList LifeCollectionState::sliceLabels() const {
    if (!m_collection.compare) return {};
    const LifeCollectionCompare &c = *m_collection.compare;
    return {l10n::t("lifeTogether", {{QStringLiteral("count"), QString::number(c.overlap.size())}}),
            l10n::t("lifeOnlyYou", {{QStringLiteral("count"), QString::number(c.onlyMine.size())}}),
            l10n::t("lifeOnlyBuddy", {{QStringLiteral("count"), QString::number(c.onlyBuddy.size())},
                                      {QStringLiteral("name"), c.displayName}})};
}

QVariantList LifeCollectionState::sliceCells() const {
    if (!m_collection.compare) return {};
    const LifeCollectionCompare &c = *m_collection.compare;
    return lifeCells(m_slice == 0 ? c.overlap : m_slice == 1 ? c.onlyMine : c.onlyBuddy, false);
}

// Static and with its arguments by value, so the coroutine works on its own copies and does not
// touch the state while it waits.
QCoro::Task<LifeCollectionState::LifeLoad> LifeCollectionState::fetch(HttpPelarvindeApi *api, QString token,
                                                                     std::optional<QString> compareUserId) {
    LifeLoad out;
    out.collection = co_await api->getLifeCollection(token, compareUserId);
    out.buddies = co_await api->listBuddyLinks(token, QStringLiteral("accepted"));
    co_return out;
}

// Loads the collection, compared with the given user if there is one; called without an argument
// it drops the comparison.
QCoro::Task<> LifeCollectionState::reload(std::optional<QString> compareUserId) {
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || !m_api) {
        m_loading = false;
        setErrorText(l10n::t("notSignedIn"));
        Q_EMIT changed();
        co_return;
    }
    m_loading = true;
    // Set and signalled before the request, so the drop-down shows the new choice while the answer
    // is under way.
    m_compareUserId = compareUserId;
    Q_EMIT changed();
    const bool applied = co_await load(fetch(m_api, token, compareUserId), [this](LifeLoad loaded) {
        m_collection = std::move(loaded.collection);
        m_buddies = std::move(loaded.buddies);
        // A new comparison opens on the shared species instead of the slice left over from the
        // previous buddy.
        if (m_collection.compare) m_slice = 0;
        refreshSeen();
    });
    // The page may have closed during the wait; then nothing more is changed or signalled.
    if (isClosed()) co_return;
    Q_UNUSED(applied)
    m_loading = false;
    Q_EMIT changed();
}

void LifeCollectionState::chooseBuddy(int index) {
    std::optional<QString> id;
    // Index 2 means m_buddies[1]. Index 0 or one out of range leaves the id empty, which loads
    // without a comparison.
    if (index >= 1 && index <= m_buddies.size()) id = m_buddies[index - 1].peerUserId;
    runDetached(reload(id), "species comparison");
}

void LifeCollectionState::toggleSite(const QString &siteId) {
    // remove() tells whether the id was in the set, so one call both closes an open site and
    // detects a closed one.
    if (!m_openSites.remove(siteId)) m_openSites.insert(siteId);
    Q_EMIT changed();
}

void LifeCollectionState::toggleMissing(const QString &siteId) {
    if (!m_missingShown.remove(siteId)) m_missingShown.insert(siteId);
    Q_EMIT changed();
}

// Finds the tapped id in the seen list, then the sites, then the comparison, and stops at the
// first match. The later lists are needed because a species missing at a site, or seen only by the
// buddy, need not be in the seen list. An unknown id does nothing.
void LifeCollectionState::openTaxon(const QString &taxonId) {
    if (!m_openTaxon) return;
    for (const LifeCollectionTaxon &entry : m_collection.seen)
        if (entry.taxon.id == taxonId) return m_openTaxon(entry.taxon);
    for (const LifeCollectionSite &site : m_collection.bySite)
        for (const QList<TaxonHit> *list : {&site.seen, &site.missing})
            for (const TaxonHit &taxon : *list)
                if (taxon.id == taxonId) return m_openTaxon(taxon);
    if (m_collection.compare)
        for (const QList<TaxonHit> *list :
             {&m_collection.compare->overlap, &m_collection.compare->onlyMine, &m_collection.compare->onlyBuddy})
            for (const TaxonHit &taxon : *list)
                if (taxon.id == taxonId) return m_openTaxon(taxon);
}

QCoro::Task<> showLifeCollectionPage(HttpPelarvindeApi *api, Session session, LifeCollectionState::OpenTaxon openTaxon) {
    auto *state = new LifeCollectionState(api, std::move(session), std::move(openTaxon));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("LifeCollectionPage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("life-collection-route"));
    routeSpec.ownedState = state;
    // Not awaited, so the page can appear while the collection is still loading.
    runDetached(state->reload(), "species collection");
    (void)co_await showRoute(std::move(routeSpec));
}
