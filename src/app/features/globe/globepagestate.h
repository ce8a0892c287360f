/*
 * Holds the whole state of a globe screen and hands it to QML through properties that can only be
 * read. Changes come in through the invokable methods, and every property not marked CONSTANT
 * reports through the one viewChanged signal. Work that waits, such as loading markers or saving
 * choices, is declared as coroutines that return tasks. The selection lives in a separate
 * controller that is passed in later and may go away, so the getters that use it test it first.
 */
#pragma once

#include "api/records/globerecords.h"
#include "api/records/horizonrecords.h"
#include "api/records/session.h"
#include "features/globe/globeareas.h"
#include "features/globe/globecamera.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/globe/timeline/globetimelinestate.h"
#include "platform/clock.h"
#include "root/screenstate.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/globe/globepointmodel.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Pointers to these two are all this header needs, so the full types stay out of its includers.
class HttpPelarvindeApi;
class LogbookPrefs;

// The globe home screen: the marker layers and the markers of the view, loaded from the
// service through a cache, the overlay settings kept on the device and in step with the
// account, the 3D globe's camera and the street map it hands over to, the view history,
// and the actions of the chips and zoom controls. The view draws what it holds and
// forwards input; nothing here needs a window.
class GlobePageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for its home view")
    Q_PROPERTY(GlobeController *globe READ globe CONSTANT)
    Q_PROPERTY(GlobePointModel *mapPoints READ mapPoints CONSTANT)
    Q_PROPERTY(GlobeTimelineState *timeline READ timeline CONSTANT)
    Q_PROPERTY(QStringList layers READ layerList NOTIFY viewChanged)
    Q_PROPERTY(QStringList skippedLayers READ skippedLayers NOTIFY viewChanged)
    Q_PROPERTY(bool ownShown READ ownShown NOTIFY viewChanged)
    Q_PROPERTY(bool externalShown READ externalShown NOTIFY viewChanged)
    Q_PROPERTY(bool otherShown READ otherShown NOTIFY viewChanged)
    // The buddies' layer was left out of the last answer: the diver's address is not verified.
    Q_PROPERTY(bool otherSkipped READ otherSkipped NOTIFY viewChanged)
    Q_PROPERTY(double density READ density NOTIFY viewChanged)
    Q_PROPERTY(int ownBundle READ ownBundle NOTIFY viewChanged)
    Q_PROPERTY(int otherBundle READ otherBundle NOTIFY viewChanged)
    Q_PROPERTY(QString densityCaption READ densityCaption NOTIFY viewChanged)
    Q_PROPERTY(QString ownBundleCaption READ ownBundleCaption NOTIFY viewChanged)
    Q_PROPERTY(QString otherBundleCaption READ otherBundleCaption NOTIFY viewChanged)
    Q_PROPERTY(bool showHorizon READ showHorizon NOTIFY viewChanged)
    Q_PROPERTY(bool showTemp READ showTemp NOTIFY viewChanged)
    Q_PROPERTY(int tempModePosition READ tempModePosition NOTIFY viewChanged)
    Q_PROPERTY(int tempDays READ tempDays NOTIFY viewChanged)
    Q_PROPERTY(int tempDepthPosition READ tempDepthPosition NOTIFY viewChanged)
    Q_PROPERTY(QString tempCaption READ tempCaption NOTIFY viewChanged)
    Q_PROPERTY(QString tempDepthLabel READ tempDepthLabel NOTIFY viewChanged)
    Q_PROPERTY(bool spin READ spin NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString markerError READ markerError NOTIFY viewChanged)
    Q_PROPERTY(bool mapShown READ mapShown NOTIFY viewChanged)
    Q_PROPERTY(bool mapHeld READ mapHeld NOTIFY viewChanged)
    Q_PROPERTY(int mapZoom READ shownMapZoom NOTIFY viewChanged)
    Q_PROPERTY(double mapLatitude READ mapLatitude NOTIFY viewChanged)
    Q_PROPERTY(double mapLongitude READ mapLongitude NOTIFY viewChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY viewChanged)
    Q_PROPERTY(bool logMode READ logMode NOTIFY viewChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY viewChanged)
    Q_PROPERTY(bool showSitesPill READ showSitesPill NOTIFY viewChanged)
    Q_PROPERTY(int chatUnread READ chatUnread NOTIFY viewChanged)
    Q_PROPERTY(bool chatOffered READ chatOffered CONSTANT)
    Q_PROPERTY(bool speciesOffered READ speciesOffered CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY viewChanged)
    Q_PROPERTY(int markerCount READ markerCount NOTIFY viewChanged)
    Q_PROPERTY(QString mapAttribution READ mapAttribution CONSTANT)
    // The layers' colours, which the chips' accents share.
    Q_PROPERTY(QColor ownColour READ ownColour CONSTANT)
    Q_PROPERTY(QColor externalColour READ externalColour CONSTANT)
    Q_PROPERTY(QColor otherColour READ otherColour CONSTANT)
    Q_PROPERTY(QColor horizonColour READ horizonColour CONSTANT)
    Q_PROPERTY(QColor tempColour READ tempColour CONSTANT)
    Q_PROPERTY(QColor timelineColour READ timelineColour CONSTANT)
public:
    // What the page asks of its surroundings. A function member may be empty, and calling an empty
    // std::function throws, so test it before a call, as reduceMotion does. For openChat and
    // openSpecies the empty state has a meaning of its own: chatOffered and speciesOffered then
    // give false.
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        // The account's logbook settings, for the temperature scale; may give null.
        std::function<LogbookPrefs *()> logbookPrefs;
        // The desktop asks for less motion.
        std::function<bool()> reduceMotion;
        // Opens the chat inbox; completes when it closes. None: no chat chip.
        std::function<QCoro::Task<>()> openChat;
        // Opens the species collection; completes when it closes. None: no species chip.
        std::function<QCoro::Task<>()> openSpecies;
        // The timeline's cards: a chat (link id, peer name, disclosure id, avatar), a dive's
        // profile (dive id, explorer, title), an outside address, a snack-bar message.
        std::function<void(QString, QString, QString, QByteArray)> openChatWith;
        std::function<void(QString, bool, QString)> openProfile;
        std::function<void(QUrl)> openUrl;
        std::function<void(QString)> snack;
    };

    static constexpr double spinSpeed = 0.0048;
    static inline const GeoPosition homeDefault{52.3676, 4.9041};

    explicit GlobePageState(Services services, QObject *parent = nullptr);
    ~GlobePageState() override;

    // Start-up: locating, the preferences and the first load, all at once.
    void start();
    // Until a controller is set, and again once it has been destroyed, logMode and hasSelection
    // give false.
    void setSelectionController(GlobeSelectionController *controller);
    // The session was replaced.
    void sessionReplaced();

    // CONSTANT lets QML read this pointer once and keep it, so the objects behind the three
    // getters must not be exchanged while the page lives.
    GlobeController *globe() const { return m_globe; }
    GlobePointModel *mapPoints() const { return m_mapPoints; }
    GlobeTimelineState *timeline() const { return m_timeline; }
    const QSet<QString> &layers() const { return m_layers; }
    QStringList layerList() const;
    const QStringList &skippedLayers() const { return m_skippedLayers; }
    bool ownShown() const { return m_layers.contains(QStringLiteral("own")); }
    bool externalShown() const { return m_layers.contains(QStringLiteral("external")); }
    bool otherShown() const { return m_layers.contains(QStringLiteral("other")); }
    bool otherSkipped() const { return m_skippedLayers.contains(QStringLiteral("other")); }
    const QList<GlobeMarker> &markers() const { return m_markers; }
    int markerCount() const { return int(m_markers.size()); }
    double density() const { return m_density; }
    int ownBundle() const { return m_ownBundle; }
    int otherBundle() const { return m_otherBundle; }
    QString densityCaption() const;
    QString ownBundleCaption() const { return bundleCaption(m_ownBundle); }
    QString otherBundleCaption() const { return bundleCaption(m_otherBundle); }
    static QString bundleCaption(int bundle);
    bool showHorizon() const { return m_showHorizon; }
    bool showTemp() const { return m_showTemp; }
    const QString &tempMode() const { return m_tempMode; }
    int tempDays() const { return m_tempDays; }
    const QString &tempDepth() const { return m_tempDepth; }
    int tempModePosition() const;
    int tempDepthPosition() const;
    QString tempCaption() const;
    QString tempDepthLabel() const;
    const QList<GlobeTempCell> &tempCells() const { return m_tempCells; }
    bool spin() const { return m_spin; }
    bool loading() const { return m_loading; }
    // No error and an error with an empty text look the same here. hasMarkerError tells them
    // apart.
    QString markerError() const { return m_error.value_or(QString()); }
    bool hasMarkerError() const { return m_error.has_value(); }
    // The zoom itself is the switch: the street map counts as shown exactly while m_mapZoom has a
    // value, so there is no flag to keep in step with it.
    bool mapShown() const { return m_mapZoom.has_value(); }
    // Tests the centre, not the zoom, so it can differ from mapShown: with the zoom cleared and
    // the centre still set, the map is held but not shown.
    bool mapHeld() const { return m_mapCenter.has_value(); }
    std::optional<int> mapZoom() const { return m_mapZoom; }
    // Falls back to the last level so that QML has a usable number even with no map. With
    // m_mapZoom at 9 it gives 9; with m_mapZoom empty and m_lastMapZoom still at its first value
    // it gives 6.
    int shownMapZoom() const { return m_mapZoom.value_or(m_lastMapZoom); }
    // Without a centre both coordinates read 0, which is also a real place on the map, so a reader
    // must check mapHeld before using them.
    double mapLatitude() const { return m_mapCenter ? m_mapCenter->latitude : 0; }
    double mapLongitude() const { return m_mapCenter ? m_mapCenter->longitude : 0; }
    std::optional<GeoPosition> mapCenter() const { return m_mapCenter; }
    bool canGoBack() const { return !m_history.isEmpty(); }
    const GlobeViewHistory &history() const { return m_history; }
    bool logMode() const { return m_selection && m_selection->logMode(); }
    bool hasSelection() const { return m_selection && m_selection->hasSelection(); }
    bool showSitesPill() const;
    int chatUnread() const { return int(m_chatUnread); }
    bool chatOffered() const { return bool(m_services.openChat); }
    bool speciesOffered() const { return bool(m_services.openSpecies); }
    // Asked anew on each read and not stored. A binding sees a changed answer only when it is
    // evaluated again, for instance after viewChanged.
    bool reduceMotion() const { return m_services.reduceMotion && m_services.reduceMotion(); }
    GeoPosition userCoords() const { return m_userCoords; }
    const std::optional<QString> &expandingClusterId() const { return m_expandingClusterId; }
    GlobeMarkersCache &cache() { return m_cache; }
    std::optional<QString> lastBbox() const { return m_lastBbox; }
    // What the globe and the street map show now, in drawing order.
    QList<GlobeMarker> visibleMarkers() const;
    QList<GlobeMarker> displayMarkers() const;
    QString bboxForView() const;
    GeoPosition viewCenter() const;
    // Takes more names than a stored layer list can yield: horizon, temperature and timeline are
    // asked for here as well, although globeLayersFromPref lets through just own, external and
    // other.
    static QColor layerColor(const QString &layer);
    QColor ownColour() const { return layerColor(QStringLiteral("own")); }
    QColor externalColour() const { return layerColor(QStringLiteral("external")); }
    QColor otherColour() const { return layerColor(QStringLiteral("other")); }
    QColor horizonColour() const { return layerColor(QStringLiteral("horizon")); }
    QColor tempColour() const { return layerColor(QStringLiteral("temperature")); }
    QColor timelineColour() const { return layerColor(QStringLiteral("timeline")); }
    // The credits of the street map's data.
    static QString mapAttribution() { return QStringLiteral("\u00a9 OpenStreetMap, Esri"); }

    // The chips.
    Q_INVOKABLE void toggleLayer(const QString &layer);
    Q_INVOKABLE void setDensity(double value);
    // Both bundle setters share setBundle, with true for the own layer and false for the other.
    // The control sends a double while the bundle is kept as an int.
    Q_INVOKABLE void setOwnBundle(double value) { setBundle(true, value); }
    Q_INVOKABLE void setOtherBundle(double value) { setBundle(false, value); }
    Q_INVOKABLE void toggleTemp();
    Q_INVOKABLE void setTempMode(double value);
    Q_INVOKABLE void setTempDepth(double value);
    Q_INVOKABLE void toggleHorizon();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openSpecies();
    // The zoom controls, the pill and the error banner.
    Q_INVOKABLE void nudgeZoom(int step);
    Q_INVOKABLE void goBackView();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void toggleSpin();
    Q_INVOKABLE void showSites() { toggleLayer(QStringLiteral("external")); }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void dismissError();
    // The keyboard: the arrow keys turn the globe (or move the street map) by a step.
    Q_INVOKABLE void rotateBy(double dLatitude, double dLongitude);
    // Escape: leaves the street map; whether it did.
    Q_INVOKABLE bool escape();
    // Pins and the street map.
    Q_INVOKABLE void pinTapped(const QString &pointKey);
    Q_INVOKABLE void mapCentreMoved(double latitude, double longitude);
    Q_INVOKABLE void mapZoomChanged(int level);
    Q_INVOKABLE void mapZoomBelowMinimum() { nudgeZoom(-1); }
    Q_INVOKABLE void mapBackgroundTapped();
    // Gestures over the globe.
    Q_INVOKABLE void trackpadPinch(double scale);
    Q_INVOKABLE void touchDown(int id, double x, double y);
    Q_INVOKABLE void touchMove(int id, double x, double y);
    Q_INVOKABLE void touchEnd(int id);
    Q_INVOKABLE void wheelScrolled(double deltaY);

    // Takes the marker by value: handling a tap may replace m_markers, and a reference into that
    // list would then dangle.
    void onPinTap(GlobeMarker tapped);
    void onGlobeTap(std::optional<GeoPosition> at);
    void applyCamera(const GlobeCameraTarget &target);

Q_SIGNALS:
    // Carries no detail, so each emission makes the bindings of all the changing properties read
    // again. Set all the members that belong together first and emit afterwards, or QML reads a
    // half-changed state.
    void viewChanged();

private:
    void onGlobe();
    void onResumed();
    void changedView() { Q_EMIT viewChanged(); }
    void setLayers(QSet<QString> layers);
    void syncPoints();
    // A QCoro task starts running at the call, not at the await. nodiscard makes the compiler warn
    // when a caller drops the task without a decision to wait for it or not.
    [[nodiscard]] QCoro::Task<> reload(bool resetSelection = true);
    // The texts are taken by value because a coroutine copies its parameters into its frame. With
    // a reference only the reference would be kept, and the text could be gone after the first
    // co_await.
    [[nodiscard]] QCoro::Task<> fetchMarkers(int attempt, bool silent, QString bbox, QString key, bool compact,
                                             QString layersKey, bool resetSelection, QString token);
    void applyMarkerResult(const GlobePageResult &result, const QString &bbox, bool compact, const QString &layersKey,
                           bool resetSelection);
    void scheduleViewReload();
    void scheduleHistorySettle();
    void noteLeaving();
    GlobeViewpoint snapshot() const;
    void restoreViewpoint(const GlobeViewpoint &viewpoint);
    void focusSelection(GeoPosition position);
    void enterMap();
    void exitMap(bool animateGlobe = true);
    void pinchHandover();
    double pinchSpread() const;
    void applySpin();
    void setBundle(bool own, double value);
    bool isSelected(const GlobeMarker &marker) const;
    bool isHorizonPin(const GlobeMarker &marker) const;
    QString layerForSite(const QString &siteId) const;
    void applyHomeView();
    std::optional<QString> token() const;
    void setError(std::optional<QString> error);

    [[nodiscard]] QCoro::Task<> loadSpinPref();
    [[nodiscard]] QCoro::Task<> saveLayerPrefs(bool toAccount);
    [[nodiscard]] QCoro::Task<> pushAccountLayers(QStringList layers);
    [[nodiscard]] QCoro::Task<> syncAccountLayers();
    // remote has three states: on, off, and none when there is no value to go by. edits can be
    // held against m_horizonEdits after a wait: called with 2 and finding 3 there means the choice
    // was changed in the meantime.
    [[nodiscard]] QCoro::Task<> syncAccountHorizon(QString token, std::optional<bool> remote, int edits);
    [[nodiscard]] QCoro::Task<> pushAccountHorizon(bool flag);
    void applyHorizon(bool flag);
    [[nodiscard]] QCoro::Task<> saveHorizonChoice();
    [[nodiscard]] QCoro::Task<> ensureHorizon(QString token);
    [[nodiscard]] QCoro::Task<> locateUser();
    [[nodiscard]] QCoro::Task<> focusHere();
    // The diver's position, the default home when it is not known; none once the page closed.
    [[nodiscard]] QCoro::Task<std::optional<GeoPosition>> whereTheUserIs();
    [[nodiscard]] QCoro::Task<> refreshChatUnread();
    [[nodiscard]] QCoro::Task<> loadTemperature();
    // Works on a copy of the cluster. The controller's setExpand and skipExpand replace the
    // selection, so a reference into it could show other contents, or dangle, after a co_await.
    [[nodiscard]] QCoro::Task<> expandCluster(GlobeClusterSelection cluster);
    [[nodiscard]] QCoro::Task<> runOpenChat();

    Services m_services;
    Session m_session;
    GlobeController *m_globe;
    GlobePointModel *m_mapPoints;
    GlobeTimelineState *m_timeline;
    // Does not own the controller. QPointer turns null by itself when the object is destroyed,
    // which is what the null tests in logMode and hasSelection rely on.
    QPointer<GlobeSelectionController> m_selection;
    QSet<QString> m_layers;
    QList<GlobeMarker> m_markers;
    QStringList m_skippedLayers;
    std::optional<QString> m_error;
    bool m_loading = false;
    GeoPosition m_userCoords = homeDefault;
    std::optional<QString> m_expandingClusterId;
    quint64 m_expansion = 0;
    // Pairs with the controller's reload count, which requestReload raises by one per request. A
    // higher count there than here shows a new request: 4 there and 3 seen here leaves one to
    // serve.
    qint64 m_seenReloadTick = 0;
    std::optional<QString> m_lastBbox;
    std::optional<QString> m_lastLayersKey;
    double m_density = 1.0;
    // The remembered values are optional so that nothing matches before the first load: an empty
    // optional never equals 1.0, while a plain double starting at 1.0 would look like an unchanged
    // density.
    std::optional<double> m_lastDensity;
    int m_ownBundle = 0;
    int m_otherBundle = 0;
    std::optional<int> m_lastOwnBundle;
    std::optional<int> m_lastOtherBundle;
    std::optional<bool> m_lastCompact;
    QList<GlobeMarker> m_ownCarry;
    std::optional<qint64> m_lastBackgroundTap;
    bool m_spin = false;
    bool m_showTemp = false;
    QString m_tempMode = QStringLiteral("sst");
    int m_tempDays = 14;
    QString m_tempDepth = QStringLiteral("surface");
    QList<GlobeTempCell> m_tempCells;
    bool m_tempLoading = false;
    bool m_showHorizon = true;
    // Kept apart from m_horizonSites, because an empty list may also be the result of a finished
    // load.
    bool m_horizonLoaded = false;
    bool m_horizonLoading = false;
    QList<HorizonSiteView> m_horizonSites;
    GlobeMarkersCache m_cache;
    LoadLane m_markerLane;
    std::optional<int> m_mapZoom;
    int m_lastMapZoom = 6;
    std::optional<GeoPosition> m_mapCenter;
    GlobeViewHistory m_history;
    // A list rather than a hash, so the fingers keep a fixed order; the few entries make a search
    // by id cheap.
    QList<QPair<int, QPointF>> m_touchPointers;
    std::optional<double> m_pinchStartSpread;
    int m_layerEdits = 0;
    int m_horizonEdits = 0;
    qint64 m_chatUnread = 0;
    bool m_chatUnreadBusy = false;
    bool m_chatUnreadAgain = false;
    // pinTapped receives just a key from QML; this map leads from such a key back to the whole
    // marker.
    QHash<QString, GlobeMarker> m_pinMarkers;
    int m_resumeListener = 0;
    bool m_started = false;
    // Separate timers, so a pending view reload, history settle and map exit can wait side by side
    // without replacing one another.
    platform::ClockTimer m_viewReloadTimer;
    platform::ClockTimer m_historySettleTimer;
    platform::ClockTimer m_mapExitTimer;
};
