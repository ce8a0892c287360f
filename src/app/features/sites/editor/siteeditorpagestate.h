#pragma once

#include "api/records/directoryrecords.h"
#include "api/records/divemedia.h"
#include "api/records/medialibrary.h"
#include "api/records/namedentity.h"
#include "api/records/placerecords.h"
#include "api/records/session.h"
#include "api/records/siterecords.h"
#include "media/mediapick.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"
#include "widgets/editing/hydrationedittracking.h"

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class EditorStepHost;
class EditorStepper;

struct SiteEditorServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    // The pin picker; tests answer it themselves. Unset: the full-screen picker.
    using PickPin = std::function<QCoro::Task<std::optional<std::pair<double, double>>>(bool, QString, int,
                                                                                        double, double)>;
    PickPin pickPin;
    // The library sheet; unset: the sheet on the navigator.
    std::function<QCoro::Task<std::optional<QList<LogbookMedia>>>(QList<LogbookMedia>)> chooseLibrary;
    // The photo picker; unset: the file dialog.
    std::function<QCoro::Task<QList<PickedImageFile>>()> pickFiles;
    // The globe's site markers as the opener holds them (id, label, layer, position,
    // country and region), searched beside the service when copying a site; unset: none.
    std::function<QList<NamedEntity>()> markers;
};

// The site editor: a new site of the user's own list or one of them, its place fields,
// its position from every source, its photos, and the save (one create or patch, then the
// library photos attached and the picked files uploaded).
class SiteEditorPageState : public ScreenState, public HydrationEditTracking {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSiteEditorPage")
    // "new-site-page" or "edit-site-page"; in a list each site's editor is also
    // "site-editor-<id>" (its view key).
    Q_PROPERTY(QString frameKey READ frameKey CONSTANT)
    Q_PROPERTY(QString viewKey READ viewKey CONSTANT)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY changed)
    // The countries matching the typed country, at most 8: codes and names side by side.
    // Rows: code, name.
    Q_PROPERTY(KeyedListModel *countryHitRows READ countryHitRows CONSTANT)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY changed)
    // The country the review search names: the typed one, else the chosen code's name.
    Q_PROPERTY(QString reviewCountry READ reviewCountry NOTIFY changed)
    Q_PROPERTY(QString waterType READ waterType WRITE setWaterType NOTIFY changed)
    Q_PROPERTY(QString altitudeClass READ altitudeClass WRITE setAltitudeClass NOTIFY changed)
    Q_PROPERTY(QString latText READ latText NOTIFY changed)
    Q_PROPERTY(QString lonText READ lonText NOTIFY changed)
    Q_PROPERTY(QString pasteText READ pasteText NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    // Places the service finds for the typed name: label, position line, whether chosen.
    Q_PROPERTY(bool gpsAvailable READ gpsAvailable NOTIFY changed)
    Q_PROPERTY(bool gpsBusy READ gpsBusy NOTIFY changed)
    Q_PROPERTY(bool geocoding READ geocoding NOTIFY changed)
    // Rows: key, label, line, chosen.
    Q_PROPERTY(KeyedListModel *geoHitRows READ geoHitRows CONSTANT)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString coordsLine READ coordsLine NOTIFY changed)
    Q_PROPERTY(QString coordError READ coordError NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool pickingPhotos READ pickingPhotos NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString photoChipText READ photoChipText NOTIFY changed)
    Q_PROPERTY(QStringList attachedIds READ attachedIds NOTIFY changed)
    Q_PROPERTY(QStringList attachedSources READ attachedSources NOTIFY changed)
    Q_PROPERTY(QStringList pendingSources READ pendingSources NOTIFY changed)
    Q_PROPERTY(QStringList libraryIds READ libraryIds NOTIFY changed)
    Q_PROPERTY(QStringList librarySources READ librarySources NOTIFY changed)
    // The dive schools near the position, when the operators directory is on:
    // "loading", "blocked", "empty" or "list"; "" while not shown.
    Q_PROPERTY(QString schoolsState READ schoolsState NOTIFY changed)
    Q_PROPERTY(QString schoolsKey READ schoolsKey NOTIFY changed)
    Q_PROPERTY(QStringList schoolIds READ schoolIds NOTIFY changed)
    Q_PROPERTY(QStringList schoolNames READ schoolNames NOTIFY changed)
    Q_PROPERTY(QStringList schoolLines READ schoolLines NOTIFY changed)
    // Copying another site's fields: the search text, its hits (id, name, second line,
    // icon) and what was copied.
    Q_PROPERTY(QString copyQuery READ copyQuery WRITE setCopyQuery NOTIFY changed)
    // Rows: siteId, name, line, iconName.
    Q_PROPERTY(KeyedListModel *copyHitRows READ copyHitRows CONSTANT)
    Q_PROPERTY(QString copiedLabel READ copiedLabel NOTIFY changed)
    // The copied site's catalogue conditions, joined: depth, visibility, current.
    Q_PROPERTY(QString copiedChips READ copiedChips NOTIFY changed)
    Q_PROPERTY(bool steps READ steps CONSTANT)
    // Something differs from what the editor opened with: a click beside the sheet keeps it.
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool canStepUp READ canStepUp NOTIFY changed)
    Q_PROPERTY(bool canStepDown READ canStepDown NOTIFY changed)
    // The collapsing header: its photos (attached, library picks, picked files), the one
    // shown (empty while the early photo stands in), and the early photo's bytes.
    Q_PROPERTY(QStringList bannerPhotos READ bannerPhotos NOTIFY changed)
    Q_PROPERTY(int bannerIndex READ bannerIndex NOTIFY changed)
    Q_PROPERTY(QString bannerPhoto READ bannerPhoto NOTIFY changed)
    Q_PROPERTY(QVariant heroBytes READ heroBytes NOTIFY changed)
    Q_PROPERTY(bool bannerSteps READ bannerSteps NOTIFY changed)
    // The share of the height the open header takes: less for a new site.
    Q_PROPERTY(double heroFraction READ heroFraction NOTIFY changed)
    // A moment without the form while the early photo arrives.
    Q_PROPERTY(bool formHold READ formHold NOTIFY changed)

public:
    SiteEditorPageState(SiteEditorServices services, std::optional<UserSite> existing,
                        EditorStepHost *stepHost = nullptr, QObject *parent = nullptr);
    ~SiteEditorPageState() override;

    QString frameKey() const;
    QString viewKey() const;
    bool isNew() const { return !m_siteId.has_value(); }
    QString headerTitle() const;
    QString name() const { return m_name; }
    QString country() const { return m_country; }
    QString region() const { return m_region; }
    QString reviewCountry() const;
    KeyedListModel *countryHitRows() const { return m_countryHitRows; }
    QString waterType() const { return m_water; }
    QString altitudeClass() const { return m_altitude.value_or(QString()); }
    QString latText() const { return m_latText; }
    QString lonText() const { return m_lonText; }
    QString pasteText() const { return m_pasteText; }
    bool hasPosition() const { return m_lat.has_value() && m_lon.has_value(); }
    double latitude() const { return m_lat.value_or(0); }
    double longitude() const { return m_lon.value_or(0); }
    QString coordsLine() const;
    QString coordError() const { return m_coordError; }
    bool gpsAvailable() const { return m_gpsAvailable; }
    bool gpsBusy() const { return m_gpsBusy; }
    bool geocoding() const { return m_geocoding; }
    KeyedListModel *geoHitRows() const { return m_geoHitRows; }
    QString message() const { return m_message; }
    bool saving() const { return m_saving; }
    bool loading() const { return m_loading; }
    bool pickingPhotos() const { return m_pickingPhotos; }
    bool canSave() const { return !m_saving && !m_loading; }
    QString photoChipText() const;
    QStringList attachedIds() const;
    QStringList attachedSources() const;
    QStringList pendingSources() const;
    QStringList libraryIds() const;
    QStringList librarySources() const;
    QString schoolsState() const;
    QString schoolsKey() const;
    QStringList schoolIds() const;
    QStringList schoolNames() const;
    QStringList schoolLines() const;
    QString copyQuery() const { return m_copyQuery; }
    void setCopyQuery(const QString &text);
    KeyedListModel *copyHitRows() const { return m_copyHitRows; }
    QString copiedLabel() const { return m_copiedLabel; }
    QString copiedChips() const;
    bool steps() const { return m_stepHost != nullptr; }
    bool dirty() const { return editSnapshot() != m_opened; }
    bool canStepUp() const;
    bool canStepDown() const;
    std::optional<QString> siteId() const { return m_siteId; }

    void setName(const QString &text);
    void setCountry(const QString &text);
    void setRegion(const QString &text);
    void setWaterType(const QString &text);
    void setAltitudeClass(const QString &value);

    // Typing in the latitude or longitude field; a whole pair in one field fills both.
    Q_INVOKABLE void chooseCountry(const QString &code);
    Q_INVOKABLE void chooseGeoHit(int index);
    // The device's position, with the source "gps".
    Q_INVOKABLE void useGps();
    Q_INVOKABLE void editCoordinate(bool latitudeField, const QString &text);
    // Leaving a coordinate field writes a number within its axis with five decimals.
    Q_INVOKABLE void leaveCoordinate(bool latitudeField);
    Q_INVOKABLE void editPaste(const QString &text);
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void mapTapped(double latitude, double longitude);
    Q_INVOKABLE void openPinPicker();
    // The site on the full-screen map with its photos and place line.
    Q_INVOKABLE void openSiteMap();
    Q_INVOKABLE void pickPhotos();
    Q_INVOKABLE void removePending(int index);
    Q_INVOKABLE void pickLibraryPhotos();
    Q_INVOKABLE void removeLibraryPick(const QString &mediaId);
    Q_INVOKABLE void detachPhoto(const QString &mediaId);
    QStringList bannerPhotos() const;
    int bannerIndex() const;
    QString bannerPhoto() const;
    QVariant heroBytes() const;
    bool formHold() const { return m_formHold; }
    bool bannerSteps() const { return bannerPhotos().size() >= 2; }
    double heroFraction() const { return isNew() ? 0.25 : 0.6; }
    // The next (+1) or previous (-1) header photo, round the end.
    Q_INVOKABLE void stepBanner(int step);
    // The media viewer over every tile (attached, then library picks, then picked files).
    Q_INVOKABLE void openPhotos(int index);
    // Fills the fields from a copy hit, then from that site's detail.
    Q_INVOKABLE void copyFrom(int index);
    Q_INVOKABLE void save();
    Q_INVOKABLE void stepBy(int delta);
    // The view starts the load once it is shown.
    void start();

    // The save's whole run; whether it wrote everything. The sheet closes after one
    // that succeeds unless `forStep`.
    [[nodiscard]] QCoro::Task<bool> saveRun(bool forStep);
    [[nodiscard]] QCoro::Task<> openPinPickerRun();

    bool tracksEdits() const override;
    Snapshot editSnapshot() const override;
    bool editorShown() const override { return !isClosed(); }
    QList<PickedImageFile> pendingFiles() const { return m_picked; }

Q_SIGNALS:
    void changed();
    // The sheet closes; true after a save.
    void closeRequested(bool saved);

protected:
    // The review search's country name follows the language.
    void retranslate() override { Q_EMIT changed(); }

private:
    // The hit lists follow every change, keyed, so that a keystroke keeps the rows it keeps.
    void refreshHitRows();
    // A whole pair typed into one field: both fields are rewritten once the typing pauses
    // or the field is left, not after each key.
    void rewriteTypedPair();
    void applyCoords(double lat, double lon, const QString &source, bool rewriteFields = true,
                     bool rewritePaste = true);
    void fillCountry(const QString &code);
    std::optional<QString> resolvedCode() const;
    [[nodiscard]] QCoro::Task<> loadExisting(QString id);
    [[nodiscard]] QCoro::Task<> pickPhotosRun();
    [[nodiscard]] QCoro::Task<> pickLibraryRun();
    void scheduleGeocode();
    [[nodiscard]] QCoro::Task<> probeGps();
    [[nodiscard]] QCoro::Task<> useGpsRun();
    [[nodiscard]] QCoro::Task<> geocodeRun();
    [[nodiscard]] QCoro::Task<> detachRun(QString mediaId);
    [[nodiscard]] QCoro::Task<> stepRun(int delta);
    bool schoolsEnabled() const;
    [[nodiscard]] QCoro::Task<> copySearchRun();
    [[nodiscard]] static QCoro::Task<QList<NamedEntity>> searchCopySources(HttpPelarvindeApi *api,
                                                                           QString token, QString query);
    void showCopyHits(const QString &query, QList<NamedEntity> found);
    [[nodiscard]] static QCoro::Task<std::optional<std::pair<double, double>>>
    pickSitePin(SiteEditorServices::PickPin pickPin, bool hasPin, QString title, int zoom, double lat,
                double lon);
    [[nodiscard]] static QCoro::Task<QList<PickedImageFile>>
    pickPhotoFiles(std::function<QCoro::Task<QList<PickedImageFile>>()> pickFiles, QPointer<QObject> context);
    [[nodiscard]] static QCoro::Task<QList<LogbookMedia>> libraryImages(HttpPelarvindeApi *api,
                                                                        QString token);
    RunStyle onFormLine(const char *failureKey);
    RunStyle pickingStyle();
    void endPicking();
    [[nodiscard]] QCoro::Task<> copyDetailRun(NamedEntity hit);
    void applyCopiedDetail(const SiteDetail &detail, const QString &label);
    [[nodiscard]] QCoro::Task<> loadSchools();
    QString token() const;
    void applyDetail(const SiteDetail &detail);

    SiteEditorServices m_services;
    std::optional<UserSite> m_existing;
    std::optional<QString> m_siteId; // the existing site's, or the one a save created
    EditorStepHost *m_stepHost = nullptr;
    EditorStepper *m_stepper = nullptr;
    QString m_name;
    QString m_country;
    std::optional<QString> m_countryCode;
    QStringList m_countryHitCodes;
    QStringList m_countryHitNames;
    QString m_region;
    QString m_water;
    std::optional<QString> m_altitude;
    QString m_latText;
    QString m_lonText;
    QString m_pasteText;
    std::optional<double> m_lat;
    std::optional<double> m_lon;
    QString m_coordSource;
    QString m_coordLabel;
    bool m_gpsAvailable = false;
    bool m_gpsBusy = false;
    bool m_geocoding = false;
    LoadLane m_geocodeLane;
    QList<GeoHit> m_geoHits;
    QString m_coordError;
    QString m_message;
    bool m_saving = false;
    bool m_loading = false;
    bool m_pickingPhotos = false;
    bool m_pinPickerOpen = false;
    // What the editor showed before the diver typed: loads fill only what is still so.
    Snapshot m_opened;
    QTimer m_pairPause;
    bool m_pairInLatitude = true;
    QList<PickedImageFile> m_picked;
    QList<DiveMediaItem> m_attached;
    QList<LogbookMedia> m_library;
    QSet<QString> m_linked; // library photos an earlier save of this editor attached
    qsizetype m_uploaded = 0; // picked files an earlier save of this editor sent up
    QString m_copyQuery;
    LoadLane m_copyLane;
    QList<NamedEntity> m_copyHits;
    KeyedListModel *m_countryHitRows = new KeyedListModel("code", {"code", "name"}, this);
    KeyedListModel *m_geoHitRows = new KeyedListModel("key", {"key", "label", "line", "chosen"}, this);
    KeyedListModel *m_copyHitRows = new KeyedListModel("siteId", {"siteId", "name", "line", "iconName"}, this);
    QString m_copiedLabel;
    std::optional<SiteCatalog> m_copiedCatalog;
    QTimer m_schoolsPause;
    int m_bannerIndex = 0;
    std::optional<QByteArray> m_heroBytes;
    std::optional<QString> m_heroMediaId;
    bool m_formHold = false;
    QTimer m_heroTimer;
    void startHeroPhoto();
    void releaseHeroFormHold();
    [[nodiscard]] QCoro::Task<> loadEarlyHero(QString url, QString accessToken);
    LoadLane m_schoolsLane;
    QList<DirectoryHit> m_schools;
    std::optional<QString> m_schoolsBlocked;
    bool m_schoolsLoading = false;
};

// Opens the site editor as a sheet; completes with whether anything was saved. With
// `stepSites` holding `existing`, the up and down buttons step through that list.
// With `focusPin` the pin picker opens over the editor once it shows.
[[nodiscard]] QCoro::Task<bool> showSiteEditorPage(SiteEditorServices services,
                                                   std::optional<UserSite> existing = std::nullopt,
                                                   QList<UserSite> stepSites = {}, bool focusPin = false);
