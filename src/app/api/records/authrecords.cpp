#include "api/records/authrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

#include <QDebug>
#include <QUrl>

namespace {

// True unless the value is JSON false.
bool unlessFalse(const JsonFields &f, const char *key) {
    const Json *v = f.find(key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

} // namespace

AuthChallenge AuthChallenge::fromJson(const Json &json) {
    JsonFields f(json, "AuthChallenge");
    AuthChallenge c;
    c.magicLink = unlessFalse(f, "magic_link");
    c.google = unlessFalse(f, "google");
    c.microsoft = f.trueOnly("microsoft");
    c.passkeys = unlessFalse(f, "passkeys");
    f.checkText("turnstile_site_key");
    return c;
}

AuthMethodIdentity AuthMethodIdentity::fromJson(const Json &json) {
    JsonFields f(json, "AuthMethodIdentity");
    AuthMethodIdentity i;
    i.provider = f.requiredText("provider");
    (void)f.instant("created_at");
    return i;
}

PasskeyMethod PasskeyMethod::fromJson(const Json &json) {
    JsonFields f(json, "PasskeyMethod");
    PasskeyMethod p;
    p.id = f.requiredText("id");
    p.name = f.textOr("name", QStringLiteral("Passkey"));
    (void)f.instant("last_used_at");
    return p;
}

AuthMethods AuthMethods::fromJson(const Json &json) {
    JsonFields f(json, "AuthMethods");
    AuthMethods m;
    m.password = f.trueOnly("password");
    m.identities = f.recordsEach<AuthMethodIdentity>("identities");
    m.passkeys = f.records<PasskeyMethod>("passkeys");
    return m;
}

OidcStart OidcStart::fromJson(const Json &json) {
    JsonFields f(json, "OidcStart");
    return {f.requiredText("authorization_url"), f.requiredText("state")};
}

OidcPending OidcPending::fromJson(const Json &json) {
    JsonFields f(json, "OidcPending");
    // Blank texts read as none, but a value that is no text at all is a wrong answer.
    f.checkText("ticket");
    f.checkText("error");
    return {f.trimmed("ticket"), f.trimmed("error")};
}

MfaSetup MfaSetup::fromJson(const Json &json) {
    JsonFields f(json, "MfaSetup");
    MfaSetup m;
    m.secret = f.textOr("secret", {});
    m.otpauthUrl = f.textOr("otpauth_url", {});
    m.qrPng = f.text("qr_png");
    return m;
}

EmailChange EmailChange::fromJson(const Json &json, const QString &requested) {
    JsonFields answer(json, "EmailChange");
    const Json *userObject = answer.objectOrNull("user");
    JsonFields user(userObject ? *userObject : json, "EmailChange.user");
    EmailChange c;
    c.email = user.textOr("email", requested);
    c.emailVerified = user.trueOnly("email_verified");
    c.pendingEmail = answer.textOr("pending_email", requested);
    c.verificationToken = answer.nonEmptyTextLenient("verification_token");
    if (!c.verificationToken) answer.checkText("verification_token");
    return c;
}

JoinAccept JoinAccept::fromJson(const Json &json) {
    JsonFields f(json, "JoinAccept");
    JoinAccept j;
    if (auto name = f.text("peer_display_name"))
        j.peerDisplayName = *name;
    else
        j.peerDisplayName = UiCopy::t(QStringLiteral("diver"));
    j.groupId = f.text("group_id");
    j.groupName = f.text("group_name");
    for (const char *key : {"peer_user_id", "validation_id", "dive_id", "role"})
        f.checkText(key);
    return j;
}

JoinMint JoinMint::fromJson(const Json &json) {
    JsonFields f(json, "JoinMint");
    JoinMint m;
    m.id = f.textOr("id", {});
    m.url = f.textOr("url", {});
    m.expiresAt =
        f.lenientInstant("expires_at").value_or(Instant::fromMsecs(platform::clock().nowMs(), true));
    for (const char *key : {"token", "intent", "host_first_name", "dive_id", "buddy_id", "group_id", "role"})
        f.checkText(key);
    return m;
}

ValidationQr ValidationQr::fromJson(const Json &json) {
    JsonFields f(json, "ValidationQr");
    ValidationQr q;
    q.url = f.textOr("url", {});
    q.pin = f.textOr("pin", {});
    q.liveExpiresAt = f.requiredInstant("live_expires_at");
    return q;
}

std::optional<QString> ValidationQr::liveToken() const {
    if (url.isEmpty()) return std::nullopt;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return std::nullopt;
    QString path = parsed.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.isEmpty()) return std::nullopt;
    // A trailing slash leaves an empty last segment, which gives none.
    const QString last = path.section(QLatin1Char('/'), -1).trimmed();
    if (last.isEmpty()) return std::nullopt;
    return last;
}

QDebug operator<<(QDebug debug, const MfaSetup &setup) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "MfaSetup(secret <masked>, qr " << (setup.qrPng ? "<set>" : "<none>") << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const EmailChange &change) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "EmailChange(pending " << change.pendingEmail << ", token "
                    << (change.verificationToken ? "<masked>" : "<none>") << ")";
    return debug;
}
