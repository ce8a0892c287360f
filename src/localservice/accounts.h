#pragma once

#include "http.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace localservice {

class Service;

// What an account may store, media and dives together.
constexpr qint64 storageLimitBytes = 5LL * 1024 * 1024 * 1024;

QByteArray randomBytes(int count);
// Random bytes as URL-safe Base64 without padding.
QString randomToken(int bytes = 32);
// A token for a mailed link that is never typed: letters only, since the client reads
// any text holding exactly six digits as a six-digit code and keeps only those digits.
QString mailToken(int length = 24);
// The code of a sign-in, confirmation or reset mail: six digits, as the code fields ask.
QString newMailCode();
// The form in which tokens and codes are stored: never the token itself.
QString tokenHash(const QString &token);
QString newId();

struct PasswordHash {
    QByteArray hash;
    QByteArray salt;
    int rounds = 0;
};
// PBKDF2-SHA256. Slow on purpose: call it off the event loop where a client waits.
PasswordHash hashPassword(const QString &password, int rounds);
bool verifyPassword(const QString &password, const PasswordHash &stored);
// A hash no password matches, checked instead of a missing account's so that an answer
// takes as long whether or not the address has one.
PasswordHash absentAccountHash(int rounds);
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
QString createUserWithHash(Service &service, const QString &email, const PasswordHash &hash, bool verified);
// Makes a one-time mail code of the kind and "mails" it. A code that confirms a new
// address names it; following it makes it the account's address.
void mailCode(Service &service, const QString &userId, const QString &email, const QString &kind,
              bool confirmsAddress = false);
// The account whose unused, unexpired code of that kind this is; the code is used up.
std::optional<QString> consumeMailCode(Service &service, const QString &token, const QString &kind);

bool looksLikeEmail(const QString &text);

// A code of the account's authenticator app (each used once) or one of its recovery codes.
// Wrong ones are counted per account whatever the path; after a few within a quarter hour
// every path refuses codes with 429 for a while.
bool checkSecondFactor(Service &service, const QString &userId, const QString &code);
// Ten fresh recovery codes for the account, replacing its old ones; stored salted.
QStringList newRecoveryCodes(Service &service, const QString &userId);

// Authenticator secrets are kept sealed with the key file of the data folder, so the
// database file alone does not give them away.
QString sealSecret(Service &service, const QByteArray &secret);
QByteArray openSecret(Service &service, const QString &stored);

// Drops access tokens past their time, used and expired refresh tokens and mail codes.
void purgeSpentTokens(Service &service);

// Two accounts joined by an accepted buddy link, either way round.
bool linkedAccounts(Service &service, const QString &a, const QString &b);

} // namespace localservice
