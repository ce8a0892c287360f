// Accounts and sessions: registration, password and mail sign-in, refresh, sign-out,
// the mailed codes and the second factor.
#include "accounts.h"
#include "fields.h"
#include "joins.h"
#include "router.h"
#include "service.h"

#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Options for the routes reached before sign-in. A handler that reads c.userId or c.sessionId must
// be added without them, as addAuthRoutes does for sign-out and the mfa routes.
const RouteOptions open{false, 16 * 1024};

// A copy of one users row, filled by accountBy. Handlers decide on this copy, so after a write or
// a deferred step it still shows the row as it was when read.
struct Account {
    QString id;
    QString email;
    PasswordHash password;
    bool verified = false;
    bool disabled = false;
    bool mfa = false;
    QByteArray mfaSecret;
    qint64 mfaLastStep = 0;
};

// Reads an account by one column. A column name cannot be bound like a value, so it goes into the
// statement text: pass a literal, as the callers here do with "email" and "id". The value is
// bound. No match gives nullopt, which the caller has to handle.
std::optional<Account> accountBy(Service &s, const char *column, const QString &value) {
    const auto r = s.store().row(
        QStringLiteral(
            "SELECT id, email, password_hash, password_salt, password_rounds, email_verified, disabled,"
            " mfa_enabled, mfa_secret, mfa_last_step FROM users WHERE %1 = ?")
            .arg(QString::fromLatin1(column)),
        {value});
    if (!r) return std::nullopt;
    Account a;
    a.id = (*r)[0].toString();
    a.email = (*r)[1].toString();
    a.password = {(*r)[2].toByteArray(), (*r)[3].toByteArray(), (*r)[4].toInt()};
    a.verified = (*r)[5].toBool();
    a.disabled = (*r)[6].toBool();
    a.mfa = (*r)[7].toBool();
    a.mfaSecret = openSecret(s, (*r)[8].toString());
    a.mfaLastStep = (*r)[9].toLongLong();
    return a;
}

// Wrong codes shown with one mailed link before it is void.
constexpr int linkCodeFailureLimit = 3;

// The common end of password and mail sign-in. It opens a session without checking anything, so
// the disabled and second factor checks must be done before it is called.
Reply signedIn(Service &s, const QString &userId) {
    return Reply::json(200, signInAnswer(s, userId, openSession(s, userId)));
}

Reply challenge(Call &) {
    // Only what this service can do is offered.
    return Reply::json(
        200, Json{{"magic_link", true}, {"google", false}, {"microsoft", false}, {"passkeys", false}});
}

// A taken address answers as a free one does, and the hash is made either way, so the
// answer tells nobody whether the address has an account.
Reply registerAccount(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString email = f.text("email", 254).trimmed();
    const QString password = f.text("password", 256);
    // A missing version counts as 0, which the check below refuses, so leaving the field out is
    // the same as not accepting.
    const qint64 terms = f.optInteger("terms_version", 0, 1000).value_or(0);
    const auto locale =
        f.optWord("locale", {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                             QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("system")});
    const QString joinToken = f.optText("join_token", 500).value_or(QString()).trimmed();
    if (!looksLikeEmail(email)) throw HttpError(422, QStringLiteral("Enter a valid email address"));
    if (const auto problem = passwordProblem(password)) throw HttpError(400, *problem);
    if (terms < 1) throw HttpError(400, QStringLiteral("The terms must be accepted"));
    if (auto refusal = c.service.hashingRefusal(c.request, email)) return *refusal;
    // Filled by the first lambda and read by the second, so both share one object. Neither
    // captures c, which is just a reference here; they copy the values they need and take the
    // service by pointer.
    auto hash = std::make_shared<PasswordHash>();
    const int rounds = c.service.config().passwordRounds;
    Service *service = &c.service;
    return deferTo([hash, password, rounds] { *hash = hashPassword(password, rounds); },
                   [service, hash, email, locale, joinToken] {
                       Store &db = service->store();
                       db.write([&] {
                           // This return leaves the write, not the handler: nothing is stored or
                           // mailed, and the 201 below is sent as for a new account. The lookup
                           // comes after hashing because the address can be taken meanwhile.
                           if (db.row(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {email})) return;
                           const QString id = createUserWithHash(*service, email, *hash, false);
                           if (locale)
                               db.exec(QStringLiteral("UPDATE users SET locale = ? WHERE id = ?"), {*locale, id});
                           // The join token is set aside until the address is confirmed;
                           // verifyEmail and consumeMagic then call takeUpPendingJoin.
                           keepJoinForConfirmation(*service, id, joinToken);
                           mailCode(*service, id, email, QStringLiteral("verify"));
                       });
                       return Reply::json(201, Json{{"detail", "Check your mail to confirm the address"}});
                   },
                   WorkLane::hashing);
}

struct LoginCheck {
    bool passwordOk = false;
    std::optional<PasswordHash> rehashed; // the password under today's round count
};

// The second half of login, run once the password has been checked. The order matters: the
// password is judged first, so the answers about a disabled, unconfirmed or two-factor account go
// only to someone who knows the password. An unknown address and a wrong password get the same
// 401.
Reply finishLogin(Service &s, const Request &request, const QString &email, const std::optional<Account> &a,
                  const LoginCheck &check, const QString &code) {
    if (!a || !check.passwordOk) {
        s.noteLoginFailure(request, email);
        throw HttpError(401, QStringLiteral("Invalid email or password"));
    }
    if (check.rehashed)
        s.store().exec(
            QStringLiteral(
                "UPDATE users SET password_hash = ?, password_salt = ?, password_rounds = ? WHERE id = ?"),
            {check.rehashed->hash, check.rehashed->salt, check.rehashed->rounds, a->id});
    if (a->disabled) throw HttpError(403, QStringLiteral("Account is disabled"));
    if (!a->verified) throw HttpError(403, QStringLiteral("Email verification required"));
    if (a->mfa) {
        // A missing code is a prompt, not a wrong guess: no failure is noted, and the client can
        // send the same sign-in again with mfa_code.
        if (code.isEmpty()) throw HttpError(403, QStringLiteral("MFA required"));
        if (!checkSecondFactor(s, a->id, code)) {
            s.noteLoginFailure(request, email);
            throw HttpError(401, QStringLiteral("Invalid MFA code"));
        }
    }
    // Cleared only after the last factor has passed. Clearing after the password alone would wipe
    // the count of wrong codes at each new attempt.
    s.clearLoginFailures(request, email);
    return signedIn(s, a->id);
}

Reply login(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString email = f.text("email", 254).trimmed();
    const QString password = f.text("password", 256);
    const QString code = f.optText("mfa_code", 64).value_or(QString());
    qint64 wait = 0;
    if (c.service.loginBlocked(c.request, email, &wait))
        return Reply::json(429, Json{{"detail", "Too many sign-in attempts"}, {"retry_after_s", wait}});
    if (auto refusal = c.service.hashingRefusal(c.request, email)) return *refusal;
    const int rounds = c.service.config().passwordRounds;
    const std::optional<Account> a = accountBy(c.service, "email", email);
    // An unknown address goes through a password check too, against absentAccountHash for the
    // configured rounds, so both cases take the same path. finishLogin then refuses it because the
    // account is empty, whatever the check said.
    const PasswordHash stored = a ? a->password : absentAccountHash(rounds);
    auto check = std::make_shared<LoginCheck>();
    Service *service = &c.service;
    const Request request = c.request;
    return deferTo(
        [check, password, stored, rounds] {
            check->passwordOk = verifyPassword(password, stored);
            // The plain password is at hand here, so an older hash can be brought up to date. With
            // 200000 rounds configured, a hash stored at 100000 is renewed, while one stored at
            // 300000 is left as it is.
            if (check->passwordOk && stored.rounds < rounds) check->rehashed = hashPassword(password, rounds);
        },
        [service, request, email, a, check, code] { return finishLogin(*service, request, email, a, *check, code); },
        WorkLane::hashing);
}

// Trades a refresh token for a new pair in the same session. The old row is marked used rather
// than deleted, which is how a second showing is recognised. Refusals are kept in refused and
// thrown after the write, so the write that ends a session finishes normally.
Reply refresh(Call &c) {
    const Json body = c.body();
    const QString token = Fields(body).text("refresh_token", 200);
    Service &s = c.service;
    Store &db = s.store();
    std::optional<Json> answer;
    std::optional<QString> refused;
    db.write([&] {
        const auto r =
            db.row(QStringLiteral("SELECT r.session_id, r.expires_at, r.used_at, s.revoked_at, s.user_id,"
                                  " u.disabled FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id"
                                  " JOIN users u ON u.id = s.user_id WHERE r.token_hash = ?"),
                   {tokenHash(token)});
        // An unknown or expired token, a revoked session and a disabled account share one answer,
        // and are tested before reuse. Once a chain is ended below, its newest refresh token is
        // stopped here as well, through revoked_at.
        if (!r || (*r)[1].toLongLong() <= Service::now() || !(*r)[3].isNull() || (*r)[5].toBool()) {
            refused = QStringLiteral("Invalid refresh token");
            return;
        }
        const QString session = (*r)[0].toString();
        if (!(*r)[2].isNull()) {
            // A replaced token shown again: whoever holds the chain, it is ended.
            db.exec(QStringLiteral("UPDATE sessions SET revoked_at = ? WHERE id = ?"),
                    {Service::now(), session});
            // The revoked session stops further refreshing at the check above; access tokens
            // already handed out are rows of their own and have to be removed too.
            db.exec(QStringLiteral("DELETE FROM access_tokens WHERE session_id = ?"), {session});
            refused = QStringLiteral("Refresh token was already used");
            return;
        }
        const Tokens t{QStringLiteral("pla_") + randomToken(), QStringLiteral("plr_") + randomToken()};
        db.exec(QStringLiteral("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?"),
                {Service::now(), tokenHash(token)});
        // Only hashes are stored; the plain tokens leave in the answer. The settings are in
        // seconds and the stored times in milliseconds: a refreshTtlS of 3600 puts expires_at
        // 3600000 after now.
        db.exec(QStringLiteral(
                    "INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
                {tokenHash(t.refresh), session, Service::now() + s.config().refreshTtlS * 1000});
        db.exec(QStringLiteral("INSERT INTO access_tokens VALUES (?, ?, ?)"),
                {tokenHash(t.access), session, Service::now() + s.config().accessTtlS * 1000});
        answer = signInAnswer(s, (*r)[4].toString(), t);
    });
    if (refused) throw HttpError(401, *refused);
    return Reply::json(200, *answer);
}

Reply logout(Call &c) {
    revokeSession(c.service, c.sessionId);
    return Reply::empty(204);
}

// Answers alike whether or not the address has an account.
Reply requestMail(Call &c, const QString &kind) {
    const Json body = c.body();
    const QString email = Fields(body).text("email", 254).trimmed();
    const auto a = accountBy(c.service, "email", email);
    // A verify mail goes out only while the address is unconfirmed. Magic and reset mails also go
    // to an unconfirmed address, and completing either one confirms it. A disabled account gets no
    // mail.
    const bool wanted = a && !a->disabled && (kind != QLatin1String("verify") || !a->verified);
    if (wanted) c.service.store().write([&] { mailCode(c.service, a->id, a->email, kind); });
    return Reply::empty(204);
}

Reply consumeMagic(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString token = f.text("token", 200);
    const QString code = f.optText("mfa_code", 64).value_or(QString());
    Service &s = c.service;
    // The second factor is asked for before the link is used up.
    const auto owner =
        s.store().row(QStringLiteral("SELECT user_id FROM mail_codes WHERE code_hash = ? AND kind ="
                                     " 'magic' AND used_at IS NULL AND expires_at > ?"),
                      {tokenHash(token), Service::now()});
    if (!owner) throw HttpError(400, QStringLiteral("Invalid or expired link"));
    const auto a = accountBy(s, "id", (*owner)[0].toString());
    if (!a) throw HttpError(400, QStringLiteral("Invalid or expired link"));
    if (a->disabled) throw HttpError(403, QStringLiteral("Account is disabled"));
    if (a->mfa) {
        // Asking for the code leaves the link and its failure count untouched, so the same link
        // can be sent again with mfa_code.
        if (code.isEmpty()) throw HttpError(403, QStringLiteral("MFA required"));
        // In the update below both assignments see the count from before it. With a limit of 3,
        // the first two wrong codes leave failures at 1 and 2; the third finds 2 + 1 >= 3 and sets
        // used_at, after which the lookup above no longer finds the link.
        if (!checkSecondFactor(s, a->id, code)) {
            // A link tried with a few wrong codes is used up: guessing needs new links.
            s.store().exec(QStringLiteral("UPDATE mail_codes SET failures = failures + 1,"
                                          " used_at = CASE WHEN failures + 1 >= ? THEN ? ELSE used_at END"
                                          " WHERE code_hash = ?"),
                           {linkCodeFailureLimit, Service::now(), tokenHash(token)});
            throw HttpError(401, QStringLiteral("Invalid MFA code"));
        }
    }
    // The lookup above used nothing up; this does. The result is tested again because another
    // request may have used the link in between.
    if (!consumeMailCode(s, token, QStringLiteral("magic")))
        throw HttpError(400, QStringLiteral("Invalid or expired link"));
    // Following the link proves the address.
    s.store().exec(QStringLiteral("UPDATE users SET email_verified = 1 WHERE id = ?"), {a->id});
    takeUpPendingJoin(s, a->id);
    return signedIn(s, a->id);
}

// Confirms the address of a new account, or makes a changed address the account's own.
Reply verifyEmail(Call &c) {
    const Json body = c.body();
    const QString token = Fields(body).text("token", 200);
    Store &db = c.service.store();
    // Read before the code is consumed, because the query asks for used_at IS NULL and would find
    // nothing afterwards.
    const auto code = db.row(QStringLiteral("SELECT email FROM mail_codes WHERE code_hash = ? AND kind = 'verify'"
                                            " AND used_at IS NULL AND expires_at > ?"),
                             {tokenHash(token), Service::now()});
    std::optional<QString> user;
    db.write([&] {
        user = consumeMailCode(c.service, token, QStringLiteral("verify"));
        if (!user) return;
        // An address stored with the code means a change of address, and that address becomes the
        // account's. Without one, the present address is confirmed and nothing else changes.
        const QString address = code ? (*code)[0].toString() : QString();
        if (address.isEmpty()) {
            db.exec(QStringLiteral("UPDATE users SET email_verified = 1 WHERE id = ?"), {*user});
            return;
        }
        // Another account may have taken the address since the code was mailed. The account's own
        // row is left out, so confirming an address it already has is no clash.
        if (db.row(QStringLiteral("SELECT 1 FROM users WHERE email = ? AND id <> ?"), {address, *user}))
            throw HttpError(400, QStringLiteral("This email address is already in use"));
        db.exec(QStringLiteral("UPDATE users SET email = ?, pending_email = NULL, email_verified = 1 WHERE id = ?"),
                {address, *user});
    });
    if (!user) throw HttpError(400, QStringLiteral("Invalid or expired confirmation link"));
    takeUpPendingJoin(c.service, *user);
    return Reply::json(200, Json{{"email_verified", true}});
}

Reply confirmReset(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString token = f.text("token", 200);
    const QString password = f.text("password", 256);
    if (const auto problem = passwordProblem(password)) throw HttpError(400, *problem);
    Store &db = c.service.store();
    // A first look that uses nothing up, so an invalid link is refused before any hashing. The
    // password was judged even earlier, so a refused one does not cost the link.
    if (!db.row(QStringLiteral("SELECT 1 FROM mail_codes WHERE code_hash = ? AND kind = 'reset' AND used_at IS NULL"
                               " AND expires_at > ?"),
                {tokenHash(token), Service::now()}))
        throw HttpError(400, QStringLiteral("Invalid or expired reset link"));
    auto hash = std::make_shared<PasswordHash>();
    const int rounds = c.service.config().passwordRounds;
    Service *service = &c.service;
    return deferTo([hash, password, rounds] { *hash = hashPassword(password, rounds); },
                   [service, hash, token] {
                       Store &db = service->store();
                       db.write([&] {
                           // The link can be used by another request while the hash is being made,
                           // so this step, not the earlier look, decides.
                           const auto user = consumeMailCode(*service, token, QStringLiteral("reset"));
                           if (!user) throw HttpError(400, QStringLiteral("Invalid or expired reset link"));
                           db.exec(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?,"
                                                  " password_rounds = ?, email_verified = 1 WHERE id = ?"),
                                   {hash->hash, hash->salt, hash->rounds, *user});
                           // Whoever knew the old password is signed out everywhere.
                           db.exec(QStringLiteral("UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND"
                                                  " revoked_at IS NULL"),
                                   {Service::now(), *user});
                       });
                       return Reply::empty(204);
                   },
                   WorkLane::hashing);
}

// Stores a new key but leaves mfa_enabled alone, so sign-in asks for no code until confirmMfa has
// accepted one. Calling this again before then replaces the key, and an app set up with the
// earlier one no longer matches.
Reply setupMfa(Call &c) {
    const auto a = accountBy(c.service, "id", c.userId);
    if (!a) notFound();
    if (a->mfa) throw HttpError(409, QStringLiteral("Two-factor sign-in is already on"));
    // 20 bytes are 160 bits, which base32 writes as 160 / 5 = 32 characters. The sealed bytes go
    // to the database, the text to the client.
    const QByteArray raw = randomBytes(20);
    const QString secret = base32Encode(raw);
    c.service.store().exec(QStringLiteral("UPDATE users SET mfa_secret = ? WHERE id = ?"),
                           {sealSecret(c.service, raw), c.userId});
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("secret"), secret);
    q.addQueryItem(QStringLiteral("issuer"), QStringLiteral("Pelarvinde"));
    q.addQueryItem(QStringLiteral("algorithm"), QStringLiteral("SHA1"));
    q.addQueryItem(QStringLiteral("digits"), QStringLiteral("6"));
    q.addQueryItem(QStringLiteral("period"), QStringLiteral("30"));
    // The colon and the @ stay unencoded, since the colon separates the issuer from the account
    // name in the label.
    const QString label =
        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Pelarvinde:") + a->email, "@:"));
    return Reply::json(200, Json{{"secret", secret.toStdString()},
                                 {"otpauth_url", (QStringLiteral("otpauth://totp/") + label +
                                                  QLatin1Char('?') + q.toString(QUrl::FullyEncoded))
                                                     .toStdString()}});
}

Reply confirmMfa(Call &c) {
    const Json body = c.body();
    const QString code = Fields(body).text("code", 64);
    const auto a = accountBy(c.service, "id", c.userId);
    if (!a) notFound();
    if (a->mfa) throw HttpError(409, QStringLiteral("Two-factor sign-in is already on"));
    // A code made with the stored key shows that the client has it. The accepted step is saved
    // together with mfa_enabled and comes back through accountBy as mfaLastStep.
    const auto step = acceptTotp(a->mfaSecret, code, Service::now(), a->mfaLastStep);
    if (!step) throw HttpError(400, QStringLiteral("Invalid MFA code"));
    Json codes = Json::array();
    Store &db = c.service.store();
    db.write([&] {
        db.exec(QStringLiteral("UPDATE users SET mfa_enabled = 1, mfa_last_step = ?, mfa_failures = 0 WHERE id = ?"),
                {*step, c.userId});
        for (const QString &recovery : newRecoveryCodes(c.service, c.userId))
            codes.push_back(recovery.toStdString());
    });
    return Reply::json(200, Json{{"recovery_codes", codes}});
}

// Being signed in is not enough to turn the second factor off: the password is verified first, in
// the hashing lane, and then a code is checked. The recovery codes go with the key, and confirmMfa
// makes new ones.
Reply disableMfa(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    const QString password = f.text("password", 256);
    const QString code = f.text("code", 64);
    const auto a = accountBy(c.service, "id", c.userId);
    if (!a) notFound();
    if (!a->mfa) throw HttpError(409, QStringLiteral("Two-factor sign-in is off"));
    auto ok = std::make_shared<bool>(false);
    const PasswordHash stored = a->password;
    Service *service = &c.service;
    const QString userId = c.userId;
    return deferTo([ok, password, stored] { *ok = verifyPassword(password, stored); },
                   [service, ok, userId, code] {
                       if (!*ok) throw HttpError(400, QStringLiteral("Current password is wrong"));
                       if (!checkSecondFactor(*service, userId, code))
                           throw HttpError(400, QStringLiteral("Invalid MFA code"));
                       Store &db = service->store();
                       db.write([&] {
                           db.exec(QStringLiteral("UPDATE users SET mfa_enabled = 0, mfa_secret = NULL WHERE id = ?"),
                                   {userId});
                           db.exec(QStringLiteral("DELETE FROM recovery_codes WHERE user_id = ?"), {userId});
                       });
                       return Reply::empty(204);
                   },
                   WorkLane::hashing);
}

} // namespace

// The three mail requests share requestMail and differ in the kind they pass. These words must
// match what the other end looks for: "magic" in consumeMagic, "verify" in verifyEmail and "reset"
// in confirmReset.
void addAuthRoutes(Router &r) {
    r.add("GET", QStringLiteral("/auth/challenge"), challenge, open);
    r.add("POST", QStringLiteral("/auth/register"), registerAccount, open);
    r.add("POST", QStringLiteral("/auth/login"), login, open);
    r.add("POST", QStringLiteral("/auth/refresh"), refresh, open);
    r.add("POST", QStringLiteral("/auth/logout"), logout);
    r.add(
        "POST", QStringLiteral("/auth/magic-link/request"),
        [](Call &c) { return requestMail(c, QStringLiteral("magic")); }, open);
    r.add("POST", QStringLiteral("/auth/magic-link/consume"), consumeMagic, open);
    r.add("POST", QStringLiteral("/auth/verify-email"), verifyEmail, open);
    r.add(
        "POST", QStringLiteral("/auth/verify-email/resend"),
        [](Call &c) { return requestMail(c, QStringLiteral("verify")); }, open);
    r.add(
        "POST", QStringLiteral("/auth/password-reset/request"),
        [](Call &c) { return requestMail(c, QStringLiteral("reset")); }, open);
    r.add("POST", QStringLiteral("/auth/password-reset/confirm"), confirmReset, open);
    r.add("POST", QStringLiteral("/auth/mfa/setup"), setupMfa);
    r.add("POST", QStringLiteral("/auth/mfa/confirm"), confirmMfa);
    r.add("POST", QStringLiteral("/auth/mfa/disable"), disableMfa);
}

} // namespace localservice
