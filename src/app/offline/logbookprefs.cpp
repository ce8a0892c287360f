#include "offline/logbookprefs.h"

#include "api/httppelarvindeapi.h"
#include "data/systemlocale.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"

#include <QPointer>

LogbookPrefs::LogbookPrefs(HttpPelarvindeApi &api, Session session, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session)) {}

QString LogbookPrefs::seedKey(const Session &session) {
    const QString email = session.email.value_or(QString()).trimmed().toLower();
    return QStringLiteral("logbook_units_seeded_v1_") + (email.isEmpty() ? QStringLiteral("local") : email);
}

std::optional<QString> LogbookPrefs::accessToken() const {
    if (!m_session.accessToken || m_session.accessToken->isEmpty()) return std::nullopt;
    return m_session.accessToken;
}

void LogbookPrefs::take(const LogbookSettings &settings) {
    m_settings = settings;
    Q_EMIT changed();
}

QCoro::Task<> LogbookPrefs::load() {
    const std::optional<QString> token = accessToken();
    if (!token) co_return;
    const QPointer<LogbookPrefs> self(this);
    try {
        const LogbookSettings loaded = co_await m_api.logbookSettings(*token);
        if (!self) co_return;
        take(loaded);
        co_await seedUnitsFromSystem();
    } catch (...) {
        // The screens keep the defaults or the last loaded settings.
    }
}

QCoro::Task<> LogbookPrefs::seedUnitsFromSystem() {
    const QPointer<LogbookPrefs> self(this);
    // The key of the account the settings were loaded for, even if the session changes
    // while the service answers.
    const QString key = seedKey(m_session);
    platform::Preferences &prefs = platform::preferences();
    if (prefs.value(key).toBool()) co_return;
    // Settings chosen elsewhere are never overruled; the mark is set all the same.
    if (m_settings.units == QLatin1String("metric") && m_settings.tempScale == QLatin1String("c")) {
        const LogbookUnits inferred = inferLogbookUnitsFromSystem();
        const std::optional<QString> token = accessToken();
        if ((inferred.units != m_settings.units || inferred.tempScale != m_settings.tempScale) && token) {
            LogbookSettingsChanges changes;
            changes.tempScale = inferred.tempScale;
            changes.units = inferred.units;
            // A failure leaves the mark unset, so the next load tries again.
            const LogbookSettings answer = co_await m_api.patchLogbookSettings(*token, changes);
            if (!self) co_return;
            take(answer);
        }
    }
    prefs.setValue(key, true);
}

QCoro::Task<LogbookSettings> LogbookPrefs::save(std::optional<qint64> firstDiveNumber,
                                                std::optional<QString> tempScale,
                                                std::optional<QString> units) {
    const std::optional<QString> token = accessToken();
    if (token) {
        const QPointer<LogbookPrefs> self(this);
        LogbookSettingsChanges changes;
        changes.firstDiveNumber = firstDiveNumber;
        changes.tempScale = std::move(tempScale);
        changes.units = std::move(units);
        const LogbookSettings answer = co_await m_api.patchLogbookSettings(*token, changes);
        if (!self) co_return answer;
        take(answer);
    }
    // A named copy: GCC 12 moves from a member named in co_return.
    const LogbookSettings current = m_settings;
    co_return current;
}
