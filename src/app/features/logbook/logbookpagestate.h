#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/slideshowopening.h"
#include "features/logbook/buddies/logbookbuddiestab.h"
#include "features/logbook/groups/logbookgroupstab.h"
#include "features/logbook/media/logbookmediatab.h"
#include "features/logbook/catalog/logbookcatalogtabs.h"
#include "api/records/catalogrecords.h"
#include "api/records/diveadoption.h"
#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "api/records/siterecords.h"
#include "features/logbook/logbookrowmodel.h"
#include "features/logbook/logbookrules.h"
#include "root/screenstate.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class GlobeFocus;
class HttpPelarvindeApi;
class LogbookPrefs;
class QTimer;
class OfflineEngine;
class ScrollFold;
class VideoPlayback;
class VideoPlayerState;
namespace platform {
class Clock;
}

// The smart grouping dialogs the toolbar opens, with the own dives (and the own trips);
// each answers whether it wrote something. Unset: the button is not offered.
struct LogbookSmartScreens {
    std::function<QCoro::Task<bool>(QList<DiveListItem>, QList<CatalogGroup>)> openSmartTrip;
    std::function<QCoro::Task<bool>(QList<DiveListItem>)> openSmartDiveGroup;
};

// The screens the toolbar's add actions open; each answers whether it saved something.
// Unset: the action is not offered.
struct LogbookAddScreens {
    std::function<QCoro::Task<bool>()> newCategory;
    std::function<QCoro::Task<bool>()> newTrip;
    std::function<QCoro::Task<bool>()> newOperator;
    std::function<QCoro::Task<bool>()> newMedia;
    // Takes a buddy's join code: whether it linked someone.
    std::function<QCoro::Task<bool>()> enterJoinCode;
    // Shows the account's own join code.
    std::function<QCoro::Task<>()> showJoinCode;
};

// The logbook page: the account's own and shared dives loaded page by page, the lists
// its tabs show, the search over them, their order and grouping, and the row actions.
// The first page is the screen's load; the pages after it, the buddies' dives and the
// other tabs' lists follow on lanes that the next load drops.
class LogbookPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home view")
    Q_MOC_INCLUDE("media/videoplayerstate.h")
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(bool hasData READ hasData NOTIFY listsChanged)
    Q_PROPERTY(bool extrasLoaded READ extrasLoaded NOTIFY loadChanged)
    Q_PROPERTY(int diveCount READ diveCount NOTIFY listsChanged)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY loadChanged)
    Q_PROPERTY(int loadTotal READ loadTotal NOTIFY loadChanged)
    Q_PROPERTY(bool partial READ partial NOTIFY loadChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY loadChanged)
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY loadChanged)
    Q_PROPERTY(bool sharedFailed READ sharedFailed NOTIFY loadChanged)
    // The one status line under the toolbar: its key ("" for none), text and whether
    // it reports a problem (with a retry).
    Q_PROPERTY(QString loadStatusKey READ loadStatusKey NOTIFY loadChanged)
    Q_PROPERTY(QString loadStatusText READ loadStatusText NOTIFY loadChanged)
    Q_PROPERTY(bool loadStatusProblem READ loadStatusProblem NOTIFY loadChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY viewChanged)
    Q_PROPERTY(LogbookBuddiesTab *buddies READ buddies CONSTANT)
    Q_PROPERTY(LogbookGroupsTab *groups READ groups CONSTANT)
    Q_PROPERTY(LogbookMediaTab *media READ media CONSTANT)
    Q_PROPERTY(LogbookCatalogTabs *catalogTabs READ catalogTabs CONSTANT)
    // Where the dive schools and categories tabs stand: after the groups when those show.
    Q_PROPERTY(int mediaTab READ mediaTab NOTIFY viewChanged)
    Q_PROPERTY(int operatorsTab READ operatorsTab NOTIFY viewChanged)
    Q_PROPERTY(int categoriesTab READ categoriesTab NOTIFY viewChanged)
    Q_PROPERTY(QString catalogTabCount READ catalogTabCount NOTIFY rowsChanged)
    Q_PROPERTY(bool groupsShown READ groupsShown NOTIFY viewChanged)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY viewChanged)
    // The one direction of every tab: newest first on the dives and media, A to Z elsewhere.
    Q_PROPERTY(bool sortDown READ sortDown NOTIFY viewChanged)
    Q_PROPERTY(bool showShared READ showShared WRITE setShowShared NOTIFY viewChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY viewChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY viewChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY viewChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY rowsChanged)
    Q_PROPERTY(QString diveTabCount READ diveTabCount NOTIFY rowsChanged)
    Q_PROPERTY(QString siteTabCount READ siteTabCount NOTIFY rowsChanged)
    // What the selected tab shows instead of rows ("" when it shows rows).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
    Q_PROPERTY(LogbookRowModel *diveRows READ diveRows CONSTANT)
    Q_PROPERTY(LogbookRowModel *siteRows READ siteRows CONSTANT)
    Q_PROPERTY(QString picked READ picked NOTIFY viewChanged)
    // The tip cards: maps of "id", "title", "video_url" and "thumb_url".
    Q_PROPERTY(QVariantList tips READ tips NOTIFY tipsChanged)
    // The site whose deletion waits for the user's answer, and its dialog text.
    Q_PROPERTY(QString deleteKind READ deleteKind NOTIFY deleteChanged)
    Q_PROPERTY(QString deleteBody READ deleteBody NOTIFY deleteChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deleteChanged)
    // The catalogue suggestion waiting for the user's answer: "confirm", "incomplete" or "".
    Q_PROPERTY(QString suggestAsk READ suggestAsk NOTIFY suggestChanged)
    Q_PROPERTY(QString suggestBody READ suggestBody NOTIFY suggestChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // Whether the screens that row actions open are there.
    Q_PROPERTY(bool offersProfile READ offersProfile CONSTANT)
    Q_PROPERTY(bool offersDelete READ offersDelete CONSTANT)
    Q_PROPERTY(bool offersStory READ offersStory CONSTANT)
    // The print actions: the session's print switch and a print wizard to open.
    Q_PROPERTY(bool offersPrint READ offersPrint NOTIFY rowsChanged)
    Q_PROPERTY(bool offersSlideshow READ offersSlideshow CONSTANT)
    // The session's switches the rows follow.
    Q_PROPERTY(bool validationOn READ validationOn NOTIFY rowsChanged)
    // The tip whose video plays in the dialog ("" for none), and its player.
    Q_PROPERTY(QString openTipId READ openTipId NOTIFY tipPlayerChanged)
    Q_PROPERTY(QString openTipTitle READ openTipTitle NOTIFY tipPlayerChanged)
    Q_PROPERTY(QString openTipThumb READ openTipThumb NOTIFY tipPlayerChanged)
    Q_PROPERTY(QString openTipVideoUrl READ openTipVideoUrl NOTIFY tipPlayerChanged)
    Q_PROPERTY(VideoPlayerState *tipPlayer READ tipPlayer NOTIFY tipPlayerChanged)
    Q_PROPERTY(bool offersSmartTrip READ offersSmartTrip CONSTANT)
    Q_PROPERTY(bool offersSmartDiveGroup READ offersSmartDiveGroup CONSTANT)
    // The selected tab's add actions, in toolbar order: {key, tip (a copy key), icon}.
    Q_PROPERTY(QVariantList addActions READ addActions NOTIFY viewChanged)

public:
    static constexpr int pageSize = 200;
    static constexpr qint64 reloadAfterMs = 60'000;
    static constexpr int hoverPrefetchMs = 220;
    enum Tab { divesTab = 0, tripsTab = 1, sitesTab = 2, buddiesTab = 3, groupsTab = 4 };

    struct Services {
        HttpPelarvindeApi *api = nullptr;
        OfflineEngine *engine = nullptr;
        LogbookPrefs *prefs = nullptr; // may be null: metric, no first-number reloads
        const platform::Clock *clock = nullptr;
        std::function<Session()> session;
        // Warms the detail cache for a dive ("dive") or a site ("site"); unset: the
        // client's own detail cache.
        std::function<void(QString token, QString kind, QString id)> prefetch;
        // The screens of other features that rows open; the shell installs them. Unset:
        // the row does not offer the action.
        // Asks before deleting a dive: true deletes its own media too, nothing cancels.
        std::function<QCoro::Task<std::optional<bool>>(QString token, QString body, QString diveId)>
            askDiveDelete;
        std::function<QCoro::Task<>(QString token, bool withMedia, QString diveId)> deleteDive;
        // Shows the dive's profiles large; `title` heads the viewer.
        std::function<void(DiveListItem dive, QString title)> openProfileViewer;
        // Opens the print wizard: nothing preselected when both lists are unset.
        std::function<void(std::optional<QStringList> diveIds, std::optional<QStringList> siteIds)> openPrint;
        // Opens the slideshow wizard on what is given; unset: no slideshow actions.
        std::function<QCoro::Task<>(SlideshowOpening)> openSlideshow;
        // Opens the story card of a dive.
        std::function<void(QString diveId)> openStoryCard;
        // What the list's scrolling folds in the shell; unset: nothing.
        ScrollFold *scrollFold = nullptr;
        // How a tip's video plays; unset: the platform's player.
        std::function<std::unique_ptr<VideoPlayback>()> makeVideoPlayback;
        // The buddy screens of the buddies tab.
        LogbookBuddyScreens buddyScreens;
        // The group screens of the groups tab.
        LogbookGroupScreens groupScreens;
        // The media editor and share sheet of the media tab.
        LogbookMediaScreens mediaScreens;
        // The catalogue screens of the categories, trips and dive schools tabs.
        LogbookCatalogScreens catalogScreens;
        LogbookSmartScreens smartScreens;
        LogbookAddScreens addScreens;
    };
    // Tip videos and their pictures.
    struct TipLinks {
        QString firstDiveVideo, firstDiveThumb, addSiteVideo, addSiteThumb;
    };

    // What one load of the dives brought.
    struct LoadResult {
        QList<DiveListItem> own;
        QList<DiveListItem> shared;
        qint64 total = 0;
        bool partial = false;
        bool fromCache = false;
        bool sharedFailed = false;
    };

    explicit LogbookPageState(Services services, QObject *parent = nullptr);
    ~LogbookPageState() override;

    // The shell shows the page: the first load.
    void start();

    void setTipLinks(TipLinks links);

    bool loading() const { return m_loading; }
    bool hasData() const { return !m_dives.isEmpty() || !m_sharedDives.isEmpty(); }
    bool extrasLoaded() const { return m_extrasLoaded; }
    int diveCount() const { return int(m_diveCount); }
    int loadedCount() const { return int(m_loadedCount); }
    int loadTotal() const { return int(m_loadTotal); }
    bool partial() const { return m_partial; }
    bool stale() const { return m_stale; }
    bool fromCache() const { return m_fromCache; }
    bool sharedFailed() const { return m_sharedFailed; }
    QString loadStatusKey() const;
    QString loadStatusText() const;
    bool loadStatusProblem() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int tab() const { return m_tab; }
    LogbookBuddiesTab *buddies() const { return m_buddiesTab; }
    LogbookGroupsTab *groups() const { return m_groupsTab; }
    LogbookMediaTab *media() const { return m_mediaTab; }
    LogbookCatalogTabs *catalogTabs() const { return m_catalogTabs; }
    int mediaTab() const { return groupsShown() ? 5 : 4; }
    int operatorsTab() const { return groupsShown() ? 6 : 5; }
    int categoriesTab() const { return groupsShown() ? 7 : 6; }
    // The shelf of the catalogue tabs that a tab shows, if any.
    std::optional<LogbookCatalogTabs::Shelf> catalogShelf(int tab) const;
    QString catalogTabCount() const;
    // The groups tab stands only while the session's groups switch is on; without it the
    // media tab takes its place.
    bool groupsShown() const;
    bool onGroupsTab() const { return m_tab == groupsTab && groupsShown(); }
    void setTab(int tab);
    bool newestFirst() const { return m_newestFirst; }
    bool sortDown() const;
    bool showShared() const { return m_showShared; }
    void setShowShared(bool shared);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString sortLabel() const;
    QString searchHint() const;
    QString summary() const;
    QString diveTabCount() const;
    QString siteTabCount() const;
    QString emptyText() const;
    LogbookRowModel *diveRows() const { return m_diveRows; }
    LogbookRowModel *siteRows() const { return m_siteRows; }
    QString picked() const { return m_picked.value_or(QString()); }
    QVariantList tips() const;
    QString deleteKind() const { return m_deleteKind; }
    QString deleteBody() const { return m_deleteBody; }
    QString deleteTitle() const;
    QString suggestAsk() const { return m_suggestAsk; }
    QString suggestBody() const { return m_suggestBody; }
    bool validationOn() const;
    bool offersProfile() const { return offers(QStringLiteral("profile")); }
    bool offersDelete() const { return offers(QStringLiteral("delete")); }
    bool offersStory() const { return bool(m_services.openStoryCard); }
    bool offersPrint() const;
    QString openTipId() const { return m_openTip.value(QStringLiteral("id")).toString(); }
    QString openTipTitle() const { return m_openTip.value(QStringLiteral("title")).toString(); }
    QString openTipThumb() const { return m_openTip.value(QStringLiteral("thumb_url")).toString(); }
    QString openTipVideoUrl() const { return m_openTip.value(QStringLiteral("video_url")).toString(); }
    VideoPlayerState *tipPlayer() const { return m_tipPlayer; }

    const QList<DiveListItem> &dives() const { return m_dives; }
    const QList<DiveListItem> &sharedDives() const { return m_sharedDives; }
    const QList<UserSite> &sites() const { return m_sites; }
    // The dives tab's rows after the search, in the sort order.
    QList<DiveListItem> visibleDives() const;
    QList<UserSite> visibleSites() const;
    QList<DiveGroup> visibleGroups() const;
    const QHash<QString, qint64> &surfaceMinutes() const { return m_surface; }
    const QHash<QString, qint64> &runningSeconds() const { return m_running; }
    const LogbookCatalog &catalog() const { return m_catalog; }

    // The texts of one dive row.
    QString whenLine(const DiveListItem &dive) const;
    QStringList metaParts(const DiveListItem &dive) const;
    std::optional<QString> sharedByLabel(const DiveListItem &dive) const;
    qint64 catalogCount(const std::optional<QString> &categoryId, const std::optional<QString> &tripId) const;

    // Loads the dives, then the other lists; the retry and the pull to refresh.
    Q_INVOKABLE void reload();
    [[nodiscard]] QCoro::Task<> load();
    using ScreenState::load;
    // Takes over the dives of a finished load (the lists of the other tabs follow).
    void applyLoad(LoadResult result);
    // The outbox's dives on the list between loads: queued ones at once, sent ones as the
    // service stored them, discarded ones gone.
    void mergeQueuedDives();
    // The shell shows or hides the page; shown again after a minute it reloads.
    Q_INVOKABLE void setShown(bool shown);
    bool shown() const { return m_shown; }
    // The globe selection that the page follows: its highlight lights rows up and keeps
    // the active dive in view, its reload counter reloads the page. May be null.
    void setGlobe(GlobeFocus *globe);
    // The account's settings, as the root state replaces them; null: metric.
    void setPrefs(LogbookPrefs *prefs);
    // Whether a dive is the one the globe lights up (its own highlight, or its site's).
    bool isActive(const DiveListItem &dive) const;
    bool isActiveSite(const UserSite &site) const;
    // The first visible dive the globe lights up, if any.
    std::optional<DiveListItem> activeDive() const;
    // Asks the view (once per newly active dive) to bring the active dive's row into view.
    Q_INVOKABLE void scrollToActive();
    // The list's scrolling while shown: on a compact window it folds the home view's
    // globe band, on a wider one the band stays open.
    Q_INVOKABLE void reportListScroll(double maxExtent, double offset, double windowHeight,
                                      double viewportHeight);
    // The mouse rests on a row: its detail is fetched ahead after a short pause, unless
    // the mouse leaves first.
    Q_INVOKABLE void hoverDive(const QString &diveId);
    Q_INVOKABLE void hoverSite(const QString &siteId);
    Q_INVOKABLE void cancelHover();
    Q_INVOKABLE void toggleSort();
    Q_INVOKABLE void clearSearch() { setSearchText(QString()); }
    // A row of the visible list was chosen (Enter or a tap). A trip's header opens the
    // trip when `open` (Enter), else, as a tap or Space, searches for it.
    Q_INVOKABLE void activateRow(int row, bool open = false);
    Q_INVOKABLE void pickRow(const QString &kind, const QString &id);
    // Asks in the dive delete dialog, then deletes as answered.
    Q_INVOKABLE void askDeleteDive(const QString &diveId);
    [[nodiscard]] QCoro::Task<> confirmDeleteDive(QString diveId);
    // Asks in the page's own dialog; the answer comes through confirmDelete or cancelDelete.
    Q_INVOKABLE void askDeleteSite(const QString &siteId);
    // Opens the site in the site editor, as a tap on its row does.
    Q_INVOKABLE void editSite(const QString &siteId);
    Q_INVOKABLE void routeSite(const QString &siteId);
    Q_INVOKABLE void confirmDelete();
    // Offers the site to the catalogue: asks first, or says why it cannot be offered.
    Q_INVOKABLE void suggestSite(const QString &siteId);
    Q_INVOKABLE void confirmSuggest();
    Q_INVOKABLE void cancelSuggest();
    // Closes the incomplete-site answer and opens the site to fill in what it lacks.
    Q_INVOKABLE void fillInSuggest();
    Q_INVOKABLE void cancelDelete();
    // Plays a tip's video outside the application; an address that does not parse does nothing.
    Q_INVOKABLE void openTipVideo(const QString &url);
    // Plays a tip's video in the dialog; closing it lets the player go.
    Q_INVOKABLE void openTip(const QString &tipId);
    Q_INVOKABLE void closeTip();
    // Answers an adoption invitation through the service; one at a time.
    Q_INVOKABLE void resolveAdopt(const QString &inviteId, bool accept);
    [[nodiscard]] QCoro::Task<> resolveAdoptTask(QString inviteId, bool accept);
    // The row actions of a dive, by its id: edit opens a buddy's or a locked dive read-only.
    Q_INVOKABLE void editDive(const QString &diveId);
    // The dive editor stepped to this dive: its row is highlighted and scrolled to.
    void followStep(const QString &diveId);
    Q_INVOKABLE void viewDive(const QString &diveId);
    Q_INVOKABLE void openProfile(const QString &diveId);
    Q_INVOKABLE void toggleHeart(const QString &diveId);
    [[nodiscard]] QCoro::Task<> toggleHeartTask(QString diveId);
    Q_INVOKABLE void sendToBuddy(const QString &diveId);
    [[nodiscard]] QCoro::Task<> sendToBuddyTask(QString diveId);
    Q_INVOKABLE void routeDive(const QString &diveId);
    // The print wizard with the whole logbook, one dive or one site.
    Q_INVOKABLE void printLogbook();
    Q_INVOKABLE void printDive(const QString &diveId);
    Q_INVOKABLE void openStoryCard(const QString &diveId);
    // Whether the dive's row offers printing: the print switch and the dive's own flag.
    Q_INVOKABLE bool divePrintable(const QString &diveId) const;
    Q_INVOKABLE void printSite(const QString &siteId);
    // The slideshow of the whole logbook, of a site or of a buddy's dives.
    bool offersSlideshow() const { return bool(m_services.openSlideshow); }
    Q_INVOKABLE void slideshowLogbook();
    Q_INVOKABLE void slideshowSite(const QString &siteId);
    Q_INVOKABLE void slideshowBuddy(const QString &buddyId);
    // Whether a row offers an action whose screen may be missing ("profile", "delete").
    bool offers(const QString &action) const;
    [[nodiscard]] QCoro::Task<> deleteDive(QString diveId, bool withMedia = false);
    [[nodiscard]] QCoro::Task<> prepareSiteDelete(QString siteId);
    [[nodiscard]] QCoro::Task<> sendSuggestion(QString siteId);
    // The smart grouping dialogs; what they wrote reloads the globe and the page.
    bool offersSmartTrip() const { return bool(m_services.smartScreens.openSmartTrip); }
    bool offersSmartDiveGroup() const { return bool(m_services.smartScreens.openSmartDiveGroup); }
    Q_INVOKABLE void openSmartTrip();
    QVariantList addActions() const;
    // Runs one of `addActions` by its key.
    Q_INVOKABLE void runAddAction(const QString &key);
    Q_INVOKABLE void openSmartDiveGroup();
    [[nodiscard]] QCoro::Task<> openSmartTask(bool trips);
    [[nodiscard]] QCoro::Task<> afterAddScreen(QCoro::Task<bool> screen, bool alsoBuddies);
    [[nodiscard]] QCoro::Task<> showJoinCodeThenReload();
    [[nodiscard]] QCoro::Task<> deleteSite(QString siteId);

Q_SIGNALS:
    void loadChanged();
    void listsChanged();
    void rowsChanged();
    void viewChanged();
    void searchTextChanged();
    void tipsChanged();
    void deleteChanged();
    void suggestChanged();
    // An own dive to edit or any dive to view; the editor is elsewhere.
    void diveOpenRequested(const QString &diveId, bool readOnly);
    // A site row was activated: the site's page opens on it.
    void siteOpenRequested(const QString &siteId);
    // A site row's edit action: the site editor opens on it.
    void siteEditRequested(const QString &siteId);
    void tipPlayerChanged();
    void shownChanged();
    // The row (in `diveRows`) to bring into view; the view scrolls after the frame.
    void scrollToRowRequested(int row);

protected:
    void retranslate() override;

private:
    // One quiet load on a lane: false only when it was dropped (a newer load, the page
    // went); a failure just keeps what the page had.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> onLane(LoadLane *lane, QCoro::Task<T> task,
                                           typename detail::LoadApply<T>::type apply);
    // One page of dives after the first: none when it failed.
    struct LanePage {
        bool dropped = false;
        std::optional<DiveListResult> page;
    };
    [[nodiscard]] QCoro::Task<LanePage> nextPage(QString token, qsizetype offset, bool shared);
    // The next load drops whatever the one before it still runs on the lanes.
    void dropLanes();
    [[nodiscard]] QCoro::Task<bool> loadExtras(QString token);
    [[nodiscard]] QCoro::Task<bool> loadSites(QString token);
    [[nodiscard]] QCoro::Task<bool> loadCatalog(QString token);
    [[nodiscard]] QCoro::Task<bool> loadAdopts(QString token);
    [[nodiscard]] QCoro::Task<bool> loadBuddies(QString token);
    [[nodiscard]] QCoro::Task<bool> fillBuddyAvatars(QString token);
    void startLoad();
    void notice(const QString &text, const QString &key = QString());
    // A row action's failure passes in the snack bar.
    RunStyle passing(const char *failureKey);
    const DiveListItem *findDive(const QString &diveId) const;
    bool isShared(const DiveListItem &dive) const;
    void highlight(const DiveListItem &dive);
    void applyHeart(const QString &diveId, qint64 count, bool hearted);
    QVariantList buddyAvatars(const DiveListItem &dive) const;
    QString token() const;
    bool imperial() const;
    // The dives changed: their order, groups, figures and search texts.
    void rebuildDerived();
    void followPrefs();
    void onPrefsChanged();
    // The search, sort or source changed: only the visible rows. `sameTexts`: the rows
    // that stay show what they showed.
    void rebuildRows(bool sameTexts = false);
    QVariant diveRowData(const LogbookRowModel::Entry &entry, const QByteArray &role) const;
    QVariant siteRowData(const LogbookRowModel::Entry &entry, const QByteArray &role) const;
    const QList<DiveListItem> &sourceDives() const { return m_showShared ? m_sharedDives : m_dives; }

    Services m_services;
    TipLinks m_tipLinks;
    QMetaObject::Connection m_prefsConnection;

    QList<DiveListItem> m_dives;
    QSet<QString> m_localDives; // dives only the outbox knows, as of the last merge
    QList<DiveListItem> m_sharedDives;
    QList<UserSite> m_sites;
    QList<BuddyFiche> m_buddies;
    QHash<QString, QByteArray> m_avatarBytes; // by media id, kept for the page's life
    QList<DiveAdoptInvite> m_adopts;
    LogbookCatalog m_catalog;
    qint64 m_diveCount = 0;
    bool m_loading = true;
    bool m_extrasLoaded = false;
    std::optional<qint64> m_loadedAtMs;
    qint64 m_loadedCount = 0;
    qint64 m_loadTotal = 0;
    bool m_partial = false;
    bool m_sharedFailed = false;
    bool m_stale = false;
    bool m_fromCache = false;
    bool m_linkOnline = true; // the outbox's link when last seen
    std::optional<qint64> m_firstNumber;
    bool m_shown = false;

    QString m_searchText;
    int m_tab = divesTab;
    LogbookBuddiesTab *m_buddiesTab = nullptr;
    LogbookGroupsTab *m_groupsTab = nullptr;
    LogbookMediaTab *m_mediaTab = nullptr;
    LogbookCatalogTabs *m_catalogTabs = nullptr;
    // The trip and category of each dive as the service sent them: a new catalogue is laid
    // over these, not over what an older catalogue added.
    QHash<QString, DiveListItem::Catalog> m_serviceCatalog;
    void rememberServiceCatalog(const DiveListItem &dive);
    void handCatalogOver();
    bool m_newestFirst = true;
    bool m_showShared = false;
    bool m_compact = false;
    std::optional<QString> m_picked;

    // Worked out from the dives when they change.
    QList<DiveListItem> m_ordered; // the source dives in the sort order
    // Their catalog keys as positions in m_keyNames, and whether a group that starts with
    // the dive has a header: a keystroke groups by comparing numbers.
    QList<int> m_orderedKeys;
    QList<bool> m_orderedLabelled;
    QStringList m_keyNames;
    // Their rows' keys, and those of the header of a group that starts with them, made once
    // so that a keystroke's rows share them instead of writing them anew.
    QStringList m_orderedRowKeys, m_orderedHeaderKeys;
    // How many own dives each category and each trip holds, and each pair of both, so that a
    // row's count is a look-up instead of a pass over every dive.
    QHash<QString, qint64> m_categoryCounts, m_tripCounts;
    QHash<QPair<QString, QString>, qint64> m_categoryTripCounts;
    LogbookDiveSearch m_search;
    QHash<QString, qint64> m_surface;
    QHash<QString, qint64> m_running;
    // Worked out on every keystroke.
    QList<int> m_visible; // into m_ordered
    // The groups as runs [begin, end) of m_visible; a group's texts are made when shown.
    struct GroupRun {
        qsizetype begin = 0, end = 0;
    };
    QList<GroupRun> m_runs;
    DiveGroup groupAt(qsizetype run) const;
    QList<int> m_visibleSites;
    LogbookRowModel *m_diveRows;
    LogbookRowModel *m_siteRows;

    std::optional<QString> m_adoptBusy; // the invitation being answered
    QSet<QString> m_heartBusy;          // dives whose heart change is in flight
    QVariantMap m_openTip;
    VideoPlayerState *m_tipPlayer = nullptr;
    // The spotlight marker as last read, for this user.
    mutable std::optional<QString> m_seenFor;
    mutable bool m_seen = false;

    QString m_deleteKind; // "site" or ""
    QString m_deleteId;
    QString m_deleteBody;
    QString m_suggestAsk; // "confirm", "incomplete" or ""
    QString m_suggestId;
    QString m_suggestBody;
    LoadLane m_pagesLane, m_sitesLane, m_catalogLane, m_adoptsLane, m_buddiesLane;
    LoadLane m_sitePreviewLane; // cancelling the site dialog drops its preview

    QTimer *m_searchPrep; // builds the search texts a little at a time after a load
    QTimer *m_hoverTimer; // the one pending hover prefetch
    QString m_hoverKind, m_hoverId;
    QPointer<GlobeFocus> m_globe;
    QMetaObject::Connection m_globeChanged, m_globeReload;
    qint64 m_globeTick = 0;
    std::optional<QString> m_focusSite, m_focusDive;
    std::optional<QString> m_scrolledTo;
    void onGlobe();
    void startPrefetch();
};
