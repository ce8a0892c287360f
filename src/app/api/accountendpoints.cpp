// The signed-in account itself: address, password, avatar, privacy, help, exports,
// deletion, terms, activity and milestones.
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediarefusal.h"
#include "api/media/multipartform.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/buildinfo.h"

#include <stdexcept>

namespace {

using l10n::t;

// A body read only for what it may hold; anything unreadable counts as null.
Json lenientBody(const HttpResponse &r) {
    return json::parseOrNull(r.jsonBytes());
}

// Three-way result: true, false, or nothing when the body is no object, the key is absent or its
// value is not a boolean. The number 1 and the text "true" both count as nothing, so each caller
// decides what a missing answer means.
std::optional<bool> boolAt(const Json &body, const char *key) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

} // namespace

// Carries a JSON body with a method other than POST, for which the endpoints here use authedPost:
// PUT for the privacy setting and DELETE for the account. The parameters are taken by value
// because they must live in the coroutine's own frame while it is suspended.
QCoro::Task<HttpResponse> HttpPelarvindeApi::sendJson(QByteArray method, QString path, QString token,
                                                      QByteArray body) {
    AuthedRequest request{std::move(method), std::move(path), {}, std::move(body), true};
    co_return co_await sendAuthed(std::move(token), std::move(request));
}

// A refused request and a body that is no object both give the default state, no address and not
// verified, so the caller cannot tell them from an account without an address.
QCoro::Task<EmailState> HttpPelarvindeApi::meEmailState(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me"), std::move(accessToken));
    if (r.status != 200) co_return EmailState{};
    const Json user = json::parse(r.jsonBytes());
    if (!user.is_object()) co_return EmailState{};
    const JsonFields f(user, "Me");
    co_return EmailState{f.textOnly("email"), f.trueOnly("email_verified")};
}

QCoro::Task<EmailChange> HttpPelarvindeApi::changeEmail(QString accessToken, QString currentPassword,
                                                        QString newEmail) {
    // Both values go out exactly as given; nothing is trimmed or checked on this side.
    const Json body = {{"email", json::from(newEmail)}, {"current_password", json::from(currentPassword)}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/email"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(emailChangeError(r.status, r.jsonBytes()));
    // The requested address is handed over along with the answer, so the result is built from
    // both.
    co_return EmailChange::fromJson(json::parse(r.jsonBytes()), newEmail);
}

QCoro::Task<> HttpPelarvindeApi::changePassword(QString accessToken, QString currentPassword,
                                                QString newPassword) {
    const Json body = {{"current_password", json::from(currentPassword)},
                       {"new_password", json::from(newPassword)}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/password"), std::move(accessToken), json::dump(body));
    // 204 has no body and is as much a success as 200. The failure text is chosen from the body
    // alone, whereas changeEmail also passes the status.
    if (r.status != 200 && r.status != 204) throw ApiException(passwordChangeError(r.jsonBytes()));
}

// Up to three requests in a fixed order: store the file, link the stored id to the profile, then
// fetch its thumbnail. The token is copied into each call rather than moved, since the next one
// needs it again. When linking fails the upload has already been stored, and the old profile stays
// as it is on this side.
QCoro::Task<ProfileMe> HttpPelarvindeApi::uploadAvatar(QString accessToken, QByteArray bytes,
                                                       QString contentType, QString fileName) {
    // Checked before the type is written into the form and before anything is sent. The failure is
    // a std::invalid_argument, not an ApiException, so a caller catching only the latter will not
    // see it.
    if (!isMediaType(contentType)) throw std::invalid_argument("not a media type");
    MultipartForm form;
    form.addFile(QStringLiteral("file"), bytes, fileName, contentType);
    // A multipart body can only be taken apart with the boundary named in its Content-Type, so the
    // header has to come from the same form object as the body. The flag is false here, while the
    // JSON requests pass true.
    AuthedRequest upload{"POST", QStringLiteral("/media/upload"),       {}, form.body(),
                         false,  {{"Content-Type", form.contentType()}}};
    const HttpResponse stored = co_await sendAuthed(accessToken, std::move(upload));
    const QString fallback = t("errProfilePhotoUpload");
    if (stored.status != 201) throw mediaRefusal(stored, fallback, false);
    const Json answer = lenientBody(stored);
    // For a body that is no object this is only a placeholder iterator. The test below asks
    // is_object first and then compares with end, so the iterator is not dereferenced unless it
    // points at a real member; keep that order, and is_string before get_ref, which throws on
    // another type.
    const auto id = answer.is_object() ? answer.find("id") : answer.end();
    // Without an id the upload cannot become the avatar.
    if (!answer.is_object() || id == answer.end() || !id->is_string() ||
        id->get_ref<const std::string &>().empty())
        throw ApiException(fallback, stored.status);

    const Json link = {{"media_id", *id}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/profile/avatar"), accessToken, json::dump(link));
    if (r.status != 200) throw ApiException(t("errAvatar"));
    // The profile comes from the linking answer, so its avatarMediaId names the picture as the
    // service now holds it, and that id is the one used for the thumbnail.
    ProfileMe profile = profileFromBody(r);
    if (profile.avatarMediaId && !profile.avatarMediaId->isEmpty())
        profile = profile.copyWith(co_await thumbBytes(accessToken, *profile.avatarMediaId));
    // The picture just sent stands in until the service has a thumbnail of it.
    if (!profile.avatarBytes || profile.avatarBytes->isEmpty()) profile = profile.copyWith(bytes);
    co_return profile;
}

// The service answers with the whole profile after the removal, read in the same way as after an
// upload, so the caller can replace its copy in one step.
QCoro::Task<ProfileMe> HttpPelarvindeApi::removeAvatar(QString accessToken) {
    AuthedRequest request{"DELETE", QStringLiteral("/me/profile/avatar")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errAvatar"), r.status);
    co_return profileFromBody(r);
}

// Nothing means "not known": the request was refused or the answer held no boolean. That is kept
// apart from false, which is a setting the user has made.
QCoro::Task<std::optional<bool>> HttpPelarvindeApi::getProductAnalytics(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/privacy"), std::move(accessToken));
    if (r.status != 200) co_return std::nullopt;
    co_return boolAt(json::parse(r.jsonBytes()), "product_analytics");
}

QCoro::Task<bool> HttpPelarvindeApi::putProductAnalytics(QString accessToken, bool enabled) {
    const Json body = {{"product_analytics", enabled}};
    const HttpResponse r =
        co_await sendJson("PUT", QStringLiteral("/me/privacy"), std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("productAnalyticsFailed"));
    // Once the service has said 200 the change counts as made, whatever the body holds. With
    // enabled = false and a body of "{}", boolAt finds nothing and the result is false, the value
    // just sent. A boolean in the answer wins over the one sent.
    co_return boolAt(lenientBody(r), "product_analytics").value_or(enabled);
}

// Unlike getProductAnalytics, this folds "not known" into false: a refused request reads the same
// as push not being configured.
QCoro::Task<bool> HttpPelarvindeApi::pushConfigured(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/push-status"), std::move(accessToken));
    if (r.status != 200) co_return false;
    co_return boolAt(json::parse(r.jsonBytes()), "configured").value_or(false);
}

QCoro::Task<QUrl> HttpPelarvindeApi::mintHelpAccess(QString accessToken, QString languageCode) {
    QueryItems query;
    // An empty language leaves the parameter out altogether instead of sending it without a value.
    if (!languageCode.isEmpty()) query << qMakePair(QStringLiteral("lang"), languageCode);
    AuthedRequest request{"POST", QStringLiteral("/me/help-access"), std::move(query)};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // Each way a 200 answer can fall short (no object, no "url", not a string, not an absolute
    // address) drops through to the single throw at the end, the same one a refused request
    // reaches.
    if (r.status == 200) {
        const Json body = lenientBody(r);
        const auto it = body.is_object() ? body.find("url") : body.end();
        if (body.is_object() && it != body.end() && it->is_string()) {
            const QUrl address(json::text(*it).trimmed(), QUrl::StrictMode);
            // A relative address is valid to QUrl, so validity alone is not enough: "/help" passes
            // isValid but has no scheme, and is refused here.
            if (address.isValid() && !address.scheme().isEmpty()) co_return address;
        }
    }
    throw ApiException(t("errorServer"));
}

QCoro::Task<QByteArray> HttpPelarvindeApi::exportMe(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/export"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errExportDl"));
    // The raw bytes are handed on without being parsed, so the caller gets the export just as it
    // arrived.
    co_return r.body;
}

QCoro::Task<MediaExportJobView> HttpPelarvindeApi::startMediaExport(QString accessToken) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/exports/media"), std::move(accessToken),
                                               QByteArrayLiteral("{}"));
    // 200 and 202 are read alike: either way the body describes a job, which the caller gets as a
    // view.
    if (r.status == 200 || r.status == 202)
        co_return MediaExportJobView::fromJson(json::parse(r.jsonBytes()));
    if (r.status == 409) throw ApiException(t("mediaExportBusy"), r.status);
    // The limit has its own exception type because its details come from the body. A 429 whose
    // body is no object ends as a JsonReadError instead, so callers can meet three kinds of
    // exception from this method.
    if (r.status == 429) {
        const Json body = json::parse(r.jsonBytes());
        if (!body.is_object()) throw JsonReadError("media export limit: expected an object");
        throw MediaExportLimitException::fromAnswer(body);
    }
    throw ApiException(t("mediaExportFailed"), r.status);
}

QCoro::Task<MediaExportState> HttpPelarvindeApi::listMediaExports(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/exports/media"), std::move(accessToken));
    // A failure is thrown and not shown as an empty state, so "no exports" can be relied on to
    // come from the service.
    if (r.status != 200) throw ApiException(t("mediaExportFailed"), r.status);
    co_return MediaExportState::fromJson(json::parse(r.jsonBytes()));
}

// The result is the answer's "email" field, with an empty text as the fallback. A 429 is tested
// first because it has a text of its own; the general refusal below would otherwise swallow it.
QCoro::Task<QString> HttpPelarvindeApi::requestDeleteCode(QString accessToken) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/delete-code"), std::move(accessToken));
    if (r.status == 429) throw ApiException(t("errAccountDeleteBusy"));
    if (r.status != 200) throw ApiException(t("errDeleteCodeSend"));
    co_return JsonFields(json::parse(r.jsonBytes()), "DeleteCode").textOr("email", {});
}

// The password and the fixed confirmation are sent on every call, the two codes only when there is
// something in them. The codes are treated differently: an e-mail code of " 123 " is sent as "123"
// and one of blanks is left out, while the MFA code is tested for emptiness only and sent
// untrimmed.
QCoro::Task<> HttpPelarvindeApi::deleteAccount(QString accessToken, std::optional<QString> emailCode,
                                               std::optional<QString> mfaCode, QString password) {
    Json body = {{"password", json::from(password)}, {"confirm", "DELETE"}};
    if (mfaCode && !mfaCode->isEmpty()) body["mfa_code"] = json::from(*mfaCode);
    const QString code = emailCode.value_or(QString()).trimmed();
    if (!code.isEmpty()) body["email_code"] = json::from(code);
    const HttpResponse r =
        co_await sendJson("DELETE", QStringLiteral("/me"), std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 204)
        throw ApiException(accountDeleteErrorMessage(r.status, r.jsonBytes()));
}

// Records the accepted version and builds a fresh session from the user object in the answer. The
// token is copied into the request, not moved, because it is needed again afterwards.
QCoro::Task<Session> HttpPelarvindeApi::acceptTerms(QString accessToken, qint64 termsVersion) {
    const Json body = {{"version", termsVersion}};
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/terms"), accessToken, json::dump(body));
    // A 409 gets its own text, so it has to be tested before the general refusal.
    if (r.status == 409) throw ApiException(t("errTermsUpdated"));
    if (r.status != 200) throw ApiException(t("errTermsSave"));
    const Json user = json::parse(r.jsonBytes());
    if (!user.is_object()) throw JsonReadError("terms: expected the user object");
    // The newest token the client holds, not a stale one the caller may have passed.
    const QString access = liveToken(accessToken);
    std::optional<QString> refresh;
    // An empty held token means there is none. It becomes an absent value, so the session does not
    // carry an empty refresh token as if it were one.
    if (!m_heldRefreshToken.isEmpty()) refresh = m_heldRefreshToken;
    co_return Session::fromUserJson(user, access, refresh);
}

// Nothing when the version could not be asked for. A user object without a usable version is
// different: the fallback handed to the reader is 1.
QCoro::Task<std::optional<qint64>> HttpPelarvindeApi::currentTermsVersion(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me"), std::move(accessToken));
    if (r.status != 200) co_return std::nullopt;
    const Json user = json::parse(r.jsonBytes());
    if (!user.is_object()) co_return std::nullopt;
    co_return JsonFields(user, "Me").truncatedOr("terms_current_version", 1);
}

// Fire and forget: the status is not looked at and every exception ends here, so the caller learns
// nothing of a failure and needs no handler.
QCoro::Task<> HttpPelarvindeApi::pingActivity(QString accessToken) {
    const Json body = {{"area", "globe"}, {"platform", platform::platformId().toStdString()}};
    try {
        (void)co_await authedPost(QStringLiteral("/me/activity/heartbeat"), std::move(accessToken),
                                  json::dump(body));
    } catch (...) {
    }
}

QCoro::Task<QList<MilestoneShelfItem>> HttpPelarvindeApi::listMilestones(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/milestones"), std::move(accessToken));
    if (r.status != 200) co_return QList<MilestoneShelfItem>{};
    const Json answer = json::parse(r.jsonBytes());
    const JsonFields f(answer, "MilestoneShelf");
    // The same answer feeds two uses: unlocks are announced first, then the shelf is returned. A
    // refused request returns above, giving an empty list and announcing nothing.
    emitMilestoneUnlocks(answer);
    co_return f.records<MilestoneShelfItem>("items");
}
