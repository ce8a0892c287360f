#pragma once

#include "api/records/horizonrecords.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The diver's wish list: the planned trips with their sites, then the sites without a trip,
// or all sites as cards. Every change goes to the service and the board it answers with
// replaces the one shown; changes are sent one after the other.
class HorizonPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showHorizonPage")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(bool boardEmpty READ boardEmpty NOTIFY changed)
    // Envelopes: id, title, flag, photos, chips (text, teal), open, school, linked, sites.
    Q_PROPERTY(QVariantList trips READ trips NOTIFY changed)
    // Cards: id, name, note, priority, dived, photo.
    Q_PROPERTY(QVariantList looseSites READ looseSites NOTIFY changed)
    Q_PROPERTY(QVariantList allSites READ allSites NOTIFY changed)
public:
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        Session session;
        // The site's page; completes when it closes.
        std::function<QCoro::Task<>(HorizonSiteView)> openSite;
        // The site search; the chosen hit's site id, or nothing.
        std::function<QCoro::Task<std::optional<QString>>(QString)> pickSite;
    };

    explicit HorizonPageState(Services services, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString view() const { return m_view; }
    QString headerLine() const;
    bool boardEmpty() const { return m_board.trips.isEmpty() && m_board.sites.isEmpty(); }
    QVariantList trips() const;
    QVariantList looseSites() const;
    QVariantList allSites() const;
    const HorizonBoard &board() const { return m_board; }

    [[nodiscard]] QCoro::Task<> reload();
    Q_INVOKABLE void setView(const QString &view);
    Q_INVOKABLE void toggleTrip(const QString &tripId);
    Q_INVOKABLE void addSite(const QString &tripId = QString());
    Q_INVOKABLE void siteActions(const QString &entryId);
    Q_INVOKABLE void openSite(const QString &entryId);
    Q_INVOKABLE void newTrip();
    Q_INVOKABLE void pickSchool(const QString &tripId);
    Q_INVOKABLE void clearSchool(const QString &tripId);
    Q_INVOKABLE void deleteTrip(const QString &tripId);
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void changed();

private:
    using HorizonJob = std::function<QCoro::Task<>()>;
    QString token() const { return m_services.session.accessToken.value_or(QString()); }
    const HorizonSiteView *siteById(const QString &entryId) const;
    const HorizonTripView *tripById(const QString &tripId) const;
    QVariantMap siteCard(const HorizonSiteView &site) const;
    void setBoard(HorizonBoard board);
    // One change after the other: a change asked for while another is on its way waits.
    void enqueue(HorizonJob job);
    [[nodiscard]] QCoro::Task<> pumpJobs();
    [[nodiscard]] QCoro::Task<> sendBoard(QCoro::Task<HorizonBoard> call);
    [[nodiscard]] QCoro::Task<> sendNewTripWithSite(QString title, QString entryId);
    [[nodiscard]] QCoro::Task<> runAddSite(QString tripId);
    [[nodiscard]] QCoro::Task<> runSiteActions(QString entryId);
    [[nodiscard]] QCoro::Task<> runAssignSite(QString entryId);
    [[nodiscard]] QCoro::Task<> runConfirmRemove(QString entryId);
    [[nodiscard]] QCoro::Task<> runOpenSite(HorizonSiteView site);
    [[nodiscard]] QCoro::Task<> runNewTrip();
    [[nodiscard]] QCoro::Task<> runPickSchool(QString tripId);
    [[nodiscard]] QCoro::Task<> sendNewSchool(QString tripId, QString name);
    [[nodiscard]] QCoro::Task<> runDeleteTrip(QString tripId);
    RunStyle snackStyle() const;

    Services m_services;
    HorizonBoard m_board;
    bool m_loading = true;
    QString m_view = QStringLiteral("trips");
    std::optional<QString> m_openTripId;
    std::deque<HorizonJob> m_jobs;
    bool m_pumping = false;
};

// Shows the horizon over the current screen; completes when it closes.
[[nodiscard]] QCoro::Task<> showHorizonPage(HorizonPageState::Services services);
