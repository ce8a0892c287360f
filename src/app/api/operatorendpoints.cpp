// Dive operators: the account's own dive-centre cards and the shared directory of
// dive schools.
#include "api/apipath.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

using json::putNonEmpty;

} // namespace

// Posts a body to a list's path and builds the entry from the answer's id and name. Only 201
// counts as added: a 200 fails as well, and the exception is built without the status.
QCoro::Task<NamedEntity> HttpPelarvindeApi::postNamed(QString token, QString path, QByteArray body) {
    // The path is copied here, not moved, because the entry's source is cut from it further down.
    const HttpResponse r = co_await authedPost(path, std::move(token), std::move(body));
    if (r.status != 201) throw ApiException(t("errAddFailed"));
    const Json answer = json::parse(r.jsonBytes());
    JsonFields f(answer, "named entry");
    NamedEntity entry;
    entry.id = f.requiredText("id");
    entry.name = f.requiredText("name");
    // Removes every slash in place, so a post to "/operators" gives an entry whose source is
    // "operators".
    entry.source = path.remove(QLatin1Char('/'));
    co_return entry;
}

// Shared by both directory reads, so that they treat a refusal alike. The argument to empty() is
// true only for 404, which keeps a directory that is switched off apart from one that gave no
// usable answer.
DirectoryListResult HttpPelarvindeApi::directoryListOrEmpty(const HttpResponse &response) {
    // 404: the service has the directory switched off.
    if (response.status == 404) return DirectoryListResult::empty(true);
    if (response.status != 200) return DirectoryListResult::empty(false);
    try {
        return DirectoryListResult::fromJson(json::parse(response.jsonBytes()));
    } catch (const JsonReadError &) {
        // Only JsonReadError ends here. Anything else the reading throws passes to the catch-all
        // of directorySearch or directoryNearby, which comes to the same result.
        return DirectoryListResult::empty(false);
    }
}

// The name goes into the body whatever it holds, while the other three pass through putNonEmpty.
// The path handed to postNamed also decides the new entry's source, so changing it changes both.
QCoro::Task<NamedEntity> HttpPelarvindeApi::createOperator(QString accessToken, QString name, QString city,
                                                           QString country, QString address) {
    Json body = Json::object();
    body["name"] = json::from(name);
    putNonEmpty(body, "city", city);
    putNonEmpty(body, "country", country);
    putNonEmpty(body, "address", address);
    co_return co_await postNamed(std::move(accessToken), QStringLiteral("/operators"), json::dump(body));
}

// Success is 200 here, not the 201 that postNamed and createDiveSchool wait for.
QCoro::Task<OperatorAdoptResult> HttpPelarvindeApi::adoptOperator(QString accessToken, QString directoryId,
                                                                  bool nameOnly) {
    Json body = Json::object();
    body["directory_id"] = json::from(directoryId);
    body["name_only"] = nameOnly;
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/operators/adopt"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("errSchoolAdopt"));
    co_return OperatorAdoptResult::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<DirectoryListResult> HttpPelarvindeApi::directorySearch(QString accessToken, QString query,
                                                                    std::optional<QString> countryCode,
                                                                    std::optional<double> lat,
                                                                    std::optional<double> lon) {
    const QString q = query.trimmed();
    // The length is taken after trimming: " a " leaves one character and gives an empty result
    // without a request.
    if (q.size() < 2) co_return DirectoryListResult::empty(false);
    QueryItems items{{QStringLiteral("q"), q}};
    // A code of another length is left out and the search runs without it: "se" goes out as "SE",
    // "SWE" not at all.
    if (countryCode && countryCode->size() == 2)
        items << qMakePair(QStringLiteral("country_code"), countryCode->toUpper());
    if (lat) items << qMakePair(QStringLiteral("lat"), json::realText(*lat));
    if (lon) items << qMakePair(QStringLiteral("lon"), json::realText(*lon));
    try {
        const HttpResponse r =
            co_await authedGet(QStringLiteral("/operators/directory/search"), std::move(accessToken), items);
        co_return directoryListOrEmpty(r);
    } catch (...) {
        // A search box shows no hits rather than a failure.
    }
    co_return DirectoryListResult::empty(false);
}

// Position and radius go out with each request; the site id joins them only when it is 36
// characters long and does not contain "draft". As in directorySearch, a failed request does not
// reach the caller.
QCoro::Task<DirectoryListResult> HttpPelarvindeApi::directoryNearby(QString accessToken, double lat,
                                                                    double lon, qint64 radiusM,
                                                                    std::optional<QString> siteId) {
    QueryItems items{{QStringLiteral("lat"), json::realText(lat)},
                     {QStringLiteral("lon"), json::realText(lon)}};
    // Sites only this device knows, or still being drafted, are unknown to the directory.
    if (siteId && siteId->size() == 36 && !siteId->contains(QLatin1String("draft")))
        items << qMakePair(QStringLiteral("site_id"), *siteId);
    items << qMakePair(QStringLiteral("radius_m"), QString::number(radiusM));
    try {
        const HttpResponse r =
            co_await authedGet(QStringLiteral("/operators/directory/nearby"), std::move(accessToken), items);
        co_return directoryListOrEmpty(r);
    } catch (...) {
        // The nearby panel simply stays empty.
    }
    co_return DirectoryListResult::empty(false);
}

// The returned school is read from the service's answer, not taken from the one passed in.
QCoro::Task<DiveSchool> HttpPelarvindeApi::patchDiveSchool(QString accessToken, DiveSchool school) {
    AuthedRequest request{
        "PATCH", pathOf("/operators/{}", school.id, "errSchoolEdit"), {}, json::dump(school.toJson()), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errSchoolEdit"));
    co_return DiveSchool::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deleteDiveSchool(QString accessToken, QString schoolId) {
    AuthedRequest request{"DELETE", pathOf("/operators/{}", schoolId, "errSchoolDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status == 204) co_return;
    if (r.status == 409) throw ApiException(t("errSchoolHasDives"));
    throw ApiException(t("errSchoolDelete"));
}

// A refusal throws here, unlike in the directory reads, so a caller can tell a failed load from an
// empty list.
QCoro::Task<QList<DiveSchool>> HttpPelarvindeApi::listDiveSchools(QString accessToken) {
    QueryItems query{{QStringLiteral("q"), QString()}};
    const HttpResponse r = co_await authedGet(QStringLiteral("/operators"), std::move(accessToken), query);
    if (r.status != 200) throw ApiException(t("errSchoolsLoad"));
    const Json body = json::parse(r.jsonBytes());
    co_return JsonFields(body, "DiveSchools").records<DiveSchool>("items");
}

// Posts to the same path as createOperator, but with the school's whole JSON, and gives back the
// full record rather than a NamedEntity.
QCoro::Task<DiveSchool> HttpPelarvindeApi::createDiveSchool(QString accessToken, DiveSchool school) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/operators"), std::move(accessToken),
                                               json::dump(school.toJson()));
    if (r.status != 201) throw ApiException(t("errSchoolAdd"));
    co_return DiveSchool::fromJson(json::parse(r.jsonBytes()));
}
