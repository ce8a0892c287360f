// Deleting the signed-in account: the mailed deletion code and the deletion itself, which
// takes every record of the account with it.
#include "accounts.h"
#include "fields.h"
#include "media.h"
#include "router.h"
#include "service.h"

#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// A code of the authenticator app, or an unused recovery code, of the account.
bool deletionSecondFactorOk(Service &s, const QString &userId, const QByteArray &secret, qint64 lastStep,
                            const QString &code) {
    if (const auto step = acceptTotp(secret, code, Service::now(), lastStep)) {
        s.store().exec(QStringLiteral("UPDATE users SET mfa_last_step = ? WHERE id = ?"), {*step, userId});
        return true;
    }
    return s.store().exec(
               QStringLiteral("UPDATE recovery_codes SET used_at = ? WHERE user_id = ? AND code_hash = ?"
                              " AND used_at IS NULL"),
               {Service::now(), userId, tokenHash(code.trimmed().toLower())}) == 1;
}

Reply requestDeletionCode(Call &c) {
    const QString email = c.service.store()
                              .value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {c.userId})
                              .toString();
    mailCode(c.service, c.userId, email, QStringLiteral("delete"));
    return Reply::json(200, Json{{"email", email.toStdString()}});
}

Reply deleteAccount(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    if (f.optText("confirm", 32).value_or(QString()) != QLatin1String("DELETE"))
        throw HttpError(400, QStringLiteral("Type DELETE to confirm"));
    const QString password = f.optText("password", 256).value_or(QString());
    const auto r = c.service.store().row(
        QStringLiteral("SELECT password_hash, password_salt, password_rounds, mfa_enabled, mfa_secret, "
                       "mfa_last_step FROM users WHERE id = ?"),
        {c.userId});
    if (!r) notFound();
    const PasswordHash stored{(*r)[0].toByteArray(), (*r)[1].toByteArray(), (*r)[2].toInt()};
    if (stored.hash.isEmpty()) {
        const QString code = f.optText("email_code", 64).value_or(QString()).trimmed();
        if (code.isEmpty()) throw HttpError(400, QStringLiteral("Enter the code from the email"));
        if (consumeMailCode(c.service, code, QStringLiteral("delete")) != c.userId)
            throw HttpError(400, QStringLiteral("The delete code is wrong or has expired"));
    } else if (!verifyPassword(password, stored)) {
        throw HttpError(400, QStringLiteral("Current password is wrong"));
    }
    if ((*r)[3].toBool()) {
        const QString code = f.optText("mfa_code", 64).value_or(QString());
        if (code.trimmed().isEmpty() ||
            !deletionSecondFactorOk(c.service, c.userId, base32Decode((*r)[4].toString()),
                                    (*r)[5].toLongLong(), code))
            throw HttpError(400, QStringLiteral("Invalid MFA code"));
    }
    QStringList media;
    for (const Row &m :
         c.service.store().rows(QStringLiteral("SELECT id FROM media WHERE user_id = ?"), {c.userId}))
        media << m[0].toString();
    // The account's records go with it (the tables cascade from the user), then its files.
    c.service.store().exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {c.userId});
    for (const QString &id : media)
        removeMediaFiles(c.service, id);
    return Reply::empty(204);
}

} // namespace

void addAccountDeletionRoutes(Router &r) {
    r.add("POST", QStringLiteral("/me/delete-code"), requestDeletionCode);
    r.add("DELETE", QStringLiteral("/me"), deleteAccount);
}

} // namespace localservice
