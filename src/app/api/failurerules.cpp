/*
 * Picks the text a user sees for a refused answer. The service's "detail" is read from the body,
 * compared with known codes or searched for known phrases, and the matching copy key is
 * translated; without a match the status or a fallback decides. The order of the checks is the
 * order of precedence, so moving a rule can change the text for a detail that fits several. The
 * storage-full code is recognised both in a body and in the code of an ApiException.
 */
#include "api/failurerules.h"

#include "api/errortexts.h"
#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

Json parsedOrNull(const QByteArray &body) {
    return json::parseOrNull(body);
}

using l10n::t;

// The pointers refer to string literals, so a key returned by firstMatch stays valid after the
// list of rules is gone.
struct Rule {
    const char *piece; // in the lower-cased detail
    const char *key;
};

// The first rule whose piece the detail holds, else none.
const char *firstMatch(const QString &detail, std::initializer_list<Rule> rules) {
    // The search minds case, so callers must pass a lower-cased detail. When several pieces fit,
    // the earlier rule wins.
    for (const auto &rule : rules)
        if (detail.contains(QLatin1String(rule.piece))) return rule.key;
    return nullptr;
}

QString lowerDetail(const QByteArray &body) {
    return json::detail(body).toLower();
}

// Compared whole and with case, unlike the phrase rules.
const QString quotaCode = QStringLiteral("storage_quota_exceeded");

} // namespace

std::optional<QString> jsonDetailText(const QByteArray &body) {
    const Json parsed = parsedOrNull(body);
    if (!parsed.is_object()) return std::nullopt;
    const auto it = parsed.find("detail");
    // A "detail" that is a list or an object counts as no text here; validationCode is the one
    // that looks into an object.
    if (it == parsed.end() || !it->is_string()) return std::nullopt;
    const QString detail = json::text(*it).trimmed();
    if (detail.isEmpty()) return std::nullopt;
    return detail;
}

QString validationCode(const QByteArray &body) {
    const Json parsed = parsedOrNull(body);
    if (!parsed.is_object()) return {};
    const auto it = parsed.find("detail");
    if (it == parsed.end()) return {};
    // Returned as it stands, neither trimmed nor checked for blanks, so outboxRejectMessage trims
    // it itself.
    if (it->is_string()) return json::text(*it);
    if (it->is_object()) {
        // The code goes before the message. An empty code does not end the search: {"code": "",
        // "message": "full"} gives "full".
        for (const char *key : {"code", "message"}) {
            const auto v = it->find(key);
            if (v != it->end() && !v->is_null()) {
                const QString text = json::asText(*v);
                if (!text.isEmpty()) return text;
            }
        }
    }
    return {};
}

QString outboxRejectMessage(int status, const QByteArray &body, const QString &fallback) {
    const QString code = validationCode(body);
    if (code == quotaCode) return t("errQuota");
    // A substring search, so the field name is also found inside a longer text.
    if (code.toLower().contains(QLatin1String("buddy_ids"))) return t("outboxBuddyGone");
    const QString reason = code.trimmed();
    // These two standard texts say no more than the status does. A 404 with "Not found" and the
    // fallback "Save failed" gives "Save failed (HTTP 404)".
    if (!reason.isEmpty() && reason != QLatin1String("Not found") &&
        reason != QLatin1String("Internal Server Error"))
        return UiCopy::t(
            QStringLiteral("outboxRejectedReason"),
            {{QStringLiteral("reason"), reason}, {QStringLiteral("status"), QString::number(status)}});
    return fallback + QStringLiteral(" (HTTP ") + QString::number(status) + QLatin1Char(')');
}

QString quotaRuleMessage(const QByteArray &body, const QString &fallback) {
    return validationCode(body) == quotaCode ? t("errQuota") : fallback;
}

bool isStorageQuotaError(const std::exception &error) {
    const auto *api = dynamic_cast<const ApiException *>(&error);
    return api && api->code == quotaCode;
}

bool isStorageQuotaError(const std::exception_ptr &error) {
    // Rethrowing a null pointer is undefined, so no error is answered here as "not a quota error".
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isStorageQuotaError(e);
    } catch (...) {
        return false;
    }
}

QString waitRuleMessage(const HttpResponse &response, qint64 defaultSeconds) {
    return rateLimitWaitMessage(retryAfterSeconds(response).value_or(defaultSeconds));
}

std::optional<QString> turnstileErrorMessage(int status, const QByteArray &body) {
    if (status != 400 && status != 403) return std::nullopt;
    const QString detail = json::detail(body);
    // Both texts are matched exactly. Any other 400 or 403 gives none, which leaves the wording to
    // the caller.
    if (detail == QLatin1String("Turnstile required")) return t("errTurnstileRequired");
    if (detail == QLatin1String("Turnstile verification failed")) return t("errTurnstileFailed");
    return std::nullopt;
}

QString registerErrorMessage(int status, const QByteArray &body) {
    const QString detail = lowerDetail(body);
    // The phrases go before the status, so a 409 that complains about a common password still gets
    // the password text.
    if (const char *key = firstMatch(
            detail,
            {{"at least 10", "errPasswordShort"}, {"common", "errPasswordCommon"}, {"terms", "errTerms"}}))
        return t(key);
    if (status == 409 || detail.contains(QLatin1String("could not create"))) return t("errRegisterConflict");
    if (status == 422) return t("errRegister422");
    return t("errRegister");
}

// The status plays no part: a detail that fits no rule reads as an invalid reset.
QString passwordResetError(int, const QByteArray &body) {
    const QString detail = lowerDetail(body);
    const char *key =
        firstMatch(detail, {{"at least 10", "errPasswordShort"}, {"common", "errPasswordCommon"}});
    return t(key ? key : "errResetInvalid");
}

QString passwordChangeError(const QByteArray &body) {
    const QString detail = lowerDetail(body);
    const char *key = firstMatch(detail, {{"current password", "errCurrentPassword"},
                                          {"at least 10", "errPasswordShort"},
                                          {"common", "errPasswordCommon"}});
    return t(key ? key : "errPasswordChange");
}

QString emailChangeError(int status, const QByteArray &body) {
    const QString detail = lowerDetail(body);
    // Checked before the status, so a 429 with a known phrase keeps the specific text and does not
    // become the wait text.
    if (const char *key = firstMatch(detail, {{"current password", "errCurrentPassword"},
                                              {"already in use", "errEmailInUse"},
                                              {"already your email", "snackEmailUnchanged"},
                                              {"valid email", "errValidEmail"}}))
        return t(key);
    return t(status == 429 ? "errEmailWait" : "errEmailChange");
}

QString accountDeleteErrorMessage(int status, const QByteArray &body) {
    // Decided before the body is read, the other way round from emailChangeError.
    if (status == 429) return t("errAccountDeleteBusy");
    // Kept in its own case because it may be shown below; the rules get a lower-cased copy.
    const QString detail = jsonDetailText(body).value_or(QString());
    if (const char *key = firstMatch(detail.toLower(), {{"current password", "errCurrentPassword"},
                                                        {"type delete", "snackTypeDelete"},
                                                        {"code from the email", "errDeleteCodeRequired"},
                                                        {"delete code", "errDeleteCodeWrong"},
                                                        {"mfa", "errMfaCode"}}))
        return t(key);
    // A server failure without a text gets the general wording. Any other status without a text
    // names itself, such as "HTTP 400".
    if (detail.isEmpty() && status >= 500) return t("errAccountDelete");
    const QString reason = detail.isEmpty() ? QStringLiteral("HTTP ") + QString::number(status) : detail;
    return UiCopy::t(QStringLiteral("errAccountDeleteReason"), {{QStringLiteral("reason"), reason}});
}

// The text is looked up when the answer is refused, so callers pass the key and not a translation.
void requireNoContent(const HttpResponse &response, const char *key) {
    if (response.status != 200 && response.status != 204) throw ApiException(t(key));
}
