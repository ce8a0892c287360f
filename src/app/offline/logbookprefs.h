#pragma once

#include "api/records/session.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The account's logbook settings (first dive number, depth units, temperature scale).
// They live on the service; this loads them, saves changes and tells every change. Once
// per account on this computer it seeds the units from the system's region.
class LogbookPrefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fahrenheit READ fahrenheit NOTIFY changed)
    Q_PROPERTY(bool imperial READ imperial NOTIFY changed)
    Q_PROPERTY(qint64 firstDiveNumber READ firstDiveNumber NOTIFY changed)
public:
    // The client must outlive this object.
    LogbookPrefs(HttpPelarvindeApi &api, Session session, QObject *parent = nullptr);

    const Session &session() const { return m_session; }
    void setSession(Session session) { m_session = std::move(session); }
    const LogbookSettings &settings() const { return m_settings; }

    bool fahrenheit() const { return m_settings.tempScale == QLatin1String("f"); }
    bool imperial() const { return m_settings.imperial(); }
    qint64 firstDiveNumber() const { return m_settings.firstDiveNumber; }

    // Never fails; a failure keeps the settings as they were.
    [[nodiscard]] QCoro::Task<> load();
    // Only the given values change; without an access token nothing is sent. The
    // client's failure reaches the caller.
    [[nodiscard]] QCoro::Task<LogbookSettings> save(std::optional<qint64> firstDiveNumber,
                                                    std::optional<QString> tempScale,
                                                    std::optional<QString> units);

    // The preference that marks the seeding done for the account of the session.
    static QString seedKey(const Session &session);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<> seedUnitsFromSystem();
    std::optional<QString> accessToken() const;
    void take(const LogbookSettings &settings);

    HttpPelarvindeApi &m_api;
    Session m_session;
    LogbookSettings m_settings;
};
