// The personal dossier: personal and medical details, certifications, professional
// credentials, insurance, emergency contacts and the shares of them.
#include "api/apipath.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonlists.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The refusals of the professional credentials, which the validation sheets share.
QString validationError(const HttpResponse &r, const QString &fallback) {
    const QString code = validationCode(r.jsonBytes());
    if (code == QLatin1String("facts_changed")) return t("errFactsChanged");
    if (code == QLatin1String("live_token_unavailable")) return t("errLiveToken");
    if (r.status == 409) return t("errValidationConflict");
    if (r.status == 404) return t("errValidation404");
    return fallback;
}

} // namespace

QCoro::Task<QList<CertificationItem>>
HttpPelarvindeApi::hydrateCertifications(QString token, QList<CertificationItem> items) {
    for (auto &item : items)
        item.media = co_await hydrateMediaList(token, item.media);
    co_return items;
}

QCoro::Task<PersonalDetails> HttpPelarvindeApi::getPersonal(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/personal"), std::move(accessToken));
    co_return PersonalDetails::fromJson(
        decodeJson(r, t("errPersonalLoad")));
}

QCoro::Task<PersonalDetails> HttpPelarvindeApi::patchPersonal(QString accessToken, PersonalDetails d) {
    Json body = Json::object();
    body["address"] = json::orNull(d.address);
    body["city"] = json::orNull(d.city);
    body["region"] = json::orNull(d.region);
    body["country"] = json::orNull(d.country);
    body["phone"] = json::orNull(d.phone);
    body["mobile"] = json::orNull(d.mobile);
    json::putIf(body, "height_cm", d.heightCm);
    json::putIf(body, "weight_kg", d.weightKg);
    json::putIf(body, "sex", d.sex);
    body["lenses"] = json::orNull(d.lenses);
    body["fin_size"] = json::orNull(d.finSize);
    body["remarks"] = json::orNull(d.remarks);
    const HttpResponse r =
        co_await sendJson("PATCH", QStringLiteral("/me/personal"), std::move(accessToken), json::dump(body));
    co_return PersonalDetails::fromJson(
        decodeJson(r, t("errPersonalSave")));
}

QCoro::Task<MedicalDetails> HttpPelarvindeApi::getMedical(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/medical"), std::move(accessToken));
    co_return MedicalDetails::fromJson(
        decodeJson(r, t("errMedicalLoad")));
}

QCoro::Task<MedicalDetails> HttpPelarvindeApi::putMedical(QString accessToken, MedicalDetails d) {
    Json body = Json::object();
    body["blood_type"] = json::orNull(d.bloodType);
    body["rhesus"] = json::orNull(d.rhesus);
    body["allergies"] = json::orNull(d.allergies);
    body["medication"] = json::orNull(d.medication);
    const HttpResponse r =
        co_await sendJson("PUT", QStringLiteral("/me/medical"), std::move(accessToken), json::dump(body));
    co_return MedicalDetails::fromJson(
        decodeJson(r, t("errMedicalSave")));
}

QCoro::Task<QList<CertificationItem>> HttpPelarvindeApi::listCertifications(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/certifications"), accessToken);
    const Json body = decodeJson(r, t("errCertsLoad"));
    QList<CertificationItem> list = json::strictRecords<CertificationItem>(body, "certifications");
    co_return co_await hydrateCertifications(accessToken, std::move(list));
}

QCoro::Task<CertificationItem> HttpPelarvindeApi::createCertification(QString accessToken, QString agency,
                                                                      std::optional<QString> level,
                                                                      std::optional<QString> number) {
    Json body = {{"agency", json::from(agency)}};
    json::putIf(body, "level", level);
    json::putIf(body, "number", number);
    body["is_primary"] = false;
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/certifications"), std::move(accessToken), json::dump(body));
    co_return CertificationItem::fromJson(decodeJson(r, t("errCertSave")));
}

QCoro::Task<CertificationItem> HttpPelarvindeApi::patchCertification(QString accessToken,
                                                                     std::optional<QString> agency,
                                                                     QString certificationId,
                                                                     std::optional<QString> level,
                                                                     std::optional<QString> number) {
    const QString refusal = t("errCertSave");
    const QString path = pathOf("/me/certifications/{}", certificationId, refusal);
    Json body = Json::object();
    body["agency"] = json::orNull(agency);
    body["level"] = json::orNull(level);
    body["number"] = json::orNull(number);
    const HttpResponse r = co_await sendJson("PATCH", path, std::move(accessToken), json::dump(body));
    co_return CertificationItem::fromJson(decodeJson(r, refusal));
}

QCoro::Task<> HttpPelarvindeApi::deleteCertification(QString accessToken, QString certificationId) {
    AuthedRequest request{"DELETE", pathOf("/me/certifications/{}", certificationId, t("errCertDelete"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)), "errCertDelete");
}

QCoro::Task<QList<ProfessionalCredential>>
HttpPelarvindeApi::listProfessionalCredentials(QString accessToken) {
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/me/professional-credentials"), std::move(accessToken));
    if (r.status != 200)
        throw ApiException(validationError(r, t("errCredentialsLoad")));
    co_return json::tolerantRecords<ProfessionalCredential>(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<ProfessionalCredential>>
HttpPelarvindeApi::putProfessionalCredentials(QString accessToken,
                                              QList<ProfessionalCredential> credentials) {
    Json body = Json::array();
    for (const auto &c : credentials)
        body.push_back({{"role", json::from(c.role)},
                        {"agency", json::from(c.agency)},
                        {"member_id", json::from(c.memberId)}});
    const HttpResponse r = co_await sendJson("PUT", QStringLiteral("/me/professional-credentials"),
                                             std::move(accessToken), json::dump(body));
    if (r.status != 200)
        throw ApiException(
            validationError(r, t("errCredentialsSave")));
    co_return json::tolerantRecords<ProfessionalCredential>(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<InsuranceItem>> HttpPelarvindeApi::listInsurance(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/insurance"), std::move(accessToken));
    co_return json::strictRecords<InsuranceItem>(
        decodeJson(r, t("errInsuranceLoad")), "insurance");
}

QCoro::Task<InsuranceItem> HttpPelarvindeApi::createInsurance(QString accessToken,
                                                              std::optional<QString> company,
                                                              std::optional<QString> policyNumber,
                                                              std::optional<QString> phone) {
    Json body = Json::object();
    json::putIf(body, "company", company);
    json::putIf(body, "number", policyNumber);
    json::putIf(body, "phone", phone);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/insurance"), std::move(accessToken), json::dump(body));
    co_return InsuranceItem::fromJson(
        decodeJson(r, t("errInsuranceSave")));
}

QCoro::Task<> HttpPelarvindeApi::deleteInsurance(QString accessToken, QString insuranceId) {
    AuthedRequest request{"DELETE", pathOf("/me/insurance/{}", insuranceId, t("errInsDelete"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)), "errInsDelete");
}

QCoro::Task<QList<EmergencyItem>> HttpPelarvindeApi::listEmergencyContacts(QString accessToken) {
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/me/emergency-contacts"), std::move(accessToken));
    co_return json::strictRecords<EmergencyItem>(
        decodeJson(r, t("errEmergencyLoad")), "emergency contacts");
}

QCoro::Task<EmergencyItem> HttpPelarvindeApi::createEmergencyContact(QString accessToken,
                                                                     std::optional<QString> email,
                                                                     QString name,
                                                                     std::optional<QString> phone) {
    Json body = {{"name", json::from(name)}};
    json::putIf(body, "phone", phone);
    json::putIf(body, "email", email);
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/emergency-contacts"),
                                               std::move(accessToken), json::dump(body));
    co_return EmergencyItem::fromJson(
        decodeJson(r, t("errEmergencySave")));
}

QCoro::Task<> HttpPelarvindeApi::deleteEmergencyContact(QString accessToken, QString contactId) {
    AuthedRequest request{"DELETE", pathOf("/me/emergency-contacts/{}", contactId, t("errIceDelete"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)), "errIceDelete");
}

QCoro::Task<QList<PersonalDisclosure>> HttpPelarvindeApi::listOutgoingDisclosures(QString accessToken) {
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/me/personal/disclosures"), std::move(accessToken));
    co_return json::strictRecords<PersonalDisclosure>(
        decodeJson(r, t("errSharedCertsLoad")), "disclosures");
}

QCoro::Task<QList<PersonalDisclosure>> HttpPelarvindeApi::listIncomingDisclosures(QString accessToken) {
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/me/personal/disclosures/incoming"), accessToken);
    QList<PersonalDisclosure> list = json::strictRecords<PersonalDisclosure>(
        decodeJson(r, t("errReceivedCertsLoad")), "disclosures");
    for (auto &disclosure : list)
        disclosure.certifications = co_await hydrateCertifications(accessToken, disclosure.certifications);
    co_return list;
}

QCoro::Task<PersonalDisclosure> HttpPelarvindeApi::createDisclosure(QString accessToken, QString audience,
                                                                    qint64 days, QString granteeEmail,
                                                                    QStringList certificationIds,
                                                                    QString kind) {
    Json body = {{"kind", json::from(kind)},
                 {"audience", json::from(audience)},
                 {"grantee_email", json::from(granteeEmail)}};
    if (kind == QLatin1String("certification")) body["certification_ids"] = json::from(certificationIds);
    body["expires_in_days"] = days;
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/personal/disclosures"),
                                               std::move(accessToken), json::dump(body));
    const QString refusal = kind == QLatin1String("medical")
                                ? t("errMedicalShare")
                                : t("errCertShare");
    co_return PersonalDisclosure::fromJson(decodeJson(r, refusal));
}

QCoro::Task<> HttpPelarvindeApi::revokeDisclosure(QString accessToken, QString disclosureId) {
    const QString path = pathOf("/me/personal/disclosures/{}/revoke", disclosureId, t("errShareRevoke"));
    requireNoContent(co_await authedPost(path, std::move(accessToken)), "errShareRevoke");
}

QCoro::Task<> HttpPelarvindeApi::markDisclosureSeen(QString accessToken, QString disclosureId) {
    const QString path = pathOf("/me/personal/disclosures/{}/seen", disclosureId, t("errShareSeen"));
    requireNoContent(co_await authedPost(path, std::move(accessToken)), "errShareSeen");
}
