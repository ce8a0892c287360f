/*
 * Runs the logbook page: it loads the own and shared dives, then the sites, catalog, invitations
 * and buddies, and turns them into list rows. load() fills the lists through applyLoad(),
 * rebuildDerived() orders them and works out what each dive's row needs, and rebuildRows() applies
 * the search. The row entries hold indexes into these lists and the texts are read on demand, so a
 * list whose order or length changes needs its rows rebuilt. A lane's newer load drops the older
 * one, and the code awaiting the older one then stops.
 */
#include "features/logbook/logbookpagestate.h"

#include "api/apibase.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "location/outsidelinks.h"
#include "api/siteorigin.h"
#include "media/videoplayerstate.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "offline/detailprefetch.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "offline/spotlightstore.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "root/globefocus.h"
#include "root/scrollfold.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/buddysharepicker.h"

#include <QTimer>
#include <algorithm>

namespace {

// One set of roles serves the invitation, header and dive rows. diveRowData() compares these names
// as text and answers an empty value for a role the row's kind does not have, so a new role needs
// an entry here and a branch there.
const QList<QByteArray> kDiveRoles = {
    "kind",        "row_key",      "dive_id",      "title",       "when_line",     "meta_line",
    "shared_by",   "accent",       "has_accent",   "badge_key",   "badge_text",    "active",
    "pending",     "locked",       "shared",       "has_profile", "header_text",   "header_count",
    "header_key",  "invitation",   "adopt_id",     "adopt_line",  "adopt_avatar",  "adopt_from",
    "adopt_busy",  "heart_filled", "heart_tip",    "validated",   "validated_tip", "buddies",
    "photo_url",   "can_route",    "heart_ink",    "spoken"};
const QList<QByteArray> kSiteRoles = {"kind",   "row_key",   "site_id",      "title",
                                      "subtitle", "active", "can_route", "suggest_state"};

// Dives whose search texts one turn of the event loop builds ahead of the first keystroke.
constexpr int kSearchPrepChunk = 250;

// The tip videos lie on the product's public site.
LogbookPageState::TipLinks publicTipLinks() {
    // Trailing slashes are taken off first, so the joined address has exactly one slash before the
    // path whichever way the site's address was written.
    const QString site = withoutTrailingSlashes(resolveCompiledPublicSiteUrl()) +
                         QStringLiteral("/site-assets/assets/marketing/");
    return {site + QStringLiteral("first-dive.mp4"), site + QStringLiteral("first-dive-thumb.jpg"),
            site + QStringLiteral("add-site.mp4"), site + QStringLiteral("add-site-thumb.jpg")};
}

CopyArgs countArg(const char *name, qint64 value) {
    return {{QString::fromLatin1(name), QString::number(value)}};
}

// Drops a dive: one the service never saw goes with its queued create, which takes its
// media, its imports and the cached row along.
QCoro::Task<> removeDive(OfflineEngine *engine, HttpPelarvindeApi *api,
                         std::function<QCoro::Task<>(QString, bool, QString)> deleteWithChoice, QString accessToken,
                         bool withMedia, QString diveId) {
    // The last matching create in the outbox is the one discarded. With no create left there is
    // nothing to send, and the task ends as a success, so the caller still takes the row away.
    if (engine && engine->isLocalDive(diveId)) {
        QString createOp;
        for (const OutboxOpRef &op : engine->store().outbox())
            if (op->diveId == diveId && op->kind == OutboxKind::createDive) createOp = op->id;
        if (!createOp.isEmpty()) co_await engine->discardFailed(createOp);
    } else if (deleteWithChoice) {
        co_await deleteWithChoice(accessToken, withMedia, diveId);
    } else {
        co_await api->deleteDive(accessToken, diveId);
    }
}

// Answers an invitation; true when it had gone already (withdrawn, answered elsewhere).
QCoro::Task<bool> answerAdopt(HttpPelarvindeApi *api, QString accessToken, QString inviteId, bool accept) {
    try {
        if (accept) {
            const QString adopted = co_await api->acceptDiveAdopt(accessToken, inviteId);
            Q_UNUSED(adopted);
        } else {
            co_await api->declineDiveAdopt(accessToken, inviteId);
        }
    } catch (const ApiException &error) {
        // 404 and 409 mean that the invitation can no longer be answered, which the caller reports
        // as gone and not as a failure. Other errors go on to the caller's failure handling.
        if (error.statusCode != 404 && error.statusCode != 409) throw;
        co_return true;
    }
    co_return false;
}

} // namespace

// Builds the tab states and wires their signals, but loads nothing itself; start() does that. The
// tabs are made with this page as their parent, so they live as long as it does and may call back
// into it through the lambdas given here.
LogbookPageState::LogbookPageState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_tipLinks(publicTipLinks())
    , m_diveRows(new LogbookRowModel(
          kDiveRoles,
          [this](const LogbookRowModel::Entry &e, const QByteArray &r) { return diveRowData(e, r); }, this))
    , m_siteRows(new LogbookRowModel(
          kSiteRoles,
          [this](const LogbookRowModel::Entry &e, const QByteArray &r) { return siteRowData(e, r); }, this))
    , m_searchPrep(new QTimer(this))
    , m_hoverTimer(new QTimer(this)) {
    m_buddiesTab = new LogbookBuddiesTab(m_services.api, m_services.session, m_services.buddyScreens, this);
    connect(m_buddiesTab, &LogbookBuddiesTab::listsChanged, this, &LogbookPageState::rowsChanged);
    m_buddiesTab->setPickRow([this](QString kind, QString id) { pickRow(kind, id); });
    m_groupsTab = new LogbookGroupsTab(m_services.api, m_services.session, m_services.groupScreens, this);
    connect(m_groupsTab, &LogbookGroupsTab::listsChanged, this, &LogbookPageState::rowsChanged);
    m_mediaTab = new LogbookMediaTab(m_services.api, m_services.session, m_services.mediaScreens, this);
    connect(m_mediaTab, &LogbookMediaTab::listsChanged, this, &LogbookPageState::rowsChanged);
    LogbookCatalogTabs::Services catalog;
    catalog.api = m_services.api;
    catalog.session = m_services.session;
    catalog.screens = m_services.catalogScreens;
    catalog.reloadPage = [this] { return load(); };
    // The globe is looked up when the call comes, so one handed over later by setGlobe() is used
    // as well, and without a globe the call does nothing.
    catalog.globeReload = [this] {
        if (m_globe) m_globe->requestReload();
    };
    catalog.pickRow = [this](QString kind, QString id) { pickRow(kind, id); };
    m_catalogTabs = new LogbookCatalogTabs(std::move(catalog), this);
    connect(m_catalogTabs, &LogbookCatalogTabs::rowsChanged, this, &LogbookPageState::rowsChanged);
    connect(m_catalogTabs, &LogbookCatalogTabs::categoryChosen, this, [this](const QString &name) {
        setTab(divesTab);
        setSearchText(name);
    });
    // The catalog tabs keep their own copy of the loading state and learn of it through this
    // signal, so a change of m_loading has to be followed by loadChanged.
    connect(this, &LogbookPageState::loadChanged, m_catalogTabs, [this] { m_catalogTabs->setLoading(m_loading); });
    // A groups tab that is not shown needs no refresh here, as setTab() refreshes it when it is
    // opened. One for which reloadsWhenDone() holds is left alone too.
    connect(&groupsRevision(), &RevisionCounter::changed, this, [this] {
        if (onGroupsTab() && !m_groupsTab->reloadsWhenDone()) m_groupsTab->refresh();
    });
    m_searchPrep->setSingleShot(true);
    // An interval of zero lets the event loop handle its waiting events between chunks. Each
    // timeout prepares up to 250 dives and starts the timer again until prepare() says it is done,
    // so 1,000 dives take about four turns and the page stays responsive meanwhile.
    m_searchPrep->setInterval(0);
    connect(m_searchPrep, &QTimer::timeout, this, [this] {
        if (!m_search.prepare(kSearchPrepChunk)) m_searchPrep->start();
    });
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(hoverPrefetchMs);
    connect(m_hoverTimer, &QTimer::timeout, this, &LogbookPageState::startPrefetch);
    connect(&diveListRevision(), &RevisionCounter::changed, this, [this] { startLoad(); });
    connect(&diveTripLinksRevision(), &RevisionCounter::changed, this, [this] { startLoad(); });
    if (m_services.engine) {
        // Qt runs the slots of a signal in the order they were connected, so the queued dives are
        // merged before the handler below decides whether to load again.
        connect(m_services.engine, &OfflineEngine::changed, this, &LogbookPageState::mergeQueuedDives);
        // Starts from the link as it is now, so a page opened while online does not take the first
        // change signal for a return of the service. Only a step from not online to online counts.
        m_linkOnline = m_services.engine->link() == OfflineLink::online;
        // The service answers again (the outbox went out, or a probe got through): a list
        // this device answered, or one the last load could not refresh, is read anew.
        connect(m_services.engine, &OfflineEngine::changed, this, [this] {
            const bool online = m_services.engine->link() == OfflineLink::online;
            const bool back = online && !m_linkOnline;
            m_linkOnline = online;
            if (back && (m_fromCache || m_stale) && !m_loading) startLoad();
        });
    }
    // Read before any change of the preferences is handled: onPrefsChanged() compares with this
    // number, and a missing one would make the first change, even one of units, look like a new
    // numbering and cause a full load.
    if (m_services.prefs) m_firstNumber = m_services.prefs->firstDiveNumber();
    followPrefs();
    setFailureKey("errDivesLoad");
}

void LogbookPageState::start() {
    startLoad();
}

// New preferences are handled like a change of the old ones: the connection moves over first, then
// onPrefsChanged() decides between a load and a rebuild.
void LogbookPageState::setPrefs(LogbookPrefs *prefs) {
    if (prefs == m_services.prefs) return;
    m_services.prefs = prefs;
    followPrefs();
    onPrefsChanged();
}

// The old connection goes first, so a replaced preferences object can no longer reach the page and
// the handler does not run twice for one change. Null preferences leave the page without a
// connection.
void LogbookPageState::followPrefs() {
    disconnect(m_prefsConnection);
    if (!m_services.prefs) return;
    m_prefsConnection = connect(m_services.prefs, &LogbookPrefs::changed, this, &LogbookPageState::onPrefsChanged);
}

void LogbookPageState::onPrefsChanged() {
    // Without preferences the number is empty, which differs from any number, so gaining or losing
    // the preferences counts as a change and loads the dives again. The load ends in
    // rebuildDerived(), which is why the rebuild below is skipped then.
    const std::optional<qint64> first =
        m_services.prefs ? std::optional<qint64>(m_services.prefs->firstDiveNumber()) : std::nullopt;
    if (m_firstNumber != first) {
        m_firstNumber = first;
        startLoad();
        return;
    }
    // The units may have changed: depth texts and the search follow them.
    rebuildDerived();
}

// Dates, durations, group labels and every line the page words itself are written in the
// interface language.
void LogbookPageState::retranslate() {
    rebuildDerived();
    Q_EMIT viewChanged();
    Q_EMIT loadChanged();
    Q_EMIT tipsChanged();
    // The open tip is a copy of one map out of tips(), so its title does not follow the language
    // by itself. The matching tip is found by id and just its title is replaced, which leaves the
    // running video alone.
    if (m_openTip.isEmpty()) return;
    for (const QVariant &tip : tips())
        if (tip.toMap().value(QStringLiteral("id")) == m_openTip.value(QStringLiteral("id")))
            m_openTip.insert(QStringLiteral("title"), tip.toMap().value(QStringLiteral("title")));
    Q_EMIT tipPlayerChanged();
}

// The fold belongs to the services and outlives the page. A page that goes while shown gives it
// back reset; one that is not shown leaves it alone, as another may be using it.
LogbookPageState::~LogbookPageState() {
    if (m_shown && m_services.scrollFold) m_services.scrollFold->reset();
}

void LogbookPageState::setTipLinks(TipLinks links) {
    m_tipLinks = std::move(links);
    Q_EMIT tipsChanged();
}

// An empty string stands for both no session and no token, and the actions test for it before they
// call the service.
QString LogbookPageState::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

bool LogbookPageState::imperial() const {
    return m_services.prefs && m_services.prefs->imperial();
}

// Goes to the navigator's snack bars when there is a navigator, with the key passed along;
// otherwise the page's own snack bar shows the text, without the key.
void LogbookPageState::notice(const QString &text, const QString &key) {
    if (AppNavigator *navigator = AppNavigator::current())
        navigator->snackBars()->showFor(text, SnackBars::plainMs, key);
    else
        showSnackBar(text);
}

// The run style for row actions: a failure appears in the snack bar and does not touch the page's
// error text, which stands in place of the rows when a load fails.
LogbookPageState::RunStyle LogbookPageState::passing(const char *failureKey) {
    return RunStyle{true, failureKey, [this](const QString &text) { notice(text); }};
}

void LogbookPageState::reload() {
    startLoad();
}

void LogbookPageState::startLoad() {
    if (isClosed()) return;
    runDetached(load(), "logbook load");
    // The media tab reads its own list; one shown follows every reload.
    if (m_tab == mediaTab()) m_mediaTab->refresh();
}

template <typename T>
QCoro::Task<bool> LogbookPageState::onLane(LoadLane *lane, QCoro::Task<T> task,
                                           typename detail::LoadApply<T>::type apply) {
    // The result tells whether this load is still the current one, not whether it succeeded. On a
    // failure `apply` does not run and the result is still true, so a caller recognises a failure
    // by its own variable staying unset. False means a newer load has taken the lane and the
    // caller must stop.
    bool failed = false;
    RunStyle style{false, nullptr, [&failed](const QString &) { failed = true; }};
    const bool applied = co_await load(*lane, std::move(task), std::move(apply), std::move(style));
    co_return applied || failed;
}

// Beginning a new load on a lane makes the one under way there outdated, so an older load() still
// reading pages or extras sees it was dropped and returns. The site preview lane is left out on
// purpose: it belongs to the delete dialog, which a reload need not disturb.
void LogbookPageState::dropLanes() {
    for (LoadLane *lane : {&m_pagesLane, &m_sitesLane, &m_catalogLane, &m_adoptsLane, &m_buddiesLane})
        (void)beginLoad(*lane);
}

// Has three outcomes: `dropped` set, and the caller must return without touching the page; no
// page, and the request failed; or a page. The offset is the number of dives already in hand, so
// pages follow on from each other without a page counter.
QCoro::Task<LogbookPageState::LanePage> LogbookPageState::nextPage(QString accessToken, qsizetype offset,
                                                                   bool shared) {
    DiveListQuery query;
    query.limit = pageSize;
    query.offset = offset;
    query.shared = shared;
    LanePage out;
    QCoro::Task<DiveListResult> task = m_services.api->listDives(accessToken, query);
    std::function<void(DiveListResult)> keep = [&out](DiveListResult page) { out.page = std::move(page); };
    const bool current = co_await onLane(&m_pagesLane, std::move(task), std::move(keep));
    out.dropped = !current;
    co_return out;
}

// Reads the first page, the other own pages and the shared dives into local lists, hands them to
// applyLoad() in one go, and then loads the extras. The rows on the screen therefore stay whole
// while pages come in. Without a token it goes on only for a session that came from the cache,
// since the cache can still answer then.
QCoro::Task<> LogbookPageState::load() {
    const Session session = m_services.session ? m_services.session() : Session{};
    const QString accessToken = session.accessToken.value_or(QString());
    if (accessToken.isEmpty() && !session.fromCache) co_return;
    // Has to come before the first request: an older load that is between two pages would
    // otherwise go on and put its list over the newer one.
    dropLanes();
    m_loading = true;
    m_loadedCount = 0;
    m_loadTotal = 0;
    Q_EMIT loadChanged();
    // With nothing on the screen the empty text and the tab counts depend on whether a load is
    // running, so they are asked for again. Rows already shown stay as they are.
    if (!hasData()) Q_EMIT rowsChanged();

    // With rows on the screen a failed refresh passes in the snack bar and leaves them;
    // with none, it stands in their place.
    const bool rowsShown = hasData();
    setErrorText(QString());
    RunStyle style{true, "errDivesLoad", [this, rowsShown](const QString &text) {
                       m_loading = false;
                       m_loadTotal = 0;
                       m_stale = rowsShown;
                       if (rowsShown)
                           notice(text);
                       else
                           setErrorText(text);
                       Q_EMIT loadChanged();
                       Q_EMIT rowsChanged();
                   }};
    DiveListQuery firstQuery;
    firstQuery.limit = pageSize;
    std::optional<DiveListResult> first;
    QCoro::Task<DiveListResult> firstTask = m_services.api->listDives(accessToken, firstQuery);
    std::function<void(DiveListResult)> keepFirst = [&first](DiveListResult page) { first = std::move(page); };
    const bool firstCurrent =
        co_await ScreenState::load(std::move(firstTask), std::move(keepFirst), std::move(style));
    // False has two causes. Either the first page failed, and the style above has already reset
    // the state and shown the message, or a newer load took over and the state is now its
    // business. Both ways nothing is left to do here.
    if (!firstCurrent) co_return;

    QList<DiveListItem> own = std::move(first->items);
    bool fromCache = first->fromCache;
    qint64 total = first->total;
    bool partial = false;
    // Progress is announced only when more pages must follow. With 200 of 500 dives in the first
    // page it starts at 200 of 500; a logbook that fits in one page leaves m_loadTotal at 0, and
    // loadStatusKey() then shows no progress.
    if (!fromCache && own.size() < total) {
        m_loadedCount = own.size();
        m_loadTotal = total;
        Q_EMIT loadChanged();
    }
    // The total is taken anew from each page, so dives added or removed while reading move the end
    // of the loop along.
    while (!fromCache && own.size() < total) {
        LanePage next = co_await nextPage(accessToken, own.size(), false);
        if (next.dropped) co_return;
        // A failed later page does not throw away what has been read. The dives so far are shown
        // and marked as partial, and the total is kept for the status text.
        if (!next.page) {
            partial = true;
            break;
        }
        // The service stopped answering between two pages and the device answered instead. That
        // answer replaces the list; adding it to the pages already read would show dives twice.
        if (next.page->fromCache) {
            own = std::move(next.page->items);
            fromCache = true;
            break;
        }
        // An empty page ends the loop even when the total promises more. The offset would not
        // move, so the same request would be repeated without end.
        if (next.page->items.isEmpty()) break;
        own += next.page->items;
        total = next.page->total;
        m_loadedCount = own.size();
        Q_EMIT loadChanged();
    }

    QList<DiveListItem> shared;
    bool sharedFailed = false;
    // The total starts at 1 so that at least one page is asked for; after that the service's own
    // total decides. When the own dives came from the cache, the shared ones are not asked for at
    // all.
    for (qint64 sharedTotal = 1; !fromCache && shared.size() < sharedTotal;) {
        LanePage next = co_await nextPage(accessToken, shared.size(), true);
        if (next.dropped) co_return;
        if (!next.page) {
            sharedFailed = true;
            break;
        }
        if (next.page->items.isEmpty()) break;
        shared += next.page->items;
        sharedTotal = next.page->total;
        if (next.page->fromCache) break;
    }
    // With no fresh shared dives to show, those of the last load stay. If some pages came in
    // before a later one failed, these replace the old list and m_sharedFailed tells that it is
    // incomplete.
    if (fromCache || (sharedFailed && shared.isEmpty())) shared = m_sharedDives;

    LoadResult result;
    result.own = std::move(own);
    result.shared = std::move(shared);
    result.total = total;
    result.partial = partial;
    result.fromCache = fromCache;
    result.sharedFailed = sharedFailed;
    // Applied before the extras are asked for, so the dives appear without waiting for sites,
    // catalog, buddies or pictures.
    applyLoad(std::move(result));

    const bool extrasCurrent = co_await loadExtras(accessToken);
    if (!extrasCurrent) co_return;
    // Set only after a load whose extras were not dropped. tips() waits for it, because an empty
    // site list means nothing while the sites are still on their way.
    m_extrasLoaded = true;
    Q_EMIT loadChanged();
    Q_EMIT tipsChanged();
}

// Puts a finished load on the page. Besides the lists it sets the flags loadStatusKey() reads, so
// they have to be complete before loadChanged goes out. It also clears m_extrasLoaded, which
// load() sets again after the extras.
void LogbookPageState::applyLoad(LoadResult result) {
    m_dives.clear();
    m_dives.reserve(result.own.size());
    m_serviceCatalog.clear();
    for (const DiveListItem &dive : result.own) {
        // The category and trip as the service gave them are noted before withCatalog() works on
        // the dive. loadCatalog() goes back to these when a newer catalog arrives.
        rememberServiceCatalog(dive);
        m_dives << m_catalog.withCatalog(dive);
    }
    m_sharedDives = std::move(result.shared);
    // The own count is the larger of the list and the service's total: a partial load of 300 out
    // of 450 dives still counts 450. Shared dives are counted by their list.
    m_diveCount = m_showShared ? m_sharedDives.size() : std::max<qint64>(m_dives.size(), result.total);
    m_loading = false;
    m_extrasLoaded = false;
    m_loadedAtMs = m_services.clock ? m_services.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    m_partial = result.partial;
    m_loadedCount = m_dives.size();
    // Outside a running load the total is needed only by the text for a partial list, such as 300
    // of 450, and is 0 otherwise.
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

// Brings the offline engine's state into the own dives without a request: it removes dives whose
// create was discarded, updates waiting ones and adds newly queued ones. If nothing changed it
// returns before the rebuild, so an engine signal that concerns no dive here costs little.
void LogbookPageState::mergeQueuedDives() {
    OfflineEngine *engine = m_services.engine;
    if (!engine || isClosed()) return;
    QHash<QString, DiveListItem> stored;
    for (const DiveListItem &row : engine->cachedDives())
        stored.insert(row.id, row);
    bool changed = false;
    QSet<QString> listed;
    // The index moves at the end of the body and not in the loop's head, because after a removal
    // the next dive sits at the same index and must be looked at too.
    for (qsizetype i = 0; i < m_dives.size();) {
        DiveListItem &mine = m_dives[i];
        listed.insert(mine.id);
        const auto it = stored.constFind(mine.id);
        if (it == stored.constEnd()) {
            // A dive only the outbox knew that it no longer holds was discarded.
            if (m_localDives.contains(mine.id) && !engine->isPending(mine.id)) {
                m_dives.removeAt(i);
                // Goes down by the removed dive but not below the length of the list, and only
                // while the count on show is that of the own dives.
                if (!m_showShared) m_diveCount = std::max<qint64>(m_diveCount - 1, m_dives.size());
                changed = true;
                continue;
            }
            // The store has no row for this dive, so only its waiting mark can be brought up to
            // date.
            if (const bool waits = engine->isPending(mine.id); waits != mine.pending) {
                mine.pending = waits;
                changed = true;
            }
        } else if (DiveListItem fresh = m_catalog.withCatalog(*it); (it->pending || mine.pending) && fresh != mine) {
            // Only a dive that waits in the outbox, or did until now, is taken over from the
            // store. A dive with no queued change keeps what the last load gave it. Its service
            // catalog is noted again, as in applyLoad().
            rememberServiceCatalog(*it);
            mine = std::move(fresh);
            changed = true;
        } else if (it->pending != mine.pending) {
            mine.pending = it->pending;
            changed = true;
        }
        ++i;
    }
    // Collected anew on each run, for the next one: a dive named here that is later neither stored
    // nor pending was discarded. Dives already listed are skipped, so a queued dive is not added
    // twice.
    m_localDives.clear();
    for (const DiveListItem &row : engine->cachedDives()) {
        if (!engine->isLocalDive(row.id)) continue;
        m_localDives.insert(row.id);
        if (!row.pending || listed.contains(row.id)) continue;
        rememberServiceCatalog(row);
        m_dives << m_catalog.withCatalog(row);
        if (!m_showShared) ++m_diveCount;
        changed = true;
    }
    if (!changed) return;
    rebuildDerived();
    Q_EMIT listsChanged();
    Q_EMIT loadChanged();
}

QCoro::Task<bool> LogbookPageState::loadExtras(QString accessToken) {
    // Started together, awaited together; each keeps its list on a failure.
    QCoro::Task<bool> sites = loadSites(accessToken);
    QCoro::Task<bool> catalog = loadCatalog(accessToken);
    QCoro::Task<bool> adopts = loadAdopts(accessToken);
    QCoro::Task<bool> buddies = loadBuddies(accessToken);
    QCoro::Task<bool> schools = m_catalogTabs->loadSchools(accessToken);
    // The five results are collected one by one before they are combined. Joining the awaits with
    // && would stop at the first false and leave the others unawaited, although their requests are
    // already running.
    const bool sitesCurrent = co_await std::move(sites);
    const bool catalogCurrent = co_await std::move(catalog);
    const bool adoptsCurrent = co_await std::move(adopts);
    const bool buddiesCurrent = co_await std::move(buddies);
    const bool schoolsCurrent = co_await std::move(schools);
    co_return sitesCurrent && catalogCurrent && adoptsCurrent && buddiesCurrent && schoolsCurrent;
}

QCoro::Task<bool> LogbookPageState::loadSites(QString accessToken) {
    QCoro::Task<QList<UserSite>> task = m_services.api->listMySites(accessToken);
    std::function<void(QList<UserSite>)> apply = [this](QList<UserSite> sites) {
        m_sites = std::move(sites);
        // Sites do not feed the order, the groups or the search of the dives, so building the rows
        // again is enough.
        rebuildRows();
        Q_EMIT listsChanged();
        Q_EMIT tipsChanged();
    };
    co_return co_await onLane(&m_sitesLane, std::move(task), std::move(apply));
}

void LogbookPageState::rememberServiceCatalog(const DiveListItem &dive) {
    m_serviceCatalog.insert(dive.id, DiveListItem::Catalog{dive.categoryId, dive.categoryName, dive.tripId, dive.tripName});
}

// Reads the own groups and then the shared trips on the same lane, so one newer load drops both.
// If the own groups fail, the catalog in use stays and the result is still true, since the load is
// current.
QCoro::Task<bool> LogbookPageState::loadCatalog(QString accessToken) {
    std::optional<QList<CatalogGroup>> entries;
    QCoro::Task<QList<CatalogGroup>> groupsTask = m_services.api->listCatalogGroups(accessToken);
    std::function<void(QList<CatalogGroup>)> keepGroups = [&entries](QList<CatalogGroup> groups) {
        entries = std::move(groups);
    };
    const bool groupsCurrent = co_await onLane(&m_catalogLane, std::move(groupsTask), std::move(keepGroups));
    if (!groupsCurrent) co_return false;
    if (!entries) co_return true;
    // Without the shared trips the own catalog still shows.
    QList<CatalogGroup> sharedTrips;
    QCoro::Task<QList<CatalogGroup>> tripsTask = m_services.api->listSharedTrips(accessToken);
    std::function<void(QList<CatalogGroup>)> keepTrips = [&sharedTrips](QList<CatalogGroup> trips) {
        sharedTrips = std::move(trips);
    };
    const bool tripsCurrent = co_await onLane(&m_catalogLane, std::move(tripsTask), std::move(keepTrips));
    if (!tripsCurrent) co_return false;
    // An entry of the diver's own wins over a shared trip with the same id, and a trip shared
    // twice is added once. The added trips are copies marked as shared, which is how
    // openSmartTask() tells them from own trips.
    QSet<QString> known;
    for (const CatalogGroup &entry : *entries)
        known.insert(entry.id);
    for (const CatalogGroup &trip : sharedTrips) {
        if (known.contains(trip.id)) continue;
        CatalogGroup::Changes marked;
        marked.shared = true;
        *entries << trip.copyWith(marked);
        known.insert(trip.id);
    }
    m_catalog = LogbookCatalog(std::move(*entries));
    // Each dive first goes back to what the service said about its category and trip. Without that
    // step, names or ids filled in from the previous catalog would be the starting point for the
    // new one, and a renamed or removed group could linger.
    for (DiveListItem &dive : m_dives) {
        if (const auto own = m_serviceCatalog.constFind(dive.id); own != m_serviceCatalog.constEnd()) {
            dive.categoryId = own->categoryId;
            dive.categoryName = own->categoryName;
            dive.tripId = own->tripId;
            dive.tripName = own->tripName;
        }
        dive = m_catalog.withCatalog(dive);
    }
    rebuildDerived();
    Q_EMIT listsChanged();
    co_return true;
}

QCoro::Task<bool> LogbookPageState::loadAdopts(QString accessToken) {
    QCoro::Task<QList<DiveAdoptInvite>> task = m_services.api->listDiveAdopts(accessToken);
    std::function<void(QList<DiveAdoptInvite>)> apply = [this](QList<DiveAdoptInvite> adopts) {
        m_adopts = std::move(adopts);
        rebuildRows();
    };
    co_return co_await onLane(&m_adoptsLane, std::move(task), std::move(apply));
}

// The names are applied first and the pictures follow, so the rows and the search do not wait for
// them. The full rebuild is needed because both the dive search and the catalog tabs work with the
// buddies.
QCoro::Task<bool> LogbookPageState::loadBuddies(QString accessToken) {
    bool listed = false;
    QCoro::Task<QList<BuddyFiche>> task = m_services.api->listBuddyFiches(accessToken, false);
    std::function<void(QList<BuddyFiche>)> apply = [this, &listed](QList<BuddyFiche> buddies) {
        m_buddies = std::move(buddies);
        listed = true;
        rebuildDerived();
    };
    const bool buddiesCurrent = co_await onLane(&m_buddiesLane, std::move(task), std::move(apply));
    if (!buddiesCurrent) co_return false;
    // The list failed but the load is still current: the old buddies stay and there are no new
    // pictures to look for.
    if (!listed) co_return true;
    co_return co_await fillBuddyAvatars(accessToken);
}

// Fetches the pictures one after another on the buddies lane, so a newer load stops the loop
// between two of them. Buddies with the same picture cause one fetch, and m_avatarBytes keeps what
// was fetched for later loads.
QCoro::Task<bool> LogbookPageState::fillBuddyAvatars(QString accessToken) {
    QStringList mediaIds;
    for (const BuddyFiche &buddy : m_buddies)
        if (buddy.avatarMediaId && !buddy.avatarMediaId->isEmpty()) mediaIds << *buddy.avatarMediaId;
    mediaIds.removeDuplicates();
    // The small picture, else the card when the service has no small one.
    const QStringList variants = {QStringLiteral("thumb"), QStringLiteral("card")};
    for (qsizetype m = 0; m < mediaIds.size(); ++m) {
        const QString mediaId = mediaIds[m];
        if (m_avatarBytes.contains(mediaId)) continue;
        QByteArray bytes;
        // Ends at the first variant that brings bytes. A failed request leaves `bytes` empty as
        // well, so it also leads on to the next variant. If both bring nothing, the id is not
        // stored and the next load tries it again.
        for (qsizetype v = 0; v < variants.size() && bytes.isEmpty(); ++v) {
            QCoro::Task<std::optional<QByteArray>> task =
                m_services.api->getMediaBytes(accessToken, mediaId, variants[v]);
            std::function<void(std::optional<QByteArray>)> keep = [&bytes](std::optional<QByteArray> got) {
                bytes = got.value_or(QByteArray());
            };
            const bool avatarCurrent = co_await onLane(&m_buddiesLane, std::move(task), std::move(keep));
            if (!avatarCurrent) co_return false;
        }
        if (!bytes.isEmpty()) m_avatarBytes.insert(mediaId, bytes);
    }
    // loadBuddies() has just replaced the list, so pictures kept from earlier loads are put in
    // again along with the new ones. They change neither order nor search, so refreshing the rows
    // is enough.
    bool filled = false;
    for (BuddyFiche &buddy : m_buddies)
        if (buddy.avatarMediaId && m_avatarBytes.contains(*buddy.avatarMediaId)) {
            buddy.avatarBytes = m_avatarBytes.value(*buddy.avatarMediaId);
            filled = true;
        }
    if (filled) m_diveRows->refresh();
    co_return true;
}

void LogbookPageState::setShown(bool shown) {
    const bool becameShown = shown && !m_shown;
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT shownChanged();
    }
    // Coming back to the page loads again when the last successful load is older than
    // reloadAfterMs, or when there has been none, so a first load that failed is tried again. A
    // load under way is left to finish.
    if (!becameShown || m_loading) return;
    const qint64 now = m_services.clock ? m_services.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    if (!m_loadedAtMs || now - *m_loadedAtMs > reloadAfterMs) startLoad();
}

// Works out what follows from the dives, the sort direction and the catalog but not from the
// search: the order, surface intervals, running totals, group keys, counts and the search index.
// The m_ordered lists run parallel, one element for each dive in m_ordered, so they must be filled
// together in this one loop.
void LogbookPageState::rebuildDerived() {
    // Intervals and running totals need the own dives from old to new, whatever the page shows.
    // The list is reversed for display only after both have been computed.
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
    m_orderedRowKeys.clear();
    m_orderedRowKeys.reserve(m_ordered.size());
    m_orderedHeaderKeys.clear();
    m_orderedHeaderKeys.reserve(m_ordered.size());
    // Gives each distinct group key a small number, so rebuildRows() compares integers on a
    // keystroke and not strings. Dives with the keys t:a, t:a, none, t:a get the numbers 0, 0, 1,
    // 0, and m_keyNames holds t:a and none.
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
        // A dive outside any group, or in one whose name is unknown, gets no header above it.
        const bool labelled = key != noKey && (m_catalog.tripNameFor(dive) || m_catalog.categoryNameFor(dive));
        m_orderedLabelled << labelled;
        m_orderedRowKeys << QStringLiteral("logbook-dive-") + dive.id;
        // The dive's id is part of the header's key because one trip can form several runs in the
        // list, and each of their headers needs a key of its own.
        m_orderedHeaderKeys << (labelled ? QStringLiteral("logbook-group-") + key + QLatin1Char('-') + dive.id
                                         : QString());
    }
    // Counted over the own dives and not over m_ordered, so the numbers stay the same when the
    // page switches to the shared dives.
    m_categoryCounts.clear();
    m_tripCounts.clear();
    m_categoryTripCounts.clear();
    for (const DiveListItem &dive : std::as_const(m_dives)) {
        if (dive.categoryId) ++m_categoryCounts[*dive.categoryId];
        if (dive.tripId) ++m_tripCounts[*dive.tripId];
        if (dive.categoryId && dive.tripId) ++m_categoryTripCounts[qMakePair(*dive.categoryId, *dive.tripId)];
    }
    LogbookSearchContext context;
    context.imperial = imperial();
    context.sharedSource = m_showShared;
    if (m_services.session) {
        const Session session = m_services.session();
        context.userId = session.userId;
        context.accountName = session.identityName();
    }
    // The search is built on m_ordered, and its results are indexes into that list. It therefore
    // has to be made again whenever the order changes, and the timer then starts preparing the
    // texts of this new search.
    m_search = LogbookDiveSearch(m_ordered, m_catalog, m_buddies, std::move(context));
    m_searchPrep->start();
    rebuildRows();
    handCatalogOver();
}

// The catalog tabs work on the own dives whichever source the dives tab shows, so they get
// m_dives, and sharedSource keeps its default in their context.
void LogbookPageState::handCatalogOver() {
    LogbookCatalogTabs::Source source;
    source.entries = m_catalog.entries();
    source.dives = m_dives;
    source.buddies = m_buddies;
    source.context.imperial = imperial();
    if (m_services.session) {
        const Session session = m_services.session();
        source.context.userId = session.userId;
        source.context.accountName = session.identityName();
    }
    m_catalogTabs->setSource(std::move(source));
}

// Empty for the tabs that are not part of the catalog. Callers use this both to find the shelf and
// to ask whether a tab is a catalog tab at all.
std::optional<LogbookCatalogTabs::Shelf> LogbookPageState::catalogShelf(int tab) const {
    if (tab == tripsTab) return LogbookCatalogTabs::tripsShelf;
    if (tab == operatorsTab()) return LogbookCatalogTabs::schoolsShelf;
    if (tab == categoriesTab()) return LogbookCatalogTabs::categoriesShelf;
    return std::nullopt;
}

QString LogbookPageState::catalogTabCount() const {
    const auto shelf = catalogShelf(m_tab);
    return shelf ? m_catalogTabs->countText(*shelf) : QString();
}

bool LogbookPageState::sortDown() const { return m_newestFirst; }

// `sameTexts` is handed on to the row models. setSearchText() passes true, because a new search
// changes which rows are shown but not what a row says.
void LogbookPageState::rebuildRows(bool sameTexts) {
    // There are two levels of indexes: m_visible points into m_ordered, and m_runs holds ranges of
    // positions within m_visible. With m_visible 4, 5, 9 and the groups A, A, B, the runs are 0 to
    // 2 and 2 to 3, the end not included.
    m_visible = m_search.filter(m_searchText);
    // Grouping and the rows in one pass over the matches.
    m_runs.clear();
    QList<LogbookRowModel::Entry> entries;
    if (!sourceDives().isEmpty() || !m_adopts.isEmpty()) {
        // Room for the largest case, in which each dive starts a group and so brings a header
        // along with its own row.
        entries.reserve(m_adopts.size() + 2 * m_visible.size());
        for (int i = 0; i < m_adopts.size(); ++i)
            entries << LogbookRowModel::Entry{LogbookRowModel::adoptRow, i,
                                              QStringLiteral("logbook-adopt-") + m_adopts[i].id};
        int key = -1;
        for (qsizetype v = 0; v < m_visible.size(); ++v) {
            const int dive = m_visible[v];
            // Neighbours among the matches form a run, not neighbours in the whole list. If the
            // order is A, B, A and the search hides B, the two A dives stand under one header. A
            // run's end is filled in when the next one starts, and the last one after the loop.
            if (m_runs.isEmpty() || m_orderedKeys[dive] != key) {
                if (!m_runs.isEmpty()) m_runs.last().end = v;
                key = m_orderedKeys[dive];
                m_runs << GroupRun{v, v};
                if (m_orderedLabelled[dive])
                    entries << LogbookRowModel::Entry{LogbookRowModel::headerRow, int(m_runs.size() - 1),
                                                      m_orderedHeaderKeys[dive]};
            }
            entries << LogbookRowModel::Entry{LogbookRowModel::diveRow, dive, m_orderedRowKeys[dive]};
        }
        if (!m_runs.isEmpty()) m_runs.last().end = m_visible.size();
    }
    m_diveRows->setEntries(std::move(entries), sameTexts);

    // The sites tab uses the same search text, matched against the name, the region and the
    // country. An empty text keeps all sites.
    const QString q = m_searchText.trimmed().toLower();
    QList<int> sites;
    for (int i = 0; i < m_sites.size(); ++i) {
        const UserSite &site = m_sites[i];
        if (q.isEmpty() || site.name.toLower().contains(q) ||
            site.region.value_or(QString()).toLower().contains(q) ||
            countryCodeMatchesQuery(site.countryCode.value_or(QString()), q))
            sites << i;
    }
    // Newest first stands for A to Z on lists of names, so the one sort flag is used for the sites
    // too. Equal names keep the order in which the service listed them.
    std::stable_sort(sites.begin(), sites.end(), [this](int a, int b) {
        return logbookNameBefore(m_sites[a].name, m_sites[b].name, m_newestFirst);
    });
    m_visibleSites = sites;
    QList<LogbookRowModel::Entry> siteEntries;
    for (const int i : m_visibleSites)
        siteEntries << LogbookRowModel::Entry{LogbookRowModel::siteRow, i,
                                              QStringLiteral("logbook-site-") + m_sites[i].id};
    m_siteRows->setEntries(std::move(siteEntries), sameTexts);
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

// The dives of a run share a key, so the first one can speak for the group. The group is put
// together when it is asked for, so a keystroke only has to store the ranges. The trip's name goes
// before the category's, and the key "none" leaves the label empty.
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

// The text goes to each tab and not just to the shown one, so the counts on the other tabs follow
// the search. Returning early on an unchanged text keeps a bound text field from starting the
// whole round again.
void LogbookPageState::setSearchText(const QString &text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    m_buddiesTab->setSearch(text);
    m_groupsTab->setSearch(text);
    m_mediaTab->setSearch(text);
    m_catalogTabs->setSearch(text);
    rebuildRows(true);
}

// A tab number that is unknown, or the groups tab while the session has no groups, is ignored and
// the page stays where it is.
void LogbookPageState::setTab(int tab) {
    if (tab != divesTab && tab != sitesTab && tab != buddiesTab && tab != mediaTab() &&
        !(tab == groupsTab && groupsShown()) && !catalogShelf(tab))
        return;
    if (tab == m_tab) return;
    m_tab = tab;
    // Told before the signals go out, so the catalog tabs can build the shelf that the views are
    // about to read.
    m_catalogTabs->setShownShelf(catalogShelf(tab));
    if (m_tab == buddiesTab) m_buddiesTab->refresh();
    if (onGroupsTab()) m_groupsTab->refresh();
    if (m_tab == mediaTab()) m_mediaTab->refresh();
    Q_EMIT viewChanged();
    Q_EMIT rowsChanged();
}

bool LogbookPageState::groupsShown() const { return m_services.session && m_services.session().groups; }

// Both lists are already in memory, so switching needs no request; rebuildDerived() at the end
// orders the other one.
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
    // Compact rows word their lines differently but stay the same rows, so reading the roles again
    // is enough.
    m_diveRows->refresh();
}

void LogbookPageState::toggleSort() {
    // One direction for every tab: newest first is A to Z on the named lists.
    m_newestFirst = !m_newestFirst;
    m_mediaTab->setNewestFirst(m_newestFirst);
    m_catalogTabs->setAZ(m_newestFirst);
    m_buddiesTab->setAZ(m_newestFirst);
    m_groupsTab->setAZ(m_newestFirst);
    Q_EMIT viewChanged();
    rebuildDerived();
    if (m_tab != divesTab) return;
    // The rows have moved, so the active dive has to be scrolled to again although it was scrolled
    // to before. On another tab that step is left out, since only the dives list scrolls to it.
    m_scrolledTo.reset();
    scrollToActive();
}

QString LogbookPageState::sortLabel() const {
    if (m_tab == divesTab || m_tab == mediaTab()) return l10n::t(m_newestFirst ? "sortNewest" : "sortOldest");
    return l10n::t(sortDown() ? "sortAZ" : "sortZA");
}

QString LogbookPageState::searchHint() const {
    if (m_tab == buddiesTab) return l10n::t("logbookSearchBuddies");
    if (onGroupsTab()) return l10n::t("logbookSearchGroups");
    if (m_tab == mediaTab()) return l10n::t("logbookSearchMedia");
    if (m_tab == tripsTab) return l10n::t("logbookSearchTrips");
    if (m_tab == operatorsTab()) return l10n::t("logbookSearchSchools");
    if (m_tab == categoriesTab()) return l10n::t("logbookSearchCategories");
    return l10n::t(m_tab == sitesTab ? "logbookSearchSites" : "logbookSearchDives");
}

// Picks one state by rank. A running load hides the rest and shows only once there is a total to
// count towards; after it come a partial list, a failed refresh and a cached answer. Missing
// shared dives are mentioned only while the page shows them.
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

// Of the states loadStatusKey() can return, progress is the one that is no problem.
bool LogbookPageState::loadStatusProblem() const {
    const QString key = loadStatusKey();
    return !key.isEmpty() && key != QLatin1String("logbook-load-progress");
}

QString LogbookPageState::summary() const {
    if (m_tab == sitesTab) return l10n::t("nSites", countArg("count", m_visibleSites.size()));
    if (m_tab == buddiesTab) return l10n::t("nBuddies", countArg("count", m_buddiesTab->visibleCount()));
    if (onGroupsTab()) {
        const int active = m_groupsTab->shownActiveCount();
        return active == 1 ? l10n::t("nGroupsOne") : l10n::t("nGroups", countArg("count", active));
    }
    if (m_tab == mediaTab()) return l10n::t("nPhotosVideos", countArg("count", m_mediaTab->visibleCount()));
    if (const auto shelf = catalogShelf(m_tab)) {
        const char *key = *shelf == LogbookCatalogTabs::tripsShelf     ? "nTrips"
                          : *shelf == LogbookCatalogTabs::schoolsShelf ? "nSchools"
                                                                       : "nCategories";
        return l10n::t(key, countArg("count", m_catalogTabs->visibleCount(*shelf)));
    }
    // m_diveCount belongs to the source on show, own or shared. With a search the line names both
    // numbers, for example 12 visible of 340.
    if (m_diveCount == 0) return l10n::t("logbookNoDivesYet");
    if (!m_searchText.trimmed().isEmpty())
        return l10n::t("nDivesOfTotal", {{QStringLiteral("visible"), QString::number(m_visible.size())},
                                         {QStringLiteral("total"), QString::number(m_diveCount)}});
    return l10n::t("nDivesPlain", countArg("count", m_diveCount));
}

QString LogbookPageState::diveTabCount() const {
    // Blank during a first load, so the tab does not show a zero before anything is known.
    if (m_loading && !hasData()) return QString();
    return tabCountText(m_diveCount);
}

QString LogbookPageState::siteTabCount() const {
    if (m_loading && !hasData()) return QString();
    return tabCountText(m_visibleSites.size());
}

QString LogbookPageState::emptyText() const {
    // The buddies and groups tabs say it in their own rows.
    if (m_tab == buddiesTab || onGroupsTab()) return QString();
    if (m_tab == mediaTab()) return m_mediaTab->emptyText();
    if (const auto shelf = catalogShelf(m_tab)) return m_catalogTabs->emptyText(*shelf);
    if (m_tab == sitesTab) {
        if (m_loading && m_sites.isEmpty()) return QString();
        // A search that hides every site says what an empty list says.
        return m_visibleSites.isEmpty() ? l10n::t("logbookNoOwnSites") : QString();
    }
    // While the first dives load, or when an error text already stands in their place, saying that
    // the logbook is empty would be wrong, so nothing is said.
    if (m_loading && sourceDives().isEmpty()) return QString();
    if (!errorText().isEmpty() && sourceDives().isEmpty()) return QString();
    if (sourceDives().isEmpty() && m_adopts.isEmpty())
        return l10n::t(m_showShared ? "logbookNoBuddyDives" : "logbookEmptyDives");
    // Invitations stay in the list during a search, so with one of them showing, the list is not
    // empty and the text is left out.
    if (m_visible.isEmpty() && m_adopts.isEmpty())
        return l10n::t("logbookNoneFor", {{QStringLiteral("query"), m_searchText.trimmed()}});
    return QString();
}

QVariantList LogbookPageState::tips() const {
    QVariantList out;
    // Waits for the dives and the extras of the current load, since the tips are chosen by which
    // lists are empty. Without these checks a diver with many sites would briefly be told how to
    // add the first one.
    if (m_loading || !m_extrasLoaded || !m_services.session) return out;
    const auto userId = m_services.session().userId;
    if (!userId || userId->trimmed().isEmpty()) return out;
    if (m_seenFor != *userId) {
        // Read once per account: the deck is seen once and stays seen.
        m_seen = SpotlightStore(*userId).load().has_value();
        m_seenFor = *userId;
    }
    if (!m_seen) return out;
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

// Joins number, date, depth and duration with dots. The compact layout adds the time here and
// leaves the gas use out; otherwise 18500 ml/min is shown as 18.5 l/min. A missing duration gives
// the placeholder, so the part keeps its place.
QString LogbookPageState::whenLine(const DiveListItem &dive) const {
    const QDateTime local = dive.startedAt.toLocal().toDateTime();
    QStringList parts;
    if (dive.number) parts << QStringLiteral("#%1").arg(*dive.number);
    parts << (m_compact ? formatDate(local) + QLatin1Char(' ') + formatTime(local) : formatDate(local));
    parts << formatDepth(dive.maxDepthM, imperial());
    const auto durationS = logbookDurationS(dive);
    parts << (durationS ? l10n::t("durationMinutesOnly",
                                  {{QStringLiteral("m"), QString::number(roundedMinutes(*durationS))}})
                        : kMissingValue);
    if (!m_compact && dive.sacMlMin)
        parts << formatDecimal(double(*dive.sacMlMin) / 1000.0, 1, true, 1) + QStringLiteral(" l/min");
    return parts.join(QStringLiteral(" · "));
}

QStringList LogbookPageState::metaParts(const DiveListItem &dive) const {
    QStringList parts;
    // The time must stay the first part: the "spoken" role drops the first one in the compact
    // layout, where the when line already holds the time.
    parts << formatTime(dive.startedAt.toLocal().toDateTime());
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    // The running total and the surface interval are worked out from the own dives only, so a
    // shared dive's line ends after the time.
    if (isSharedDive(dive, m_showShared, userId)) return parts;
    parts << l10n::t("totalUpToDive",
                     {{QStringLiteral("time"), logDurationLabel(m_running.value(dive.id, 0))}});
    if (const auto it = m_surface.constFind(dive.id); it != m_surface.constEnd())
        parts << l10n::t("siMinutesShort", countArg("minutes", *it));
    return parts;
}

std::optional<QString> LogbookPageState::sharedByLabel(const DiveListItem &dive) const {
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    // An empty result means that the dive is the diver's own. A shared dive without an owner's
    // name still gets a label, with the general word for a diver in place of the name.
    if (!isSharedDive(dive, m_showShared, userId)) return std::nullopt;
    const QString name = dive.ownerName.value_or(QString()).trimmed();
    return l10n::t("sharedByName", {{QStringLiteral("name"), name.isEmpty() ? l10n::t("diver") : name}});
}

qint64 LogbookPageState::catalogCount(const std::optional<QString> &categoryId,
                                      const std::optional<QString> &tripId) const {
    // Those of the category and those of the trip, the dives of both counted once.
    const qint64 inCategory = categoryId ? m_categoryCounts.value(*categoryId) : 0;
    const qint64 inTrip = tripId ? m_tripCounts.value(*tripId) : 0;
    const qint64 inBoth = categoryId && tripId ? m_categoryTripCounts.value(qMakePair(*categoryId, *tripId)) : 0;
    // With 5 dives in the category, 4 on the trip and 3 of them in both, this gives 5 + 4 - 3 = 6.
    return inCategory + inTrip - inBoth;
}

// Answers one role of one row. What entry.index points into depends on the kind: m_adopts for an
// invitation, m_runs for a header and m_ordered for a dive. The kind is therefore settled first,
// and the role names are compared after that.
QVariant LogbookPageState::diveRowData(const LogbookRowModel::Entry &entry, const QByteArray &role) const {
    if (entry.kind == LogbookRowModel::adoptRow) {
        const DiveAdoptInvite &invite = m_adopts[entry.index];
        if (role == "kind") return QStringLiteral("adopt");
        if (role == "row_key") return QStringLiteral("logbook-adopt-") + invite.id;
        const QString from = invite.fromName.value_or(QString()).trimmed();
        if (role == "adopt_id") return invite.id;
        if (role == "invitation")
            return l10n::t("sharesADive", {{QStringLiteral("name"), from.isEmpty() ? l10n::t("buddy") : from}});
        if (role == "adopt_line") {
            QStringList parts;
            if (invite.startedAt) parts << formatDateTime(invite.startedAt->toLocal().toDateTime());
            if (invite.allowMedia) parts << l10n::t("includesPhotos");
            return parts.join(QStringLiteral(" · "));
        }
        if (role == "adopt_avatar") return invite.fromAvatarMediaId.value_or(QString());
        if (role == "adopt_from") return from;
        if (role == "adopt_busy") return m_adoptBusy == invite.id;
        return {};
    }
    if (entry.kind == LogbookRowModel::headerRow) {
        const DiveGroup group = groupAt(entry.index);
        if (role == "kind") return QStringLiteral("header");
        // Must come out the same as the key rebuildDerived() puts into m_orderedHeaderKeys, which
        // the model got as this row's key.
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
    // The session is asked only by the roles that need it: a row reads every role.
    const auto shared = [&] {
        return isSharedDive(dive, m_showShared, m_services.session ? m_services.session().userId : std::nullopt);
    };
    // The trip goes before the category when a dive has both, so the dives of one trip share a
    // colour even when their categories differ.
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
        // A trip that bears the same name as the category is named once.
        if (const auto t = m_catalog.tripNameFor(dive); t && !names.contains(*t)) names << *t;
        return names.join(QStringLiteral(" · "));
    }
    if (role == "header_count") {
        // A group holding this dive alone shows no number.
        const qint64 n = catalogCount(dive.categoryId, dive.tripId);
        return n > 1 ? QString::number(n) : QString();
    }
    // With a globe, its focus decides which rows are active, and that can be several dives of one
    // site. Without one, the row picked last is the active one.
    if (role == "active") return m_globe ? isActive(dive) : m_picked == QStringLiteral("dive:") + dive.id;
    if (role == "pending")
        return dive.pending || (m_services.engine && m_services.engine->isPending(dive.id));
    if (role == "locked") return dive.locked;
    if (role == "shared") return shared();
    if (role == "has_profile") return dive.hasProfile;
    // On an own dive the heart is filled as soon as anyone gave one; on a shared dive it shows
    // whether this diver did.
    if (role == "heart_filled")
        return shared() ? dive.hearted : dive.hearted || dive.heartCount >= 1;
    if (role == "heart_tip")
        return shared() ? l10n::t("diveHeart") : l10n::t("nHearts", countArg("count", dive.heartCount));
    if (role == "validated") return validationOn() && dive.hasConfirmedSeal();
    if (role == "validated_tip") {
        QStringList roles;
        for (const QString &r : dive.validatedRoles())
            roles << (r == QLatin1String("instructor") ? l10n::t("validationInstructor") : r);
        return l10n::t("logbookValidatedRoles", {{QStringLiteral("roles"), roles.join(QStringLiteral(", "))}});
    }
    if (role == "heart_ink") return QColor::fromRgba(0xFFE11D48); // rose, on either appearance
    // What a screen reader says for the row: everything it shows, in reading order, the
    // lines the compact layout leaves out included.
    if (role == "spoken") {
        // Title, badge and marks are read through this same method, so the spoken text follows
        // what the row shows when one of those roles changes.
        QStringList parts{diveRowData(entry, "title").toString()};
        if (const QString badge = diveRowData(entry, "badge_text").toString(); !badge.isEmpty()) parts << badge;
        parts << whenLine(dive);
        if (const auto by = sharedByLabel(dive)) parts << *by;
        QStringList meta = metaParts(dive);
        if (m_compact && !meta.isEmpty()) meta.removeFirst(); // the when line holds the time then
        if (!meta.isEmpty()) parts << meta.join(QStringLiteral(" · "));
        QStringList names;
        for (const QVariant &person : buddyAvatars(dive))
            names << person.toMap().value(QStringLiteral("name")).toString();
        if (!names.isEmpty())
            parts << l10n::t("logbookRowBuddies", {{QStringLiteral("names"), names.join(QStringLiteral(", "))}});
        if (diveRowData(entry, "validated").toBool()) parts << diveRowData(entry, "validated_tip").toString();
        if (diveRowData(entry, "pending").toBool()) parts << l10n::t("offlinePending");
        if (dive.locked) parts << l10n::t("locked");
        return parts.join(QStringLiteral(", "));
    }
    if (role == "buddies") return buddyAvatars(dive);
    if (role == "photo_url") return dive.photoUrl.value_or(QString()).trimmed();
    if (role == "can_route") return dive.siteLatitude.has_value() && dive.siteLongitude.has_value();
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
        if (site.copiedFrom) parts << siteCopiedFromLabel(*site.copiedFrom);
        return parts.join(QStringLiteral(" · "));
    }
    if (role == "active") return m_globe ? isActiveSite(site) : m_picked == QStringLiteral("site:") + site.id;
    if (role == "can_route") return site.latitude.has_value() && site.longitude.has_value();
    // A status other than approved or pending gives an empty state, as if the site had not been
    // suggested.
    if (role == "suggest_state") {
        if (site.catalogSuggestStatus == QLatin1String("approved")) return QStringLiteral("approved");
        if (site.catalogSuggestStatus == QLatin1String("pending")) return QStringLiteral("pending");
        return QString();
    }
    return {};
}

// Kind and id together make one key, such as "dive:" and the dive's id, so a dive and a site with
// equal ids are told apart. The catalog and buddies tabs get the same key, which leaves one picked
// row across the tabs.
void LogbookPageState::pickRow(const QString &kind, const QString &id) {
    const QString key = kind + QLatin1Char(':') + id;
    if (m_picked == key) return;
    m_picked = key;
    m_catalogTabs->setPicked(key);
    m_buddiesTab->setPicked(key);
    Q_EMIT viewChanged();
    m_diveRows->refresh();
    m_siteRows->refresh();
}

void LogbookPageState::activateRow(int row, bool open) {
    const LogbookRowModel *model = m_tab == sitesTab ? m_siteRows : m_diveRows;
    // The view may still send a row that a rebuild has taken away, so the number is checked
    // against the model first.
    if (row < 0 || row >= model->count()) return;
    // A copy, because setting the search text further down replaces the model's entries while this
    // method is still running.
    const LogbookRowModel::Entry entry = model->entries()[row];
    if (entry.kind == LogbookRowModel::siteRow) {
        pickRow(QStringLiteral("site"), m_sites[entry.index].id);
        // A site without a position opens as well; it just has no place on the globe to highlight.
        if (m_globe && m_sites[entry.index].latitude && m_sites[entry.index].longitude)
            m_globe->highlightSite(m_sites[entry.index].id);
        Q_EMIT siteOpenRequested(m_sites[entry.index].id);
        return;
    }
    if (entry.kind == LogbookRowModel::headerRow) {
        // A trip's header opens the trip, as its row on the trips tab does; a category's,
        // which has no page, filters the list by it.
        const DiveGroup group = groupAt(entry.index);
        // A trip's key is "t:" followed by its id, so "t:abc" opens the trip abc. If the trip
        // cannot be opened, the method goes on and searches for its name, as it does for a
        // category.
        if (open && group.trip && group.key.startsWith(QLatin1String("t:")) &&
            m_catalogTabs->openTripNow(group.key.mid(2)))
            return;
        setSearchText(group.label.value_or(QString()));
        return;
    }
    if (entry.kind != LogbookRowModel::diveRow) return;
    const DiveListItem &dive = m_ordered[entry.index];
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    const bool shared = isSharedDive(dive, m_showShared, userId);
    // A shared dive is neither picked nor shown on the globe. It opens with the second argument
    // true, which viewDive() passes as well, and so does an own dive that is locked.
    if (!shared) {
        pickRow(QStringLiteral("dive"), dive.id);
        if (m_globe && m_globe->focusedDiveId() != dive.id) m_globe->highlightDive(dive.id, dive.siteId);
    }
    Q_EMIT diveOpenRequested(dive.id, shared || dive.locked);
}

void LogbookPageState::askDeleteDive(const QString &diveId) {
    runDetached(confirmDeleteDive(diveId), "logbook dive delete");
}

QCoro::Task<> LogbookPageState::confirmDeleteDive(QString diveId) {
    // The checks and the text come before the dialog opens, because `dive` points into the page's
    // lists and a load may replace them while the dialog waits. After the answer only the id is
    // used.
    const QString accessToken = token();
    if (accessToken.isEmpty() || !offers(QStringLiteral("delete"))) co_return;
    const DiveListItem *dive = findDive(diveId);
    if (!dive || isShared(*dive) || dive->locked) co_return;
    const QString site = dive->siteName.value_or(QString()).trimmed();
    const QString number = dive->number ? QString::number(*dive->number) : QString();
    // The texts have a place for the number even if the dive has none; simplified() closes the gap
    // this leaves.
    const QString body =
        site.isEmpty()
            ? l10n::t("deleteDiveBodyNoSite", {{QStringLiteral("number"), number}}).simplified()
            : l10n::t("deleteDiveBody", {{QStringLiteral("number"), number}, {QStringLiteral("site"), site}})
                  .simplified();
    std::optional<bool> withMedia;
    QCoro::Task<std::optional<bool>> ask = m_services.askDiveDelete(accessToken, body, diveId);
    std::function<void(std::optional<bool>)> keep = [&withMedia](std::optional<bool> answer) { withMedia = answer; };
    RunStyle quiet{false, nullptr, {}};
    const bool answered = co_await act(std::move(ask), std::move(keep), std::move(quiet));
    // An empty answer means that the dialog was left without a choice. An answer of false is a
    // choice: the dive goes and withMedia is false.
    if (!answered || !withMedia) co_return;
    co_await deleteDive(diveId, *withMedia);
}

QString LogbookPageState::deleteTitle() const {
    if (m_deleteKind == QLatin1String("site")) return l10n::t("deleteSiteQ");
    return QString();
}

// Also starts anew on the preview lane, so a preview still on its way is dropped and cannot open
// the dialog after it was cancelled.
void LogbookPageState::cancelDelete() {
    m_deleteKind.clear();
    m_deleteId.clear();
    m_deleteBody.clear();
    (void)beginLoad(m_sitePreviewLane);
    Q_EMIT deleteChanged();
}

void LogbookPageState::confirmDelete() {
    // Copied first, since cancelDelete() clears both. Closing the dialog before the work starts
    // also keeps a second press from deleting again.
    const QString kind = m_deleteKind;
    const QString id = m_deleteId;
    cancelDelete();
    if (kind == QLatin1String("site")) runDetached(deleteSite(id), "logbook site delete");
}

QCoro::Task<> LogbookPageState::deleteDive(QString diveId, bool withMedia) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    QCoro::Task<> task = removeDive(m_services.engine, m_services.api, m_services.deleteDive, accessToken,
                                    withMedia, diveId);
    // Runs only after the deletion succeeded, so a failed one leaves the row and the count as they
    // were and just shows the message.
    std::function<void()> apply = [this, diveId] {
        m_dives.removeIf([&diveId](const DiveListItem &d) { return d.id == diveId; });
        m_diveCount = std::max<qint64>(0, m_diveCount - 1);
        rebuildDerived();
        Q_EMIT listsChanged();
        if (m_globe) m_globe->requestReload();
        noteDiveListChanged();
    };
    RunStyle style = passing("errDiveDelete");
    const bool deleted = co_await act(std::move(task), std::move(apply), std::move(style));
    Q_UNUSED(deleted);
}

void LogbookPageState::askDeleteSite(const QString &siteId) {
    if (token().isEmpty()) return;
    runDetached(prepareSiteDelete(siteId), "logbook site delete preview");
}

// Gathers what the question has to say and opens the dialog at the very end by setting
// m_deleteKind. Both requests run on the preview lane, so asking about another site drops the
// earlier one and the dialog belongs to the last site asked about.
QCoro::Task<> LogbookPageState::prepareSiteDelete(QString siteId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    QList<DiveListItem> linked;
    qint64 others = 0;
    bool known = false;
    QCoro::Task<SiteDeletePreview> previewTask = m_services.api->getSiteDeletePreview(accessToken, siteId);
    std::function<void(SiteDeletePreview)> keepPreview = [&](SiteDeletePreview preview) {
        linked = std::move(preview.dives);
        others = preview.otherUsersDiveCount;
        known = true;
    };
    const bool previewCurrent = co_await onLane(&m_sitePreviewLane, std::move(previewTask), std::move(keepPreview));
    if (!previewCurrent) co_return;
    // The preview failed, so the linked dives are asked for on their own. That answer says nothing
    // about other divers, so `others` stays 0 and the line about them is left out.
    if (!known) {
        QCoro::Task<QList<DiveListItem>> linkedTask = m_services.api->listSiteLinkedDives(accessToken, siteId);
        std::function<void(QList<DiveListItem>)> keepLinked = [&](QList<DiveListItem> dives) {
            linked = std::move(dives);
            known = true;
        };
        const bool linkedCurrent = co_await onLane(&m_sitePreviewLane, std::move(linkedTask), std::move(keepLinked));
        if (!linkedCurrent) co_return;
    }
    QString body;
    if (!known) {
        // Neither answer came: the count is unknown, not zero.
        body = l10n::t("deleteSiteCountUnknown");
    } else if (linked.isEmpty()) {
        body = l10n::t("deleteSiteBody");
    } else {
        QStringList lines;
        // Names at most eight dives, while the count in the text covers them all: with 12 linked
        // dives it says 12 and lists 8.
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
    QCoro::Task<> task = m_services.api->deleteSite(accessToken, siteId);
    // The whole page is loaded again, because dives that were linked to the site may have changed
    // with it.
    std::function<void()> apply = [this] { startLoad(); };
    RunStyle style = passing("errSiteDelete");
    const bool deleted = co_await act(std::move(task), std::move(apply), std::move(style));
    Q_UNUSED(deleted);
}

// The checks run in a fixed order: a confirmed address, a suggestion already waiting, a site
// already in the catalog. Each of them ends with a notice. Only then does a question open, whose
// kind depends on whether the site is complete enough.
void LogbookPageState::suggestSite(const QString &siteId) {
    if (token().isEmpty()) return;
    const UserSite *site = nullptr;
    for (const UserSite &s : m_sites)
        if (s.id == siteId) site = &s;
    if (!site) return;
    const Session session = m_services.session ? m_services.session() : Session();
    // The catalogue answers to a known address.
    if (!session.emailVerified) {
        notice(l10n::t("confirmEmailSuggest"));
        return;
    }
    if (site->catalogSuggestStatus == QLatin1String("pending")) {
        notice(l10n::t("alreadySuggested"));
        return;
    }
    if (site->catalogSuggestStatus == QLatin1String("approved")) {
        notice(l10n::t("inCatalog"));
        return;
    }
    // Kept for either question, as the answer to one sends the suggestion and the answer to the
    // other opens the site for editing.
    m_suggestId = siteId;
    if (site->isReadyForCatalog()) {
        m_suggestAsk = QStringLiteral("confirm");
        m_suggestBody = l10n::t("suggestBody", {{QStringLiteral("name"), site->name}});
    } else {
        m_suggestAsk = QStringLiteral("incomplete");
        m_suggestBody = l10n::t("siteIncompleteBody");
    }
    Q_EMIT suggestChanged();
}

void LogbookPageState::cancelSuggest() {
    if (m_suggestAsk.isEmpty() && m_suggestId.isEmpty()) return;
    m_suggestAsk.clear();
    m_suggestId.clear();
    m_suggestBody.clear();
    Q_EMIT suggestChanged();
}

void LogbookPageState::confirmSuggest() {
    const QString id = m_suggestId;
    // Only the "confirm" question leads to a request. A confirmation that arrives while the
    // "incomplete" question is open, or none at all, just closes it. Both values are read before
    // cancelSuggest() clears them.
    const bool asked = m_suggestAsk == QLatin1String("confirm");
    cancelSuggest();
    if (asked) runDetached(sendSuggestion(id), "logbook site suggestion");
}

void LogbookPageState::fillInSuggest() {
    const QString id = m_suggestId;
    cancelSuggest();
    editSite(id);
}

QCoro::Task<> LogbookPageState::sendSuggestion(QString siteId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    QCoro::Task<SiteCatalogSuggestion> task = m_services.api->suggestSiteForCatalog(accessToken, siteId);
    // The site is marked as pending at once, so its row changes and another attempt is turned away
    // by suggestSite() before the load started below has answered.
    std::function<void(SiteCatalogSuggestion)> apply = [this, siteId](SiteCatalogSuggestion) {
        for (UserSite &site : m_sites)
            if (site.id == siteId) site.catalogSuggestStatus = QStringLiteral("pending");
        rebuildDerived();
        Q_EMIT listsChanged();
        notice(l10n::t("suggestSent"));
        if (m_globe) m_globe->requestReload();
        startLoad();
    };
    RunStyle style = passing(nullptr);
    const bool sent = co_await act(std::move(task), std::move(apply), std::move(style));
    Q_UNUSED(sent);
}

void LogbookPageState::openTipVideo(const QString &url) {
    // Parsed strictly, and scheme and host are required, so an empty, relative or malformed
    // address is not handed to the system.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) return;
    runDetached(platform::urlOpener().openUrl(address), "logbook tip video");
}

void LogbookPageState::setGlobe(GlobeFocus *globe) {
    if (globe == m_globe) return;
    disconnect(m_globeChanged);
    disconnect(m_globeReload);
    m_globe = globe;
    if (globe) {
        // The new globe's tick becomes the starting point, so reloads it asked for before this
        // page knew it do not cause another load now.
        m_globeTick = globe->reloadTick();
        m_globeChanged = connect(globe, &GlobeFocus::changed, this, &LogbookPageState::onGlobe);
        m_globeReload =
            connect(globe, &GlobeFocus::reloadRequested, this, &LogbookPageState::onGlobe);
    }
    onGlobe();
}

// Serves both of the globe's signals. A tick that differs from the remembered one means a reload
// is wanted, and the load then brings the rows up to date. Otherwise just the focus may have
// moved.
void LogbookPageState::onGlobe() {
    const qint64 tick = m_globe ? m_globe->reloadTick() : 0;
    if (tick != m_globeTick) {
        m_globeTick = tick;
        startLoad();
        return;
    }
    std::optional<QString> site, dive;
    if (m_globe) {
        site = m_globe->focusedSiteId();
        dive = m_globe->focusedDiveId();
    }
    if (site != m_focusSite || dive != m_focusDive) {
        m_focusSite = site;
        m_focusDive = dive;
        // Forgotten only when the focus really changed. A signal that leaves it alone therefore
        // does not pull the list back to a dive the diver has scrolled away from.
        m_scrolledTo.reset();
    }
    m_diveRows->refresh();
    m_siteRows->refresh();
    scrollToActive();
}

bool LogbookPageState::isActive(const DiveListItem &dive) const {
    if (!m_globe) return false;
    // A highlighted dive is active alone, even if other dives share its site. Without one, all
    // dives at the focused site are active; an empty site id matches none.
    if (const auto highlighted = m_globe->focusedDiveId()) return *highlighted == dive.id;
    const std::optional<QString> site = m_globe->focusedSiteId();
    return site && dive.siteId && !site->isEmpty() && *site == *dive.siteId;
}

bool LogbookPageState::isActiveSite(const UserSite &site) const {
    if (!m_globe) return false;
    const std::optional<QString> id = m_globe->focusedSiteId();
    return id && *id == site.id;
}

std::optional<DiveListItem> LogbookPageState::activeDive() const {
    if (!m_globe) return std::nullopt;
    // The highlighted dive is looked for among the visible ones. If the search hides it, the
    // second loop finds nothing either, since isActive() asks for that same id. Without a
    // highlighted dive, the first visible dive at the focused site is taken.
    if (const auto highlighted = m_globe->focusedDiveId())
        for (const int i : m_visible)
            if (m_ordered[i].id == *highlighted) return m_ordered[i];
    for (const int i : m_visible)
        if (isActive(m_ordered[i])) return m_ordered[i];
    return std::nullopt;
}

void LogbookPageState::scrollToActive() {
    if (m_tab != divesTab) return;
    const std::optional<DiveListItem> dive = activeDive();
    // m_scrolledTo remembers the dive last scrolled to, so refreshes do not move the list again.
    // Code that wants another scroll to the same dive resets it first.
    if (!dive || m_scrolledTo == dive->id) return;
    m_scrolledTo = dive->id;
    const QList<LogbookRowModel::Entry> &entries = m_diveRows->entries();
    // The row has to be searched for, because invitations and headers stand between the dives and
    // shift their row numbers.
    for (int row = 0; row < entries.size(); ++row)
        if (entries[row].kind == LogbookRowModel::diveRow && m_ordered[entries[row].index].id == dive->id) {
            Q_EMIT scrollToRowRequested(row);
            return;
        }
}

void LogbookPageState::reportListScroll(double maxExtent, double offset, double windowHeight,
                                        double viewportHeight) {
    if (!m_shown || !m_services.scrollFold) return;
    ScrollFold &fold = *m_services.scrollFold;
    // Scrolling folds only in the compact layout. Outside it a fold left over from before is
    // undone once, and the test for zero keeps later scroll reports from resetting it again.
    if (m_compact)
        fold.report(maxExtent, offset, windowHeight, viewportHeight);
    else if (fold.value() != 0)
        fold.reset();
}

void LogbookPageState::hoverDive(const QString &diveId) {
    if (token().isEmpty()) return;
    const auto it = std::find_if(m_ordered.begin(), m_ordered.end(),
                                 [&](const DiveListItem &d) { return d.id == diveId; });
    if (it == m_ordered.end() || it->locked) return;
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    if (isSharedDive(*it, m_showShared, userId)) return;
    // Moving on to another dive stops the timer and starts it anew, so only a row the pointer
    // rests on for the full delay is fetched ahead. Locked and shared dives have been turned away
    // by then.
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
    // Kind and id are taken and cleared in one step, so the next hover starts from nothing. A hook
    // for prefetching, when installed, takes the place of the calls below.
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

// The pointer leads into m_dives or m_sharedDives and is valid only until that list changes.
// Callers must not keep it across a co_await; they take copies or look the dive up again by its
// id. The own dives are searched first.
const DiveListItem *LogbookPageState::findDive(const QString &diveId) const {
    for (const QList<DiveListItem> *list : {&m_dives, &m_sharedDives})
        for (const DiveListItem &dive : *list)
            if (dive.id == diveId) return &dive;
    return nullptr;
}

bool LogbookPageState::isShared(const DiveListItem &dive) const {
    const auto userId = m_services.session ? m_services.session().userId : std::nullopt;
    return isSharedDive(dive, m_showShared, userId);
}

bool LogbookPageState::validationOn() const {
    return m_services.session && m_services.session().diveValidation;
}

// Printing needs both an installed screen and a session that allows it. The print actions test
// this again themselves, so a call from a stale menu does nothing.
bool LogbookPageState::offersPrint() const {
    return m_services.openPrint && m_services.session && m_services.session().printLogbook;
}

void LogbookPageState::printLogbook() {
    // The first argument names dives and the second sites; leaving both out prints the logbook as
    // a whole. printDive() and printSite() each fill one of them.
    if (offersPrint()) m_services.openPrint(std::nullopt, std::nullopt);
}

bool LogbookPageState::divePrintable(const QString &diveId) const {
    const DiveListItem *dive = findDive(diveId);
    return offersPrint() && dive && dive->printable;
}

void LogbookPageState::printDive(const QString &diveId) {
    const DiveListItem *dive = findDive(diveId);
    if (offersPrint() && dive && dive->printable) m_services.openPrint(QStringList{diveId}, std::nullopt);
}

void LogbookPageState::openStoryCard(const QString &diveId) {
    if (m_services.openStoryCard && findDive(diveId)) m_services.openStoryCard(diveId);
}

void LogbookPageState::printSite(const QString &siteId) {
    if (offersPrint()) m_services.openPrint(std::nullopt, QStringList{siteId});
}

void LogbookPageState::slideshowLogbook() {
    if (m_services.openSlideshow) runDetached(m_services.openSlideshow(SlideshowOpening()), "logbook slideshow");
}

void LogbookPageState::slideshowSite(const QString &siteId) {
    if (!m_services.openSlideshow) return;
    SlideshowOpening opening;
    opening.siteId = siteId;
    for (const UserSite &site : m_sites)
        if (site.id == siteId) opening.title = site.name;
    runDetached(m_services.openSlideshow(std::move(opening)), "site slideshow");
}

void LogbookPageState::slideshowBuddy(const QString &buddyId) {
    if (!m_services.openSlideshow) return;
    SlideshowOpening opening;
    opening.buddyId = buddyId;
    for (const BuddyFiche &buddy : m_buddies)
        if (buddy.id == buddyId) opening.title = buddy.name;
    runDetached(m_services.openSlideshow(std::move(opening)), "buddy slideshow");
}

bool LogbookPageState::offers(const QString &action) const {
    if (action == QLatin1String("profile")) return bool(m_services.openProfileViewer);
    // Deleting is offered only with both hooks, the dialog that asks and the call that deletes.
    // confirmDeleteDive() relies on this and calls the dialog hook without testing it again.
    if (action == QLatin1String("delete")) return m_services.askDiveDelete && m_services.deleteDive;
    return false;
}

void LogbookPageState::highlight(const DiveListItem &dive) {
    if (!m_globe || m_globe->focusedDiveId() == dive.id) return;
    m_globe->highlightDive(dive.id, dive.siteId);
}

void LogbookPageState::editDive(const QString &diveId) {
    const DiveListItem *dive = findDive(diveId);
    if (!dive) return;
    // A dive that cannot be changed opens for viewing instead, so callers need not tell the two
    // cases apart.
    if (dive->locked || isShared(*dive)) {
        viewDive(diveId);
        return;
    }
    highlight(*dive);
    Q_EMIT diveOpenRequested(diveId, false);
}

void LogbookPageState::followStep(const QString &diveId) {
    if (isClosed()) return;
    const DiveListItem *dive = findDive(diveId);
    if (!dive) return;
    // Scrolled to even when the globe had it highlighted already.
    if (m_scrolledTo == diveId) m_scrolledTo.reset();
    // Does nothing when the globe has this dive in focus already, which is why the scroll is asked
    // for separately. If the globe's signal has caused the scroll by then, m_scrolledTo makes the
    // second call end at once.
    highlight(*dive);
    scrollToActive();
}

void LogbookPageState::viewDive(const QString &diveId) {
    const DiveListItem *dive = findDive(diveId);
    if (!dive) return;
    highlight(*dive);
    Q_EMIT diveOpenRequested(diveId, true);
}

void LogbookPageState::openProfile(const QString &diveId) {
    const DiveListItem *dive = findDive(diveId);
    if (!dive) return;
    // Without a recorded profile, or without a viewer to show it, the dive is just highlighted on
    // the globe.
    if (!dive->hasProfile || !m_services.openProfileViewer) {
        highlight(*dive);
        return;
    }
    const QString site = dive->siteName.value_or(QString()).trimmed();
    const QString title =
        site.isEmpty()
            ? l10n::t("diveNumberLabel",
                      {{QStringLiteral("number"), dive->number ? QString::number(*dive->number) : QString()}})
                  .trimmed()
            : site;
    m_services.openProfileViewer(*dive, title);
}

void LogbookPageState::routeDive(const QString &diveId) {
    const DiveListItem *dive = findDive(diveId);
    if (!dive || !dive->siteLatitude || !dive->siteLongitude) return;
    runDetached(openSiteDirections(dive->siteName, *dive->siteLatitude, *dive->siteLongitude),
                "logbook directions");
}

// m_ordered holds copies of the dives, so the heart has to be written there as well as in the
// source lists, or the rows would show the old one. Order and groups do not depend on hearts,
// which makes a refresh enough.
void LogbookPageState::applyHeart(const QString &diveId, qint64 count, bool hearted) {
    for (QList<DiveListItem> *list : {&m_dives, &m_sharedDives})
        for (DiveListItem &dive : *list)
            if (dive.id == diveId) dive = dive.withHeart(count, hearted);
    for (DiveListItem &dive : m_ordered)
        if (dive.id == diveId) dive = dive.withHeart(count, hearted);
    m_diveRows->refresh();
}

void LogbookPageState::toggleHeart(const QString &diveId) {
    runDetached(toggleHeartTask(diveId), "logbook heart");
}

QCoro::Task<> LogbookPageState::toggleHeartTask(QString diveId) {
    const QString accessToken = token();
    // A dive stays in m_heartBusy until its request ends, so a second tap meanwhile is ignored and
    // cannot send a contrary request. Other dives are not held up.
    if (accessToken.isEmpty() || m_heartBusy.contains(diveId)) co_return;
    const DiveListItem *dive = findDive(diveId);
    // An own dive's heart only shows its count.
    if (!dive || !isShared(*dive)) co_return;
    // The old values are copied because applyHeart() changes the dive that `dive` points to, and a
    // failure has to put them back. The row changes before the service answers: 4 hearts without
    // the diver's become 5 with it, and go back to 4 if saving fails.
    const qint64 oldCount = dive->heartCount;
    const bool oldHearted = dive->hearted;
    const bool hearting = !oldHearted;
    m_heartBusy.insert(diveId);
    applyHeart(diveId, hearting ? oldCount + 1 : std::max<qint64>(0, oldCount - 1), hearting);
    QCoro::Task<HeartState> task = hearting ? m_services.api->setDiveHeart(accessToken, diveId)
                                            : m_services.api->clearDiveHeart(accessToken, diveId);
    std::function<void(HeartState)> apply = [this, diveId](HeartState answer) {
        m_heartBusy.remove(diveId);
        // The service's count replaces the guess, as others may have given or taken a heart in the
        // meantime.
        applyHeart(diveId, answer.heartCount, answer.hearted);
    };
    // A heart is quiet; a failed one goes back as it was.
    RunStyle style{false, "errHeartSave", [this, diveId, oldCount, oldHearted](const QString &text) {
                       m_heartBusy.remove(diveId);
                       applyHeart(diveId, oldCount, oldHearted);
                       notice(text);
                   }};
    const bool saved = co_await act(std::move(task), std::move(apply), std::move(style));
    Q_UNUSED(saved);
}

void LogbookPageState::sendToBuddy(const QString &diveId) {
    runDetached(sendToBuddyTask(diveId), "logbook send to buddy");
}

// Three steps follow each other: read the accepted links, let the diver choose, create the shares.
// Failures of the first and last appear in the snack bar, while closing the chooser ends the task
// without a word.
QCoro::Task<> LogbookPageState::sendToBuddyTask(QString diveId) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    std::optional<QList<BuddyLinkItem>> links;
    QCoro::Task<QList<BuddyLinkItem>> linksTask =
        m_services.api->listBuddyLinks(accessToken, QStringLiteral("accepted"));
    std::function<void(QList<BuddyLinkItem>)> keepLinks = [&links](QList<BuddyLinkItem> got) {
        links = std::move(got);
    };
    RunStyle linksStyle = passing("errBuddyLink");
    const bool linksCurrent = co_await act(std::move(linksTask), std::move(keepLinks), std::move(linksStyle));
    // Past this point keepLinks has run, so `links` holds a value and may be read below. It can
    // still be an empty list.
    if (!linksCurrent) co_return;
    std::optional<QStringList> chosen;
    QCoro::Task<std::optional<QStringList>> pick = pickBuddyShareTargets(std::move(*links), BuddyShareOptions());
    std::function<void(std::optional<QStringList>)> keepChosen = [&chosen](std::optional<QStringList> got) {
        chosen = std::move(got);
    };
    RunStyle quiet{false, nullptr, {}};
    const bool picked = co_await act(std::move(pick), std::move(keepChosen), std::move(quiet));
    if (!picked || !chosen || chosen->isEmpty()) co_return;
    const QStringList dives{diveId};
    QCoro::Task<qint64> share = m_services.api->createShares(accessToken, dives, *chosen);
    std::function<void(qint64)> done = [this](qint64) { notice(l10n::t("sendToBuddyDone")); };
    RunStyle shareStyle = passing("errShareFail");
    const bool shared = co_await act(std::move(share), std::move(done), std::move(shareStyle));
    Q_UNUSED(shared);
}

void LogbookPageState::resolveAdopt(const QString &inviteId, bool accept) {
    runDetached(resolveAdoptTask(inviteId, accept), "logbook adopt answer");
}

QCoro::Task<> LogbookPageState::resolveAdoptTask(QString inviteId, bool accept) {
    const QString accessToken = token();
    // One answer at a time for the whole page: while any invitation is being answered, further
    // answers are ignored. m_adoptBusy also tells the rows which one is at work.
    if (accessToken.isEmpty() || m_adoptBusy) co_return;
    const auto it = std::find_if(m_adopts.begin(), m_adopts.end(),
                                 [&](const DiveAdoptInvite &invite) { return invite.id == inviteId; });
    if (it == m_adopts.end()) co_return;
    // Copied before the request, because a load may replace m_adopts while it runs and the message
    // still needs the name.
    const QString from = it->fromName.value_or(QString()).trimmed();
    m_adoptBusy = inviteId;
    m_diveRows->refresh();
    Q_EMIT rowsChanged();
    // Shared by the success and the failure path, so the busy mark is lifted either way and the
    // other invitations can be answered again.
    const auto settled = [this] {
        m_adoptBusy.reset();
        m_diveRows->refresh();
        Q_EMIT rowsChanged();
    };
    QCoro::Task<bool> task = answerAdopt(m_services.api, accessToken, inviteId, accept);
    std::function<void(bool)> apply = [this, settled, accept, from](bool gone) {
        settled();
        if (gone)
            notice(l10n::t("errAdoptGone"));
        else if (accept)
            notice(from.isEmpty() ? l10n::t("diveAdopted") : l10n::t("diveAdoptedFrom", {{QStringLiteral("name"), from}}),
                   QStringLiteral("logbook-adopt-done"));
        // Sent after an acceptance, a refusal and an invitation that had already gone, but not
        // after a failure, since the invitation is then still open.
        noteDiveListChanged();
    };
    RunStyle style{true, accept ? "errAdoptAccept" : "errAdoptReject", [this, settled](const QString &text) {
                       settled();
                       notice(text);
                   }};
    const bool answered = co_await act(std::move(task), std::move(apply), std::move(style));
    Q_UNUSED(answered);
}

QVariantList LogbookPageState::buddyAvatars(const DiveListItem &dive) const {
    QVariantList people;
    // Shows at most three people. buddyIds and buddyNames are read with the same index, so a buddy
    // without an entry in m_buddies still gets the name stored with the dive, and failing that the
    // general word.
    for (qsizetype i = 0; i < dive.buddyIds.size() && people.size() < 3; ++i) {
        QString name;
        QByteArray bytes;
        for (const BuddyFiche &buddy : m_buddies)
            if (buddy.id == dive.buddyIds[i]) {
                name = buddy.name;
                bytes = buddy.avatarBytes.value_or(QByteArray());
                break;
            }
        if (name.isEmpty() && i < dive.buddyNames.size()) name = dive.buddyNames[i];
        if (name.isEmpty()) name = l10n::t("buddy");
        people << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("bytes"), bytes}};
    }
    return people;
}

void LogbookPageState::openTip(const QString &tipId) {
    for (const QVariant &tip : tips()) {
        const QVariantMap map = tip.toMap();
        if (map.value(QStringLiteral("id")).toString() != tipId) continue;
        const QString url = map.value(QStringLiteral("video_url")).toString();
        if (url.isEmpty()) return;
        // The player of an earlier tip is put away first, so two videos do not play at the same
        // time.
        closeTip();
        VideoPlayerState::Options options;
        options.autoPlay = true;
        if (m_services.makeVideoPlayback) options.makePlayback = m_services.makeVideoPlayback;
        m_tipPlayer = new VideoPlayerState(VideoSource{url}, std::move(options), this);
        m_openTip = map;
        Q_EMIT tipPlayerChanged();
        return;
    }
}

void LogbookPageState::closeTip() {
    if (!m_tipPlayer && m_openTip.isEmpty()) return;
    // The member is cleared and the change announced before the player is deleted, and
    // deleteLater() waits for the event loop. The view can therefore let go of the player while it
    // still exists.
    VideoPlayerState *player = std::exchange(m_tipPlayer, nullptr);
    m_openTip.clear();
    Q_EMIT tipPlayerChanged();
    if (player) player->deleteLater();
}

void LogbookPageState::openSmartTrip() { runDetached(openSmartTask(true), "logbook smart trips"); }

void LogbookPageState::openSmartDiveGroup() { runDetached(openSmartTask(false), "logbook smart dive groups"); }

QCoro::Task<> LogbookPageState::openSmartTask(bool trips) {
    // A copy: the hooks outlive a page that goes while the dialog is open.
    const LogbookSmartScreens screens = m_services.smartScreens;
    if (trips ? !screens.openSmartTrip : !screens.openSmartDiveGroup) co_return;
    // Only the diver's own trips are passed on; those shared by others stay in the catalog but are
    // not offered for grouping.
    QList<CatalogGroup> ownTrips;
    for (const CatalogGroup &entry : m_catalog.entries())
        if (entry.kind == QLatin1String("trip") && !entry.shared) ownTrips << entry;
    const QList<DiveListItem> own = m_dives;
    QCoro::Task<bool> grouping =
        trips ? screens.openSmartTrip(own, ownTrips) : screens.openSmartDiveGroup(own);
    // Empty when the page closed while the dialog was open, and the task must then end without
    // touching the page. False means that the dialog wrote nothing, so there is nothing to load.
    const std::optional<bool> wrote = co_await whileOpen(std::move(grouping));
    if (!wrote || !*wrote) co_return;
    // The globe's reload reloads this page as well.
    if (m_globe)
        m_globe->requestReload();
    else
        startLoad();
}

// Offers the shown tab's add buttons, each only if its screen is installed; the dives and sites
// tabs have none here. The keys are what runAddAction() compares with, so the two methods have to
// change together.
QVariantList LogbookPageState::addActions() const {
    const LogbookAddScreens &add = m_services.addScreens;
    QVariantList out;
    const auto offer = [&out](const char *key, const char *tip, const char *icon) {
        out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("tip"), QString::fromLatin1(tip)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    if (onGroupsTab()) {
        if (m_groupsTab->offersCreate()) offer("logbook-group-new", "groupNew", "addCircle");
        if (m_groupsTab->offersScan()) offer("logbook-group-scan-qr", "groupScanQr", "keyboard");
    } else if (m_tab == mediaTab()) {
        if (add.newMedia) offer("logbook-media-new", "moreNewMedia", "addphoto");
    } else if (m_tab == operatorsTab()) {
        if (add.newOperator) offer("logbook-operator-new", "moreNewSchool", "store");
    } else if (m_tab == tripsTab) {
        if (add.newTrip) offer("logbook-trip-new", "moreNewTrip", "addCircle");
    } else if (m_tab == categoriesTab()) {
        if (add.newCategory) offer("logbook-category-new", "moreNewCategory", "label");
    } else if (m_tab == buddiesTab) {
        if (add.showJoinCode) offer("logbook-open-buddies", "buddyLinkViaQr", "qr");
        if (add.enterJoinCode) offer("logbook-scan-buddy-qr", "buddyScanQr", "keyboard");
    }
    return out;
}

void LogbookPageState::runAddAction(const QString &key) {
    const LogbookAddScreens &add = m_services.addScreens;
    if (key == QLatin1String("logbook-group-new")) {
        m_groupsTab->create();
    } else if (key == QLatin1String("logbook-group-scan-qr")) {
        m_groupsTab->scanCode();
    } else if (key == QLatin1String("logbook-open-buddies")) {
        if (add.showJoinCode) runDetached(showJoinCodeThenReload(), "logbook join code");
    } else {
        // An unknown key or a screen that is not installed gives an empty function, and the action
        // does nothing. The screens picked here report whether they saved, which afterAddScreen()
        // relies on; showing the join code does not, so it goes its own way above.
        const std::function<QCoro::Task<bool>()> screen = key == QLatin1String("logbook-media-new")      ? add.newMedia
                                                          : key == QLatin1String("logbook-operator-new") ? add.newOperator
                                                          : key == QLatin1String("logbook-trip-new")     ? add.newTrip
                                                          : key == QLatin1String("logbook-category-new") ? add.newCategory
                                                          : key == QLatin1String("logbook-scan-buddy-qr")
                                                              ? add.enterJoinCode
                                                              : nullptr;
        if (screen)
            runDetached(afterAddScreen(screen(), key == QLatin1String("logbook-scan-buddy-qr")), "logbook add");
    }
}

QCoro::Task<> LogbookPageState::afterAddScreen(QCoro::Task<bool> screen, bool alsoBuddies) {
    const std::optional<bool> saved = co_await whileOpen(std::move(screen));
    if (!saved || !*saved) co_return;
    // Reached only after something was saved while the page is still open, so a cancelled screen
    // costs no request.
    startLoad();
    // The buddies tab reads its own lists.
    if (alsoBuddies && m_tab == buddiesTab) m_buddiesTab->refresh();
}

QCoro::Task<> LogbookPageState::showJoinCodeThenReload() {
    const Session session = m_services.session ? m_services.session() : Session();
    // Others can only link to an address that is known to be the account's.
    if (!session.emailVerified) {
        notice(l10n::t("moreInviteBuddyNeedEmail"), QStringLiteral("logbook-join-code-needs-email"));
        co_return;
    }
    // This screen does not say whether anyone linked, so the page loads again whenever it ends.
    // The result only tells whether the page was still open by then.
    const bool ended = co_await whileOpen(m_services.addScreens.showJoinCode());
    if (!ended) co_return;
    startLoad();
    if (m_tab == buddiesTab) m_buddiesTab->refresh();
}

void LogbookPageState::editSite(const QString &siteId) {
    for (const UserSite &site : m_sites)
        if (site.id == siteId) {
            pickRow(QStringLiteral("site"), siteId);
            Q_EMIT siteEditRequested(siteId);
            return;
        }
}

void LogbookPageState::routeSite(const QString &siteId) {
    // The position is checked along with the id, so a site without coordinates asks for no
    // directions.
    for (const UserSite &site : m_sites)
        if (site.id == siteId && site.latitude && site.longitude) {
            runDetached(openSiteDirections(site.name, *site.latitude, *site.longitude), "logbook site directions");
            return;
        }
}
