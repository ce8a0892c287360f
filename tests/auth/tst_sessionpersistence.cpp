/*
 * Checks how a session is kept between runs, first as a JSON snapshot and then in secure storage.
 * sessionSnapshot and sessionFromSnapshot are tried on their own, with a full round trip and a
 * table of stored texts. SecureSessionStore is then run against the fake platform, whose storage
 * the tests read, fill and make fail. The store keeps two items, refresh_token and
 * session_snapshot, which are written and removed together.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "auth/securesessionstore.h"
#include "auth/sessionsnapshot.h"
#include "fakeplatform.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

namespace {

// Also fills the avatar bytes and the storage quota, which the snapshot leaves out, so that the
// round trip can show them missing afterwards.
Session fullSession() {
    Session s;
    s.accessToken = QStringLiteral("acc");
    s.refreshToken = QStringLiteral("ref");
    s.userId = QStringLiteral("u1");
    s.email = QStringLiteral("ana@example.org");
    s.emailVerified = true;
    s.mfaEnabled = true;
    s.firstName = QStringLiteral("Ana");
    s.lastName = QStringLiteral("Vos");
    s.displayName = QStringLiteral("Ana V.");
    s.avatarMediaId = QStringLiteral("m9");
    s.avatarBytes = QByteArray("png");
    s.profilePublic = true;
    s.printLogbook = true;
    s.diveValidation = true;
    s.operatorsDirectory = true;
    s.communityBoard = true;
    s.groups = true;
    s.celebrations = true;
    s.termsOk = true;
    s.termsCurrentVersion = 3;
    s.storage = StorageQuota{10, 5, 5, 100, false};
    return s;
}

} // namespace

class SessionPersistenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSnapshotWritesEveryKeyInOrderAndReadsBack() {
        const Json written = sessionSnapshot(fullSession());
        QStringList keys;
        for (const auto &item : written.items())
            keys << QString::fromStdString(item.key());
        // The comparison covers the order as well as the names. A key added to the snapshot has to
        // be added here at the same place.
        QCOMPARE(keys, (QStringList{"access_token", "refresh_token", "user_id", "email", "email_verified",
                                    "mfa_enabled", "first_name", "last_name", "display_name",
                                    "avatar_media_id", "profile_public", "print_logbook", "dive_validation",
                                    "operators_directory", "community_board", "groups", "celebrations",
                                    "terms_ok", "terms_current_version"}));
        // Compact, as stored.
        const QByteArray text = json::dump(written);
        // None of the sample values holds a colon or comma followed by a space, or a line break,
        // so any found here would come from the formatting.
        QVERIFY(!text.contains(": ") && !text.contains(", ") && !text.contains('\n'));

        const auto read = sessionFromSnapshot(written);
        QVERIFY(read);
        Session expected = fullSession();
        // Avatar bytes and storage have no key in the snapshot, so they come back absent, and a
        // session read back is marked as coming from the cache. All else must be equal.
        expected.avatarBytes.reset();
        expected.storage.reset();
        expected.fromCache = true;
        QCOMPARE(*read, expected);

        // What the session lacks is written as null and reads back as absent.
        Session bare;
        // The e-mail address alone makes the snapshot usable, so there is a session to look into
        // below.
        bare.email = QStringLiteral("a@b.c");
        const Json sparse = sessionSnapshot(bare);
        QVERIFY(sparse.at("access_token").is_null());
        QVERIFY(sparse.at("display_name").is_null());
        QCOMPARE(sessionFromSnapshot(sparse)->accessToken, std::nullopt);
    }

    // The column usable tells whether a session comes back at all, signedIn what that session says
    // of itself. In rows that are not usable the last three columns are fillers that the test does
    // not fetch.
    void snapshotReads_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("termsVersion");
        QTest::addColumn<bool>("termsOk");

        // With the key missing, the terms version reads as 1, not 0.
        QTest::newRow("only an e-mail address counts as signed in")
            << QByteArray("{\"email\":\"a@b.c\"}") << true << true << qint64(1) << false;
        // 2.9 becomes 2; rounding would give 3.
        QTest::newRow("a fractional terms version is cut")
            << QByteArray("{\"user_id\":\"u\",\"terms_current_version\":2.9,\"terms_ok\":true}") << true
            << true << qint64(2) << true;
        // A refresh token is enough for a usable snapshot, but without an e-mail address or user
        // id the session is not signed in.
        QTest::newRow("nulls read as the defaults")
            << QByteArray("{\"refresh_token\":\"r\",\"terms_ok\":null,\"terms_current_version\":null}")
            << true << false << qint64(1) << false;
        QTest::newRow("no token and no identity")
            << QByteArray("{\"first_name\":\"Ana\"}") << false << false << qint64(0) << false;
        // Empty texts count as absent, so this equals a snapshot without any identity.
        QTest::newRow("empty identity texts")
            << QByteArray("{\"email\":\"\",\"user_id\":\"\"}") << false << false << qint64(0) << false;
        QTest::newRow("a number where a text belongs")
            << QByteArray("{\"email\":5}") << false << false << qint64(0) << false;
        // One value of the wrong type spoils the whole snapshot, even though the e-mail address
        // alone would have been enough.
        QTest::newRow("a text where a flag belongs")
            << QByteArray("{\"email\":\"a@b.c\",\"groups\":\"yes\"}") << false << false << qint64(0) << false;
        QTest::newRow("a text terms version")
            << QByteArray("{\"email\":\"a@b.c\",\"terms_current_version\":\"2\"}") << false << false
            << qint64(0) << false;
        // The object inside would be usable; the top level has to be an object itself.
        QTest::newRow("an array") << QByteArray("[{\"email\":\"a@b.c\"}]") << false << false << qint64(0)
                                  << false;
    }
    void snapshotReads() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, usable);
        const auto session = sessionFromSnapshot(json::parse(stored));
        QCOMPARE(session.has_value(), usable);
        if (!session) return;
        QFETCH(bool, signedIn);
        QFETCH(qint64, termsVersion);
        QFETCH(bool, termsOk);
        QVERIFY(session->fromCache);
        QCOMPARE(session->isSignedIn(), signedIn);
        QCOMPARE(session->termsCurrentVersion, termsVersion);
        QCOMPARE(session->termsOk, termsOk);
    }

    void theStoreWritesAndRemovesBothItemsTogether() {
        // The store is given no storage of its own, yet what it saves turns up in this fake, so
        // the fake has to stand before the store is used.
        testing::FakePlatform platform;
        SecureSessionStore store;
        testing::await(store.save(fullSession()));
        QCOMPARE(platform.secureStorage.items.value("refresh_token"), QStringLiteral("ref"));
        QVERIFY(platform.secureStorage.items.contains("session_snapshot"));
        QCOMPARE(testing::await(store.readRefreshToken()), std::optional<QString>(QStringLiteral("ref")));
        QCOMPARE(testing::await(store.readSnapshot())->email, fullSession().email);

        // Saving a session without a refresh token removes both.
        Session noRefresh = fullSession();
        // An empty refresh token, here a null QString, has to count as none.
        noRefresh.refreshToken = QString();
        testing::await(store.save(noRefresh));
        // The items of the first save must be gone too; an old snapshot left behind could bring
        // back a session that has no refresh token.
        QVERIFY(platform.secureStorage.items.isEmpty());
        QCOMPARE(testing::await(store.readRefreshToken()), std::nullopt);
        QCOMPARE(testing::await(store.readSnapshot()), std::nullopt);
    }

    void unreadableItemsCountAsMissing_data() {
        QTest::addColumn<QString>("snapshot");
        QTest::newRow("not JSON") << QStringLiteral("{oops");
        QTest::newRow("an array") << QStringLiteral("[1,2]");
        QTest::newRow("empty") << QString();
    }
    // Whatever cannot be parsed, has the wrong shape or is empty reads as nullopt, so a caller has
    // one case to handle instead of an exception.
    void unreadableItemsCountAsMissing() {
        QFETCH(QString, snapshot);
        testing::FakePlatform platform;
        platform.secureStorage.items.insert("session_snapshot", snapshot);
        platform.secureStorage.items.insert("refresh_token", QString());
        SecureSessionStore store;
        QCOMPARE(testing::await(store.readSnapshot()), std::nullopt);
        QCOMPARE(testing::await(store.readRefreshToken()), std::nullopt);
        // The stored token is valid from here on, so only the failing read can explain the missing
        // result.
        platform.secureStorage.items.insert("refresh_token", QStringLiteral("r"));
        platform.secureStorage.failReads = true;
        QCOMPARE(testing::await(store.readRefreshToken()), std::nullopt);
    }

    void aFailedWriteReachesTheCallerAndLeavesNoSnapshot() {
        testing::FakePlatform platform;
        platform.secureStorage.failWrites = true;
        SecureSessionStore store;
        // The exception has to come out of the awaited task; a save that swallowed it would leave
        // the caller believing the session was kept.
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(store.save(fullSession())));
        QVERIFY(platform.secureStorage.items.isEmpty());
        // Clearing never fails, even when the keychain refuses.
        testing::await(store.clear());
    }
};

PELARVINDE_TEST(SessionPersistenceTest)
#include "tst_sessionpersistence.moc"
