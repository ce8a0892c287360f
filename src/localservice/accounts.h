#pragma once

#include "http.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace localservice {

class Service;

QByteArray randomBytes(int count);
// Random bytes as URL-safe Base64 without padding.
QString randomToken(int bytes = 32);
// A mailed code: letters only, since the client reads any text holding exactly six
// digits as a six-digit code and would keep only those digits of a longer token.
QString mailToken(int length = 24);
// The form in which tokens and codes are stored: never the token itself.
QString tokenHash(const QString &token);
QString newId();

struct PasswordHash {
    QByteArray hash;
    QByteArray salt;
    int rounds = 0;
};
PasswordHash hashPassword(const QString &password);
bool verifyPassword(const QString &password, const PasswordHash &stored);
// The refusal text of a password that may not be set, or none.
std::optional<QString> passwordProblem(const QString &password);

// Time-based one-time codes: RFC 6238 with SHA-1, 30 s steps and 6 digits.
QString base32Encode(const QByteArray &bytes);
QByteArray base32Decode(const QString &text);
QString totpCode(const QByteArray &secret, qint64 step);
// The step of a code that matches within one step of now, later than `lastStep`.
std::optional<qint64> acceptTotp(const QByteArray &secret, const QString &code, qint64 nowMs,
                                 qint64 lastStep);

// Sessions: a 15-minute access token and a refresh token that is replaced by every
// refresh. Tokens are stored as hashes.
struct Tokens {
    QString access;
    QString refresh;
};
Tokens openSession(Service &service, const QString &userId);
struct Signed {
    QString userId;
    QString sessionId;
};
std::optional<Signed> authenticate(Service &service, const QByteArray &authorization);
void revokeSession(Service &service, const QString &sessionId);

// The account's user object, as sign-in answers and GET /me carry it.
Json userJson(Service &service, const QString &userId);
Json signInAnswer(Service &service, const QString &userId, const Tokens &tokens);
Json profileJson(Service &service, const QString &userId);

QString createUser(Service &service, const QString &email, const QString &password, bool verified);
// Makes a one-time mail code of the kind and "mails" it.
void mailCode(Service &service, const QString &userId, const QString &email, const QString &kind);
// The account whose unused, unexpired code of that kind this is; the code is used up.
std::optional<QString> consumeMailCode(Service &service, const QString &token, const QString &kind);

bool looksLikeEmail(const QString &text);

// Two accounts joined by an accepted buddy link, either way round.
bool linkedAccounts(Service &service, const QString &a, const QString &b);

} // namespace localservice
