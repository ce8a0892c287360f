#pragma once

#include "api/records/mediaexport.h"
#include "api/records/session.h"
#include "platform/clock.h"
#include "root/screenstate.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The media export sheet: the latest export job of the account, listed again every five
// seconds while it is queued or running, the parts of a ready one, and the start of a
// new one within the service's limit.
class MediaExportPanelState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showMediaExportSheet")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool starting READ starting NOTIFY changed)
    Q_PROPERTY(bool hasJob READ hasJob NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool limited READ limited NOTIFY changed)
    Q_PROPERTY(QString nextFreeText READ nextFreeText NOTIFY changed)
    Q_PROPERTY(QVariantList parts READ parts NOTIFY changed)
    Q_PROPERTY(bool startEnabled READ startEnabled NOTIFY changed)
    Q_PROPERTY(bool retryShown READ retryShown NOTIFY changed)
public:
    static constexpr int pollMs = 5000;

    // The client must outlive the state.
    MediaExportPanelState(HttpPelarvindeApi *api, Session session, bool startNow, QObject *parent = nullptr);
    ~MediaExportPanelState() override;

    bool loading() const { return m_loading; }
    bool starting() const { return m_starting; }
    bool hasJob() const { return latest().has_value(); }
    QString status() const;
    // The copy key of the status line.
    QString statusKey() const;
    bool active() const;
    bool limited() const;
    QString nextFreeText() const;
    std::optional<Instant> nextFreeAt() const { return m_nextFreeAt; }
    QVariantList parts() const;
    bool startEnabled() const { return !m_starting && !active() && !limited(); }
    bool retryShown() const { return !errorText().isEmpty() || status() == QLatin1String("failed"); }
    bool pollPending() const { return m_poll.isActive(); }

    // Lists, then starts an export when the sheet was opened to start one.
    [[nodiscard]] QCoro::Task<> boot();
    [[nodiscard]] QCoro::Task<> refresh();
    [[nodiscard]] QCoro::Task<> start();

    Q_INVOKABLE void startExport();
    // Starts a new export after a failed one, else lists again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openPart(const QString &name);
    // The sheet closed: the pending poll goes, answers still on their way change nothing.
    void close();

    // "mediaExportQueued" … by the job's status; "mediaExportNone" for anything else.
    static QString statusKeyFor(const QString &status);
    // "12 · 1.2 MB"
    static QString partSubtitle(const MediaExportPart &part);
    // The long date without weekday, in the interface language, of the time as sent.
    static QString longDate(const Instant &when);

Q_SIGNALS:
    void changed();

private:
    // The date of the next free export is written out here.
    void retranslate() override { emit changed(); }
    std::optional<MediaExportJobView> latest() const;
    void applyListing(MediaExportState listing);
    void schedulePoll();
    void takeNextFree(const Instant &when, bool refused);

    HttpPelarvindeApi *m_api;
    Session m_session;
    bool m_startNow;
    std::optional<MediaExportState> m_state;
    std::optional<Instant> m_nextFreeAt;
    bool m_loading = true;
    bool m_starting = false;
    platform::ClockTimer m_poll;
    platform::ClockTimer m_limitExpiry;
};

// Opens the sheet on the current navigator; with `startNow` an export starts once the
// first listing answered. Completes when the sheet closes.
[[nodiscard]] QCoro::Task<> showMediaExportSheet(HttpPelarvindeApi *api, Session session,
                                                 bool startNow = false);
