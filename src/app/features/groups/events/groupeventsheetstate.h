#pragma once

#include "api/records/grouprecords.h"
#include "api/records/placerecords.h"
#include "api/records/session.h"
#include "features/groups/cover/groupcoverpicker.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"
#include "widgets/pickers/datetimepick.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// What the event sheet hands back; the page writes it.
struct GroupEventDraft {
    QString title;
    QString body;
    QDateTime starts; // local time
    QString placeText;
    std::optional<double> latitude; // both or neither
    std::optional<double> longitude;
    GroupCoverPick cover; // the picture chosen, if any
};

// The editor of one group event: title, description, start, the place with its
// coordinates (found by look-up, typed, pasted, tapped on the map or the device's own)
// and the cover picture.
class GroupEventSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group page")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(QString place READ place WRITE setPlace NOTIFY changed)
    Q_PROPERTY(QString whenText READ whenText NOTIFY changed)
    Q_PROPERTY(QString latText READ latText NOTIFY changed)
    Q_PROPERTY(QString lonText READ lonText NOTIFY changed)
    Q_PROPERTY(bool geocoding READ geocoding NOTIFY changed)
    Q_PROPERTY(KeyedListModel *hits READ hits CONSTANT)
    Q_PROPERTY(bool hasCoords READ hasCoords NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString coordsText READ coordsText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(GroupCoverChoice *cover READ cover CONSTANT)
    // Whether the device can give its position, and while it is asked.
    Q_PROPERTY(bool gpsAvailable READ gpsAvailable NOTIFY changed)
    Q_PROPERTY(bool gpsBusy READ gpsBusy NOTIFY changed)
public:
    static constexpr int geocodeDelayMs = 280;

    struct Screens {
        // The start's day and time.
        DateTimePickers pickers;
        // The local time now; the clock when unset.
        std::function<QDateTime()> now;
    };
    GroupEventSheetState(HttpPelarvindeApi *api, Session session, std::optional<GroupEvent> existing, Screens screens,
                         GroupCoverStart cover = {}, QObject *parent = nullptr);

    QString heading() const;
    const QString &title() const { return m_title; }
    void setTitle(const QString &text);
    const QString &body() const { return m_body; }
    void setBody(const QString &text);
    const QString &place() const { return m_place; }
    void setPlace(const QString &text);
    QString whenText() const;
    const QString &latText() const { return m_latText; }
    const QString &lonText() const { return m_lonText; }
    bool geocoding() const { return m_geocoding; }
    KeyedListModel *hits() const { return m_hitRows; }
    bool hasCoords() const { return m_lat.has_value() && m_lon.has_value(); }
    double latitude() const { return m_lat.value_or(0); }
    double longitude() const { return m_lon.value_or(0); }
    QString coordsText() const;
    bool canSave() const { return !m_title.trimmed().isEmpty(); }
    const QDateTime &starts() const { return m_starts; }
    int geocodeSequence() const { return m_geocodeSeq; }
    std::optional<GroupEventDraft> draftValue() const;
    GroupCoverChoice *cover() const { return m_cover; }
    bool gpsAvailable() const { return m_gpsAvailable; }
    bool gpsBusy() const { return m_gpsBusy; }

    Q_INVOKABLE void pickWhen();
    Q_INVOKABLE void chooseHit(int index);
    Q_INVOKABLE void chooseOnMap(double latitude, double longitude);
    Q_INVOKABLE void clearCoords();
    Q_INVOKABLE void editLat(const QString &text);
    Q_INVOKABLE void editLon(const QString &text);
    Q_INVOKABLE void leaveLat();
    Q_INVOKABLE void leaveLon();
    // The draft as the route's result; empty when it cannot be saved.
    Q_INVOKABLE QVariantMap draft() const;
    // The device's position becomes the event's; nothing changes when there is none.
    Q_INVOKABLE void useGps();

    static GroupEventDraft draftFromResult(const QVariantMap &result);

Q_SIGNALS:
    void changed();

private:
    void retranslate() override { rebuildHits(); Q_EMIT changed(); }
    void rebuildHits();
    void applyCoords(double latitude, double longitude, const QString &source, const QString &label, bool rewrite);
    void manualCoords(const QString &edited);
    QDateTime localNow() const;
    [[nodiscard]] QCoro::Task<> geocodeFlow(QString token, QString text, int sequence);
    [[nodiscard]] QCoro::Task<> whenFlow();
    [[nodiscard]] QCoro::Task<> probeGps();
    [[nodiscard]] QCoro::Task<> gpsFlow();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    std::optional<GroupEvent> m_existing;
    Screens m_screens;
    QString m_title;
    QString m_body;
    QString m_place;
    QDateTime m_starts;
    QString m_latText;
    QString m_lonText;
    std::optional<double> m_lat;
    std::optional<double> m_lon;
    QString m_source;
    QString m_label;
    bool m_geocoding = false;
    bool m_pickingWhen = false;
    int m_geocodeSeq = 0;
    QList<GeoHit> m_hits;
    KeyedListModel *m_hitRows;
    platform::ClockTimer m_geocodeTimer;
    GroupCoverChoice *m_cover = nullptr;
    bool m_gpsAvailable = false;
    bool m_gpsBusy = false;
};

// Opens the sheet for a new event or an existing one, with the existing event's cover as
// the page holds it; the draft once saved.
[[nodiscard]] QCoro::Task<std::optional<GroupEventDraft>> showGroupEventSheet(HttpPelarvindeApi *api, Session session,
                                                                              std::optional<GroupEvent> existing,
                                                                              std::optional<QByteArray> cover);
