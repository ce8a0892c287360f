#include "features/logbook/logbookpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "offline/detailprefetch.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "shell/globeselection.h"
#include "shell/logbookscroll.h"

#include <QTimer>
#include <algorithm>

namespace {

const QList<QByteArray> kDiveRoles = {
    "kind",   "row_key",     "dive_id",     "title",        "when_line",  "meta_line", "shared_by",
    "accent", "has_accent",  "badge_key",   "badge_text",   "active",     "pending",   "locked",
    "shared", "has_profile", "header_text", "header_count", "header_key", "invitation"};
const QList<QByteArray> kSiteRoles = {"kind", "row_key", "site_id", "title", "subtitle", "active"};

// Dives whose search texts one turn of the event loop builds ahead of the first keystroke.
constexpr int kSearchPrepChunk = 250;

CopyArgs countArg(const char *name, qint64 value) {
    return {{QString::fromLatin1(name), QString::number(value)}};
}

} // namespace

LogbookPageState::LogbookPageState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_diveRows(new LogbookRowModel(
          kDiveRoles,
          [this](const LogbookRowModel::Entry &e, const QByteArray &r) { return diveRowData(e, r); }, this))
    , m_siteRows(new LogbookRowModel(
          kSiteRoles,
          [this](const LogbookRowModel::Entry &e, const QByteArray &r) { return siteRowData(e, r); }, this))
    , m_searchPrep(new QTimer(this))
    , m_hoverTimer(new QTimer(this)) {
    m_searchPrep->setSingleShot(true);
    m_searchPrep->setInterval(0);
    connect(m_searchPrep, &QTimer::timeout, this, [this] {
        if (!m_search.prepare(kSearchPrepChunk)) m_searchPrep->start();
    });
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(hoverPrefetchMs);
    connect(m_hoverTimer, &QTimer::timeout, this, &LogbookPageState::startPrefetch);
    connect(&diveListRevision(), &RevisionCounter::changed, this, [this] { startLoad(); });
    connect(&diveTripLinksRevision(), &RevisionCounter::changed, this, [this] { startLoad(); });
    if (m_services.prefs) {
        m_firstNumber = m_services.prefs->firstDiveNumber();
        m_prefsConnection = connect(m_services.prefs, &LogbookPrefs::changed, this, [this] {
            const qint64 first = m_services.prefs->firstDiveNumber();
            if (m_firstNumber != first) {
                m_firstNumber = first;
                startLoad();
                return;
            }
            // The units may have changed: depth texts and the search follow them.
            rebuildDerived();
        });
    }
    startLoad();
}

LogbookPageState::~LogbookPageState() {
    if (m_shown) LogbookScrollCollapse::instance().reset();
}

void LogbookPageState::setTipLinks(TipLinks links) {
    m_tipLinks = std::move(links);
    Q_EMIT tipsChanged();
}

QString LogbookPageState::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

bool LogbookPageState::imperial() const {
    return m_services.prefs && m_services.prefs->imperial();
}

void LogbookPageState::notice(const QString &text) {
    Q_EMIT noticeShown(text);
}

void LogbookPageState::reload() {
    startLoad();
}

void LogbookPageState::startLoad() {
    if (isClosed()) return;
    runDetached(load(), "logbook load");
}

QCoro::Task<> LogbookPageState::load() {
    const Session session = m_services.session ? m_services.session() : Session{};
    const QString accessToken = session.accessToken.value_or(QString());
    if (accessToken.isEmpty() && !session.fromCache) co_return;
    const Ticket ticket = beginLoad();
    m_loading = true;
    m_error.reset();
    m_loadedCount = 0;
    m_loadTotal = 0;
    Q_EMIT loadChanged();
    if (!hasData()) Q_EMIT rowsChanged();

    HttpPelarvindeApi *api = m_services.api;
    QList<DiveListItem> own;
    bool fromCache = false;
    bool partial = false;
    qint64 total = 0;
    std::exception_ptr failure;
    try {
        DiveListQuery first;
        first.limit = pageSize;
        const DiveListResult page = co_await api->listDives(accessToken, first);
        if (!ticket) co_return;
        own = page.items;
        fromCache = page.fromCache;
        total = page.total;
        if (!fromCache && own.size() < total) {
            m_loadedCount = own.size();
            m_loadTotal = total;
            Q_EMIT loadChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!ticket) co_return;
        m_error = describeFailure(failure, "errDivesLoad");
        m_loading = false;
        m_loadTotal = 0;
        m_stale = hasData();
        Q_EMIT loadChanged();
        Q_EMIT rowsChanged();
        co_return;
    }
    while (!fromCache && own.size() < total) {
        DiveListQuery next;
        next.limit = pageSize;
        next.offset = own.size();
        std::optional<DiveListResult> page;
        try {
            page = co_await api->listDives(accessToken, next);
        } catch (...) {
            page.reset();
        }
        if (!ticket) co_return;
        if (!page) {
            partial = true;
            break;
        }
        if (page->fromCache) {
            own = page->items;
            fromCache = true;
            break;
        }
        if (page->items.isEmpty()) break;
        own += page->items;
        total = page->total;
        m_loadedCount = own.size();
        Q_EMIT loadChanged();
    }

    QList<DiveListItem> shared;
    bool sharedFailed = false;
    if (!fromCache) {
        try {
            qint64 sharedTotal = 1;
            while (shared.size() < sharedTotal) {
                DiveListQuery query;
                query.limit = pageSize;
                query.offset = shared.size();
                query.shared = true;
                const DiveListResult page = co_await api->listDives(accessToken, query);
                if (!ticket) co_return;
                if (page.items.isEmpty()) break;
                shared += page.items;
                sharedTotal = page.total;
                if (page.fromCache) break;
            }
        } catch (...) {
            sharedFailed = true;
        }
        if (!ticket) co_return;
    }
    if (fromCache || (sharedFailed && shared.isEmpty())) shared = m_sharedDives;

    LoadResult result;
    result.own = std::move(own);
    result.shared = std::move(shared);
    result.total = total;
    result.partial = partial;
    result.fromCache = fromCache;
    result.sharedFailed = sharedFailed;
    applyLoad(std::move(result));

    co_await loadExtras(accessToken, ticket);
    if (!ticket) co_return;
    m_extrasLoaded = true;
    Q_EMIT loadChanged();
    Q_EMIT tipsChanged();
}

void LogbookPageState::applyLoad(LoadResult result) {
    m_dives.clear();
    m_dives.reserve(result.own.size());
    for (const DiveListItem &dive : result.own)
        m_dives << m_catalog.withCatalog(dive);
    m_sharedDives = std::move(result.shared);
    m_diveCount = m_showShared ? m_sharedDives.size() : std::max<qint64>(m_dives.size(), result.total);
    m_loading = false;
    m_extrasLoaded = false;
    m_loadedAtMs = m_services.clock ? m_services.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    m_partial = result.partial;
    m_loadedCount = m_dives.size();
    m_loadTotal = result.partial ? result.total : 0;
    m_sharedFailed = result.sharedFailed;
    m_stale = false;
    m_fromCache = result.fromCache;
    rebuildDerived();
    Q_EMIT listsChanged();
    Q_EMIT loadChanged();
    Q_EMIT tipsChanged();
    scrollToActive();
}

QCoro::Task<> LogbookPageState::loadExtras(QString accessToken, Ticket ticket) {
    // Started together, awaited together; each keeps its list on a failure.
    QCoro::Task<> sites = loadSites(accessToken, ticket);
    QCoro::Task<> catalog = loadCatalog(accessToken, ticket);
    QCoro::Task<> adopts = loadAdopts(accessToken, ticket);
    QCoro::Task<> buddies = loadBuddies(accessToken, ticket);
    co_await std::move(sites);
    co_await std::move(catalog);
    co_await std::move(adopts);
    co_await std::move(buddies);
}

QCoro::Task<> LogbookPageState::loadSites(QString accessToken, Ticket ticket) {
    try {
        QList<UserSite> sites = co_await m_services.api->listMySites(accessToken);
        if (!ticket) co_return;
        m_sites = std::move(sites);
        rebuildRows();
        Q_EMIT listsChanged();
        Q_EMIT tipsChanged();
    } catch (...) {
    }
}

QCoro::Task<> LogbookPageState::loadCatalog(QString accessToken, Ticket ticket) {
    try {
        QList<CatalogGroup> entries = co_await m_services.api->listCatalogGroups(accessToken);
        if (!ticket) co_return;
        QList<CatalogGroup> sharedTrips;
        try {
            sharedTrips = co_await m_services.api->listSharedTrips(accessToken);
        } catch (...) {
            sharedTrips.clear();
        }
        if (!ticket) co_return;
        QSet<QString> known;
        for (const CatalogGroup &entry : entries)
            known.insert(entry.id);
        for (const CatalogGroup &trip : sharedTrips) {
            if (known.contains(trip.id)) continue;
            CatalogGroup::Changes marked;
            marked.shared = true;
            entries << trip.copyWith(marked);
            known.insert(trip.id);
        }
        m_catalog = LogbookCatalog(std::move(entries));
        for (DiveListItem &dive : m_dives)
            dive = m_catalog.withCatalog(dive);
        rebuildDerived();
        Q_EMIT listsChanged();
    } catch (...) {
    }
}

QCoro::Task<> LogbookPageState::loadAdopts(QString accessToken, Ticket ticket) {
    try {
        QList<DiveAdoptInvite> adopts = co_await m_services.api->listDiveAdopts(accessToken);
        if (!ticket) co_return;
        m_adopts = std::move(adopts);
        rebuildRows();
    } catch (...) {
    }
}

QCoro::Task<> LogbookPageState::loadBuddies(QString accessToken, Ticket ticket) {
    try {
        QList<BuddyFiche> buddies = co_await m_services.api->listBuddyFiches(accessToken, false);
        if (!ticket) co_return;
        m_buddies = std::move(buddies);
        rebuildDerived();
    } catch (...) {
    }
}

void LogbookPageState::setShown(bool shown) {
    const bool becameShown = shown && !m_shown;
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT shownChanged();
    }
    if (!becameShown || m_loading) return;
    const qint64 now = m_services.clock ? m_services.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    if (!m_loadedAtMs || now - *m_loadedAtMs > reloadAfterMs) startLoad();
}

void LogbookPageState::rebuildDerived() {
    const QList<DiveListItem> ownChronological = chronological(m_dives);
    m_surface = surfaceIntervals(ownChronological);
    m_running = runningDurations(ownChronological, m_catalog);
    m_ordered = m_showShared ? chronological(m_sharedDives) : ownChronological;
    if (m_newestFirst) std::reverse(m_ordered.begin(), m_ordered.end());
    // A keystroke regroups the matches; the keys do not depend on the search.
    m_orderedKeys.clear();
    m_orderedKeys.reserve(m_ordered.size());
    m_orderedLabelled.clear();
    m_orderedLabelled.reserve(m_ordered.size());
    m_keyNames.clear();
    QHash<QString, int> keyIds;
    const QString noKey = QStringLiteral("none");
    for (const DiveListItem &dive : m_ordered) {
        const QString key = m_catalog.catalogKey(dive);
        auto it = keyIds.constFind(key);
        if (it == keyIds.constEnd()) {
            it = keyIds.insert(key, int(m_keyNames.size()));
            m_keyNames << key;
        }
        m_orderedKeys << *it;
        m_orderedLabelled << (key != noKey &&
                              (m_catalog.tripNameFor(dive) || m_catalog.categoryNameFor(dive)));
    }
    LogbookSearchContext context;
    context.imperial = imperial();
    context.sharedSource = m_showShared;
    if (m_services.session) {
        const Session session = m_services.session();
        context.userId = session.userId;
        context.accountName = session.identityName();
    }
    m_search = LogbookDiveSearch(m_ordered, m_catalog, m_buddies, std::move(context));
    m_searchPrep->start();
    rebuildRows();
}

void LogbookPageState::rebuildRows() {
    m_visible = m_search.filter(m_searchText);
    // Grouping and the rows in one pass over the matches.
    m_runs.clear();
    QList<LogbookRowModel::Entry> entries;
    if (!sourceDives().isEmpty() || !m_adopts.isEmpty()) {
        entries.reserve(m_adopts.size() + 2 * m_visible.size());
        for (int i = 0; i < m_adopts.size(); ++i)
            entries << LogbookRowModel::Entry{LogbookRowModel::adoptRow, i};
        int key = -1;
        for (qsizetype v = 0; v < m_visible.size(); ++v) {
            const int dive = m_visible[v];
            if (m_runs.isEmpty() || m_orderedKeys[dive] != key) {
                if (!m_runs.isEmpty()) m_runs.last().end = v;
                key = m_orderedKeys[dive];
                m_runs << GroupRun{v, v};
                if (m_orderedLabelled[dive])
                    entries << LogbookRowModel::Entry{LogbookRowModel::headerRow, int(m_runs.size() - 1)};
            }
            entries << LogbookRowModel::Entry{LogbookRowModel::diveRow, dive};
        }
        if (!m_runs.isEmpty()) m_runs.last().end = m_visible.size();
    }
    m_diveRows->setEntries(std::move(entries));

    const QString q = m_searchText.trimmed().toLower();
    QList<int> sites;
    for (int i = 0; i < m_sites.size(); ++i) {
        const UserSite &site = m_sites[i];
        if (q.isEmpty() || site.name.toLower().contains(q) ||
            site.region.value_or(QString()).toLower().contains(q) ||
            countryCodeMatchesQuery(site.countryCode.value_or(QString()), q))
            sites << i;
    }
    std::stable_sort(sites.begin(), sites.end(), [this](int a, int b) {
        const int order = QString::localeAwareCompare(m_sites[a].name, m_sites[b].name);
        return m_newestFirst ? order < 0 : order > 0;
    });
    m_visibleSites = sites;
    QList<LogbookRowModel::Entry> siteEntries;
    for (const int i : m_visibleSites)
        siteEntries << LogbookRowModel::Entry{LogbookRowModel::siteRow, i};
    m_siteRows->setEntries(std::move(siteEntries));
    Q_EMIT rowsChanged();
}

QList<DiveListItem> LogbookPageState::visibleDives() const {
    QList<DiveListItem> out;
    out.reserve(m_visible.size());
    for (const int i : m_visible)
        out << m_ordered[i];
    return out;
}

QList<UserSite> LogbookPageState::visibleSites() const {
    QList<UserSite> out;
    for (const int i : m_visibleSites)
        out << m_sites[i];
    return out;
}

DiveGroup LogbookPageState::groupAt(qsizetype run) const {
    const GroupRun &span = m_runs[run];
    const int first = m_visible[span.begin];
    const DiveListItem &dive = m_ordered[first];
    DiveGroup group;
    group.dives = m_visible.mid(span.begin, span.end - span.begin);
    group.key = m_keyNames[m_orderedKeys[first]];
    const auto trip = m_catalog.tripNameFor(dive);
    if (group.key != QLatin1String("none")) group.label = trip ? trip : m_catalog.categoryNameFor(dive);
    group.trip = trip.has_value();
    return group;
}

QList<DiveGroup> LogbookPageState::visibleGroups() const {
    QList<DiveGroup> groups;
    groups.reserve(m_runs.size());
    for (qsizetype run = 0; run < m_runs.size(); ++run)
        groups << groupAt(run);
    return groups;
}

void LogbookPageState::setSearchText(const QString &text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    rebuildRows();
}

void LogbookPageState::setTab(int tab) {
    if (tab != divesTab && tab != sitesTab) return;
    if (tab == m_tab) return;
    m_tab = tab;
    Q_EMIT viewChanged();
    Q_EMIT rowsChanged();
}

void LogbookPageState::setShowShared(bool shared) {
    if (shared == m_showShared) return;
    m_showShared = shared;
    m_diveCount = shared ? m_sharedDives.size() : m_dives.size();
    Q_EMIT viewChanged();
    Q_EMIT listsChanged();
    rebuildDerived();
}

void LogbookPageState::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    Q_EMIT viewChanged();
    m_diveRows->refresh();
}

void LogbookPageState::toggleSort() {
    m_newestFirst = !m_newestFirst;
    Q_EMIT viewChanged();
    rebuildDerived();
    if (m_tab == divesTab) {
        m_scrolledTo.reset();
        scrollToActive();
    }
}

QString LogbookPageState::sortLabel() const {
    if (m_tab == divesTab) return l10n::t(m_newestFirst ? "sortNewest" : "sortOldest");
    return l10n::t(m_newestFirst ? "sortAZ" : "sortZA");
}

QString LogbookPageState::searchHint() const {
    return l10n::t(m_tab == sitesTab ? "logbookSearchSites" : "logbookSearchDives");
}

QString LogbookPageState::loadStatusKey() const {
    if (m_loading) return m_loadTotal >= 1 ? QStringLiteral("logbook-load-progress") : QString();
    if (m_partial) return QStringLiteral("logbook-load-partial");
    if (m_stale) return QStringLiteral("logbook-load-stale");
    if (m_fromCache) return QStringLiteral("logbook-load-cached");
    if (m_sharedFailed && m_showShared) return QStringLiteral("logbook-load-shared");
    return QString();
}

QString LogbookPageState::loadStatusText() const {
    const QString key = loadStatusKey();
    const CopyArgs counts = {{QStringLiteral("loaded"), QString::number(m_loadedCount)},
                             {QStringLiteral("total"), QString::number(m_loadTotal)}};
    if (key == QLatin1String("logbook-load-progress")) return l10n::t("logbookLoadProgress", counts);
    if (key == QLatin1String("logbook-load-partial")) return l10n::t("logbookLoadPartial", counts);
    if (key == QLatin1String("logbook-load-stale")) return l10n::t("logbookLoadStale");
    if (key == QLatin1String("logbook-load-cached")) return l10n::t("logbookLoadCached");
    if (key == QLatin1String("logbook-load-shared")) return l10n::t("logbookLoadSharedFailed");
    return QString();
}

bool LogbookPageState::loadStatusProblem() const {
    const QString key = loadStatusKey();
    return !key.isEmpty() && key != QLatin1String("logbook-load-progress");
}

QString LogbookPageState::summary() const {
    if (m_tab == sitesTab) return l10n::t("nSites", countArg("count", m_visibleSites.size()));
    if (m_diveCount == 0) return l10n::t("logbookNoDivesYet");
    if (!m_searchText.trimmed().isEmpty())
        return l10n::t("nDivesOfTotal", {{QStringLiteral("visible"), QString::number(m_visible.size())},
                                         {QStringLiteral("total"), QString::number(m_diveCount)}});
    return l10n::t("nDivesPlain", countArg("count", m_diveCount));
}

QString LogbookPageState::diveTabCount() const {
    if (m_loading && !hasData()) return QString();
    return tabCountText(m_diveCount);
}

QString LogbookPageState::siteTabCount() const {
    if (m_loading && !hasData()) return QString();
    return tabCountText(m_visibleSites.size());
}

QString LogbookPageState::emptyText() const {
    if (m_tab == sitesTab) {
        if (m_loading && m_sites.isEmpty()) return QString();
        if (m_sites.isEmpty()) return l10n::t("logbookNoOwnSites");
        if (m_visibleSites.isEmpty())
            return l10n::t("logbookNoneFor", {{QStringLiteral("query"), m_searchText.trimmed()}});
        return QString();
    }
    if (m_loading && sourceDives().isEmpty()) return QString();
    if (m_error && sourceDives().isEmpty()) return *m_error;
    if (sourceDives().isEmpty() && m_adopts.isEmpty())
        return l10n::t(m_showShared ? "logbookNoBuddyDives" : "logbookEmptyDives");
    if (m_visible.isEmpty() && m_adopts.isEmpty())
        return l10n::t("logbookNoneFor", {{QStringLiteral("query"), m_searchText.trimmed()}});
    return QString();
}

QVariantList LogbookPageState::tips() const {
    QVariantList out;
    if (m_loading || !m_extrasLoaded || !m_services.session) return out;
    const auto userId = m_services.session().userId;
    if (!userId || !m_services.spotlightSeen || !m_services.spotlightSeen(*userId)) return out;
    const auto tip = [](const char *id, const char *titleKey, const QString &video, const QString &thumb) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("title"), l10n::t(titleKey)},
                           {QStringLiteral("video_url"), video.trimmed()},
                           {QStringLiteral("thumb_url"), thumb.trimmed()}};
    };
    if (m_dives.isEmpty())
        out << tip("first-dive", l10n::copyKey("logbookTipFirstDiveTitle"), m_tipLinks.firstDiveVideo,
                   m_tipLinks.firstDiveThumb);
    if (m_sites.isEmpty())
        out << tip("add-site", l10n::copyKey("logbookTipAddSiteTitle"), m_tipLinks.addSiteVideo,
                   m_tipLinks.addSiteThumb);
    return out;
}

QString LogbookPageState::whenLine(const DiveListItem &dive) const {
    const QDateTime local = dive.startedAt.toLocal().toDateTime();
    QStringList parts;
    if (dive.number) parts << QStringLiteral("#%1").arg(*dive.number);
    parts << (m_compact ? formatDate(local) + QLatin1Char(' ') + formatTime(local) : formatDate(local));
    parts << formatDepth(dive.maxDepthM, imperial());
    parts << (dive.durationS ? QStringLiteral("%1 min").arg(roundedMinutes(*dive.durationS)) : kMissingValue);
    if (!m_compact && dive.sacMlMin)
        parts << formatDecimal(double(*dive.sacMlMin) / 1000.0, 1, true, 1) + QStringLiteral(" l/min");
    return parts.join(QStringLiteral(" · "));
}

QStringList LogbookPageState::metaParts(const DiveListItem &dive) const {
    QStringList parts;
    parts << formatTime(dive.startedAt.toLocal().toDateTime());
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    if (isSharedDive(dive, m_showShared, userId)) return parts;
    parts << l10n::t("totalUpToDive",
                     {{QStringLiteral("time"), logDurationLabel(m_running.value(dive.id, 0))}});
    if (const auto it = m_surface.constFind(dive.id); it != m_surface.constEnd())
        parts << l10n::t("siMinutesShort", countArg("minutes", *it));
    return parts;
}

std::optional<QString> LogbookPageState::sharedByLabel(const DiveListItem &dive) const {
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    if (!isSharedDive(dive, m_showShared, userId)) return std::nullopt;
    const QString name = dive.ownerName.value_or(QString()).trimmed();
    return l10n::t("sharedByName", {{QStringLiteral("name"), name.isEmpty() ? l10n::t("diver") : name}});
}

qint64 LogbookPageState::catalogCount(const std::optional<QString> &categoryId,
                                      const std::optional<QString> &tripId) const {
    return std::count_if(m_dives.begin(), m_dives.end(), [&](const DiveListItem &dive) {
        return (categoryId && dive.categoryId == categoryId) || (tripId && dive.tripId == tripId);
    });
}

QVariant LogbookPageState::diveRowData(const LogbookRowModel::Entry &entry, const QByteArray &role) const {
    if (entry.kind == LogbookRowModel::adoptRow) {
        const DiveAdoptInvite &invite = m_adopts[entry.index];
        if (role == "kind") return QStringLiteral("adopt");
        if (role == "row_key") return QStringLiteral("logbook-adopt-") + invite.id;
        if (role == "invitation") {
            const QString from = invite.fromName.value_or(QString()).trimmed();
            return from.isEmpty() ? l10n::t("diveAdopted")
                                  : l10n::t("diveAdoptedFrom", {{QStringLiteral("name"), from}});
        }
        if (role == "when_line" && invite.startedAt)
            return formatDate(invite.startedAt->toLocal().toDateTime());
        return {};
    }
    if (entry.kind == LogbookRowModel::headerRow) {
        const DiveGroup group = groupAt(entry.index);
        if (role == "kind") return QStringLiteral("header");
        const QString keyText = group.key + QLatin1Char('-') + m_ordered[group.dives.first()].id;
        if (role == "row_key") return QStringLiteral("logbook-group-") + keyText;
        if (role == "header_text") {
            QString text = group.label.value_or(QString());
            if (group.trip)
                if (const auto beside = categoriesBeside(m_ordered, group.dives, m_catalog))
                    text += QStringLiteral(" · ") + *beside;
            return text;
        }
        if (role == "header_key") return group.label.value_or(QString());
        if (role == "header_count")
            return group.dives.size() == 1 ? l10n::t("logbookOneDive")
                                           : l10n::t("logbookNDives", countArg("count", group.dives.size()));
        if (role == "accent") return QColor::fromRgba(catalogAccent(keyText));
        if (role == "has_accent") return true;
        return {};
    }
    const DiveListItem &dive = m_ordered[entry.index];
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    const std::optional<QString> accentId = dive.tripId ? dive.tripId : dive.categoryId;
    if (role == "kind") return QStringLiteral("dive");
    if (role == "row_key") return QStringLiteral("logbook-dive-") + dive.id;
    if (role == "dive_id") return dive.id;
    if (role == "title") {
        const QString site = dive.siteName.value_or(QString()).trimmed();
        if (!site.isEmpty()) return site;
        return l10n::t("diveNumberLabel",
                       {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
            .trimmed();
    }
    if (role == "when_line") return whenLine(dive);
    if (role == "meta_line") return metaParts(dive).join(QStringLiteral(" · "));
    if (role == "shared_by") return sharedByLabel(dive).value_or(QString());
    if (role == "has_accent") return accentId.has_value();
    if (role == "accent") return QColor::fromRgba(accentId ? catalogAccent(*accentId) : 0xFF14B8A6);
    if (role == "badge_key") {
        if (!m_catalog.tripNameFor(dive) && !m_catalog.categoryNameFor(dive)) return QString();
        return (m_catalog.tripNameFor(dive) ? QStringLiteral("logbook-dive-trip-")
                                            : QStringLiteral("logbook-dive-category-")) +
               dive.id;
    }
    if (role == "badge_text") {
        QStringList names;
        if (const auto c = m_catalog.categoryNameFor(dive)) names << *c;
        if (const auto t = m_catalog.tripNameFor(dive); t && !names.contains(*t)) names << *t;
        return names.join(QStringLiteral(" · "));
    }
    if (role == "header_count") {
        const qint64 n = catalogCount(dive.categoryId, dive.tripId);
        return n > 1 ? QString::number(n) : QString();
    }
    if (role == "active") return m_globe ? isActive(dive) : m_picked == QStringLiteral("dive:") + dive.id;
    if (role == "pending")
        return dive.pending || (m_services.engine && m_services.engine->isPending(dive.id));
    if (role == "locked") return dive.locked;
    if (role == "shared") return isSharedDive(dive, m_showShared, userId);
    if (role == "has_profile") return dive.hasProfile;
    return {};
}

QVariant LogbookPageState::siteRowData(const LogbookRowModel::Entry &entry, const QByteArray &role) const {
    const UserSite &site = m_sites[entry.index];
    if (role == "kind") return QStringLiteral("site");
    if (role == "row_key") return QStringLiteral("logbook-site-") + site.id;
    if (role == "site_id") return site.id;
    if (role == "title") return site.name;
    if (role == "subtitle") {
        QStringList parts;
        if (site.region && !site.region->trimmed().isEmpty()) parts << site.region->trimmed();
        parts << UiCopy::diveCountLabel(site.diveCount);
        return parts.join(QStringLiteral(" · "));
    }
    if (role == "active") return m_globe ? isActiveSite(site) : m_picked == QStringLiteral("site:") + site.id;
    return {};
}

void LogbookPageState::pickRow(const QString &kind, const QString &id) {
    const QString key = kind + QLatin1Char(':') + id;
    if (m_picked == key) return;
    m_picked = key;
    Q_EMIT viewChanged();
    m_diveRows->refresh();
    m_siteRows->refresh();
}

void LogbookPageState::activateRow(int row) {
    const LogbookRowModel *model = m_tab == sitesTab ? m_siteRows : m_diveRows;
    if (row < 0 || row >= model->count()) return;
    const LogbookRowModel::Entry entry = model->entries()[row];
    if (entry.kind == LogbookRowModel::siteRow) {
        pickRow(QStringLiteral("site"), m_sites[entry.index].id);
        if (m_globe && m_sites[entry.index].latitude && m_sites[entry.index].longitude)
            m_globe->highlightSite(m_sites[entry.index].id);
        Q_EMIT siteOpenRequested(m_sites[entry.index].id);
        return;
    }
    if (entry.kind == LogbookRowModel::headerRow) {
        setSearchText(groupAt(entry.index).label.value_or(QString()));
        return;
    }
    if (entry.kind != LogbookRowModel::diveRow) return;
    const DiveListItem &dive = m_ordered[entry.index];
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    const bool shared = isSharedDive(dive, m_showShared, userId);
    if (!shared) {
        pickRow(QStringLiteral("dive"), dive.id);
        if (m_globe && m_globe->highlightedDiveId() != dive.id) m_globe->highlightDive(dive.id, dive.siteId);
    }
    Q_EMIT diveOpenRequested(dive.id, shared || dive.locked);
}

void LogbookPageState::askDeleteDive(const QString &diveId) {
    if (token().isEmpty()) return;
    const auto it =
        std::find_if(m_dives.begin(), m_dives.end(), [&](const DiveListItem &d) { return d.id == diveId; });
    if (it == m_dives.end()) return;
    const QString site = it->siteName.value_or(QString()).trimmed();
    m_deleteKind = QStringLiteral("dive");
    m_deleteId = diveId;
    m_deleteBody = l10n::t("deleteDiveBody",
                           {{QStringLiteral("number"), it->number ? QString::number(*it->number) : QString()},
                            {QStringLiteral("site"), site.isEmpty() ? l10n::t("diveLocation") : site}});
    Q_EMIT deleteChanged();
}

QString LogbookPageState::deleteTitle() const {
    if (m_deleteKind == QLatin1String("site")) return l10n::t("deleteSiteQ");
    if (m_deleteKind == QLatin1String("dive")) return l10n::t("deleteDiveQ");
    return QString();
}

void LogbookPageState::cancelDelete() {
    m_deleteKind.clear();
    m_deleteId.clear();
    m_deleteBody.clear();
    ++m_sitePreviewGen;
    Q_EMIT deleteChanged();
}

void LogbookPageState::confirmDelete() {
    const QString kind = m_deleteKind;
    const QString id = m_deleteId;
    cancelDelete();
    if (kind == QLatin1String("dive")) runDetached(deleteDive(id), "logbook dive delete");
    if (kind == QLatin1String("site")) runDetached(deleteSite(id), "logbook site delete");
}

QCoro::Task<> LogbookPageState::deleteDive(QString diveId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const Ticket ticket = beginAction();
    OfflineEngine *engine = m_services.engine;
    std::exception_ptr failure;
    try {
        if (engine && engine->isLocalDive(diveId)) {
            // The service never saw this dive: dropping its queued create drops its media
            // and imports with it, and the cached row.
            QString createOp;
            for (const OutboxOpRef &op : engine->store().outbox())
                if (op->diveId == diveId && op->kind == OutboxKind::createDive) createOp = op->id;
            if (!createOp.isEmpty()) co_await engine->discardFailed(createOp);
        } else {
            co_await m_services.api->deleteDive(accessToken, diveId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (failure) {
        notice(describeFailure(failure, "errDiveDelete"));
        co_return;
    }
    const auto gone = [&](const DiveListItem &d) { return d.id == diveId; };
    m_dives.removeIf(gone);
    m_diveCount = std::max<qint64>(0, m_diveCount - 1);
    rebuildDerived();
    Q_EMIT listsChanged();
    noteDiveListChanged();
}

void LogbookPageState::askDeleteSite(const QString &siteId) {
    if (token().isEmpty()) return;
    runDetached(prepareSiteDelete(siteId), "logbook site delete preview");
}

QCoro::Task<> LogbookPageState::prepareSiteDelete(QString siteId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const quint64 gen = ++m_sitePreviewGen;
    const Ticket ticket = beginAction();
    QList<DiveListItem> linked;
    qint64 others = 0;
    bool known = false;
    try {
        const SiteDeletePreview preview = co_await m_services.api->getSiteDeletePreview(accessToken, siteId);
        linked = preview.dives;
        others = preview.otherUsersDiveCount;
        known = true;
    } catch (...) {
        known = false;
    }
    if (!ticket) co_return;
    if (!known) {
        try {
            linked = co_await m_services.api->listSiteLinkedDives(accessToken, siteId);
            known = true;
        } catch (...) {
            known = false;
        }
        if (!ticket) co_return;
    }
    if (gen != m_sitePreviewGen) co_return;
    QString body;
    if (!known) {
        // Neither answer came: the count is unknown, not zero.
        body = l10n::t("deleteSiteCountUnknown");
    } else if (linked.isEmpty()) {
        body = l10n::t("deleteSiteBody");
    } else {
        QStringList lines;
        for (int i = 0; i < std::min<qsizetype>(8, linked.size()); ++i) {
            const DiveListItem &dive = linked[i];
            lines << (dive.number ? QStringLiteral("#%1").arg(*dive.number) : QStringLiteral("#—")) +
                         QLatin1Char(' ') + formatDate(dive.startedAt.toLocal().toDateTime());
        }
        body = l10n::t("deleteSiteLinked", {{QStringLiteral("count"), QString::number(linked.size())},
                                            {QStringLiteral("names"), lines.join(QLatin1Char('\n'))}});
    }
    if (others > 0) body += QStringLiteral("\n\n") + l10n::t("siteOtherUsersOnDelete", countArg("n", others));
    m_deleteKind = QStringLiteral("site");
    m_deleteId = siteId;
    m_deleteBody = body;
    Q_EMIT deleteChanged();
}

QCoro::Task<> LogbookPageState::deleteSite(QString siteId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const Ticket ticket = beginAction();
    std::exception_ptr failure;
    try {
        co_await m_services.api->deleteSite(accessToken, siteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (failure) {
        notice(describeFailure(failure, "errSiteDelete"));
        co_return;
    }
    startLoad();
}

void LogbookPageState::openTipVideo(const QString &url) {
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) return;
    runDetached(platform::urlOpener().openUrl(address), "logbook tip video");
}

void LogbookPageState::setGlobe(GlobeSelectionController *globe) {
    if (globe == m_globe) return;
    disconnect(m_globeChanged);
    disconnect(m_globeReload);
    m_globe = globe;
    if (globe) {
        m_globeTick = globe->reloadTick();
        m_globeChanged = connect(globe, &GlobeSelectionController::changed, this, &LogbookPageState::onGlobe);
        m_globeReload =
            connect(globe, &GlobeSelectionController::reloadRequested, this, &LogbookPageState::onGlobe);
    }
    onGlobe();
}

void LogbookPageState::onGlobe() {
    const qint64 tick = m_globe ? m_globe->reloadTick() : 0;
    if (tick != m_globeTick) {
        m_globeTick = tick;
        startLoad();
        return;
    }
    std::optional<QString> site, dive;
    if (m_globe) {
        site = m_globe->highlightedSiteId();
        if (!site && m_globe->site()) site = m_globe->site()->siteId;
        dive = m_globe->highlightedDiveId();
    }
    if (site != m_focusSite || dive != m_focusDive) {
        m_focusSite = site;
        m_focusDive = dive;
        m_scrolledTo.reset();
    }
    m_diveRows->refresh();
    m_siteRows->refresh();
    scrollToActive();
}

bool LogbookPageState::isActive(const DiveListItem &dive) const {
    if (!m_globe) return false;
    if (const auto &highlighted = m_globe->highlightedDiveId()) return *highlighted == dive.id;
    std::optional<QString> site = m_globe->highlightedSiteId();
    if (!site && m_globe->site()) site = m_globe->site()->siteId;
    return site && dive.siteId && !site->isEmpty() && *site == *dive.siteId;
}

bool LogbookPageState::isActiveSite(const UserSite &site) const {
    if (!m_globe) return false;
    std::optional<QString> id = m_globe->highlightedSiteId();
    if (!id && m_globe->site()) id = m_globe->site()->siteId;
    return id && *id == site.id;
}

std::optional<DiveListItem> LogbookPageState::activeDive() const {
    if (!m_globe) return std::nullopt;
    if (const auto &highlighted = m_globe->highlightedDiveId())
        for (const int i : m_visible)
            if (m_ordered[i].id == *highlighted) return m_ordered[i];
    for (const int i : m_visible)
        if (isActive(m_ordered[i])) return m_ordered[i];
    return std::nullopt;
}

void LogbookPageState::scrollToActive() {
    if (m_tab != divesTab) return;
    const std::optional<DiveListItem> dive = activeDive();
    if (!dive || m_scrolledTo == dive->id) return;
    m_scrolledTo = dive->id;
    const QList<LogbookRowModel::Entry> &entries = m_diveRows->entries();
    for (int row = 0; row < entries.size(); ++row)
        if (entries[row].kind == LogbookRowModel::diveRow && m_ordered[entries[row].index].id == dive->id) {
            Q_EMIT scrollToRowRequested(row);
            return;
        }
}

void LogbookPageState::reportListScroll(double maxExtent, double offset, double windowHeight,
                                        double viewportHeight) {
    if (!m_shown) return;
    LogbookScrollCollapse &collapse = LogbookScrollCollapse::instance();
    if (m_compact)
        collapse.report(maxExtent, offset, windowHeight, viewportHeight);
    else if (collapse.value() != 0)
        collapse.reset();
}

void LogbookPageState::hoverDive(const QString &diveId) {
    if (token().isEmpty()) return;
    const auto it = std::find_if(m_ordered.begin(), m_ordered.end(),
                                 [&](const DiveListItem &d) { return d.id == diveId; });
    if (it == m_ordered.end() || it->locked) return;
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    if (isSharedDive(*it, m_showShared, userId)) return;
    cancelHover();
    m_hoverKind = QStringLiteral("dive");
    m_hoverId = diveId;
    m_hoverTimer->start();
}

void LogbookPageState::hoverSite(const QString &siteId) {
    if (token().isEmpty()) return;
    cancelHover();
    m_hoverKind = QStringLiteral("site");
    m_hoverId = siteId;
    m_hoverTimer->start();
}

void LogbookPageState::cancelHover() {
    m_hoverTimer->stop();
    m_hoverKind.clear();
    m_hoverId.clear();
}

void LogbookPageState::startPrefetch() {
    const QString kind = std::exchange(m_hoverKind, QString());
    const QString id = std::exchange(m_hoverId, QString());
    const QString accessToken = token();
    if (kind.isEmpty() || accessToken.isEmpty()) return;
    if (m_services.prefetch) {
        m_services.prefetch(accessToken, kind, id);
        return;
    }
    if (!m_services.api) return;
    if (kind == QLatin1String("dive"))
        runDetached(prefetchDiveDetail(accessToken, *m_services.api, id), "dive prefetch");
    else
        runDetached(prefetchSiteDetail(accessToken, *m_services.api, id), "site prefetch");
}
