// Signing of dives: the diver asks a buddy, divemaster or instructor to sign and shows
// the code; the signer scans it, confirms or declines.
#include "api/apipath.h"
#include "api/handshakerefusals.h"
#include "api/httppelarvindeapi.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

void putTrimmed(Json &body, const char *key, const std::optional<QString> &value) {
    const QString trimmed = value.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) body[key] = json::from(trimmed);
}

[[noreturn]] void refuseValidation(const HttpResponse &r, const char *fallbackKey) {
    throw ApiException(validationError(r.status, r.jsonBytes(), t(fallbackKey)));
}

} // namespace

QCoro::Task<DiveValidation> HttpPelarvindeApi::requestDiveValidation(QString accessToken, QString buddyId,
                                                                     QStringList channels, QString diveId,
                                                                     QString role, Instant startedAt) {
    const QString path = pathOf("/dives/{}/validations", {diveId}, "errValidationRequest");
    Json body = Json::object();
    body["buddy_id"] = json::from(buddyId);
    body["role"] = json::from(role);
    body["channels"] = json::from(channels);
    // The dive's own calendar day, not the day in UTC.
    body["started_on"] = json::from(startedAt.toIsoDay());
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 201) refuseValidation(r, "errValidationRequest");
    co_return DiveValidation::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<DiveValidation>> HttpPelarvindeApi::listDiveValidations(QString accessToken,
                                                                          QString diveId) {
    const QString path = pathOf("/dives/{}/validations", {diveId}, "errValidationsLoad");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) refuseValidation(r, "errValidationsLoad");
    co_return json::recordsOf<DiveValidation>(json::parse(r.jsonBytes()));
}

QCoro::Task<ValidationQr> HttpPelarvindeApi::getDiveValidationQr(QString accessToken, QString diveId,
                                                                 QString validationId) {
    const QString path = pathOf("/dives/{}/validations/{}/qr", {diveId, validationId}, "errValidationQr");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) refuseValidation(r, "errValidationQr");
    co_return ValidationQr::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<ValidationQr> HttpPelarvindeApi::refreshDiveValidation(QString accessToken, QString diveId,
                                                                   QString validationId) {
    const QString path =
        pathOf("/dives/{}/validations/{}/refresh", {diveId, validationId}, "errValidationCodeRefresh");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    if (r.status != 200) refuseValidation(r, "errValidationCodeRefresh");
    co_return ValidationQr::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<ValidationPreview>
HttpPelarvindeApi::scanDiveValidation(QString accessToken, std::optional<QString> pin, QString codeToken) {
    if (codeToken.isEmpty()) throw ApiException(t("errScanUnknown"));
    Json body = Json::object();
    body["token"] = json::from(codeToken);
    // A PIN is sent as typed: blanks may be part of it.
    if (pin && !pin->isEmpty()) body["pin"] = json::from(*pin);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/validations/scan"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(scanValidationError(r.status, r.jsonBytes()), r.status);
    co_return ValidationPreview::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<DiveValidation>
HttpPelarvindeApi::confirmDiveValidation(QString accessToken, std::optional<QString> agency,
                                         QString factsHash, std::optional<QString> memberId,
                                         std::optional<QString> remark, QString validationId) {
    const QString path = pathOf("/validations/{}/confirm", {validationId}, "errConfirmFailed");
    Json body = Json::object();
    body["facts_hash"] = json::from(factsHash);
    putTrimmed(body, "agency", agency);
    putTrimmed(body, "member_id", memberId);
    putTrimmed(body, "remark", remark);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) refuseValidation(r, "errConfirmFailed");
    co_return DiveValidation::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<DiveValidation>> HttpPelarvindeApi::listMyValidations(QString accessToken,
                                                                        std::optional<QString> status) {
    QueryItems query;
    if (status && !status->isEmpty()) query << qMakePair(QStringLiteral("status"), *status);
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/me/validations"), std::move(accessToken), query);
    if (r.status != 200) refuseValidation(r, "errValidationsLoad");
    co_return json::recordsOf<DiveValidation>(json::parse(r.jsonBytes()));
}

QCoro::Task<DiveValidation> HttpPelarvindeApi::declineDiveValidation(QString accessToken,
                                                                     std::optional<QString> factsHash,
                                                                     QString validationId,
                                                                     std::optional<QString> remark) {
    const QString path = pathOf("/validations/{}/decline", {validationId}, "errValidationDecline");
    Json body = Json::object();
    if (factsHash && !factsHash->isEmpty()) body["facts_hash"] = json::from(*factsHash);
    putTrimmed(body, "remark", remark);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) refuseValidation(r, "errValidationDecline");
    co_return DiveValidation::fromJson(json::parse(r.jsonBytes()));
}
