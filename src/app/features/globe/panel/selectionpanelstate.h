#pragma once

#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "api/records/siteseason.h"
#include "features/globe/globeselectioncontroller.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;
class LogbookPrefs;
class NearbyOperatorsState;
class SeasonStripState;

// What the selection panel beside the globe shows for the selected site, cluster or
// place: the figure chips, the card, the nearby schools and sites, the diver's own dives
// there and what buddies share there. It follows the globe's selection; its tab and the
// schools it adopted survive a change of selection.
class SelectionPanelState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for its home view")
    Q_MOC_INCLUDE("widgets/operators/nearbyoperatorsstate.h")
    Q_MOC_INCLUDE("widgets/season/seasonstripstate.h")
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // The card.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString buddyLine READ buddyLine NOTIFY changed)
    Q_PROPERTY(QString placeLine READ placeLine NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    Q_PROPERTY(QString factsText READ factsText NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)
    Q_PROPERTY(QString cardSubtitle READ cardSubtitle NOTIFY changed)
    // A cluster's members: "spinner", "unavailable" or "list".
    Q_PROPERTY(QString membersShown READ membersShown NOTIFY changed)
    Q_PROPERTY(QString membersTitle READ membersTitle NOTIFY changed)
    Q_PROPERTY(QVariantList memberRows READ memberRows NOTIFY changed)
    Q_PROPERTY(bool memberSearch READ memberSearch NOTIFY changed)
    // The Timeline tab: a muted note, or the heading over the rows.
    Q_PROPERTY(QString divesNote READ divesNote NOTIFY changed)
    Q_PROPERTY(QString divesHeading READ divesHeading NOTIFY changed)
    Q_PROPERTY(bool divesLoading READ divesLoading NOTIFY changed)
    Q_PROPERTY(KeyedListModel *dives READ dives CONSTANT)
    // The Sites tab.
    Q_PROPERTY(QString nearbyTitle READ nearbyTitle NOTIFY changed)
    Q_PROPERTY(QVariantList nearbyRows READ nearbyRows NOTIFY changed)
    // The Shared tab.
    Q_PROPERTY(QString sharedNote READ sharedNote NOTIFY changed)
    Q_PROPERTY(bool sharedLoading READ sharedLoading NOTIFY changed)
    Q_PROPERTY(KeyedListModel *sharedDives READ sharedDives CONSTANT)
    Q_PROPERTY(QString sharedSitesTitle READ sharedSitesTitle NOTIFY changed)
    Q_PROPERTY(QVariantList sharedSiteRows READ sharedSiteRows NOTIFY changed)
    Q_PROPERTY(NearbyOperatorsState *operators READ operators CONSTANT)
    // The season of a cluster's or a place's area, shown while it has a box.
    Q_PROPERTY(bool seasonShown READ seasonShown NOTIFY changed)
    Q_PROPERTY(SeasonStripState *season READ season CONSTANT)
public:
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        std::function<LogbookPrefs *()> prefs;
        // One of the diver's dives in the editor; whether it saved.
        std::function<QCoro::Task<bool>(DiveListItem)> openDive;
        // A new dive at the site (id, label).
        std::function<QCoro::Task<bool>(QString, QString)> newDive;
        // The site's page.
        std::function<QCoro::Task<>(GlobeSiteSelection)> openSite;
        // Outside links: directions (label, position) and Tripadvisor (country, label).
        std::function<void(QString, GeoPosition)> directions;
        std::function<void(QString, QString)> tripadvisor;
    };

    static constexpr qint64 ownDivesLimit = 20;

    SelectionPanelState(Services services, GlobeSelectionController *controller, QObject *parent = nullptr);

    QString kind() const;
    const QString &tab() const { return m_tab; }
    QVariantList chips() const;
    QString title() const;
    QString buddyLine() const;
    QString placeLine() const;
    QString countryCode() const;
    QString factsText() const;
    QString dateText() const;
    QString photoUrl() const;
    QString cardSubtitle() const;
    QString membersShown() const;
    QString membersTitle() const;
    QVariantList memberRows() const;
    bool memberSearch() const;
    QString divesNote() const;
    QString divesHeading() const;
    bool divesLoading() const { return m_loading; }
    KeyedListModel *dives() const { return m_diveModel; }
    QString nearbyTitle() const;
    QVariantList nearbyRows() const;
    QString sharedNote() const;
    bool sharedLoading() const { return m_sharedLoading; }
    KeyedListModel *sharedDives() const { return m_sharedModel; }
    QString sharedSitesTitle() const;
    QVariantList sharedSiteRows() const;
    NearbyOperatorsState *operators() const { return m_operators; }
    bool seasonShown() const { return m_seasonBbox.has_value(); }
    SeasonStripState *season() const { return m_season; }
    const std::optional<QString> &seasonBbox() const { return m_seasonBbox; }
    const QList<DiveListItem> &ownDives() const { return m_dives; }
    const std::optional<QString> &loadedSiteId() const { return m_loadedSite; }
    QList<GlobeMarker> nearby() const;

    Q_INVOKABLE void setTab(const QString &tab);
    Q_INVOKABLE void close();
    Q_INVOKABLE void openDive(const QString &diveId);
    Q_INVOKABLE void openSitePage();
    Q_INVOKABLE void viewOnGlobe();
    Q_INVOKABLE void directions();
    Q_INVOKABLE void tripadvisor();
    Q_INVOKABLE void logDiveHere();
    // A row of the nearby, member or shared-site lists: that site, with focus.
    Q_INVOKABLE void chooseSite(const QString &siteId);

    // A dive row as the panel shows it.
    static QVariantMap diveRow(const DiveListItem &dive, bool imperial, bool tappable);

Q_SIGNALS:
    void changed();
    // The panel's list goes back to its top, where the card is.
    void jumpToCard();

protected:
    void retranslate() override;

private:
    void follow();
    void sync();
    void loadDives(QString siteId);
    void maybeLoadShared();
    [[nodiscard]] QCoro::Task<> runLoadDives(QString siteId, QString token);
    [[nodiscard]] QCoro::Task<> runLoadShared(QString siteId, QString token);
    [[nodiscard]] QCoro::Task<> runOpenDive(DiveListItem dive);
    std::optional<QString> areaBbox() const;
    void syncSeason();
    [[nodiscard]] QCoro::Task<> runLoadSeason(QString bbox, QString token);
    void applySeason();
    void applyDiveRows();
    bool imperial() const;
    const GlobeSiteSelection *site() const;
    const GlobeClusterSelection *cluster() const;
    const GlobeRegionSelection *place() const;
    QList<GlobeMarker> sharedSites() const;
    QList<GlobeMarker> sortedMembers() const;
    std::optional<GlobeMarker> markerFor(const QString &siteId) const;

    Services m_services;
    QPointer<GlobeSelectionController> m_controller;
    QString m_tab = QStringLiteral("timeline");
    QList<DiveListItem> m_dives;
    qint64 m_total = 0;
    bool m_loading = false;
    std::optional<QString> m_loadedSite;
    QList<DiveListItem> m_shared;
    bool m_sharedLoading = false;
    std::optional<QString> m_sharedSite;
    KeyedListModel *m_diveModel;
    KeyedListModel *m_sharedModel;
    NearbyOperatorsState *m_operators;
    SeasonStripState *m_season;
    std::optional<QString> m_seasonBbox;
    std::optional<SiteSeason> m_seasonAnswer;
    bool m_seasonLoading = true;
    std::optional<GlobeSelection> m_lastSelection;
    quint64 m_selectionSerial = 0;
};
