// More of the signed-in account: changing its e-mail address (confirmed by a code mailed
// to the new one), a short-lived link into the help pages, and removing sign-in methods.
#include "accounts.h"
#include "fields.h"
#include "router.h"
#include "service.h"

#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

constexpr qint64 helpAccessTtlMs = 10 * 60 * 1000;

// The account keeps its confirmed address until the code mailed to the new one is
// followed; only then does the new one count, for signing in as for invitations. An
// address another account holds is answered as a free one, as a registration is, and gets
// no code: the mail, not the answer, decides.
Reply changeEmailAddress(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString email = f.text("email", 254).trimmed();
    const QString password = f.optText("current_password", 256).value_or(QString());
    if (!looksLikeEmail(email)) throw HttpError(400, QStringLiteral("Enter a valid email address"));
    Store &db = c.service.store();
    const auto r = db.row(
        QStringLiteral("SELECT email, password_hash, password_salt, password_rounds FROM users WHERE id = ?"),
        {c.userId});
    if (!r) notFound();
    const PasswordHash stored{(*r)[1].toByteArray(), (*r)[2].toByteArray(), (*r)[3].toInt()};
    if ((*r)[0].toString().compare(email, Qt::CaseInsensitive) == 0)
        throw HttpError(400, QStringLiteral("This is already your email address"));
    auto ok = std::make_shared<bool>(stored.hash.isEmpty());
    Service *service = &c.service;
    const QString userId = c.userId;
    return deferTo(
        [ok, password, stored] {
            if (!stored.hash.isEmpty()) *ok = verifyPassword(password, stored);
        },
        [service, ok, userId, email] {
            if (!*ok) throw HttpError(400, QStringLiteral("Current password is wrong"));
            Store &db = service->store();
            db.write([&] {
                const bool taken =
                    db.row(QStringLiteral("SELECT 1 FROM users WHERE email = ? COLLATE NOCASE AND id <> ?"),
                           {email, userId})
                        .has_value();
                db.exec(QStringLiteral("UPDATE users SET pending_email = ? WHERE id = ?"), {email, userId});
                // Only the newest code confirms a change.
                db.exec(QStringLiteral("DELETE FROM mail_codes WHERE user_id = ? AND kind = 'verify' AND"
                                       " email IS NOT NULL AND used_at IS NULL"),
                        {userId});
                if (!taken) mailCode(*service, userId, email, QStringLiteral("verify"), true);
            });
            return Reply::json(200,
                               Json{{"user", userJson(*service, userId)}, {"pending_email", email.toStdString()}});
        },
        WorkLane::hashing);
}

Reply mintHelpLink(Call &c) {
    const QString lang = c.request.queryValue(QStringLiteral("lang")).trimmed().left(8);
    const QString token = randomToken(24);
    c.service.store().exec(
        QStringLiteral(
            "INSERT INTO mail_codes (code_hash, user_id, kind, expires_at) VALUES (?, ?, 'help', ?)"),
        {tokenHash(token), c.userId, Service::now() + helpAccessTtlMs});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("access"), token);
    if (!lang.isEmpty()) query.addQueryItem(QStringLiteral("lang"), lang);
    const QString url =
        Service::baseUrl(c.request) + QStringLiteral("/help?") + query.toString(QUrl::FullyEncoded);
    return Reply::json(200, Json{{"url", url.toStdString()}});
}

// The page the help link opens, once, within its time.
Reply helpPage(Call &c) {
    const auto user =
        consumeMailCode(c.service, c.request.queryValue(QStringLiteral("access")), QStringLiteral("help"));
    if (!user) return Reply::detail(404, QStringLiteral("Not found"));
    return Reply::bytes(
        QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Pelarvinde help"
                          "</title></head><body><h1>Pelarvinde help</h1><p>This local service has no "
                          "help desk; the application's README describes what it does.</p></body></html>"),
        "text/html; charset=utf-8");
}

// This service signs in with passwords, mailed links and authenticator codes only: an
// account has no linked identities or passkeys to remove.
Reply removeSignInMethod(Call &) {
    return Reply::detail(404, QStringLiteral("Not found"));
}

} // namespace

void addAccountOpsRoutes(Router &r) {
    r.add("POST", QStringLiteral("/me/email"), changeEmailAddress);
    r.add("POST", QStringLiteral("/me/help-access"), mintHelpLink);
    r.add("GET", QStringLiteral("/help"), helpPage, {false});
    r.add("DELETE", QStringLiteral("/me/auth-methods/oidc/{provider}"), removeSignInMethod);
    r.add("DELETE", QStringLiteral("/me/auth-methods/passkeys/{passkey}"), removeSignInMethod);
}

} // namespace localservice
