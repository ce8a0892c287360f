#pragma once

#include "api/json/json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace platform {
class Preferences;
}

// The service's advice on the running build.
struct ClientUpdateInfo {
    QString update = QStringLiteral("none");
    QString latestVersion;
    QString downloadUrl;
    QString notes;

    bool isSoft() const { return update == QLatin1String("soft"); }
    bool isForce() const { return update == QLatin1String("force"); }

    // Throws std::invalid_argument when a key holds a value of the wrong type.
    static ClientUpdateInfo fromJson(const Json &object);
};

inline constexpr const char *clientUpdateLastCheckKey = "client_update_last_check_ms";
inline constexpr int clientUpdateTimeoutMs = 8'000;
inline constexpr qint64 clientUpdateRecheckMs = 24LL * 60 * 60 * 1000;

// Asks "/client/update" without any credentials; none for an answer that is not a 200 with
// an object. No connection, the time limit and an unreadable answer throw.
[[nodiscard]] QCoro::Task<std::optional<ClientUpdateInfo>>
fetchClientUpdate(QString baseUrl, qint64 build, QString platform, QString version);
// The check of a start (`firstCheck`) or of a return to the foreground, which runs only
// once the last completed check is a day old. Never fails; none unless there is advice.
[[nodiscard]] QCoro::Task<std::optional<ClientUpdateInfo>> probeClientUpdate(QString baseUrl,
                                                                             bool firstCheck);

void markChecked(platform::Preferences &preferences, qint64 nowMs);
std::optional<qint64> lastCheckAt(const platform::Preferences &preferences);
bool shouldCheckOnResume(std::optional<qint64> lastCheckMs, qint64 nowMs);

// Opens http(s) addresses only; anything else is ignored.
void openClientDownload(const QString &url);
