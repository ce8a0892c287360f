/*
 * Asks the service about updates for the running build and opens the download page.
 * probeClientUpdate is the outer step: it applies the daily limit, fetches, records the time and
 * drops the answer "none". The fetch and the JSON reading beneath it report trouble by throwing,
 * and the probe turns that into an empty result.
 */
#include "updates/clientupdate.h"

#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "platform/buildinfo.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/packageinfo.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"
#include "platform/urlopener.h"

#include <QUrlQuery>
#include <stdexcept>

namespace {

// An absent key and a null both give an empty text; any other non-text value throws, which rejects
// the whole advice.
QString adviceText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("update advice: ") + key + " is not a text");
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// Takes the address by value, so the coroutine frame owns it after the caller has returned.
[[nodiscard]] QCoro::Task<> openDownload(QUrl url) {
    (void)co_await platform::urlOpener().openUrl(url);
}

} // namespace

ClientUpdateInfo ClientUpdateInfo::fromJson(const Json &object) {
    ClientUpdateInfo info;
    const QString update = adviceText(object, "update");
    // adviceText cannot tell an absent key from an empty text. Without this test an absent or null
    // "update" would overwrite the default "none", and the probe would pass it on as advice.
    if (object.contains("update") && !object.at("update").is_null()) info.update = update;
    info.latestVersion = adviceText(object, "latest_version");
    info.downloadUrl = adviceText(object, "download_url");
    info.notes = adviceText(object, "notes");
    // Only the type is checked here; the number itself is not kept.
    const auto build = object.find("latest_build");
    if (build != object.end() && !build->is_null() && !build->is_number())
        throw std::invalid_argument("update advice: latest_build is not a number");
    return info;
}

// The texts come by value because a coroutine may resume after the caller's own strings are gone.
QCoro::Task<std::optional<ClientUpdateInfo>> fetchClientUpdate(QString baseUrl, qint64 build,
                                                               QString platform, QString version) {
    QUrl url(baseUrl + QStringLiteral("/client/update"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("channel"), QStringLiteral("beta"));
    query.addQueryItem(QStringLiteral("version"), version);
    query.addQueryItem(QStringLiteral("build"), QString::number(build));
    url.setQuery(query);
    // A client of its own: no credentials and no client header go with the check.
    HttpTransport transport(nullptr, clientUpdateTimeoutMs);
    HttpRequest request{"GET", url, {{"Accept", "application/json"}}, std::nullopt, clientUpdateTimeoutMs};
    const HttpResponse response = co_await transport.send(std::move(request));
    if (response.status != 200) co_return std::nullopt;
    const Json body = json::parse(response.jsonBytes());
    if (!body.is_object()) co_return std::nullopt;
    co_return ClientUpdateInfo::fromJson(body);
}

QCoro::Task<std::optional<ClientUpdateInfo>> probeClientUpdate(QString baseUrl, bool firstCheck) {
    try {
        const qint64 now = platform::clock().nowMs();
        auto &preferences = platform::preferences();
        if (!firstCheck && !shouldCheckOnResume(lastCheckAt(preferences), now)) co_return std::nullopt;
        const auto &package = platform::packageInfo();
        bool ok = false;
        qint64 build = package.buildNumber().trimmed().toLongLong(&ok);
        // A build number that does not parse is sent as 0: "42" gives 42, while "" or "4a" gives
        // 0.
        if (!ok) build = 0;
        const auto advice =
            co_await fetchClientUpdate(baseUrl, build, platform::platformId(), package.version());
        // Reached whenever the fetch returns, even with no advice after a status other than 200. A
        // fetch that throws skips it, so the next resume tries again.
        markChecked(preferences, now);
        if (advice && advice->update != QLatin1String("none")) co_return advice;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

void markChecked(platform::Preferences &preferences, qint64 nowMs) {
    preferences.setValue(QString::fromLatin1(clientUpdateLastCheckKey), nowMs);
}

std::optional<qint64> lastCheckAt(const platform::Preferences &preferences) {
    bool ok = false;
    const qint64 stored = preferences.value(QString::fromLatin1(clientUpdateLastCheckKey)).toLongLong(&ok);
    // An unreadable, zero or negative time counts as never checked, which makes a check due.
    if (!ok || stored <= 0) return std::nullopt;
    return stored;
}

bool shouldCheckOnResume(std::optional<qint64> lastCheckMs, qint64 nowMs) {
    // The limit is inclusive: a check is due from exactly 86,400,000 ms after the last one.
    return !lastCheckMs || nowMs - *lastCheckMs >= clientUpdateRecheckMs;
}

void openClientDownload(const QString &text) {
    // Strict parsing rejects a malformed address instead of repairing it into something else.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return;
    if (url.host().isEmpty()) return;
    runDetached(openDownload(url), "opening the download page");
}
