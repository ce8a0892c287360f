#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/geoposition.h"
#include "api/records/namedentity.h"
#include "api/records/session.h"
#include "api/records/siteboard.h"
#include "api/records/sitelife.h"
#include "api/records/siterecords.h"
#include "api/records/siteseason.h"
#include "root/screenstate.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class KeyedListModel;
class LogbookPrefs;
class SiteSuggestChangeSheetState;
class SiteConditionsCardState;
class SeasonStripState;
class NearbyOperatorsState;

// What names the site a page opens on; the page falls back on it for every value the
// loaded site does not give.
struct SiteOpening {
    QString siteId;
    QString layer = QStringLiteral("own"); // "own", "other", "external" or "catalog"
    double latitude = 0;
    double longitude = 0;
    QString label;
    qint64 diveCount = 0;
    std::optional<QString> heroUrl;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> ownerName;
};

// What the page reaches beyond itself; the shell fills it in.
struct SiteDetailServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    std::function<LogbookPrefs *()> prefs;
    // A new dive at the site (id, label); completes with whether it saved.
    std::function<QCoro::Task<bool>(QString, QString)> newDive;
    // One of the user's dives (its row, the site's id and label); whether it saved.
    std::function<QCoro::Task<bool>(DiveListItem, QString, QString)> openDive;
    // The site editor on an own site, at the pin when asked; whether it saved.
    std::function<QCoro::Task<bool>(UserSite, bool)> editSite;
    // The copy dialog (catalogue site?, dive count): nothing when cancelled, else the move choice.
    std::function<QCoro::Task<std::optional<bool>>(bool, qint64)> askCopy;
    // The suggest-change sheet on the loaded site; whether it sent.
    std::function<QCoro::Task<bool>(SiteDetail)> suggestChange;
    // Another site's page (the origin of a copy), awaited.
    std::function<QCoro::Task<>(SiteOpening)> openSite;
    std::function<void()> requestGlobeReload;
    std::function<void(QString)> snack;
    // Opens an outside address; only http(s) ones get here.
    std::function<void(QUrl)> openUrl;
    // Called with the copy and the move choice after a copy was made.
    std::function<void(SiteCopyResult, bool)> copied;
    // The catalogue search: the chosen catalogue site, or nothing.
    std::function<QCoro::Task<std::optional<NamedEntity>>()> pickCatalogSite;
    // Asks before linking (own site's name, catalogue site's name).
    std::function<QCoro::Task<bool>(QString, QString)> confirmLink;
    // The species card of one of the site's species.
    std::function<void(TaxonHit)> openTaxon;
    // Turns the globe to a place (a school nearby); empty without a globe.
    std::function<void(GeoPosition)> focusGlobe;
};

// The site page: one dive site with its header, facts, conditions, life, board, season,
// notes, photos, the user's dives there and what buddies shared, and the actions that fit.
class SiteDetailPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSiteDetailPage")
    Q_PROPERTY(QString siteId READ siteId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool lifeLoading READ lifeLoading NOTIFY changed)
    Q_PROPERTY(bool boardLoading READ boardLoading NOTIFY changed)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString buddyLine READ buddyLine NOTIFY changed)
    Q_PROPERTY(QString placeLine READ placeLine NOTIFY changed)
    Q_PROPERTY(QString flagCode READ flagCode NOTIFY changed)
    Q_PROPERTY(QString flagEmoji READ flagEmoji NOTIFY changed)
    Q_PROPERTY(QString flagPng READ flagPng NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString coordsLine READ coordsLine NOTIFY changed)
    Q_PROPERTY(bool coordsUncertain READ coordsUncertain NOTIFY changed)
    // The origin row: the origin chip's key, icon and text; the catalogue pill; dives pill.
    Q_PROPERTY(QString originKey READ originKey NOTIFY changed)
    Q_PROPERTY(QString originIcon READ originIcon NOTIFY changed)
    Q_PROPERTY(QString originText READ originText NOTIFY changed)
    Q_PROPERTY(bool originOpens READ originOpens NOTIFY changed)
    Q_PROPERTY(bool catalogPill READ catalogPill NOTIFY changed)
    Q_PROPERTY(QString diveCountText READ diveCountText NOTIFY changed)
    Q_PROPERTY(QString originHint READ originHint NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool showSetPin READ showSetPin NOTIFY changed)
    Q_PROPERTY(bool showCopy READ showCopy NOTIFY changed)
    Q_PROPERTY(bool copying READ copying NOTIFY changed)
    Q_PROPERTY(bool suggestPending READ suggestPending NOTIFY changed)
    Q_PROPERTY(bool showSuggest READ showSuggest NOTIFY changed)
    Q_PROPERTY(bool canLinkToCatalog READ canLinkToCatalog NOTIFY changed)
    Q_PROPERTY(bool onHorizon READ onHorizon NOTIFY changed)
    Q_PROPERTY(bool horizonBusy READ horizonBusy NOTIFY changed)
    // The country card.
    Q_PROPERTY(bool hasCountry READ hasCountry NOTIFY changed)
    Q_PROPERTY(QString countryName READ countryName NOTIFY changed)
    Q_PROPERTY(QString countryFacts READ countryFacts NOTIFY changed)
    Q_PROPERTY(bool hasTimezones READ hasTimezones NOTIFY changed)
    Q_PROPERTY(QStringList timezones READ timezones NOTIFY changed)
    Q_PROPERTY(QString countryRegion READ countryRegion NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    // The clock strip: label, small, siteBand, userBand, marked, siteX, siteY, userX (0..1).
    Q_PROPERTY(QVariantMap timezone READ timezone NOTIFY changed)
    // The stat cards, each [value, hint].
    Q_PROPERTY(QStringList depthStat READ depthStat NOTIFY changed)
    Q_PROPERTY(QStringList visibilityStat READ visibilityStat NOTIFY changed)
    Q_PROPERTY(QStringList currentStat READ currentStat NOTIFY changed)
    Q_PROPERTY(QStringList typicalChips READ typicalChips NOTIFY changed)
    Q_PROPERTY(QStringList featureChips READ featureChips NOTIFY changed)
    Q_PROPERTY(SiteConditionsCardState *conditions READ conditions CONSTANT)
    Q_PROPERTY(bool hasConditions READ hasConditions NOTIFY changed)
    // The life: rows of id, name, scientific (empty when the same), line, kingdom, thumb, group.
    Q_PROPERTY(KeyedListModel *lifeRows READ lifeRows CONSTANT)
    Q_PROPERTY(bool hasAnimals READ hasAnimals NOTIFY changed)
    Q_PROPERTY(bool hasPlants READ hasPlants NOTIFY changed)
    // The board, shown only with the community board switched on.
    Q_PROPERTY(bool boardShown READ boardShown NOTIFY changed)
    Q_PROPERTY(bool boardEmpty READ boardEmpty NOTIFY changed)
    Q_PROPERTY(bool boardSuppressedText READ boardSuppressedText NOTIFY changed)
    Q_PROPERTY(QStringList boardChips READ boardChips NOTIFY changed)
    Q_PROPERTY(QStringList boardTaxonKeys READ boardTaxonKeys NOTIFY changed)
    Q_PROPERTY(QStringList boardTaxa READ boardTaxa NOTIFY changed)
    Q_PROPERTY(QStringList boardBuddies READ boardBuddies NOTIFY changed)
    Q_PROPERTY(SeasonStripState *season READ season CONSTANT)
    Q_PROPERTY(NearbyOperatorsState *operators READ operators CONSTANT)
    // The notes and the footers below them.
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool notesCut READ notesCut NOTIFY changed)
    Q_PROPERTY(QString notesSource READ notesSource NOTIFY changed)
    Q_PROPERTY(bool openDiveMapFooter READ openDiveMapFooter NOTIFY changed)
    Q_PROPERTY(QString odmAttribution READ odmAttribution NOTIFY changed)
    Q_PROPERTY(QString catalogSourceLine READ catalogSourceLine NOTIFY changed)
    Q_PROPERTY(bool hasAbout READ hasAbout NOTIFY changed)
    Q_PROPERTY(QString aboutTitle READ aboutTitle NOTIFY changed)
    Q_PROPERTY(QString aboutExtract READ aboutExtract NOTIFY changed)
    Q_PROPERTY(bool aboutLinked READ aboutLinked NOTIFY changed)
    Q_PROPERTY(QStringList photos READ photos NOTIFY changed)
    // The user's dives: rows of id, date, line, verified tooltip (empty: none), people.
    Q_PROPERTY(KeyedListModel *diveRows READ diveRows CONSTANT)
    // What buddies shared: rows of id, initial, name, line.
    Q_PROPERTY(KeyedListModel *shareRows READ shareRows CONSTANT)

public:
    SiteDetailPageState(SiteDetailServices services, SiteOpening opening, QObject *parent = nullptr);
    ~SiteDetailPageState() override;

    // Shows what the cache holds, then loads.
    void start();

    QString siteId() const { return m_currentSiteId.value_or(m_opening.siteId); }
    bool loading() const { return m_loading; }
    bool lifeLoading() const { return m_lifeLoading; }
    bool boardLoading() const { return m_boardLoading; }
    bool hasDetail() const { return m_detail.has_value(); }
    QString loadError() const { return m_loadError; }
    QString name() const;
    QString buddyLine() const;
    QString placeLine() const;
    QString flagCode() const;
    QString flagEmoji() const;
    QString flagPng() const;
    double latitude() const;
    double longitude() const;
    QString coordsLine() const;
    bool coordsUncertain() const;
    QString originKey() const;
    QString originIcon() const;
    QString originText() const;
    bool originOpens() const;
    bool catalogPill() const { return !m_detail && m_opening.layer == QLatin1String("catalog"); }
    QString diveCountText() const;
    QString originHint() const;
    bool canEdit() const { return m_detail && m_detail->canEdit(); }
    bool showSetPin() const;
    bool showCopy() const;
    bool copying() const { return m_copying; }
    bool suggestPending() const;
    bool showSuggest() const;
    bool canLinkToCatalog() const;
    bool onHorizon() const { return m_horizonEntryId.has_value(); }
    bool horizonBusy() const { return m_horizonBusy; }
    bool hasCountry() const { return m_detail && m_detail->country; }
    QString countryName() const;
    QString countryFacts() const;
    bool hasTimezones() const { return hasCountry() && !m_detail->country->timezones.isEmpty(); }
    QStringList timezones() const { return hasCountry() ? m_detail->country->timezones : QStringList(); }
    QString countryRegion() const { return hasCountry() ? m_detail->country->region.value_or(QString()) : QString(); }
    QString countryCode() const { return hasCountry() ? m_detail->country->code : QString(); }
    QVariantMap timezone() const;
    QStringList depthStat() const;
    QStringList visibilityStat() const;
    QStringList currentStat() const;
    QStringList typicalChips() const;
    QStringList featureChips() const;
    SiteConditionsCardState *conditions() const { return m_conditions; }
    bool hasConditions() const { return m_detail && m_detail->conditions; }
    KeyedListModel *lifeRows() const { return m_lifeRows; }
    bool hasAnimals() const { return m_life && !m_life->animals.isEmpty(); }
    bool hasPlants() const { return m_life && !m_life->plants.isEmpty(); }
    bool boardShown() const { return m_services.session().communityBoard; }
    bool boardEmpty() const { return !m_board || m_board->isEmpty(); }
    bool boardSuppressedText() const { return !boardEmpty() && m_board->suppressed && !m_board->logCount; }
    QStringList boardChips() const;
    QStringList boardTaxonKeys() const;
    QStringList boardTaxa() const;
    QStringList boardBuddies() const;
    SeasonStripState *season() const { return m_season; }
    NearbyOperatorsState *operators() const { return m_operators; }
    QString notes() const;
    bool notesCut() const;
    QString notesSource() const;
    bool openDiveMapFooter() const;
    QString odmAttribution() const;
    QString catalogSourceLine() const;
    bool hasAbout() const { return m_detail && m_detail->about; }
    QString aboutTitle() const { return hasAbout() ? m_detail->about->title : QString(); }
    QString aboutExtract() const { return hasAbout() ? m_detail->about->extract : QString(); }
    bool aboutLinked() const;
    QStringList photos() const;
    KeyedListModel *diveRows() const { return m_diveRows; }
    KeyedListModel *shareRows() const { return m_shareRows; }

    // A species row of the life list: its species card.
    Q_INVOKABLE void openLife(const QString &taxonId);
    // The view went: whatever is still loading is dropped.
    Q_INVOKABLE void closePage() { close(); }
    Q_INVOKABLE void expandNotes();
    Q_INVOKABLE void editSite(bool focusPin = false);
    Q_INVOKABLE void newDive();
    Q_INVOKABLE void openDive(const QString &diveId);
    Q_INVOKABLE void openSource();
    Q_INVOKABLE void makeCopy();
    Q_INVOKABLE void linkCatalog();
    Q_INVOKABLE void suggestChange();
    Q_INVOKABLE void toggleHorizon();
    Q_INVOKABLE void openDirections();
    Q_INVOKABLE void openTripadvisor();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void openOdmSite();
    Q_INVOKABLE void openOdmLicence();
    // Requests everything that is not fresh in the cache, then shows it.
    [[nodiscard]] QCoro::Task<> reload();

    // The page's pure reading of a site, for the tests.
    static QString currentLabel(std::optional<qint64> level);
    static QString catalogSourceLabel(const std::optional<SiteDetail> &detail);

Q_SIGNALS:
    void changed();

protected:
    void retranslate() override;

private:
    struct SitePageParts {
        std::optional<SiteDetail> site;
        std::optional<QList<DiveListItem>> dives;
        QList<BuddyFiche> buddies;
        std::optional<QString> horizonEntry;
    };
    [[nodiscard]] static QCoro::Task<SitePageParts> fetchSitePageParts(HttpPelarvindeApi *api, QString token,
                                                                       QString id);
    [[nodiscard]] QCoro::Task<> loadLife(QString token, QString siteId);
    [[nodiscard]] QCoro::Task<> loadSeason(QString token, QString siteId);
    [[nodiscard]] QCoro::Task<> loadBoard(QString token, QString siteId);
    // The pictures of the buddies the dive rows show, after the rows.
    [[nodiscard]] QCoro::Task<> fillDiveAvatars(QString token);
    // Where the user is, for the clock strip's line; asked once, when a strip first shows.
    [[nodiscard]] QCoro::Task<> probeUserPosition();
    QVariantList divePeople(const DiveListItem &dive) const;
    [[nodiscard]] static QCoro::Task<SiteCopyResult>
    copySite(HttpPelarvindeApi *api, QString token, QString from, bool move,
             std::function<void(SiteCopyResult, bool)> copied);
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    changeHorizon(HttpPelarvindeApi *api, QString token, QString siteId, std::optional<QString> entry);
    RunStyle inSnack(const char *failureKey);
    [[nodiscard]] QCoro::Task<> runCopy();
    [[nodiscard]] QCoro::Task<> runLinkCatalog();
    [[nodiscard]] QCoro::Task<> runSuggest();
    [[nodiscard]] QCoro::Task<> runHorizon();
    [[nodiscard]] QCoro::Task<> runEdit(bool focusPin);
    [[nodiscard]] QCoro::Task<> runOpenDive(DiveListItem dive);
    void showCached();
    void refreshRows();
    void syncOperators();
    void refreshLife();
    bool imperial() const;
    bool fahrenheit() const;
    QString ownerName() const;
    QString copyOfText() const;
    std::optional<QString> countryCodeUsed() const;
    void openOutside(const QString &address);

    SiteDetailServices m_services;
    SiteOpening m_opening;
    std::optional<QString> m_currentSiteId;
    std::optional<SiteDetail> m_detail;
    QList<DiveListItem> m_dives;
    QList<BuddyFiche> m_buddies;
    std::optional<SiteLife> m_life;
    std::optional<SiteBoard> m_board;
    bool m_loading = true;
    bool m_lifeLoading = true;
    bool m_boardLoading = true;
    bool m_notesExpanded = false;
    QString m_loadError;
    std::optional<QString> m_horizonEntryId;
    bool m_horizonBusy = false;
    bool m_copying = false;
    bool m_suggesting = false;
    // Each side load keeps its own newest: a stale answer is dropped.
    LoadLane m_lifeLane, m_seasonLane, m_boardLane, m_avatarLane;
    // Buddies' pictures by media id, kept across reloads.
    QHash<QString, QByteArray> m_avatarBytes;
    KeyedListModel *m_lifeRows;
    KeyedListModel *m_diveRows;
    KeyedListModel *m_shareRows;
    SiteConditionsCardState *m_conditions;
    SeasonStripState *m_season;
    NearbyOperatorsState *m_operators;
    std::optional<QString> m_operatorsKey;
    std::optional<GeoPosition> m_userPosition;
    bool m_userProbed = false;
};

// The full page over the window; completes when it is closed.
[[nodiscard]] QCoro::Task<> showSiteDetailPage(SiteDetailServices services, SiteOpening opening);
