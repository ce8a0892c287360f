#pragma once

#include "api/records/globerecords.h"
#include "root/globefocus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <variant>

// One dive site on the globe.
struct GlobeSiteSelection {
    QString siteId; // empty for a position only (a focus without a site)
    QString layer = QStringLiteral("own");
    GeoPosition position;
    QString label;
    qint64 diveCount = 0;
    std::optional<Instant> lastDiveAt;
    std::optional<QString> heroUrl;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> buddyName;

    static GlobeSiteSelection fromMarker(const GlobeMarker &marker);
};

// A marker that stands for several sites, and what is known of its members.
struct GlobeClusterSelection {
    QString siteId;
    qint64 sitesCount = 2;
    GeoPosition position;
    QString label;
    qint64 diveCount = 0;
    std::optional<QString> clusterId;
    std::optional<qint64> clusterLevel;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    QStringList memberSiteIds;
    std::optional<QString> expandBbox;
    bool membersUnavailable = false;
    bool membersSettled = false;

    // A settled copy: members replaced where given.
    GlobeClusterSelection settled(bool unavailable, std::optional<QString> bbox = std::nullopt,
                                  std::optional<QStringList> members = std::nullopt) const;
};

// A place found by the search: a country, a region, a city or an operator's place.
struct GlobeRegionSelection {
    QString countryCode;
    GeoPosition position;
    QString label;
    QString placeKind = QStringLiteral("region");
    qint64 siteCount = 0;
    std::optional<QString> bbox;
    QList<GlobeMarker> markers;
};

using GlobeSelection = std::variant<GlobeSiteSelection, GlobeClusterSelection, GlobeRegionSelection>;

// A request to move the camera: a globe zoom, and a street-map level when the street map
// is needed.
struct GlobeCameraTarget {
    GeoPosition position;
    double globeZoom = 0;
    std::optional<int> mapZoom;
    bool operator==(const GlobeCameraTarget &) const = default;
};

// What is selected and highlighted on the globe, the layers it shows and the one-shot
// requests to it, shared by everything inside the shell. It holds values only. Listeners
// of `changed` run synchronously and may call back into it: a nested notification then
// runs before the outer call returns, so callers read the fields again afterwards.
class GlobeSelectionController : public GlobeFocus {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell owns the globe selection")
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool logMode READ logMode NOTIFY changed)
    Q_PROPERTY(qint64 reloadTick READ reloadTick NOTIFY reloadRequested)
public:
    // The shell's short form of a site selection.
    struct SiteSelection {
        QString siteId;
        QString label;
    };

    explicit GlobeSelectionController(QObject *parent = nullptr);

    const std::optional<GlobeSelection> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    const GlobeSiteSelection *siteSelection() const;
    const GlobeClusterSelection *clusterSelection() const;
    // The site id of a site or cluster selection.
    std::optional<QString> selectedSiteId() const;
    const QList<GlobeMarker> &clusterMembers() const { return m_clusterMembers; }
    const QList<GlobeMarker> &worldMarkers() const { return m_worldMarkers; }
    const QStringList &skippedLayers() const { return m_skippedLayers; }
    const QStringList &activeLayers() const { return m_activeLayers; }
    bool pinHandled() const { return m_pinHandled; }
    bool logMode() const { return m_logMode; }
    qint64 reloadTick() const override { return m_reloadTick; }
    const std::optional<QString> &highlightedDiveId() const { return m_highlightedDive; }
    const std::optional<QString> &highlightedSiteId() const { return m_highlightedSite; }

    // The one-shot requests; the globe page takes them.
    std::optional<GeoPosition> focusTarget;
    std::optional<GlobeCameraTarget> cameraTarget;
    std::optional<QString> requestedLayer;
    std::optional<GeoPosition> userPosition;

    void select(GlobeSelection selection, std::optional<QString> diveId = std::nullopt, bool focus = false);
    void selectSite(SiteSelection site);
    // A selection that is not a site (a place).
    void selectOther();
    Q_INVOKABLE void clear();
    void markPinHandled() { m_pinHandled = true; }
    void resetPinHandled() { m_pinHandled = false; }
    void setWorldSnapshot(QList<GlobeMarker> markers, QStringList skippedLayers);
    void setActiveLayers(const QStringList &layers) { m_activeLayers = layers; }
    void skipExpand();
    void setExpand(QString bbox, QList<GlobeMarker> members, QStringList memberSiteIds);
    void requestCamera(GlobeCameraTarget target);
    void requestFocus(GeoPosition position);
    Q_INVOKABLE void requestReload() override;
    // Entering log mode drops the selection.
    void setLogMode(bool logMode);
    // Asks for the catalogue layer; whether the layer set changed.
    bool requestLayer();

    // Highlighting drops a site selection of another site; notifies only on a change.
    void highlightDive(const QString &diveId, const std::optional<QString> &siteId) override;
    void highlightSite(const QString &siteId) override;
    void highlight(std::optional<QString> diveId, std::optional<QString> siteId);
    std::optional<QString> focusedDiveId() const override { return m_highlightedDive; }
    std::optional<QString> focusedSiteId() const override;

private:
    std::optional<GlobeSelection> m_selection;
    QList<GlobeMarker> m_clusterMembers;
    QList<GlobeMarker> m_worldMarkers;
    QStringList m_skippedLayers;
    QStringList m_activeLayers{QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    bool m_pinHandled = false;
    bool m_logMode = false;
    qint64 m_reloadTick = 0;
    std::optional<QString> m_highlightedDive;
    std::optional<QString> m_highlightedSite;
};
