/*
 * Handles the credentials of accounts: password hashes, session tokens, mailed codes,
 * authenticator and recovery codes, and the JSON that describes a user. Tokens and codes are
 * stored as digests, while the authenticator secret, which totpCode needs back in plain, is
 * encrypted by sealSecret. A sign-in runs openSession, after which authenticate resolves the
 * access token of a request until it expires or revokeSession ends it. Mailed codes are made by
 * mailCode and spent once by consumeMailCode. openSession also sweeps out spent tokens when the
 * service says a purge is due.
 */
#include "accounts.h"

#include "fields.h"
#include "service.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUuid>
#include <cstring>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace localservice {

namespace {

constexpr int passwordBytes = 32;
// Wrong codes allowed before checkSecondFactor refuses to look at another; the window below runs
// from the latest failure.
constexpr int secondFactorFailureLimit = 5;
constexpr qint64 secondFactorWindowMs = 15 * 60 * 1000;
constexpr int recoveryCodeCount = 10;

// A letter's position is its 5-bit value: A is 0, Z is 25, 2 is 26 and 7 is 31.
const char base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// How long a spent or expired code is kept from being drawn again.
constexpr qint64 mailCodeMemoryMs = 7LL * 24 * 3600 * 1000;

// Lifetime in seconds, which mailCode turns into milliseconds. Kinds without a line of their own,
// such as verify and delete, last a day.
qint64 mailTtlS(const QString &kind) {
    if (kind == QLatin1String("magic")) return 15 * 60;
    if (kind == QLatin1String("reset")) return 60 * 60;
    return 24 * 3600;
}

// PBKDF2 with HMAC-SHA256 over the UTF-8 password. Returns an empty array when OpenSSL fails,
// which verifyPassword must not take for a match.
QByteArray derive(const QString &password, const QByteArray &salt, int rounds) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(passwordBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), passwordBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guess was right. Only a difference in length returns early.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Keeps an unset column apart from an empty text: NULL becomes JSON null, an empty string stays a
// string.
Json orNull(const QVariant &v) {
    return v.isNull() ? Json(nullptr) : Json(v.toString().toStdString());
}

} // namespace

// Draws from the system's generator, since salts, nonces, tokens and recovery codes all come from
// here.
QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = char(gen->bounded(256));
    return out;
}

// The URL-safe alphabet without padding lets a token stand in a link or header as it is. 24 bytes
// give 32 characters, 6 bits in each.
QString randomToken(int bytes) {
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Letters only, each equally likely. Byte 207 gives 207 % 52 = 51, the letter z, while 208 and
// above are dropped; the outer loop draws again until the length is reached.
QString mailToken(int length) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString out;
    while (out.size() < length) {
        for (const char b : randomBytes(length)) {
            const auto v = quint8(b);
            // 208 = 4 × 52: higher bytes would make some letters likelier than others.
            if (v < 208 && out.size() < length) out += QLatin1Char(letters[v % 52]);
        }
    }
    return out;
}

// Padded with zeros to six digits, so 42 becomes 000042.
QString newMailCode() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

// Unsalted on purpose of look-up: the same token must give the same digest, because the queries
// find rows by it. The hash covers the whole token, prefix included.
QString tokenHash(const QString &token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The rounds are kept beside the hash, so a later change of the configured number leaves existing
// passwords verifiable.
PasswordHash hashPassword(const QString &password, int rounds) {
    PasswordHash h;
    h.salt = randomBytes(16);
    h.rounds = rounds;
    h.hash = derive(password, h.salt, h.rounds);
    return h;
}

// The test for an empty hash refuses accounts without a password. It also keeps a failed derive,
// which is empty too, from comparing equal to an empty stored hash.
bool verifyPassword(const QString &password, const PasswordHash &stored) {
    if (stored.hash.isEmpty() || stored.rounds <= 0) return false;
    return sameBytes(derive(password, stored.salt, stored.rounds), stored.hash);
}

// Lets a caller run verifyPassword at full cost when there is no account, given the same rounds as
// a real one.
PasswordHash absentAccountHash(int rounds) {
    // Random, so that no password is known to match it.
    static const QByteArray hash = randomBytes(passwordBytes);
    // Static like the hash, so both are drawn once and stay the same until the process ends.
    static const QByteArray salt = randomBytes(16);
    return {hash, salt, rounds};
}

// Returns the reason for a refusal, or nothing when the password will do. Lengths count UTF-16
// units, so a character outside the basic plane counts as two.
std::optional<QString> passwordProblem(const QString &password) {
    if (password.size() < 10) return QStringLiteral("Password must be at least 10 characters");
    if (password.size() > 256) return QStringLiteral("Password is too long");
    static const QStringList common{
        QStringLiteral("1234567890"),       QStringLiteral("password123"), QStringLiteral("qwertyuiop"),
        QStringLiteral("passwordpassword"), QStringLiteral("0123456789"),  QStringLiteral("iloveyou123"),
        QStringLiteral("password1234"),     QStringLiteral("abcdefghij"),  QStringLiteral("welkom12345")};
    // The list is in lower case, so Password123 is refused as well.
    if (common.contains(password.toLower())) return QStringLiteral("Password is too common");
    return std::nullopt;
}

// Writes no = padding. The byte 0xFF gives 11111, which is 7, and leaves 111; shifted to 11100
// that is 28, the digit 4, so the result is 74.
QString base32Encode(const QByteArray &bytes) {
    QString out;
    int buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        // Bits already written stay in the upper part of the buffer; bits counts the unwritten
        // ones, and the mask with 31 cuts off the rest.
        while (bits >= 5) {
            out += QLatin1Char(base32Alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0) out += QLatin1Char(base32Alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

// Accepts either case and skips characters outside the alphabet, such as spaces, dashes and
// padding, instead of failing. Fewer than 8 bits left at the end are dropped: 74 holds 10 bits and
// gives the one byte 0xFF.
QByteArray base32Decode(const QString &text) {
    QByteArray out;
    int buffer = 0;
    int bits = 0;
    for (const QChar ch : text) {
        const char c = char(ch.toUpper().toLatin1());
        const char *at = std::strchr(base32Alphabet, c);
        // strchr also finds the terminating zero, so a zero character, which toLatin1 gives for
        // what Latin-1 lacks, needs its own test.
        if (!c || !at) continue;
        buffer = (buffer << 5) | int(at - base32Alphabet);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return out;
}

// The code of one 30-second step as authenticator apps compute it: HMAC-SHA1 over the step as 8
// bytes, cut down to six digits.
QString totpCode(const QByteArray &secret, qint64 step) {
    QByteArray counter(8, 0);
    // Filled from the end, because the counter is big-endian.
    for (int i = 7; i >= 0; --i) {
        counter[i] = char(step & 0xff);
        step >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, secret, QCryptographicHash::Sha1);
    // The low four bits of the last byte choose where to read, 0 to 15, so the four bytes end at
    // index 18 at most, within the 20 of SHA-1. The 0x7f below drops the top bit, which keeps the
    // number within 31 bits.
    const int offset = mac[mac.size() - 1] & 0x0f;
    const quint32 binary = (quint32(mac[offset] & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
                           (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1'000'000, 6, 10, QLatin1Char('0'));
}

// Returns the step whose code matched; the caller must store it and pass it back as lastStep, or
// the same code would work twice. An empty secret, as openSecret returns on failure, matches
// nothing.
std::optional<qint64> acceptTotp(const QByteArray &secret, const QString &code, qint64 nowMs,
                                 qint64 lastStep) {
    const QString typed = code.trimmed().remove(QLatin1Char(' '));
    if (typed.size() != 6 || secret.isEmpty()) return std::nullopt;
    const qint64 now = nowMs / 1000 / 30;
    // One step either way allows for a clock that is off. At 90,000 ms the step is 3, so 2, 3 and
    // 4 are tried; with lastStep 3 only 4 is left.
    for (qint64 step = now - 1; step <= now + 1; ++step)
        if (step > lastStep && sameBytes(totpCode(secret, step).toLatin1(), typed.toLatin1())) return step;
    return std::nullopt;
}

// Starts a session and returns its two tokens. Only their hashes are stored, so this return value
// is the one chance to pass them on.
Tokens openSession(Service &service, const QString &userId) {
    Store &db = service.store();
    if (service.purgeDue()) purgeSpentTokens(service);
    const qint64 now = Service::now();
    const QString session = newId();
    Tokens t{QStringLiteral("pla_") + randomToken(), QStringLiteral("plr_") + randomToken()};
    // One write, so that no session is left without its tokens when a later insert fails.
    db.write([&] {
        db.exec(QStringLiteral("INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)"),
                {session, userId, now});
        // Without a column list the values follow the table's column order: hash, session, expiry.
        // A new column in the table would break this line.
        db.exec(QStringLiteral("INSERT INTO access_tokens VALUES (?, ?, ?)"),
                {tokenHash(t.access), session, now + service.config().accessTtlS * 1000});
        db.exec(QStringLiteral(
                    "INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
                {tokenHash(t.refresh), session, now + service.config().refreshTtlS * 1000});
    });
    return t;
}

// Resolves a Bearer header to its user and session, or to nothing. Results are kept by the whole
// header, so repeated requests need neither a hash nor a query while the store is unchanged.
std::optional<Signed> authenticate(Service &service, const QByteArray &authorization) {
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const QString token = QString::fromLatin1(authorization.mid(7).trimmed());
    // Bounds the work on a header before hashing it; the tokens of openSession are far shorter
    // than 200.
    if (token.isEmpty() || token.size() > 200) return std::nullopt;
    const qint64 now = Service::now();
    // Any write may have revoked the session, disabled the account or dropped the token;
    // with none since the last look-up, only the expiry can have changed.
    const quint64 revision = service.store().revision();
    auto &kept = service.keptSessions();
    if (const auto it = kept.constFind(authorization);
        it != kept.cend() && it->revision == revision && now < it->expiresAt)
        return Signed{it->userId, it->sessionId};
    // The joins check the token's expiry, the session's revocation and the account's state
    // together, so one failing condition yields no row.
    const auto row = service.store().row(
        QStringLiteral(
            "SELECT s.user_id, s.id, a.expires_at FROM access_tokens a JOIN sessions s ON s.id = a.session_id"
            " JOIN users u ON u.id = s.user_id"
            " WHERE a.token_hash = ? AND a.expires_at > ? AND s.revoked_at IS NULL AND u.disabled = 0"),
        {tokenHash(token), now});
    if (!row) return std::nullopt;
    // Entries of past revisions or expired tokens are not removed one by one; emptying the table
    // at 64 bounds it and costs each live header one query.
    if (kept.size() >= 64) kept.clear();
    // Kept under the revision read before the query: a write that lands in between makes the entry
    // stale, not wrongly current.
    kept.insert(authorization, {revision, (*row)[2].toLongLong(), (*row)[0].toString(), (*row)[1].toString()});
    return Signed{(*row)[0].toString(), (*row)[1].toString()};
}

// Deleting the access tokens ends their use at once. The session row stays with its first
// revocation time, and purgeSpentTokens later drops the refresh tokens that belong to it.
void revokeSession(Service &service, const QString &sessionId) {
    Store &db = service.store();
    db.write([&] {
        db.exec(QStringLiteral("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"),
                {Service::now(), sessionId});
        db.exec(QStringLiteral("DELETE FROM access_tokens WHERE session_id = ?"), {sessionId});
    });
}

namespace {

// The switches of a real account.
Json accountFlags() {
    return Json{{"print_logbook", true},   {"dive_validation", true}, {"operators_directory", true},
                {"community_board", true}, {"groups", true},         {"celebrations", true}};
}

} // namespace

// The user as clients receive it, with the storage use worked out anew at each call. The row is
// read right after the test, so this relies on notFound not returning.
Json userJson(Service &service, const QString &userId) {
    const auto r = service.store().row(
        QStringLiteral("SELECT id, email, email_verified, mfa_enabled, first_name, last_name, display_name,"
                       " avatar_media_id, profile_public, terms_version FROM users WHERE id = ?"),
        {userId});
    if (!r) notFound();
    const qint64 media =
        service.store()
            .value(QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM media WHERE user_id = ?"),
                   {userId})
            .toLongLong();
    const qint64 dives =
        service.store().value(QStringLiteral("SELECT dive_count FROM users WHERE id = ?"), {userId}).toLongLong();
    // Records are not measured: each dive counts as a flat 2048 bytes, so 1000 dives add
    // 2,048,000.
    const qint64 db = dives * 2048;
    const qint64 used = media + db;
    // The remainder stops at zero when the account is over its limit. warn is true above 90 per
    // cent, compared in whole numbers: used times 10 against the limit times 9.
    Json storage = {{"used_bytes", used},
                    {"media_bytes", media},
                    {"db_bytes", db},
                    {"limit_bytes", storageLimitBytes},
                    {"remaining_bytes", std::max<qint64>(0, storageLimitBytes - used)},
                    {"warn", used * 10 > storageLimitBytes * 9}};
    return Json{{"id", (*r)[0].toString().toStdString()},
                {"email", (*r)[1].toString().toStdString()},
                {"email_verified", (*r)[2].toBool()},
                {"mfa_enabled", (*r)[3].toBool()},
                {"first_name", orNull((*r)[4])},
                {"last_name", orNull((*r)[5])},
                {"display_name", orNull((*r)[6])},
                {"avatar_media_id", orNull((*r)[7])},
                {"profile_public", (*r)[8].toBool()},
                {"flags", accountFlags()},
                {"terms_ok", (*r)[9].toLongLong() >= service.config().termsVersion},
                {"terms_current_version", service.config().termsVersion},
                {"storage", storage}};
}

// expires_in is in seconds, the unit of accessTtlS; openSession multiplies the same value by 1000
// for the stored expiry.
Json signInAnswer(Service &service, const QString &userId, const Tokens &tokens) {
    return Json{{"user", userJson(service, userId)},
                {"access_token", tokens.access.toStdString()},
                {"refresh_token", tokens.refresh.toStdString()},
                {"token_type", "bearer"},
                {"expires_in", service.config().accessTtlS}};
}

Json profileJson(Service &service, const QString &userId) {
    const auto r = service.store().row(
        QStringLiteral("SELECT first_name, last_name, display_name, avatar_media_id, profile_public, locale,"
                       " default_log_level FROM users WHERE id = ?"),
        {userId});
    if (!r) notFound();
    return Json{{"first_name", orNull((*r)[0])},
                {"last_name", orNull((*r)[1])},
                {"display_name", orNull((*r)[2])},
                {"avatar_media_id", orNull((*r)[3])},
                {"profile_public", (*r)[4].toBool()},
                {"locale", (*r)[5].toString().toStdString()},
                {"default_log_level", (*r)[6].toString().toStdString()}};
}

// Hashes the password on the calling thread. A caller that has made the hash elsewhere, as on a
// hashing lane, uses createUserWithHash instead.
QString createUser(Service &service, const QString &email, const QString &password, bool verified) {
    return createUserWithHash(service, email, hashPassword(password, service.config().passwordRounds),
                              verified);
}

// terms_version starts at 1, so userJson reports terms_ok for a new account only while the
// configured version is not above 1.
QString createUserWithHash(Service &service, const QString &email, const PasswordHash &h, bool verified) {
    const QString id = newId();
    service.store().exec(
        QStringLiteral(
            "INSERT INTO users (id, email, password_hash, password_salt, password_rounds, email_verified,"
            " terms_version, created_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
        {id, email.trimmed(), h.hash, h.salt, h.rounds, verified ? 1 : 0, Service::now()});
    return id;
}

// Stores a new code's hash and mails the code itself. With confirmsAddress the row also keeps the
// address, which marks a code that confirms a change; otherwise that column is NULL.
// changeEmailAddress calls this inside its own write, so Store::write has to allow nesting.
void mailCode(Service &service, const QString &userId, const QString &email, const QString &kind,
              bool confirmsAddress) {
    Store &db = service.store();
    const qint64 now = Service::now();
    QString code;
    db.write([&] {
        // Six digits are few: a code is not handed out again while anyone could still hold it.
        db.exec(QStringLiteral("DELETE FROM mail_codes WHERE expires_at < ?"),
                {now - mailCodeMemoryMs});
        // The draw is compared with codes of every user and kind, because consumeMailCode finds a
        // row by the code alone and reads the user from it. Looking and inserting share one write,
        // so no other code can take the number in between.
        do {
            code = newMailCode();
        } while (db.row(QStringLiteral("SELECT 1 FROM mail_codes WHERE code_hash = ?"), {tokenHash(code)}));
        db.exec(QStringLiteral(
                    "INSERT INTO mail_codes (code_hash, user_id, kind, expires_at, email) VALUES (?, ?, ?, ?, ?)"),
                {tokenHash(code), userId, kind, now + mailTtlS(kind) * 1000,
                 confirmsAddress ? QVariant(email.trimmed()) : QVariant(QMetaType(QMetaType::QString))});
    });
    // Sent after the row is written, so a failed insert mails nothing.
    service.mailbox().send(email, kind, code);
}

// Returns the user a code belongs to and marks it used. A wrong, expired, spent or differently
// purposed code all give nothing. A caller acting for a signed-in user must still compare the
// result with that user, as deleteAccount does.
std::optional<QString> consumeMailCode(Service &service, const QString &token, const QString &kind) {
    if (token.isEmpty() || token.size() > 200) return std::nullopt;
    Store &db = service.store();
    std::optional<QString> user;
    // Look-up and marking share one write, so that two requests with the same code cannot both
    // succeed.
    db.write([&] {
        const auto r = db.row(QStringLiteral("SELECT user_id FROM mail_codes WHERE code_hash = ? AND kind = ?"
                                             " AND used_at IS NULL AND expires_at > ?"),
                              {tokenHash(token), kind, Service::now()});
        if (!r) return;
        db.exec(QStringLiteral("UPDATE mail_codes SET used_at = ? WHERE code_hash = ?"),
                {Service::now(), tokenHash(token)});
        user = (*r)[0].toString();
    });
    return user;
}

// A rough check of form: one @ with something on both sides, no space, at most 254 characters. a@b
// passes; @b, a@ and a@b@c do not. It judges the trimmed text, so the caller has to trim what it
// stores.
bool looksLikeEmail(const QString &text) {
    const QString t = text.trimmed();
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    return t.size() <= 254 && at > 0 && at == t.lastIndexOf(QLatin1Char('@')) && at < t.size() - 1 &&
           !t.contains(QLatin1Char(' '));
}

// A link counts whichever side asked for it, which is why the pair is bound in both orders. An
// account is not linked with itself.
bool linkedAccounts(Service &service, const QString &a, const QString &b) {
    return a != b &&
           service.store().row(
               QStringLiteral("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND"
                              " ((from_user = ? AND to_user = ?) OR (from_user = ? AND to_user = ?))"),
               {a, b, b, a});
}

namespace {

// Case, dashes and spaces do not matter, so a code may be typed without its groups. The salt goes
// in as raw bytes, not as the hex text it is stored as.
QString recoveryDigest(const QByteArray &salt, const QString &code) {
    QString plain = code.trimmed().toLower();
    plain.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return QString::fromLatin1(
        QCryptographicHash::hash(salt + plain.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Tries the user's unused codes in turn: each has its own salt, stored as hex before the colon, so
// the digest cannot be looked up directly.
bool recoveryCodeOk(Service &s, const QString &userId, const QString &code) {
    for (const Row &r :
         s.store().rows(QStringLiteral("SELECT code_hash FROM recovery_codes WHERE user_id = ? AND used_at IS NULL"),
                        {userId})) {
        const QString stored = r[0].toString();
        const qsizetype colon = stored.indexOf(QLatin1Char(':'));
        // Codes of older runs are stored unsalted.
        const bool matches =
            colon < 0 ? stored == tokenHash(code.trimmed().toLower())
                      : recoveryDigest(QByteArray::fromHex(stored.left(colon).toLatin1()), code) == stored.mid(colon + 1);
        // The update repeats the used_at condition and must change exactly one row, so a code
        // spent since the query above is refused.
        if (matches)
            return s.store().exec(QStringLiteral("UPDATE recovery_codes SET used_at = ? WHERE user_id = ? AND"
                                                 " code_hash = ? AND used_at IS NULL"),
                                  {Service::now(), userId, stored}) == 1;
    }
    return false;
}

} // namespace

// Accepts an authenticator code or, failing that, a recovery code, and keeps the count of
// failures. An unknown user gives false; too many recent failures throw 429 before the code is
// looked at.
bool checkSecondFactor(Service &s, const QString &userId, const QString &code) {
    Store &db = s.store();
    const auto r = db.row(QStringLiteral("SELECT mfa_secret, mfa_last_step, mfa_failures, mfa_failed_at FROM users"
                                         " WHERE id = ?"),
                          {userId});
    if (!r) return false;
    const qint64 now = Service::now();
    // Each failure renews mfa_failed_at, so the window runs from the latest one. Attempts refused
    // below write nothing and do not lengthen the wait.
    const bool recent = !(*r)[3].isNull() && (*r)[3].toLongLong() > now - secondFactorWindowMs;
    if (recent && (*r)[2].toInt() >= secondFactorFailureLimit) {
        const qint64 wait = std::max<qint64>(1, ((*r)[3].toLongLong() + secondFactorWindowMs - now) / 1000);
        // Rounded up to whole minutes: 61 seconds give (61 + 59) / 60 = 2, and 1 second gives 1.
        throw HttpError(429, QStringLiteral("Too many wrong codes; try again in %1 minutes").arg((wait + 59) / 60));
    }
    bool ok = false;
    if (const auto step = acceptTotp(openSecret(s, (*r)[0].toString()), code, now, (*r)[1].toLongLong())) {
        // Storing the step is what stops acceptTotp from taking this code, or an earlier one,
        // again.
        db.exec(QStringLiteral("UPDATE users SET mfa_last_step = ? WHERE id = ?"), {*step, userId});
        ok = true;
    } else {
        ok = recoveryCodeOk(s, userId, code);
    }
    if (ok)
        db.exec(QStringLiteral("UPDATE users SET mfa_failures = 0, mfa_failed_at = NULL WHERE id = ?"), {userId});
    else
        db.exec(QStringLiteral("UPDATE users SET mfa_failures = ?, mfa_failed_at = ? WHERE id = ?"),
                {recent ? (*r)[2].toInt() + 1 : 1, now, userId});
    return ok;
}

// Replaces all earlier codes, used or not. The plain codes exist only in the returned list, since
// the table gets salted digests.
QStringList newRecoveryCodes(Service &s, const QString &userId) {
    Store &db = s.store();
    QStringList codes;
    db.write([&] {
        db.exec(QStringLiteral("DELETE FROM recovery_codes WHERE user_id = ?"), {userId});
        for (int i = 0; i < recoveryCodeCount; ++i) {
            // 80 bits each, in four groups that read aloud well.
            const QString raw = QString::fromLatin1(randomBytes(10).toHex());
            // Ten bytes are 20 hex digits, cut into four groups of five; recoveryDigest removes
            // the dashes again.
            const QString code = raw.mid(0, 5) + QLatin1Char('-') + raw.mid(5, 5) + QLatin1Char('-') +
                                 raw.mid(10, 5) + QLatin1Char('-') + raw.mid(15, 5);
            const QByteArray salt = randomBytes(16);
            db.exec(QStringLiteral("INSERT INTO recovery_codes (user_id, code_hash) VALUES (?, ?)"),
                    {userId, QString::fromLatin1(salt.toHex()) + QLatin1Char(':') + recoveryDigest(salt, code)});
            codes << code;
        }
    });
    return codes;
}

namespace {

constexpr int sealNonceBytes = 12;
constexpr int sealTagBytes = 16;
// Tells sealed secrets from Base32 text: the colon is outside that alphabet, so encoded text
// cannot begin like this.
const QLatin1String sealPrefix("s1:");

} // namespace

// Encrypts with AES-256-GCM under the service's key. The result is the prefix and the Base64 of
// nonce, ciphertext and tag: a 20-byte secret makes 12 + 20 + 16 = 48 bytes, or 64 characters.
// openSecret depends on this order.
QString sealSecret(Service &s, const QByteArray &secret) {
    const QByteArray key = s.secretKey();
    // GCM must not see a nonce twice under one key, so each call draws a new one and stores it
    // with the result.
    const QByteArray nonce = randomBytes(sealNonceBytes);
    QByteArray sealed(secret.size() + sealTagBytes, Qt::Uninitialized);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    // The chain stops at the first failure. The tag exists only after the final step, and is
    // written behind the ciphertext, which in GCM is as long as the secret.
    const bool ok =
        ctx && key.size() == 32 &&
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(sealed.data()), &written,
                          reinterpret_cast<const unsigned char *>(secret.constData()), int(secret.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(sealed.data()) + written, &last) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, sealTagBytes, sealed.data() + secret.size()) == 1;
    // Reached on success and failure alike, before the throw; freeing a null context does nothing.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) throw HttpError(500, QStringLiteral("Internal Server Error"));
    return sealPrefix + QString::fromLatin1((nonce + sealed).toBase64());
}

// Undoes sealSecret. Text that is too short, a key of the wrong length or a tag that does not
// match gives an empty array instead of an error, and acceptTotp refuses an empty secret.
QByteArray openSecret(Service &s, const QString &stored) {
    if (stored.isEmpty()) return {};
    // Secrets of older runs are stored as the Base32 text the app was shown.
    if (!stored.startsWith(sealPrefix)) return base32Decode(stored);
    const QByteArray bytes = QByteArray::fromBase64(stored.mid(sealPrefix.size()).toLatin1());
    // Shorter input cannot hold both nonce and tag, and the length of the body below would become
    // negative.
    if (bytes.size() < sealNonceBytes + sealTagBytes) return {};
    const QByteArray key = s.secretKey();
    const QByteArray nonce = bytes.left(sealNonceBytes);
    const QByteArray body = bytes.mid(sealNonceBytes, bytes.size() - sealNonceBytes - sealTagBytes);
    QByteArray tag = bytes.right(sealTagBytes);
    QByteArray out(body.size(), Qt::Uninitialized);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    // The tag has to be set before the final step, because that step is the one that checks it.
    const bool ok =
        ctx && key.size() == 32 &&
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(body.constData()), int(body.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, sealTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // The update has already written plaintext to out by the time the tag is checked, so a failed
    // check must discard it.
    return ok ? out : QByteArray();
}

void purgeSpentTokens(Service &s) {
    Store &db = s.store();
    const qint64 now = Service::now();
    db.write([&] {
        // authenticate refuses expired tokens by itself; this only keeps the table small.
        db.exec(QStringLiteral("DELETE FROM access_tokens WHERE expires_at <= ?"), {now});
        // A replaced refresh token is kept as long as an access token lives, so that one shown
        // again soon after, by a thief or the owner, still ends the session.
        db.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE expires_at <= ? OR used_at <= ? OR session_id IN"
                               " (SELECT id FROM sessions WHERE revoked_at IS NOT NULL)"),
                {now, now - s.config().accessTtlS * 1000});
        db.exec(QStringLiteral("DELETE FROM mail_codes WHERE expires_at <= ? OR used_at IS NOT NULL"), {now});
    });
}

} // namespace localservice
