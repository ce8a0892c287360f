#pragma once

#include "api/records/directoryrecords.h"
#include "api/records/namedentity.h"
#include "api/records/placerecords.h"
#include "editorsection.h"
#include "platform/clock.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct SiteDetail;

// Where the dive took place: a chosen site (own, a buddy's, the catalogue's or a globe
// marker) or a typed new site with its country, region, water, altitude and position.
// The save creates the typed site before the dive is written and, afterwards, stores
// the diver's own pin on a buddy's site.
class DivePlaceSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(QString siteQuery READ siteQuery NOTIFY changed)
    Q_PROPERTY(QVariantList siteHitRows READ siteHitRows NOTIFY changed)
    Q_PROPERTY(bool siteChosen READ siteChosen NOTIFY changed)
    Q_PROPERTY(bool creatingSite READ creatingSite NOTIFY changed)
    Q_PROPERTY(QString placeLine READ placeLine NOTIFY changed)
    Q_PROPERTY(QString siteName READ siteName NOTIFY changed)
    Q_PROPERTY(QString siteCountry READ siteCountry NOTIFY changed)
    Q_PROPERTY(QVariantList countryChoiceRows READ countryChoiceRows NOTIFY changed)
    Q_PROPERTY(QString siteRegion READ siteRegion NOTIFY changed)
    Q_PROPERTY(QString siteWater READ siteWater NOTIFY changed)
    Q_PROPERTY(QString altitude READ altitude NOTIFY changed)
    Q_PROPERTY(QStringList altitudeClasses READ altitudeClasses CONSTANT)
    Q_PROPERTY(QString latText READ latText NOTIFY changed)
    Q_PROPERTY(QString lonText READ lonText NOTIFY changed)
    Q_PROPERTY(bool geocoding READ geocoding NOTIFY changed)
    Q_PROPERTY(bool geocodeDone READ geocodeDone NOTIFY changed)
    Q_PROPERTY(QVariantList geoHitRows READ geoHitRows NOTIFY changed)
    Q_PROPERTY(QString chosenCoordsText READ chosenCoordsText NOTIFY changed)
    Q_PROPERTY(bool gpsAvailable READ gpsAvailable NOTIFY changed)
    Q_PROPERTY(bool gpsBusy READ gpsBusy NOTIFY changed)
    Q_PROPERTY(bool buddySite READ siteIsBuddy NOTIFY changed)
    Q_PROPERTY(QString buddyHint READ buddyHint NOTIFY changed)
public:
    static constexpr int siteSearchDelayMs = 220;
    static constexpr int geocodeDelayMs = 280;
    static constexpr int nearbyDelayMs = 400;

    explicit DivePlaceSection(DiveEditorServices services, QObject *parent = nullptr);

    // The opener's globe markers, offered beside the service's site hits.
    void setMarkers(QList<NamedEntity> markers) { m_markers = std::move(markers); }

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    void addMissingFields(QStringList &missing, const DiveEditorContext &context) const override;
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;

    // The site of a new dive started from a site page: its name, id, position, place line
    // and catalogue notes. Gives the detail for the other sections' defaults; nothing
    // when it cannot be loaded.
    [[nodiscard]] QCoro::Task<std::optional<SiteDetail>> prefillFromSite(QString siteId);
    void applySitePrefill(const SiteDetail &site);
    static std::optional<QString> placeLineFromSite(const SiteDetail &site);

    // Typing and choosing.
    void setSiteQueryText(const QString &text); // by the editor itself: no search, no clearing
    Q_INVOKABLE void onSiteText(const QString &text);
    Q_INVOKABLE void chooseSiteHit(int index);
    void chooseSite(const NamedEntity &hit);
    Q_INVOKABLE void confirmNewSite();
    Q_INVOKABLE void onExtraSiteName(const QString &name);
    Q_INVOKABLE void setSiteCountryText(const QString &text);
    Q_INVOKABLE void chooseCountry(int index);
    Q_INVOKABLE void setSiteRegion(const QString &text);
    Q_INVOKABLE void setSiteWater(const QString &text);
    Q_INVOKABLE void setAltitude(const QString &altitudeClass);
    [[nodiscard]] QCoro::Task<> searchSites(QString query);

    // Coordinates.
    Q_INVOKABLE void setLatText(const QString &text) { setCoordText(true, text); }
    Q_INVOKABLE void setLonText(const QString &text) { setCoordText(false, text); }
    Q_INVOKABLE void formatCoordOnBlur(bool latitude);
    Q_INVOKABLE void chooseGeoHit(int index);
    Q_INVOKABLE void useGps();
    void applyCoords(double latitude, double longitude, const QString &source,
                     std::optional<QString> countryCode = std::nullopt,
                     std::optional<QString> label = std::nullopt,
                     std::optional<QString> region = std::nullopt, bool rewriteFields = true);
    [[nodiscard]] QCoro::Task<> probeGps();
    [[nodiscard]] QCoro::Task<> useGpsNow();

    // A buddy's site without a position: the diver's own pin, written after the save.
    void setBuddyPin(double latitude, double longitude);

    // Read by the editor and the other sections.
    const std::optional<QString> &siteId() const { return m_siteId; }
    const std::optional<QString> &siteSource() const { return m_siteSource; }
    std::optional<double> siteLat() const { return m_siteLat; }
    std::optional<double> siteLon() const { return m_siteLon; }
    const std::optional<QString> &coordSource() const { return m_coordSource; }
    const std::optional<QString> &catalogNotes() const { return m_catalogNotes; }
    const std::optional<QString> &siteCountryCode() const { return m_siteCountryCode; }
    const QList<NamedEntity> &siteHits() const { return m_siteHits; }
    const QList<GeoHit> &geoHits() const { return m_geoHits; }
    const QList<DirectoryHit> &nearbySchools() const { return m_nearbySchools; }
    const std::optional<QString> &nearbyBlocked() const { return m_nearbyBlocked; }
    bool nearbyLoading() const { return m_nearbyLoading; }
    bool ownBuddyPin() const { return m_ownBuddyPin; }
    bool hasKnownSitePin() const;
    bool siteIsBuddy() const;

    QString siteQuery() const { return m_siteQuery; }
    QVariantList siteHitRows() const;
    bool siteChosen() const { return m_siteId.has_value(); }
    bool creatingSite() const { return m_creatingSite; }
    QString placeLine() const { return m_placeLine.value_or(QString()); }
    QString siteName() const { return m_siteName; }
    QString siteCountry() const { return m_siteCountry; }
    QVariantList countryChoiceRows() const;
    QString siteRegion() const { return m_siteRegion; }
    QString siteWater() const { return m_siteWater; }
    QString altitude() const { return m_altitude.value_or(QString()); }
    static QStringList altitudeClasses();
    QString latText() const { return m_latText; }
    QString lonText() const { return m_lonText; }
    bool geocoding() const { return m_geocoding; }
    bool geocodeDone() const { return m_geocodeDone; }
    QVariantList geoHitRows() const;
    QString chosenCoordsText() const;
    bool gpsAvailable() const { return m_gpsAvailable; }
    bool gpsBusy() const { return m_gpsBusy; }
    QString buddyHint() const;

Q_SIGNALS:
    // The chosen site was dropped by typing: the photos taken over from it go too.
    void siteCleared();
    // The diver chose a stored site: a new dive takes over its photos.
    void storedSiteChosen(const QString &siteId);
    // A save created the site the diver typed: the dive's photos are offered to it.
    void siteCreated(const QString &siteId);
    // A position entered or changed: the temperature suggestion follows it.
    void positionChanged();
    // The school directory near the site answered (or was emptied).
    void nearbySchoolsChanged();
    // A text for the editor's footer ("gpsDenied", a failure).
    void message(const QString &text);

private:
    void setCoordText(bool latitude, const QString &text);
    void onManualCoords(bool editedLat);
    void clearSiteExtras();
    void clearChoice();
    void fillCountryFromCode(const std::optional<QString> &code, const std::optional<QString> &region);
    void scheduleSiteSearch(const QString &text);
    void scheduleGeocode();
    void scheduleDirectoryNearby();
    [[nodiscard]] QCoro::Task<> runSiteSearch(QString text, quint64 generation);
    [[nodiscard]] QCoro::Task<> runGeocode(quint64 generation);
    [[nodiscard]] QCoro::Task<> fillCountryFromCoords(double latitude, double longitude);
    [[nodiscard]] QCoro::Task<> ensureSiteCoordsAndNearby(QString siteId);
    [[nodiscard]] QCoro::Task<> loadDirectoryNearby();
    void rememberCatalogNotes(const std::optional<QString> &notes);
    std::optional<QString> token() const;
    void touch() { Q_EMIT changed(); }

    DiveEditorServices m_services;
    QList<NamedEntity> m_markers;

    QString m_siteQuery;
    bool m_siteTextByProgram = false;
    std::optional<QString> m_siteId;
    std::optional<QString> m_siteSource;
    std::optional<QString> m_chosenSiteName;
    std::optional<QString> m_placeLine;
    std::optional<QString> m_siteOwnerName;
    std::optional<double> m_siteLat;
    std::optional<double> m_siteLon;
    bool m_ownBuddyPin = false;
    std::optional<QString> m_catalogNotes;

    bool m_creatingSite = false;
    QString m_siteName;
    QString m_siteCountry;
    bool m_countryTyped = false; // the diver typed the country: automatic fills keep it
    std::optional<QString> m_siteCountryCode;
    QList<NamedEntity> m_countryChoices;
    QString m_siteRegion;
    QString m_siteWater;
    std::optional<QString> m_altitude;

    QString m_latText;
    QString m_lonText;
    bool m_coordFormatting = false;
    std::optional<QString> m_coordSource;
    std::optional<QString> m_coordLabel;

    QList<NamedEntity> m_siteHits;
    quint64 m_siteSearchGeneration = 0;
    QList<GeoHit> m_geoHits;
    bool m_geocoding = false;
    bool m_geocodeDone = false;
    quint64 m_geocodeGeneration = 0;
    quint64 m_reverseGeneration = 0;
    bool m_gpsAvailable = false;
    bool m_gpsBusy = false;

    QList<DirectoryHit> m_nearbySchools;
    bool m_nearbyLoading = false;
    std::optional<QString> m_nearbyBlocked;
    quint64 m_nearbyGeneration = 0;

    // A site the save created from the typed name, reused by a later save of the same
    // text so that the site is not created twice.
    std::optional<QString> m_createdSiteId;
    QString m_createdSiteFor;

    platform::ClockTimer m_siteSearchTimer;
    platform::ClockTimer m_geocodeTimer;
    platform::ClockTimer m_nearbyTimer;
    QString m_pendingSearchText;
};
