#pragma once

#include "api/records/session.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/globe/timeline/timelineevents.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The strip of recent happenings under the globe: the diver's dives, sites and buddies
// and the service's feed, loaded one at a time with at most one repeat queued, and the
// hearts of buddies' dives, shown at once and rolled back when the service refuses.
class GlobeTimelineState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the globe page")
    Q_PROPERTY(bool on READ isOn NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Rows: eventId, kind, title, line, picture, imageUrl, usesAvatar, personName, icon,
    // avatar (bytes), heartShown, heartEnabled, heartFilled, heartTip, profile, tappable.
    Q_PROPERTY(KeyedListModel *events READ events CONSTANT)
public:
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        // The markers the globe has loaded, and a site's layer among them.
        std::function<QList<GlobeMarker>()> markers;
        std::function<QString(QString)> layerForSite;
        // The chat with (link id, peer name, disclosure id, avatar).
        std::function<void(QString, QString, QString, QByteArray)> openChat;
        // The dive's profile (dive id, explorer, title).
        std::function<void(QString, bool, QString)> openProfile;
        std::function<void(QUrl)> openUrl;
        std::function<void(QString)> snack;
    };

    GlobeTimelineState(Services services, QObject *parent = nullptr);
    void setSelectionController(GlobeSelectionController *controller) { m_controller = controller; }

    bool isOn() const { return m_on; }
    bool loading() const { return m_loading; }
    int count() const { return int(m_events.size()); }
    KeyedListModel *events() const { return m_model; }
    const QList<TimelineEvent> &eventList() const { return m_events; }
    bool inFlight() const { return m_inFlight; }

    // Set from the stored choice at start-up; loads when on.
    void setOn(bool on);
    Q_INVOKABLE void toggle();
    // Loads and shows the events; asked while one runs, one repeat follows it.
    void load();
    Q_INVOKABLE void select(const QString &eventId);
    // The keyboard's Enter on the strip's current card.
    Q_INVOKABLE void selectAt(int index);
    Q_INVOKABLE void toggleHeart(const QString &eventId);
    Q_INVOKABLE void openProfile(const QString &eventId);
    // The address of a suggested source: empty when valid, else the reason.
    Q_INVOKABLE QString checkSourceUrl(const QString &url) const;
    Q_INVOKABLE void suggestSource(const QString &url, const QString &name, const QString &country);

    static bool isWebAddress(const QString &url);

Q_SIGNALS:
    void changed();
    // The choice changed: the page stores it.
    void switched(bool on);
    // A new list of events: the globe redraws its timeline pins.
    void eventsPublished();

private:
    [[nodiscard]] QCoro::Task<> runLoad(QString token);
    [[nodiscard]] QCoro::Task<> runHeart(QString eventId, QString diveId, bool heart, qint64 oldCount, bool oldHearted,
                                         QString token);
    [[nodiscard]] QCoro::Task<> runSuggest(QString token, QString url, QString name, QString country);
    void tell(const QString &text) const;
    void publish();
    void replace(const QString &eventId, qint64 count, bool hearted);
    std::optional<TimelineEvent> eventOf(const QString &eventId) const;

    Services m_services;
    QPointer<GlobeSelectionController> m_controller;
    bool m_on = false;
    QList<TimelineEvent> m_events;
    bool m_loading = false;
    bool m_inFlight = false;
    bool m_reloadWanted = false;
    QSet<QString> m_heartsInFlight;
    KeyedListModel *m_model;
};
