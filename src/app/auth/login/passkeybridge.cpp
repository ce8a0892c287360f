/*
 * Translates the service's passkey options into the request JSON for the platform, runs the
 * ceremony and rebuilds its answer as the credential to send back. Login and registration take the
 * same path: a request builder, runCeremony, then a result builder. The builders pick fields by
 * name and check their types instead of passing objects through. Bad options and failed ceremonies
 * leave as ApiException with a text for the user. DesktopSignInCeremonies offers both flows and
 * the provider sign-in to the client, once installOn has attached it.
 */
#include "auth/login/passkeybridge.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "auth/login/attemptrace.h"
#include "auth/login/providersignin.h"
#include "l10n/uicopy.h"
#include "platform/passkeys.h"
#include "platform/platformservices.h"

#include <QObject>

namespace {

// A missing key and a value that is not a string both give an empty string, so callers cannot tell
// them from an empty text.
QString textAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? json::text(*it) : QString();
}

// `kind` is one of Json's own type tests. A value that fails it leaves the key out of `to`
// altogether: a timeout given as the string "60000" is not copied when an integer is asked for.
void copyIf(const Json &from, Json &to, const char *key, bool (Json::*kind)() const noexcept) {
    const auto it = from.find(key);
    if (it != from.end() && ((*it).*kind)()) to[key] = *it;
}

Json credentialList(const Json &options, const char *key) {
    Json list = Json::array();
    const auto it = options.find(key);
    // A missing or malformed list counts as an empty one, which the callers treat differently:
    // login leaves it out, registration sends it.
    if (it == options.end() || !it->is_array()) return list;
    for (const Json &entry : *it) {
        // Entries that are not objects are skipped, and the others keep only the three fields
        // below: [{"id": "A", "x": 1}, 5] becomes [{"id": "A"}].
        if (!entry.is_object()) continue;
        Json credential = Json::object();
        copyIf(entry, credential, "type", &Json::is_string);
        copyIf(entry, credential, "id", &Json::is_string);
        copyIf(entry, credential, "transports", &Json::is_array);
        list.push_back(std::move(credential));
    }
    return list;
}

void copyPrfSalt(const Json &options, Json &request) {
    const auto ext = options.find("extensions");
    if (ext == options.end() || !ext->is_object()) return;
    const auto prf = ext->find("prf");
    if (prf == ext->end() || !prf->is_object()) return;
    const auto eval = prf->find("eval");
    if (eval == prf->end() || !eval->is_object()) return;
    // Only `first` is carried over; a second salt or any other extension in the options does not
    // reach the platform. Every level above was checked to be an object, so a partial structure
    // simply adds no extension.
    const QString first = textAt(*eval, "first");
    if (!first.isEmpty()) request["extensions"] = {{"prf", {{"eval", {{"first", json::from(first)}}}}}};
}

Json objectOf(const QString &text) {
    Json value = json::parseOrNull(text.toUtf8());
    // Catches a null from the parser as well as valid JSON of another kind, so the result builders
    // can rely on getting an object. runCeremony turns the throw into the general failure text.
    if (!value.is_object()) throw std::runtime_error("passkey answer is not an object");
    return value;
}

// Copy keys, not finished texts; they are translated when the failure happens. The text for a slow
// ceremony is shared by login and registration and so is not here.
struct CeremonyTexts {
    const char *cancelled;
    const char *failed;
};

// Runs one platform ceremony within the limit and sorts its failures into the user's texts.
[[nodiscard]] QCoro::Task<Json> runCeremony(bool login, Json request, CeremonyTexts texts) {
    try {
        platform::Passkeys &passkeys = platform::passkeys();
        const QString requestText = QString::fromUtf8(json::dump(request));
        auto ceremony = login ? passkeys.authenticate(requestText) : passkeys.registerCredential(requestText);
        // Raced against the time limit only, with no cancel signal; the sign-in page races its own
        // signal around the whole ceremony.
        const platform::Passkeys::Result result =
            co_await raceAttempt(std::move(ceremony), nullptr, passkeyCeremonyLimitMs);
        // Tested before `ok`, so that a prompt the user dismissed is told as a cancel and not as a
        // failure.
        if (result.cancelled) throw ApiException(l10n::t(texts.cancelled));
        if (!result.ok) {
            // The platform's own timeout gets the same text as the limit raced above.
            if (result.timedOut) throw ApiException(l10n::t("errPasskeySlow"));
            throw ApiException(l10n::t(texts.failed));
        }
        co_return objectOf(result.credentialJson);
    } catch (const ApiException &) {
        // Already holds the user's text; without this clause the catch-all below would replace a
        // cancel or timeout with the general failure.
        throw;
    } catch (const SignInStepTimedOut &) {
        throw ApiException(l10n::t("errPasskeySlow"));
    } catch (...) {
        throw ApiException(l10n::t(texts.failed));
    }
}

} // namespace

Json passkeyLoginRequest(const Json &options) {
    if (!options.is_object()) throw std::runtime_error("passkey options are not an object");
    Json request = {{"challenge", json::from(textAt(options, "challenge"))},
                    {"rpId", json::from(textAt(options, "rpId"))}};
    copyIf(options, request, "timeout", &Json::is_number_integer);
    copyIf(options, request, "userVerification", &Json::is_string);
    const Json allowed = credentialList(options, "allowCredentials");
    // An empty list is left out, so the request does not narrow the choice to particular
    // credentials.
    if (!allowed.empty()) request["allowCredentials"] = allowed;
    copyPrfSalt(options, request);
    // Set here in every case; a mediation value in the options is not read.
    request["mediation"] = "optional";
    return request;
}

Json passkeyLoginResult(const Json &assertion) {
    const Json none = Json::object();
    const auto responseAt = assertion.find("response");
    // Both branches are lvalues, so `response` binds without a copy; `none` must be a named local
    // that lives as long as the reference.
    const Json &response = responseAt != assertion.end() && responseAt->is_object() ? *responseAt : none;
    Json out = {{"clientDataJSON", json::from(textAt(response, "clientDataJSON"))},
                {"authenticatorData", json::from(textAt(response, "authenticatorData"))},
                {"signature", json::from(textAt(response, "signature"))}};
    const QString userHandle = textAt(response, "userHandle");
    // Left out when empty, unlike the three fields above, which are sent even as empty strings.
    if (!userHandle.isEmpty()) out["userHandle"] = json::from(userHandle);
    const QString id = textAt(assertion, "id");
    const QString rawId = textAt(assertion, "rawId");
    // `id` stands in for a missing rawId: an assertion with only id "abc" gives "abc" in both. The
    // extension results are left empty whatever the assertion carries, so a PRF output does not
    // travel with the credential.
    return {{"id", json::from(id)},
            {"rawId", json::from(rawId.isEmpty() ? id : rawId)},
            {"type", "public-key"},
            {"response", std::move(out)},
            {"clientExtensionResults", Json::object()}};
}

Json passkeyRegisterRequest(const Json &options) {
    if (!options.is_object()) throw std::runtime_error("passkey options are not an object");
    const auto rp = options.find("rp");
    const auto user = options.find("user");
    // Both must be objects before they are dereferenced below; performPasskeyRegister turns the
    // throw into its failure text. Missing strings inside them do not throw but become empty.
    if (rp == options.end() || !rp->is_object() || user == options.end() || !user->is_object())
        throw std::runtime_error("passkey creation options need \"rp\" and \"user\" objects");
    Json request = {
        {"challenge", json::from(textAt(options, "challenge"))},
        {"rp", {{"id", json::from(textAt(*rp, "id"))}, {"name", json::from(textAt(*rp, "name"))}}},
        {"user",
         {{"id", json::from(textAt(*user, "id"))},
          {"name", json::from(textAt(*user, "name"))},
          {"displayName", json::from(textAt(*user, "displayName"))}}}};
    const auto params = options.find("pubKeyCredParams");
    // Without an array the key stays absent, while an array without usable entries is sent as an
    // empty one.
    if (params != options.end() && params->is_array()) {
        Json list = Json::array();
        for (const Json &p : *params) {
            if (!p.is_object()) continue;
            Json entry = Json::object();
            copyIf(p, entry, "type", &Json::is_string);
            copyIf(p, entry, "alg", &Json::is_number_integer);
            list.push_back(std::move(entry));
        }
        request["pubKeyCredParams"] = std::move(list);
    }
    request["excludeCredentials"] = credentialList(options, "excludeCredentials");
    const auto selection = options.find("authenticatorSelection");
    if (selection != options.end() && selection->is_object()) {
        Json s = Json::object();
        copyIf(*selection, s, "authenticatorAttachment", &Json::is_string);
        copyIf(*selection, s, "residentKey", &Json::is_string);
        const auto resident = selection->find("requireResidentKey");
        // True only for a real boolean true. The type is tested first because get<bool>() throws
        // on a value of another kind.
        s["requireResidentKey"] =
            resident != selection->end() && resident->is_boolean() && resident->get<bool>();
        // The "preferred" default applies only inside a given authenticatorSelection; without that
        // object the whole block is left out.
        const QString verification = textAt(*selection, "userVerification");
        s["userVerification"] =
            json::from(verification.isEmpty() ? QStringLiteral("preferred") : verification);
        request["authenticatorSelection"] = std::move(s);
    }
    copyIf(options, request, "timeout", &Json::is_number_integer);
    copyIf(options, request, "attestation", &Json::is_string);
    copyPrfSalt(options, request);
    return request;
}

Json passkeyRegisterResult(const Json &attestation) {
    const Json none = Json::object();
    const auto responseAt = attestation.find("response");
    const Json &response = responseAt != attestation.end() && responseAt->is_object() ? *responseAt : none;
    Json out = {{"clientDataJSON", json::from(textAt(response, "clientDataJSON"))},
                {"attestationObject", json::from(textAt(response, "attestationObject"))}};
    const auto transports = response.find("transports");
    // An empty list is treated like a missing one and not sent.
    if (transports != response.end() && transports->is_array() && !transports->empty())
        out["transports"] = *transports;
    bool prf = false;
    const auto ext = attestation.find("clientExtensionResults");
    if (ext != attestation.end() && ext->is_object()) prf = ext->contains("prf");
    const QString id = textAt(attestation, "id");
    const QString rawId = textAt(attestation, "rawId");
    return {{"id", json::from(id)},
            {"rawId", json::from(rawId.isEmpty() ? id : rawId)},
            {"type", "public-key"},
            {"response", std::move(out)},
            {"clientExtensionResults", prf ? Json{{"prf", {{"enabled", true}}}} : Json::object()}};
}

QCoro::Task<Json> performPasskeyLogin(Json options) {
    Json request;
    try {
        // The builder runs outside runCeremony, so its exceptions need their own translation here;
        // otherwise a plain runtime_error would reach the caller.
        request = passkeyLoginRequest(options);
    } catch (...) {
        throw ApiException(l10n::t("errPasskeyFail"));
    }
    const Json assertion =
        co_await runCeremony(true, std::move(request), CeremonyTexts{"errLoginCancelled", "errPasskeyFail"});
    co_return passkeyLoginResult(assertion);
}

// Takes the options by value, so that they live in the coroutine's frame and not in a caller that
// may be gone before it resumes.
QCoro::Task<Json> performPasskeyRegister(Json options) {
    Json request;
    try {
        request = passkeyRegisterRequest(options);
    } catch (...) {
        throw ApiException(l10n::t("errPasskeyRegisterFail"));
    }
    const Json attestation = co_await runCeremony(
        false, std::move(request), CeremonyTexts{"errPasskeyRegisterCancelled", "errPasskeyRegisterFail"});
    co_return passkeyRegisterResult(attestation);
}

QCoro::Task<Json> DesktopSignInCeremonies::performPasskeyLogin(Json options) {
    // The :: is needed: the unqualified name would find this method first and recurse without end.
    co_return co_await ::performPasskeyLogin(std::move(options));
}

QCoro::Task<Json> DesktopSignInCeremonies::performPasskeyRegister(Json options) {
    co_return co_await ::performPasskeyRegister(std::move(options));
}

QCoro::Task<Session> DesktopSignInCeremonies::providerSignIn(HttpPelarvindeApi &api, QString provider,
                                                             std::optional<QString> accessToken,
                                                             CancelSignal *cancelled,
                                                             std::optional<QString> mfaCode) {
    co_return co_await oidcLoopbackLogin(api, provider, accessToken, cancelled, mfaCode);
}

namespace {
// Lives as a child of the client's lifetime object, so the client never points past it.
class CeremoniesHolder final : public QObject {
public:
    explicit CeremoniesHolder(QObject *parent)
        : QObject(parent) {}
    DesktopSignInCeremonies ceremonies;
};
} // namespace

void DesktopSignInCeremonies::installOn(HttpPelarvindeApi &api) {
    // A repeated call does nothing, so each new sign-in page may call this on the same client, and
    // ceremonies set beforehand are kept.
    if (api.ceremonies) return;
    // Owned by its QObject parent, hence no delete here; the client itself holds only a plain
    // pointer into the holder.
    auto *holder = new CeremoniesHolder(api.lifetime());
    api.ceremonies = &holder->ceremonies;
}
