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

// Mails the code that deleteAccount asks of an account without a password. The address comes from
// the stored user, not from the request.
Reply requestDeletionCode(Call &c) {
    const QString email = c.service.store()
                              .value(QStringLiteral("SELECT email FROM users WHERE id = ?"), {c.userId})
                              .toString();
    mailCode(c.service, c.userId, email, QStringLiteral("delete"));
    return Reply::json(200, Json{{"email", email.toStdString()}});
}

// Shared end of both proofs in deleteAccount, the mailed code and the password. Nothing is deleted
// until the second factor holds. A blank code is refused before checkSecondFactor, so it does not
// count as a wrong attempt.
Reply finishDeletion(Service &s, const QString &userId, bool mfa, const QString &mfaCode) {
    if (mfa && (mfaCode.trimmed().isEmpty() || !checkSecondFactor(s, userId, mfaCode)))
        throw HttpError(400, QStringLiteral("Invalid MFA code"));
    // The ids are read first, because the cascade takes the media rows with the user and the files
    // could then no longer be found.
    QStringList media;
    for (const Row &m : s.store().rows(QStringLiteral("SELECT id FROM media WHERE user_id = ?"), {userId}))
        media << m[0].toString();
    // The account's records go with it (the tables cascade from the user), then its files.
    s.store().exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {userId});
    for (const QString &id : media)
        removeMediaFiles(s, id);
    return Reply::empty(204);
}

Reply deleteAccount(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    if (f.optText("confirm", 32).value_or(QString()) != QLatin1String("DELETE"))
        throw HttpError(400, QStringLiteral("Type DELETE to confirm"));
    const QString password = f.optText("password", 256).value_or(QString());
    const QString mfaCode = f.optText("mfa_code", 64).value_or(QString());
    const auto r = c.service.store().row(
        QStringLiteral("SELECT password_hash, password_salt, password_rounds, mfa_enabled FROM users WHERE id = ?"),
        {c.userId});
    if (!r) notFound();
    const PasswordHash stored{(*r)[0].toByteArray(), (*r)[1].toByteArray(), (*r)[2].toInt()};
    const bool mfa = (*r)[3].toBool();
    // An account without a password hash proves itself by the mailed code; the others go through
    // the hashing lane below.
    if (stored.hash.isEmpty()) {
        const QString code = f.optText("email_code", 64).value_or(QString()).trimmed();
        if (code.isEmpty()) throw HttpError(400, QStringLiteral("Enter the code from the email"));
        // consumeMailCode gives the code's owner or nothing; nothing and another account's id both
        // differ from c.userId and are refused.
        if (consumeMailCode(c.service, code, QStringLiteral("delete")) != c.userId)
            throw HttpError(400, QStringLiteral("The delete code is wrong or has expired"));
        return finishDeletion(c.service, c.userId, mfa, mfaCode);
    }
    // Carries the result from the hashing step to the one that answers. The lambdas hold copies
    // and a Service pointer, not c, so they do not depend on the Call once this handler has
    // returned.
    auto ok = std::make_shared<bool>(false);
    Service *service = &c.service;
    const QString userId = c.userId;
    return deferTo([ok, password, stored] { *ok = verifyPassword(password, stored); },
                   [service, ok, userId, mfa, mfaCode] {
                       if (!*ok) throw HttpError(400, QStringLiteral("Current password is wrong"));
                       return finishDeletion(*service, userId, mfa, mfaCode);
                   },
                   WorkLane::hashing);
}

} // namespace

void addAccountDeletionRoutes(Router &r) {
    r.add("POST", QStringLiteral("/me/delete-code"), requestDeletionCode);
    r.add("DELETE", QStringLiteral("/me"), deleteAccount);
}

} // namespace localservice
