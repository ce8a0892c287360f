#pragma once

#include "features/trips/tripmapcanvas.h"
#include "features/trips/tripservices.h"
#include "root/screenstate.h"

#include <QDate>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqml.h>

class KeyedListModel;

// The trip dossier: the trip's header and figures, its map, the journal by day, the
// journal actions and the trip's sharing.
class TripDossierPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTripDossierPage")
    Q_PROPERTY(QString tripId READ tripId NOTIFY changed)
    Q_PROPERTY(QString tripName READ tripName NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QString divesPill READ divesPill NOTIFY changed)
    Q_PROPERTY(QString sitesPill READ sitesPill NOTIFY changed)
    Q_PROPERTY(QString daysPill READ daysPill NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(bool slideshowEnabled READ slideshowEnabled NOTIFY changed)
    // Only where a trip editor is connected, and never on a trip shared by another diver.
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(bool hasMembers READ hasMembers NOTIFY changed)
    Q_PROPERTY(bool hasSurface READ hasSurface NOTIFY changed)
    Q_PROPERTY(int dayCount READ journalDayCount NOTIFY changed)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(bool selectedDayEmpty READ selectedDayEmpty NOTIFY changed)
    // Days: key, index, chip, label, date, photos, mediaId, coverUrl, selected.
    Q_PROPERTY(KeyedListModel *days READ days CONSTANT)
    // Moment rows of the selected day: momentId, kind, title, subtitle, icon, mediaId, canDetach, detachId.
    Q_PROPERTY(KeyedListModel *moments READ moments CONSTANT)
    // Map pins, a TripMapPins for the map's `pinList`: the same list while they stay the same.
    Q_PROPERTY(QVariant mapPins READ mapPinList NOTIFY changed)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY changed)
    Q_PROPERTY(double focusLatitude READ focusLatitude NOTIFY changed)
    Q_PROPERTY(double focusLongitude READ focusLongitude NOTIFY changed)
    // Sharing.
    Q_PROPERTY(bool linkActive READ linkActive NOTIFY changed)
    Q_PROPERTY(QString linkUrl READ linkUrl NOTIFY changed)
    Q_PROPERTY(bool revokedHere READ revokedHere NOTIFY changed)
    Q_PROPERTY(bool shareFoldStartsOpen READ shareFoldStartsOpen NOTIFY changed)
    // Viewers: userId, name.
    Q_PROPERTY(KeyedListModel *viewers READ viewers CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)

public:
    TripDossierPageState(TripServices services, CatalogGroup trip, QList<DiveListItem> dives,
                         std::optional<QString> initialMomentId, QObject *parent = nullptr);
    ~TripDossierPageState() override;

    void start();

    QString tripId() const { return m_trip.id; }
    QString tripName() const { return m_trip.name; }
    QString rangeLabel() const;
    QString divesPill() const;
    QString sitesPill() const;
    QString daysPill() const;
    bool readOnly() const { return m_readOnly; }
    bool slideshowEnabled() const { return diveCount() > 0 && !m_readOnly && m_services.openSlideshow; }
    // Another diver's trip shared with the user is not the user's to edit.
    bool canEdit() const { return bool(m_services.editTrip) && !m_readOnly; }
    bool loading() const { return m_loading; }
    bool showSpinner() const { return m_loading && m_moments.isEmpty(); }
    bool hasMembers() const { return !members().isEmpty(); }
    bool hasSurface() const;
    int journalDayCount() const { return int(m_days.size()); }
    int selectedDay() const { return m_selectedDay; }
    bool selectedDayEmpty() const;
    KeyedListModel *days() const { return m_dayModel; }
    KeyedListModel *moments() const { return m_momentModel; }
    const TripMapPins &mapPins() const { return m_mapPins; }
    QVariant mapPinList() const { return QVariant::fromValue(m_mapPins); }
    bool hasFocus() const { return focusMoment().has_value(); }
    double focusLatitude() const;
    double focusLongitude() const;
    bool linkActive() const;
    QString linkUrl() const { return m_link ? m_link->url.value_or(QString()) : QString(); }
    bool revokedHere() const { return m_revokedHere; }
    bool shareFoldStartsOpen() const { return !linkActive() && m_viewers.isEmpty(); }
    KeyedListModel *viewers() const { return m_viewerModel; }
    bool reduceMotion() const;

    // Derived values, for the page and its tests.
    QList<DiveListItem> members() const { return m_members; }
    QList<Instant> activityStamps() const;
    qint64 diveCount() const;
    qint64 siteCount() const;
    qint64 tripDays() const;
    const QList<TripMoment> &momentList() const { return m_moments; }
    const QList<DiveListItem> &diveList() const { return m_dives; }
    const CatalogGroup &trip() const { return m_trip; }

    // The reload after a write, a moment page or an editor.
    [[nodiscard]] QCoro::Task<> reload();
    // A notice about the trip: reload, then open the moment when one is named.
    [[nodiscard]] QCoro::Task<> focusFromNotice(QString momentId);
    // The same for a dossier that may have closed meanwhile.
    [[nodiscard]] static QCoro::Task<> focusOn(QPointer<TripDossierPageState> dossier, QString momentId);

    Q_INVOKABLE void closePage() { close(); }
    Q_INVOKABLE void selectDay(int index);
    Q_INVOKABLE void openMoment(const QString &momentId);
    Q_INVOKABLE void assign();
    Q_INVOKABLE void detach(const QString &diveId);
    Q_INVOKABLE void addSurface();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void openSlideshow();
    Q_INVOKABLE void talk();
    Q_INVOKABLE void mintShare();
    Q_INVOKABLE void revokeShare();
    Q_INVOKABLE void dismissRevoked();
    Q_INVOKABLE void copyShare();
    Q_INVOKABLE void nativeShare();
    Q_INVOKABLE void addBuddyViewer();
    Q_INVOKABLE void removeViewer(const QString &userId);
    Q_INVOKABLE void chatWith(const QString &userId);
    Q_INVOKABLE void inviteBuddy();
    Q_INVOKABLE void showBuddyQr();

Q_SIGNALS:
    void changed();
    // The chosen day should come into view (both strips and the page).
    void revealDay(int index);

protected:
    void retranslate() override { rebuild(); }

private:
    std::optional<QString> token() const;
    // The journal and the dives, with what follows from them and changes only with them.
    void takeMoments(QList<TripMoment> moments);
    void takeDives(QList<DiveListItem> dives);
    void rebuild();
    TripMapPins buildMapPins(const QDate &selected) const;
    std::optional<TripMoment> focusMoment() const;
    void snack(const QString &text) const;

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> loadCatalog(QString token);
    [[nodiscard]] QCoro::Task<> loadShare(QString token);
    void maybeOpenInitialMoment();
    [[nodiscard]] QCoro::Task<> runOpenMoment(TripMoment moment);
    [[nodiscard]] QCoro::Task<> runAssign();
    [[nodiscard]] QCoro::Task<> runDetach(QString diveId);
    [[nodiscard]] QCoro::Task<> writeDiveLinks(QString token, QStringList ids, bool assign);
    [[nodiscard]] QCoro::Task<> runAddSurface(TripSurfaceOpening opening);
    [[nodiscard]] QCoro::Task<> runEdit();
    // A failure of an action goes to the snack bar, not the page's error text.
    RunStyle snackStyle(bool showsBusy, const char *failureKey);
    [[nodiscard]] QCoro::Task<> runMint();
    [[nodiscard]] QCoro::Task<> runRevoke();
    [[nodiscard]] QCoro::Task<QList<TripBuddyPick>> acceptedBuddies(QString token);
    [[nodiscard]] QCoro::Task<> runAddViewer();
    [[nodiscard]] QCoro::Task<> runRemoveViewer(QString userId);
    [[nodiscard]] QCoro::Task<> runChat(TripViewer viewer);
    [[nodiscard]] QCoro::Task<> runInvite();
    [[nodiscard]] QCoro::Task<> runShare(QString url);

    TripServices m_services;
    CatalogGroup m_trip;
    QList<DiveListItem> m_dives;
    std::optional<QString> m_initialMomentId;
    bool m_initialHandled = false;
    const bool m_readOnly;
    QList<TripMoment> m_moments;
    // The local day of each moment, in step with m_moments: working it out is the dearest
    // part of a long journal, so it is done once.
    QList<QDate> m_momentDays;
    QList<DiveListItem> m_members;
    QList<QDate> m_days;
    // The moments of the chosen day, as the last rebuild found them.
    QList<TripMoment> m_selectedMoments;
    TripMapPins m_mapPins;
    int m_selectedDay = 0;
    bool m_loading = true;
    std::optional<TripJournalLink> m_link;
    QList<TripViewer> m_viewers;
    bool m_revokedHere = false;
    LoadLane m_catalogLane;
    LoadLane m_shareLane;
    KeyedListModel *m_dayModel;
    KeyedListModel *m_momentModel;
    KeyedListModel *m_viewerModel;
};

// Pushes the dossier and completes when it closes.
[[nodiscard]] QCoro::Task<> showTripDossierPage(TripServices services, CatalogGroup trip,
                                                QList<DiveListItem> dives = {},
                                                std::optional<QString> initialMomentId = std::nullopt);
