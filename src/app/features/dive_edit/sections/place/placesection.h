#pragma once

#include "api/records/namedentity.h"
#include "api/records/placerecords.h"
#include "api/records/siterecords.h"
#include "features/dive_edit/editor/editorsection.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Where the dive took place: a chosen site (own, a buddy's, the catalogue's or a globe
// marker) or a typed new site with its country, region, water, altitude and position.
// The save creates the typed site before the dive is written and, afterwards, stores
// the diver's own pin on a buddy's site.
class DivePlaceSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(QString siteQuery READ siteQuery NOTIFY changed)
    // Lists that follow the diver's typing, kept by key so the rows shown stay put.
    Q_PROPERTY(KeyedListModel *siteHitRows READ siteHitRows CONSTANT)
    Q_PROPERTY(bool siteChosen READ siteChosen NOTIFY changed)
    Q_PROPERTY(bool creatingSite READ creatingSite NOTIFY changed)
    Q_PROPERTY(QString placeLine READ placeLine NOTIFY changed)
    Q_PROPERTY(QString siteName READ siteName NOTIFY changed)
    Q_PROPERTY(QString siteCountry READ siteCountry NOTIFY changed)
    Q_PROPERTY(KeyedListModel *countryChoiceRows READ countryChoiceRows CONSTANT)
    Q_PROPERTY(QString siteRegion READ siteRegion NOTIFY changed)
    Q_PROPERTY(QString siteWater READ siteWater NOTIFY changed)
    Q_PROPERTY(QString altitude READ altitude NOTIFY changed)
    Q_PROPERTY(QStringList altitudeClasses READ altitudeClasses CONSTANT)
    Q_PROPERTY(QString latText READ latText NOTIFY changed)
    Q_PROPERTY(QString lonText READ lonText NOTIFY changed)
    Q_PROPERTY(bool geocoding READ geocoding NOTIFY changed)
    Q_PROPERTY(bool geocodeDone READ geocodeDone NOTIFY changed)
    Q_PROPERTY(KeyedListModel *geoHitRows READ geoHitRows CONSTANT)
    Q_PROPERTY(QString chosenCoordsText READ chosenCoordsText NOTIFY changed)
    Q_PROPERTY(bool gpsAvailable READ gpsAvailable NOTIFY changed)
    Q_PROPERTY(bool gpsBusy READ gpsBusy NOTIFY changed)
    Q_PROPERTY(bool buddySite READ siteIsBuddy NOTIFY changed)
    Q_PROPERTY(QString buddyHint READ buddyHint NOTIFY changed)
    Q_PROPERTY(bool offersBuddyPin READ offersBuddyPin NOTIFY changed)
    Q_PROPERTY(bool pickingPin READ pickingPin NOTIFY changed)
    Q_PROPERTY(bool canOpenSiteInfo READ canOpenSiteInfo CONSTANT)
    Q_PROPERTY(bool openingSiteInfo READ openingSiteInfo NOTIFY changed)
    Q_PROPERTY(bool siteOpensPage READ siteOpensPage NOTIFY changed)
public:
    static constexpr int siteSearchDelayMs = 220;
    static constexpr int geocodeDelayMs = 280;

    explicit DivePlaceSection(DiveEditorServices services, QObject *parent = nullptr);

    // The opener's globe markers, offered beside the service's site hits.
    void setMarkers(QList<NamedEntity> markers) { m_markers = std::move(markers); }
    // The site the editor was opened with: shown and chosen at once, without a search.
    void presetSite(const std::optional<QString> &siteId, const QString &label, const std::optional<QString> &layer,
                    std::optional<double> latitude, std::optional<double> longitude);

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    void addMissingFields(QStringList &missing, const DiveEditorContext &context) const override;
    [[nodiscard]] QCoro::Task<> prepareWrite(DiveEditorContext context) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;
    void copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) override;

    // The site of a new dive started from a site page: its name, id, position, place line
    // and catalogue notes.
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

    // The site-info button: the chosen site's page or editor; a copy made on the page is
    // taken over when the dive has no id yet or the diver moved the dives to it.
    Q_INVOKABLE void openSiteInfo();
    [[nodiscard]] QCoro::Task<> runSiteInfo();
    void adoptSiteCopy(const NamedEntity &copy);
    bool canOpenSiteInfo() const { return bool(m_services.openSiteInfo); }
    bool openingSiteInfo() const { return m_openingSiteInfo; }
    // Whether the site is one the diver does not own (its page opens, not the editor).
    bool siteOpensPage() const;
    void setContextSource(std::function<DiveEditorContext()> source) { m_contextSource = std::move(source); }

    // A position found for a dive that has none (the temperature suggestion's).
    void takeSuggestedPosition(double latitude, double longitude);
    // A buddy's site without a position: the diver's own pin, written after the save.
    void setBuddyPin(double latitude, double longitude);
    // The pin picker for that pin: at the own pin when there is one, else near the site's
    // region, else over the whole world.
    Q_INVOKABLE void pickBuddyPin();
    [[nodiscard]] QCoro::Task<> runPickBuddyPin(QString siteId, QString title);
    // Whether the set-pin button shows: a buddy's site without a position, or with the own pin.
    bool offersBuddyPin() const;
    bool pickingPin() const { return m_pickingPin; }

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
    bool ownBuddyPin() const { return m_ownBuddyPin; }
    bool hasKnownSitePin() const;
    bool siteIsBuddy() const;

    QString siteQuery() const { return m_siteQuery; }
    KeyedListModel *siteHitRows() const { return m_siteHitRows; }
    bool siteChosen() const { return m_siteId.has_value(); }
    bool creatingSite() const { return m_creatingSite; }
    QString placeLine() const { return m_placeLine.value_or(QString()); }
    QString siteName() const { return m_siteName; }
    QString siteCountry() const { return m_siteCountry; }
    KeyedListModel *countryChoiceRows() const { return m_countryChoiceRows; }
    QString siteRegion() const { return m_siteRegion; }
    QString siteWater() const { return m_siteWater; }
    QString altitude() const { return m_altitude.value_or(QString()); }
    static QStringList altitudeClasses();
    QString latText() const { return m_latText; }
    QString lonText() const { return m_lonText; }
    bool geocoding() const { return m_geocoding; }
    bool geocodeDone() const { return m_geocodeDone; }
    KeyedListModel *geoHitRows() const { return m_geoHitRows; }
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
    // A text for the editor's footer ("gpsDenied", a failure).
    void message(const QString &text);
    // A chosen or loaded site's catalogue notes became known (the notes field may take them).
    void catalogNotesFound(const QString &notes);

private:
    void retranslate() override {
        // A country named from the world list is named in the new language.
        if (m_placeSite) m_placeLine = placeLineFromSite(*m_placeSite);
        touch();
    }
    void setCoordText(bool latitude, const QString &text);
    void onManualCoords(bool editedLat);
    void clearSiteExtras();
    void clearChoice();
    void fillCountryFromCode(const std::optional<QString> &code, const std::optional<QString> &region);
    void scheduleSiteSearch(const QString &text);
    void scheduleGeocode();
    void takeSiteHits(const QString &query, const QList<NamedEntity> &found);
    void takeGeoHits(const QList<GeoHit> &hits);
    void takeSiteDetail(const QString &siteId, const SiteDetail &detail, bool askPin);
    [[nodiscard]] QCoro::Task<> runGeocode();
    [[nodiscard]] QCoro::Task<> fillCountryFromCoords(double latitude, double longitude);
    // With `askPin`, a buddy's site that turns out to have no position opens the pin picker.
    [[nodiscard]] QCoro::Task<> loadSiteDetail(QString siteId, bool askPin = false);
    void rememberCatalogNotes(const std::optional<QString> &notes);
    std::optional<QString> token() const;
    void touch();

    DiveEditorServices m_services;
    KeyedListModel *m_siteHitRows;
    KeyedListModel *m_countryChoiceRows;
    KeyedListModel *m_geoHitRows;
    QList<NamedEntity> m_markers;

    QString m_siteQuery;
    bool m_siteTextByProgram = false;
    std::optional<QString> m_siteId;
    std::optional<QString> m_siteSource;
    std::optional<QString> m_chosenSiteName;
    std::optional<QString> m_placeLine;
    std::optional<SiteDetail> m_placeSite; // what the place line was made of
    std::optional<QString> m_siteOwnerName;
    std::optional<double> m_siteLat;
    std::optional<double> m_siteLon;
    bool m_ownBuddyPin = false;
    bool m_pickingPin = false;
    bool m_openingSiteInfo = false;
    std::function<DiveEditorContext()> m_contextSource;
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
    QList<GeoHit> m_geoHits;
    bool m_geocoding = false;
    bool m_geocodeDone = false;
    bool m_gpsAvailable = false;
    bool m_gpsBusy = false;

    LoadLane m_siteSearchLane;
    LoadLane m_geocodeLane;
    // A newer position owns the country: an older reverse look-up must not set it.
    LoadLane m_reverseLane;
    LoadLane m_siteDetailLane;
    LoadLane m_gpsLane;

    // A site the save created from the typed name, reused by a later save of the same
    // text so that the site is not created twice.
    std::optional<QString> m_createdSiteId;
    QString m_createdSiteFor;

    platform::ClockTimer m_siteSearchTimer;
    platform::ClockTimer m_geocodeTimer;
    QString m_pendingSearchText;
};
