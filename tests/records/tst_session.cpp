/*
 * Checks the Session record and the records used around signing in: quota, settings, profile,
 * challenges, tickets and join links. A session is built from a user object plus two tokens and
 * then changed through copies, with avatar bytes kept just as long as they belong to the current
 * avatar id. Reading a user object also updates the last known storage quota, which lives outside
 * the session. The final slots make sure that exception texts and debug output do not give away
 * messages or secrets.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "api/records/authrecords.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {
// The two tokens are fixed fillers, since the tests that use this helper look at the user object
// alone.
Session user(const char *text) {
    return Session::fromUserJson(Json::parse(text), QStringLiteral("a"), QStringLiteral("r"));
}
} // namespace

class SessionRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userObject() {
        // A flag must be a real true: the text "true" leaves celebrations off without an error.
        // The terms version 2.9 is cut to 2, and without the key it is 1.
        const Session s = user(R"({"id":"u1","email":"a@b.c","flags":{"groups":true,"celebrations":"true"},
                                  "terms_current_version":2.9,"storage":{"used_bytes":5}})");
        QVERIFY(s.groups);
        QVERIFY(!s.celebrations);
        QVERIFY(!s.termsOk);
        QCOMPARE(s.termsCurrentVersion, 2);
        QCOMPARE(s.storage->usedBytes, 5);
        // This quota is kept apart from the session, so it is checked before the next user() call
        // reads another object.
        QCOMPARE(lastStorageQuota()->usedBytes, 5);
        QCOMPARE(user("{}").termsCurrentVersion, 1);
        // A list in place of the flags object is ignored, so the flags stay off. A wrong type for
        // the id or for email_verified throws instead.
        QVERIFY(!user(R"({"flags":[true]})").groups);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, user(R"({"id": 7})"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, user(R"({"email_verified": "yes"})"));
    }

    void signedInAndNames() {
        // Coming from the cache does not make a session signed in; here it takes the email as
        // well.
        Session cached;
        cached.fromCache = true;
        QVERIFY(!cached.isSignedIn());
        QVERIFY(!Session().isSignedIn());
        cached.email = QStringLiteral("x@y.z");
        QVERIFY(cached.isSignedIn());

        UiCopy::bind(QStringLiteral("en"));
        Session s;
        s.firstName = QStringLiteral("  Mia  ");
        QCOMPARE(s.identityName(), QStringLiteral("Mia"));
        s.firstName.reset();
        // The name is the part before the @ with blanks trimmed, so " jo " becomes "jo". It is
        // used once the first name is gone.
        s.email = QStringLiteral(" jo @example.org");
        QCOMPARE(s.identityName(), QStringLiteral("jo"));
        s.email.reset();
        // With neither name nor email left, the translated word for diver is used.
        QCOMPARE(s.identityName(), UiCopy::t(QStringLiteral("diver")));
        s.displayName = QStringLiteral("Anna Maria");
        QCOMPARE(s.givenName(), QStringLiteral("Anna"));
    }

    void avatarRules() {
        // The bytes are the picture of m1, so they may stay just while the avatar id is still m1.
        // The cases below apply that rule to each way of changing a session.
        Session s;
        s.avatarMediaId = QStringLiteral("m1");
        s.avatarBytes = QByteArray("png");
        ProfileMe p;
        p.avatarMediaId = QStringLiteral("m2");
        // A profile with another avatar brings in its id and drops the old bytes, which would
        // otherwise show the wrong picture.
        QVERIFY(!s.withProfile(p).avatarBytes);
        QCOMPARE(*s.withProfile(p).avatarMediaId, QStringLiteral("m2"));
        p.avatarMediaId = QStringLiteral("m1");
        QCOMPARE(*s.withProfile(p).avatarBytes, QByteArray("png"));
        // A profile without an avatar clears the id as well, so an unset id here means none, not
        // unchanged.
        p.avatarMediaId.reset();
        const Session cleared = s.withProfile(p);
        QVERIFY(!cleared.avatarMediaId && !cleared.avatarBytes);

        // In copyWith an unset field means keep, as the comparison with empty changes shows, so
        // removing the avatar needs a flag of its own.
        Session::Changes clear;
        clear.clearAvatar = true;
        const Session c = s.copyWith(clear);
        QVERIFY(!c.avatarMediaId && !c.avatarBytes);
        QCOMPARE(s.copyWith({}), s);

        // A new session may carry the id without the bytes. They are taken over from the old
        // session when the ids match, and not for m9.
        Session next;
        next.avatarMediaId = QStringLiteral("m1");
        QCOMPARE(*next.preservingAvatarFrom(s).avatarBytes, QByteArray("png"));
        next.avatarMediaId = QStringLiteral("m9");
        QVERIFY(!next.preservingAvatarFrom(s).avatarBytes);
    }

    void quotaProfileSettings() {
        const auto empty = StorageQuota::fromJson(Json::object());
        QCOMPARE(empty.usedBytes, 0);
        QVERIFY(!empty.limitBytes);
        // Without a limit there is nothing to divide by, so the fraction is absent rather than
        // zero.
        QVERIFY(!empty.fraction());
        // The fraction is capped: 3 of 2 bytes would be 1.5 and gives 1.0.
        QCOMPARE(*StorageQuota::fromJson(Json::parse(R"({"used_bytes":3,"limit_bytes":2})")).fraction(), 1.0);
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 StorageQuota::fromJson(Json::parse(R"({"remaining_bytes":"1"})")));

        // Dive numbers start at 1, so a 0 is raised to 1. A fraction is refused, not cut as the
        // terms version is.
        const auto settings = LogbookSettings::fromJson(Json::parse(R"({"first_dive_number":0})"));
        QCOMPARE(settings.firstDiveNumber, 1);
        QCOMPARE(settings.units, QStringLiteral("metric"));
        QCOMPARE(settings.tempScale, QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 LogbookSettings::fromJson(Json::parse(R"({"first_dive_number":3.5})")));

        const auto profile = ProfileMe::fromJson(Json::object());
        QVERIFY(!profile.firstName && !profile.profilePublic);
        QCOMPARE(profile.locale, QStringLiteral("system"));
        QCOMPARE(profile.defaultLogLevel, QStringLiteral("basic"));
    }

    void signInRecords() {
        // Without any keys magic link, Google and passkeys count as offered and Microsoft does
        // not. The text "true" does not switch Microsoft on either.
        const auto empty = AuthChallenge::fromJson(Json::object());
        QVERIFY(empty.magicLink && empty.google && empty.passkeys && !empty.microsoft);
        QVERIFY(!AuthChallenge::fromJson(Json::parse(R"({"microsoft":"true"})")).microsoft);
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 AuthChallenge::fromJson(Json::parse(R"({"turnstile_site_key":1})")));

        // A null list is read as empty, but a stray entry such as 1 throws here instead of being
        // skipped as in the media lists.
        const auto methods = AuthMethods::fromJson(Json::parse(R"({"identities":null})"));
        QVERIFY(methods.identities.isEmpty() && methods.passkeys.isEmpty() && !methods.password);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AuthMethods::fromJson(Json::parse(R"({"identities":[1]})")));
        QCOMPARE(PasskeyMethod::fromJson(Json::parse(R"({"id":"p"})")).name, QStringLiteral("Passkey"));
        // Tickets are trimmed first, so one made of blanks counts as absent and " t1 " becomes
        // "t1".
        QVERIFY(!OidcPending::fromJson(Json::parse(R"({"ticket":"   "})")).ticket);
        QCOMPARE(*OidcPending::fromJson(Json::parse(R"({"ticket":" t1 "})")).ticket, QStringLiteral("t1"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OidcPending::fromJson(Json::parse(R"({"ticket":5})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OidcPending::fromJson(Json::parse(R"({"error":["x"]})")));

        // A join link without an expiry gets the current time from the fake clock, so the platform
        // must be set up first. This fallback is in UTC, unlike the one for the export limit.
        testing::FakePlatform platform;
        const auto mint = JoinMint::fromJson(Json::object());
        QCOMPARE(mint.expiresAt.msecs(), platform.clock.nowMs());
        QVERIFY(mint.expiresAt.isUtc());

        // The live expiry is filled in because ValidationQr cannot be read without it, as the
        // throwing case below shows.
        auto qr = [](const char *url) {
            Json j = {{"url", url}, {"live_expires_at", "2026-01-01T00:00:00Z"}};
            return ValidationQr::fromJson(j).liveToken();
        };
        // The token is what follows /v/ in the address, here abc123. An address without a path has
        // none.
        QCOMPARE(*qr("https://pelarvinde.app/v/abc123"), QStringLiteral("abc123"));
        QVERIFY(!qr("https://pelarvinde.app"));
        QVERIFY(!qr(""));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ValidationQr::fromJson(Json::parse(R"({"url":"x"})")));

        // The answer does not repeat the address, so both the email and the pending email come
        // from the second argument.
        const auto change =
            EmailChange::fromJson(Json::parse(R"({"verification_token":""})"), QStringLiteral("n@x.y"));
        QCOMPARE(change.email, QStringLiteral("n@x.y"));
        QCOMPARE(change.pendingEmail, QStringLiteral("n@x.y"));
        QVERIFY(!change.verificationToken);
    }

    void failureTextForms() {
        QCOMPARE(QByteArray(MfaRequiredException().what()), QByteArray("MFA required"));
        QCOMPARE(QByteArray(EmailVerificationRequiredException().what()),
                 QByteArray("Email verification required"));
        const ApiException e(QStringLiteral("Network down"), 429);
        // The message given to the exception must not show up in what(), so code that logs what()
        // does not print it.
        QVERIFY(!QByteArray(e.what()).contains("Network"));
    }

    void debugFormsMaskSecrets() {
        Session s;
        // Both tokens start with "secret-", so one search in the output catches either of them.
        s.accessToken = QStringLiteral("secret-access");
        s.refreshToken = QStringLiteral("secret-refresh");
        MfaSetup m;
        m.secret = QStringLiteral("JBSWY3DP");
        QString out;
        // The QDebug is a temporary, so its text is flushed into out by the end of this statement,
        // before the checks read it.
        QDebug(&out) << s << m;
        QVERIFY(!out.contains("secret-"));
        QVERIFY(!out.contains("JBSWY3DP"));
    }
};

PELARVINDE_TEST(SessionRecordsTest)
#include "tst_session.moc"
