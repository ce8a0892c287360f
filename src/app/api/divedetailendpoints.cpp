// The read side of one dive: its preview, profiles and sightings, and its heart.
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonlists.h"
#include "api/json/jsonread.h"
#include "api/localdivepreview.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

} // namespace

QCoro::Task<DivePreview> HttpPelarvindeApi::divePreview(QString accessToken,
                                                        std::optional<QString> excludeDiveId,
                                                        Instant startedAt, std::optional<qint64> durationS) {
    // Milliseconds, as the service compares starts at that precision.
    QueryItems query{{QStringLiteral("started_at"), Instant::fromMsecs(startedAt.msecs()).toIsoUtc()}};
    if (excludeDiveId) query << qMakePair(QStringLiteral("exclude_id"), *excludeDiveId);
    if (durationS) query << qMakePair(QStringLiteral("duration_s"), QString::number(*durationS));
    const QPointer<QObject> alive(lifetime());
    std::exception_ptr failure;
    try {
        const HttpResponse r = co_await patientGet(QStringLiteral("/dives/preview"), std::move(accessToken), query);
        if (r.status != 200) throw ApiException(t("errDiveNumber"));
        co_return DivePreview::fromJson(json::parse(r.jsonBytes()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !m_engine || !isConnectivityFailure(failure)) std::rethrow_exception(failure);
    co_return localDivePreview(m_engine->cachedDives(), excludeDiveId, startedAt, durationS);
}

QCoro::Task<QList<DiveProfile>> HttpPelarvindeApi::listDiveProfiles(QString accessToken, QString diveId) {
    const auto path = apiPath("/dives/{}/profiles", {diveId});
    if (!path) co_return QList<DiveProfile>{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return QList<DiveProfile>{};
    co_return json::tolerantRecords<DiveProfile>(json::parse(r.jsonBytes()));
}

QCoro::Task<std::optional<DiveProfile>>
HttpPelarvindeApi::getDiveProfile(QString accessToken, std::optional<QString> computerId, QString diveId) {
    const auto path = apiPath("/dives/{}/profile", {diveId});
    if (!path) co_return std::nullopt;
    QueryItems query;
    if (computerId) query << qMakePair(QStringLiteral("computer_id"), *computerId);
    query << qMakePair(QStringLiteral("points"), QStringLiteral("5000"));
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken), query);
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parse(r.jsonBytes());
    if (!body.is_object()) co_return std::nullopt;
    co_return DiveProfile::fromJson(body);
}

QCoro::Task<QList<DiveSighting>> HttpPelarvindeApi::listSightings(QString accessToken, QString diveId) {
    const auto path = apiPath("/dives/{}/sightings", {diveId});
    if (!path) co_return QList<DiveSighting>{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return QList<DiveSighting>{};
    co_return json::tolerantRecords<DiveSighting>(json::parse(r.jsonBytes()));
}

QCoro::Task<HeartState> HttpPelarvindeApi::sendHeart(QString token, QString diveId, bool set) {
    const auto path = apiPath("/dives/{}/heart", {diveId});
    if (!path) throw ApiException(t("errHeartSave"));
    // The service expects the JSON type on the bodiless PUT.
    AuthedRequest request{set ? QByteArray("PUT") : QByteArray("DELETE"), *path, {}, std::nullopt, set};
    const HttpResponse r = co_await sendAuthed(std::move(token), std::move(request));
    Json body = decodeJson(r, t("errHeartSave"));
    if (!body.is_object()) body = Json::object();
    const JsonFields f(body, "DiveHeart");
    co_return HeartState{f.integerOr("heart_count", 0), f.flag("hearted", false)};
}

QCoro::Task<HeartState> HttpPelarvindeApi::setDiveHeart(QString accessToken, QString diveId) {
    co_return co_await sendHeart(std::move(accessToken), std::move(diveId), true);
}

QCoro::Task<HeartState> HttpPelarvindeApi::clearDiveHeart(QString accessToken, QString diveId) {
    co_return co_await sendHeart(std::move(accessToken), std::move(diveId), false);
}
