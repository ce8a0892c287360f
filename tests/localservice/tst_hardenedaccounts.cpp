// What an account keeps to itself: second factors that cannot be guessed through a mailed
// link, an address that counts only once confirmed, answers that do not tell whether an
// address has an account, throttles that do not lock the owner out from elsewhere, and
// secrets, codes and hashes stored the way they should be.
#include "rawhttp.h"
#include "servicerunner.h"
#include "storeddata.h"
#include "testregistry.h"
#include "throttle.h"
#include "totp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPasswordDigestor>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace testing;
using nlohmann::json;

namespace {

// With exceptions off, a body that is not JSON comes back as a discarded value rather than ending
// the test from inside the parser.
json answerJson(const RawAnswer &a) {
    return json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

} // namespace

// Qt Test calls init() and cleanup() around each test slot, so each one gets a running service and
// may stop and restart it midway. The stored data outlives a restart, as the tests that sign in
// again after one rely on. Accounts therefore pile up in one data directory, and each test signs
// up addresses of its own and filters its queries by them.
class HardenedAccountsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_svc.start()); }
    void cleanup() {
        // Runs even when a failed check has left the test early. The service is stopped before the
        // hashing switch is put back, so a test that turned it on cannot pass the slow setting to
        // the next start.
        m_svc.stop();
        m_svc.setProductionHashing(false);
    }

    // Wrong codes add up per account, not per path: three through the mailed link and two through
    // the password sign-in make five, and the sixth try is held although its code is right.
    void wrongSecondFactorCodesAreCountedOnEveryPath() {
        const QString email = QStringLiteral("guarded@example.org");
        const QString token = signUp(m_svc, email);
        QVERIFY(!token.isEmpty());
        const QStringList recovery = enableMfa(token);
        QCOMPARE(recovery.size(), 10);

        QCOMPARE(post("/auth/magic-link/request", json{{"email", email.toStdString()}}).status, 204);
        const QString link = m_svc.mailCode(email, QStringLiteral("magic"));
        // Each wrong code gives 401 while the link lives. The 400 that follows is another answer
        // on purpose: it says the link itself is gone, whatever the code.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(post("/auth/magic-link/consume", json{{"token", link.toStdString()}, {"mfa_code", "000000"}}).status,
                     401);
        // Three wrong codes used the link up: the right one no longer signs in with it.
        QCOMPARE(post("/auth/magic-link/consume",
                      json{{"token", link.toStdString()}, {"mfa_code", recovery[0].toStdString()}})
                     .status,
                 400);

        // The password is the right one, so the 401 answers below are about the code alone.
        const json login{{"email", email.toStdString()}, {"password", "coral-reef-2024!"}, {"mfa_code", "123456"}};
        for (int i = 0; i < 2; ++i)
            QCOMPARE(post("/auth/login", login).status, 401);
        // Five wrong codes in all, on two paths: for now even a right one is not tried.
        json right = login;
        // A different recovery code from the one sent with the dead link, so the outcome does not
        // hang on whether that try spent the first.
        right["mfa_code"] = recovery[1].toStdString();
        const RawAnswer held = post("/auth/login", right);
        QCOMPARE(held.status, 429);
        // Too many wrong passwords also give 429, so the text is checked to show which limit
        // answered.
        QVERIFY(held.body.contains("Too many wrong codes"));
    }

    // Reads the database and the key file while the service is stopped, then starts it again to
    // show that what was stored can still be used.
    void recoveryCodesAndAuthenticatorSecretsAreStoredSafely() {
        const QString token = signUp(m_svc, QStringLiteral("sealed@example.org"));
        QString secret;
        const QStringList recovery = enableMfa(token, &secret);
        for (const QString &code : recovery) {
            QString digits = code;
            digits.remove(QLatin1Char('-'));
            // The dashes carry no randomness and are taken out before counting. At least 16 digits
            // are needed: 16 * 4 = 64 bits.
            QVERIFY2(digits.size() * 4 >= 64, qPrintable(code)); // hexadecimal: 4 bits a digit
        }
        m_svc.stop();
        {
            StoredData data(m_svc.dataDir());
            // The join narrows the rows to this account, since other tests leave recovery codes in
            // the same database.
            const QVariantList hashes = data.column(QStringLiteral("SELECT code_hash FROM recovery_codes r JOIN users u ON u.id ="
                                                                     " r.user_id WHERE u.email = 'sealed@example.org'"));
            QCOMPARE(hashes.size(), 10);
            for (const QString &code : recovery) {
                // What a fast, unsalted hash of the code would look like. Anyone holding the table
                // could search for such a value, so it must not turn up in a row.
                const QString plain =
                    QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
                // The query sets no order, so each code is held against each of the ten rows. A
                // search within the text also finds a value stored behind a prefix.
                for (const QVariant &h : hashes) {
                    QVERIFY(!h.toString().contains(plain));
                    QVERIFY(!h.toString().contains(code));
                }
            }
            const QVariantList secrets =
                data.column(QStringLiteral("SELECT mfa_secret FROM users WHERE email = 'sealed@example.org'"));
            QCOMPARE(secrets.size(), 1);
            QVERIFY(!secrets[0].toString().contains(secret));
            // Encoding is not sealing: the text after its first three characters is decoded from
            // base64 and must not show the secret either.
            QVERIFY(!QByteArray::fromBase64(secrets[0].toString().mid(3).toLatin1()).contains(secret.toLatin1()));
        }
        // The name stat is both a struct and a function in POSIX, hence the word struct here and
        // the plain call below.
        struct stat key {};
        QCOMPARE(::stat(QFile::encodeName(m_svc.dataDir() + QStringLiteral("/secret.key")).constData(), &key), 0);
        // The mask drops the file type bits from the mode. What is left must be 0600: the owner
        // reads and writes, nobody else does either.
        QCOMPARE(int(key.st_mode & 0777), 0600);
        // The sealed secret still opens after a restart: the next step's code signs in.
        QVERIFY(m_svc.start());
        // enableMfa() has already used the code of the current step to confirm. Thirty seconds on
        // gives the code of the following step, so this sign-in does not send the same one twice.
        const qint64 next = QDateTime::currentSecsSinceEpoch() + 30;
        QCOMPARE(post("/auth/login", json{{"email", "sealed@example.org"},
                                          {"password", "coral-reef-2024!"},
                                          {"mfa_code", totpCode(secret, next).toStdString()}})
                     .status,
                 200);
    }

    // An account that merely claims an address must gain nothing from it. The invitation goes to
    // an address without an account, another user then asks for that address, and the same checks
    // are made before and after the mailed confirmation.
    void anAddressChangeCountsOnlyOnceConfirmed() {
        const QString inviter = signUp(m_svc, QStringLiteral("inviter@example.org"));
        const QString taker = signUp(m_svc, QStringLiteral("taker@example.org"));
        QVERIFY(!inviter.isEmpty() && !taker.isEmpty());
        const RawAnswer invited = post("/buddy-links", json{{"email", "wanted@example.org"}}, inviter);
        QCOMPARE(invited.status, 201);
        // Kept so that the taker can try to accept the invitation by its id, without it being in
        // the taker's list.
        const QString link = QString::fromStdString(answerJson(invited)["id"].get<std::string>());

        QCOMPARE(post("/me/email", json{{"email", "wanted@example.org"}, {"current_password", "coral-reef-2024!"}},
                      taker)
                     .status,
                 200);
        // Unconfirmed, the new address is nobody's: not the taker's invitations, not a sign-in.
        QCOMPARE(linkCount(taker), 0);
        // The id is real, yet the answer is 404, as for a link that does not exist.
        QCOMPARE(post(QStringLiteral("/buddy-links/%1/accept").arg(link).toUtf8(), json::object(), taker).status, 404);
        QCOMPARE(post("/auth/login", json{{"email", "wanted@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 401);
        // Until the confirmation, the old address goes on signing in, so a mistyped new one does
        // not shut the owner out.
        QCOMPARE(post("/auth/login", json{{"email", "taker@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);

        // The code is taken from the mail to the new address, which only someone who reads that
        // mailbox can have.
        QCOMPARE(post("/auth/verify-email",
                      json{{"token", m_svc.mailCode(QStringLiteral("wanted@example.org"), QStringLiteral("verify"))
                                         .toStdString()}})
                     .status,
                 200);
        // The invitation sent before the change now turns up by itself: the count goes from 0 to 1
        // with no new invitation.
        QCOMPARE(linkCount(taker), 1);
        QCOMPARE(post("/auth/login", json{{"email", "wanted@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);
    }

    void anInvitationShowsWhoOnlyOnceAccepted() {
        const QString inviter = signUp(m_svc, QStringLiteral("asker@example.org"));
        const QString invitee = signUp(m_svc, QStringLiteral("carla@example.org"));
        // The family name serves as the marker. It is in neither address, so finding it in an
        // answer means that the profile was shown.
        QCOMPARE(rawRequest("PATCH", QUrl(m_svc.baseUrl() + QStringLiteral("/me/profile")),
                            R"({"first_name":"Carla","last_name":"Zeewier"})", bearer(invitee))
                     .status,
                 200);
        const RawAnswer invited = post("/buddy-links", json{{"email", "carla@example.org"}}, inviter);
        QCOMPARE(invited.status, 201);
        const json before = answerJson(invited);
        // The field must be there and be empty. Were it missing, the default "?" would make the
        // comparison fail.
        QCOMPARE(before.value("peer_user_id", std::string("?")), std::string());
        QVERIFY(!invited.body.contains("Zeewier"));
        // The list is checked as well as the answer to the invitation, since either could give the
        // name away.
        QVERIFY(!links(inviter).contains("Zeewier"));
        const std::string id = before["id"].get<std::string>();
        QCOMPARE(post(QStringLiteral("/buddy-links/%1/accept").arg(QString::fromStdString(id)).toUtf8(),
                      json::object(), invitee)
                     .status,
                 200);
        // The same search now succeeds, which also shows that the list would have revealed the
        // name earlier had it been there.
        QVERIFY(links(inviter).contains("Zeewier"));
    }

    void answersAreAlikeForKnownAndUnknownAddresses() {
        // The times compared below are those of hashing at its real cost.
        m_svc.stop();
        // Set between stop and start, since init() has already started the service with the
        // cheaper hashing.
        m_svc.setProductionHashing(true);
        QVERIFY(m_svc.start());
        QVERIFY(!signUp(m_svc, QStringLiteral("known@example.org")).isEmpty());
        const json fresh{{"email", "fresh@example.org"}, {"password", "coral-reef-2024!"}, {"terms_version", 1}};
        // Differs from the fresh registration in the address alone, so a difference between the
        // answers could come only from that.
        json taken = fresh;
        taken["email"] = "known@example.org";
        const RawAnswer a = post("/auth/register", fresh);
        const RawAnswer b = post("/auth/register", taken);
        QCOMPARE(a.status, 201);
        QCOMPARE(b.status, a.status);
        // Equal to the byte: an id, a name or another wording in one of the bodies would tell the
        // two cases apart.
        QCOMPARE(b.body, a.body);
        // The taken address's owner keeps the account as it was.
        QCOMPARE(post("/auth/login", json{{"email", "known@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);

        // A dive id the client picked that another account holds answers as a free one would.
        const QString other = signUp(m_svc, QStringLiteral("other@example.org"));
        const QString mine = signUp(m_svc, QStringLiteral("mine@example.org"));
        const QByteArray id = "6f1c1a52-0b7e-4d8e-9a8e-2f0c5f6d7e11";
        const RawAnswer held = post("/dives", json{{"id", id.toStdString()}, {"started_at", "2024-05-01T08:30:00Z"},
                                                  {"notes", "the first"}},
                                    other);
        QCOMPARE(held.status, 201);
        const RawAnswer again = post("/dives", json{{"id", id.toStdString()}, {"started_at", "2024-05-01T08:30:00Z"},
                                                   {"notes", "the second"}},
                                     mine);
        QCOMPARE(again.status, 201);
        // The dive is accepted but under another id, so the client must go by the id in the
        // answer, not by the one it sent. A conflict error would have told that someone else holds
        // the id.
        QVERIFY(answerJson(again)["id"] != json(id.toStdString()));
        const RawAnswer kept = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + QString::fromLatin1(id)),
                                          {}, bearer(other));
        // The first account's dive still has its own notes: the second post did not write over it.
        QVERIFY(kept.body.contains("the first"));

        // A wrong password costs the same time whether or not the address has an account.
        // Taken in turns, the quickest of each: the machine's other load slows either alike.
        qint64 known = -1;
        // A negative value means not measured yet, as 0 ms could be a real reading.
        qint64 unknown = -1;
        // Four rounds over two addresses make eight wrong tries, fewer than the ten that
        // failuresFromElsewhereDoNotLockTheOwnerOut() gets answered with 401, so no throttle cuts
        // a measurement short.
        for (int i = 0; i < 4; ++i)
            for (const char *email : {"known@example.org", "nobody@example.org"}) {
                QElapsedTimer t;
                t.start();
                const RawAnswer r = post("/auth/login", json{{"email", email}, {"password", "not-the-password"}});
                const qint64 ms = t.elapsed();
                QCOMPARE(r.status, 401);
                qint64 &quickest = email[0] == 'k' ? known : unknown;
                quickest = quickest < 0 ? ms : std::min(quickest, ms);
            }
        // Each time must be under three times the other. With 90 ms for the known address, the
        // unknown one passes between 30 and 270 ms. An answer that skipped the hashing would fall
        // far below. Multiplying avoids a division by zero.
        QVERIFY2(unknown * 3 > known && known * 3 > unknown,
                 qPrintable(QStringLiteral("known %1 ms, unknown %2 ms").arg(known).arg(unknown)));
    }

    // Failures count against where they come from as well as the account: ten from one address
    // give 401, the eleventh 429, and the owner still signs in from the usual address straight
    // after.
    void failuresFromElsewhereDoNotLockTheOwnerOut() {
        QVERIFY(!signUp(m_svc, QStringLiteral("owner@example.org")).isEmpty());
        // Another loopback address, which stands for a second machine without needing one.
        const QHostAddress elsewhere(QStringLiteral("127.0.0.2"));
        const QByteArray wrong = R"({"email":"owner@example.org","password":"guessing-wrong"})";
        for (int i = 0; i < 10; ++i)
            QCOMPARE(rawPost(elsewhere, "/auth/login", wrong).status, 401);
        QCOMPARE(rawPost(elsewhere, "/auth/login", wrong).status, 429);
        QCOMPARE(post("/auth/login", json{{"email", "owner@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);
    }

    // Plants a hash with fewer rounds in the stopped service's database, signs in once to have it
    // raised, then signs in again after a restart to show that the new hash fits the same
    // password.
    void anOlderPasswordHashIsRaisedAtTheNextSignIn() {
        QVERIFY(!signUp(m_svc, QStringLiteral("older@example.org")).isEmpty());
        m_svc.stop();
        // Raised to the rounds the program ships with.
        m_svc.setProductionHashing(true);
        const QByteArray salt = "0123456789abcdef";
        const QByteArray old = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "coral-reef-2024!",
                                                                  salt, 120'000, 32);
        {
            StoredData data(m_svc.dataDir());
            // Hash, salt and rounds change in one statement because they belong together: a hash
            // can be checked only with the salt and the rounds it was made with.
            QVERIFY(data.exec(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, password_rounds ="
                                             " 120000 WHERE email = 'older@example.org'"),
                              {old, salt}));
        }
        QVERIFY(m_svc.start());
        // The raise has to happen here, as a sign-in is the moment when the service has the
        // password itself and can hash it anew.
        QCOMPARE(post("/auth/login", json{{"email", "older@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);
        m_svc.stop();
        {
            StoredData data(m_svc.dataDir());
            QCOMPARE(data.column(QStringLiteral("SELECT password_rounds FROM users WHERE email = 'older@example.org'")),
                     QVariantList{600'000});
            // The hash must have changed along with the count. Rounds raised to 600,000 beside the
            // old hash would lock the account out.
            QVERIFY(data.column(QStringLiteral("SELECT password_hash FROM users WHERE email = 'older@example.org'"))
                        .value(0)
                        .toByteArray() != old);
        }
        QVERIFY(m_svc.start());
        QCOMPARE(post("/auth/login", json{{"email", "older@example.org"}, {"password", "coral-reef-2024!"}}).status,
                 200);
    }

    // A token just accepted, with nothing written since, still ends at its expiry.
    void anAcceptedTokenEndsAtItsExpiry() {
        // A service of its own, because the short token life is given as a start argument and
        // m_svc runs without it.
        LocalService svc;
        QVERIFY(svc.start(0, {QStringLiteral("--access-ttl"), QStringLiteral("3")}));
        const QString token = signUp(svc, QStringLiteral("brief@example.org"));
        QVERIFY(!token.isEmpty());
        const QUrl me(svc.baseUrl() + QStringLiteral("/me"));
        // Asked twice, so that the second request meets a token accepted a moment before.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(rawRequest("GET", me, {}, bearer(token)).status, 200);
        // Counted from after the sign-up, 3,300 ms is past the 3 seconds the token lives.
        QTest::qWait(3'300);
        QCOMPARE(rawRequest("GET", me, {}, bearer(token)).status, 401);
    }

    // Leaves behind expired access tokens and a used refresh token, lets a restart sweep, and
    // reads the tables once the service has stopped again.
    void spentTokensArePurged() {
        LocalService svc;
        const QStringList shortLived{QStringLiteral("--access-ttl"), QStringLiteral("1")};
        QVERIFY(svc.start(0, shortLived));
        QVERIFY(!signUp(svc, QStringLiteral("spent@example.org")).isEmpty());
        const RawAnswer second =
            rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/auth/login")),
                       R"({"email":"spent@example.org","password":"coral-reef-2024!"})");
        // The sign-in's refresh token is traded in below, which marks it as used and makes it one
        // of those to purge.
        const std::string refreshToken = answerJson(second)["refresh_token"].get<std::string>();
        QCOMPARE(rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/auth/refresh")),
                            QByteArray::fromStdString(json{{"refresh_token", refreshToken}}.dump()))
                     .status,
                 200);
        // Well past the one second an access token lives here, so those issued so far have
        // expired.
        QTest::qWait(2'100);
        // A restart sweeps them, as a sign-in does now and then.
        svc.stop();
        // Nobody signs in after this start, so no new access token can blur the count of 0.
        QVERIFY(svc.start(0, shortLived));
        svc.stop();
        StoredData data(svc.dataDir());
        QCOMPARE(data.column(QStringLiteral("SELECT COUNT(*) FROM access_tokens")), QVariantList{0});
        QCOMPARE(data.column(QStringLiteral("SELECT COUNT(*) FROM refresh_tokens WHERE used_at IS NOT NULL")),
                 QVariantList{0});
        QCOMPARE(data.column(QStringLiteral("SELECT COUNT(*) FROM mail_codes WHERE used_at IS NOT NULL")),
                 QVariantList{0});
        // The sweep must not take too much: with the used token gone, two unused ones remain and
        // can still be traded in.
        QCOMPARE(data.column(QStringLiteral("SELECT COUNT(*) FROM refresh_tokens")), QVariantList{2});
    }

    // Trying ever new addresses makes the table of failures no larger than its bound, and an
    // address blocked a moment ago stays blocked among them.
    void theTableOfFailuresStaysBounded() {
        // Three failures within 60,000 ms block a key, and the table holds at most 100 keys. The
        // times are passed in, so the test needs no waiting.
        localservice::AttemptLimiter limiter(3, 60'000, 100);
        for (int i = 0; i < 3; ++i)
            limiter.note(QStringLiteral("held"), 1'000);
        qint64 wait = 0;
        QVERIFY(limiter.blocked(QStringLiteral("held"), 1'500, &wait));
        // Failures at 1,000 ms hold until 61,000 ms. Asked at 1,500 ms, 59,500 ms are left, given
        // as 60 whole seconds.
        QCOMPARE(wait, 60);
        // These fall between 2,000 and 11,999 ms, all within one window, so the bound cannot be
        // kept by dropping expired keys alone.
        for (int i = 0; i < 10'000; ++i)
            limiter.note(QStringLiteral("other-%1").arg(i), 2'000 + i);
        QVERIFY(limiter.keyCount() <= 100);
        // Past the window the old failures are forgotten.
        QVERIFY(!limiter.blocked(QStringLiteral("other-9999"), 200'000));
        for (int i = 0; i < 50; ++i)
            limiter.note(QStringLiteral("late-%1").arg(i), 200'000);
        // Fifty new keys and at most one old one. This is stricter than the bound of 100: expired
        // keys must really go, not stay until the table is full.
        QVERIFY(limiter.keyCount() <= 51);
    }

private:
    // Without a token the request carries no authorization header at all, as a caller who is not
    // signed in would send it.
    RawAnswer post(const QByteArray &path, const json &body, const QString &token = {}) {
        return rawRequest("POST", QUrl(m_svc.baseUrl() + QString::fromUtf8(path)), QByteArray::fromStdString(body.dump()),
                          token.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{} : bearer(token));
    }

    // Writes the request by hand on a socket so that the caller can choose the address it comes
    // from. The length is the body's size in bytes, and the empty line ends the headers. A failed
    // connection gives an empty answer.
    WireAnswer rawPost(const QHostAddress &from, const QByteArray &path, const QByteArray &body) {
        QTcpSocket socket;
        if (!connectTo(socket, m_svc.port(), from)) return {};
        socket.write("POST " + path + " HTTP/1.1\r\n" + hostHeader(m_svc.port()) +
                     "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n" + body);
        return readAnswer(socket);
    }

    // Turns the second factor on in two steps: setup hands out the secret, and a code computed
    // from it confirms. The recovery codes come with the confirmation. If the answer has none, the
    // list is empty and the callers' checks on its size fail.
    QStringList enableMfa(const QString &token, QString *secretOut = nullptr) {
        const RawAnswer setup = post("/auth/mfa/setup", json::object(), token);
        const QString secret = QString::fromStdString(answerJson(setup)["secret"].get<std::string>());
        if (secretOut) *secretOut = secret;
        const RawAnswer confirmed =
            post("/auth/mfa/confirm",
                 json{{"code", totpCode(secret, QDateTime::currentSecsSinceEpoch()).toStdString()}}, token);
        const json answer = answerJson(confirmed);
        QStringList codes;
        for (const json &c : answer.value("recovery_codes", json::array()))
            codes << QString::fromStdString(c.get<std::string>());
        return codes;
    }

    // The raw body, so that a test can look for a name anywhere in it, whatever field it might be
    // in.
    QByteArray links(const QString &token) {
        return rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/buddy-links")), {}, bearer(token)).body;
    }

    int linkCount(const QString &token) {
        const json list = json::parse(links(token), nullptr, false);
        // An answer that is not a list gives -1, so an error cannot pass for an account with no
        // links where 0 is expected.
        return list.is_array() ? int(list.size()) : -1;
    }

    LocalService m_svc;
};

PELARVINDE_TEST(HardenedAccountsTest)
#include "tst_hardenedaccounts.moc"
