/*
 * Checks the texts shown for a dive's validation: role labels and scan hints, the status line, the
 * two countdowns, the confirmed test and e-mail masking. Apart from the masked addresses, expected
 * texts are looked up by key in the English copy, so a failing row points to a wrong key or
 * argument, not to changed wording. Tables come from the slots ending in _data; QtTest runs the
 * slot of the same name once per row. The functions under test take no language, so English has to
 * be bound before the first comparison.
 */
#include "data/dateformat.h"
#include "features/dive_edit/signing/validationcopy.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

// Names the language explicitly, so the expected text does not depend on which language is bound.
QString en(const QString &key, const CopyArgs &args = {}) {
    return UiCopy::translate(QStringLiteral("en"), key, args);
}

// Fills just these three fields. Organisation, member id, revocation reason, deletion flag and
// signing time keep their defaults, and a test sets the ones it is about.
ValidationStatusFacts facts(const QString &status, const QString &role,
                            const QString &signer = QStringLiteral("Ana")) {
    ValidationStatusFacts f;
    f.status = status;
    f.role = role;
    f.signerName = signer;
    return f;
}

// A fixed moment passed in as the present, so the countdown rows do not depend on the clock.
const Instant kNow = Instant::fromMsecs(1'700'000'000'000);

} // namespace

class ValidationCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before any _data slot or test.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("divemaster") << "divemaster"
                                    << "validationDm"
                                    << "validationHintDm";
        QTest::newRow("instructor") << "instructor"
                                    << "validationInstructor"
                                    << "validationHintInstructor";
        QTest::newRow("buddy") << "buddy"
                               << "validationBuddy"
                               << "validationHintBuddy";
        // An unknown role falls back to the buddy texts instead of giving an empty label.
        QTest::newRow("anything else") << "captain"
                                       << "validationBuddy"
                                       << "validationHintBuddy";
    }
    void roles() {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QCOMPARE(validationRoleLabel(role), en(label));
        QCOMPARE(validationScanHint(role), en(hint));
    }

    // The status and role choose the sentence; signer and credential fill it in. The flag
    // withCredential becomes organisation and member id in statusLabels().
    void statusLabels_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<bool>("withCredential");
        QTest::addColumn<QString>("expected");
        const QString dm = en("validationDm");
        // The credential is the trimmed organisation and member id joined by one space: " PADI "
        // and "123 " become "PADI 123".
        const CopyArgs credArgs{{"role", dm}, {"who", "Ana"}, {"cred", "PADI 123"}};
        QTest::newRow("divemaster with credential")
            << "confirmed"
            << "divemaster"
            << "Ana" << true << en("validationConfirmedByCred", credArgs);
        QTest::newRow("divemaster without credential")
            << "confirmed"
            << "divemaster"
            << "Ana" << false << en("validationConfirmedBy", {{"role", dm}, {"who", "Ana"}});
        // The credential is set here, yet the expected sentence has no place for it; the same
        // holds for the buddy confirmed by e-mail.
        QTest::newRow("a buddy's credential is ignored")
            << "confirmed"
            << "buddy"
            << "Ana" << true << en("validationConfirmedByBuddy", {{"who", "Ana"}});
        QTest::newRow("by e-mail, instructor with credential")
            << "confirmed_guest"
            << "instructor"
            << "Ana" << true
            << en("validationConfirmedMailCred",
                  {{"role", en("validationInstructor")}, {"who", "Ana"}, {"cred", "PADI 123"}});
        QTest::newRow("by e-mail, instructor without credential")
            << "confirmed_guest"
            << "instructor"
            << "Ana" << false
            << en("validationConfirmedMail", {{"role", en("validationInstructor")}, {"who", "Ana"}});
        QTest::newRow("by e-mail, buddy")
            << "confirmed_guest"
            << "buddy"
            << "Ana" << true << en("validationConfirmedMailWho", {{"who", "Ana"}});
        QTest::newRow("a blank signer is the buddy word")
            << "requested"
            << "instructor"
            << "   " << true << en("validationRequested", {{"who", en("validationBuddy")}});
        QTest::newRow("expired") << "expired"
                                 << "buddy"
                                 << "Ana" << false << en("validationExpired");
        // Signer and credential are filled in but must not show: this text takes no arguments.
        QTest::newRow("declined") << "declined"
                                  << "divemaster"
                                  << "Ana" << true << en("validationDeclined");
        QTest::newRow("revoked") << "revoked"
                                 << "buddy"
                                 << "Ana" << false << en("validationRevoked");
        QTest::newRow("superseded") << "superseded"
                                    << "buddy"
                                    << "Ana" << false << en("validationSuperseded");
        QTest::newRow("imported") << "imported"
                                  << "buddy"
                                  << "Ana" << false << en("validationImported");
        QTest::newRow("no status") << "none"
                                   << "buddy"
                                   << "Ana" << false << en("validationUnconfirmed");
    }
    void statusLabels() {
        QFETCH(QString, status);
        QFETCH(QString, role);
        QFETCH(QString, signer);
        QFETCH(bool, withCredential);
        QFETCH(QString, expected);
        ValidationStatusFacts f = facts(status, role, signer);
        // The stray blanks are deliberate: the expected credential has none at its ends and a
        // single one in the middle.
        if (withCredential) {
            f.organisation = QStringLiteral(" PADI ");
            f.memberId = QStringLiteral("123 ");
        } else {
            // An organisation of blanks alone must count as missing; otherwise the rows without a
            // credential would get the credential sentence.
            f.organisation = QStringLiteral("  ");
        }
        QCOMPARE(validationStatusLabel(f), expected);
    }

    // With no organisation the credential is "77" alone, without a leading blank from the join.
    void credentialWithOnlyAMemberId() {
        ValidationStatusFacts f = facts("confirmed", "instructor");
        f.memberId = QStringLiteral("77");
        QCOMPARE(validationStatusLabel(f),
                 en("validationConfirmedByCred",
                    {{"role", en("validationInstructor")}, {"who", "Ana"}, {"cred", "77"}}));
    }

    // A deleted signer changes the line in different ways: revoked and superseded have a sentence
    // of their own, confirmed gets a suffix, declined stays as it is.
    void deletedSigners() {
        ValidationStatusFacts revoked = facts("revoked", "buddy");
        // The reason alone selects the sentence; setting the deletion flag afterwards must not
        // append a second notice.
        revoked.revocationReason = QStringLiteral("account_deleted");
        QCOMPARE(validationStatusLabel(revoked), en("validationRevokedAccountDeleted"));
        revoked.signerDeleted = true;
        QCOMPARE(validationStatusLabel(revoked), en("validationRevokedAccountDeleted"));

        ValidationStatusFacts confirmed = facts("confirmed", "buddy");
        confirmed.signerDeleted = true;
        const QString base = en("validationConfirmedByBuddy", {{"who", "Ana"}});
        QCOMPARE(validationStatusLabel(confirmed), base + " · " + en("validationSignerDeleted"));
        // With both extras present the deletion notice comes before the signing date, each after
        // its own separator. The expected date is formatted in local time, as a fixed date could
        // differ by a day between time zones.
        confirmed.signedAt = Instant::fromMsecs(1'700'000'000'000);
        QCOMPARE(validationStatusLabel(confirmed),
                 base + " · " + en("validationSignerDeleted") + " · " +
                     en("validationSignedAt",
                        {{"date", formatShortDate(confirmed.signedAt->toLocal().toDateTime())}}));

        ValidationStatusFacts superseded = facts("superseded", "buddy");
        superseded.signerDeleted = true;
        QCOMPARE(validationStatusLabel(superseded), en("validationSupersededSignerDeleted"));

        ValidationStatusFacts declined = facts("declined", "buddy");
        declined.signerDeleted = true;
        QCOMPARE(validationStatusLabel(declined), en("validationDeclined"));
    }

    // Both countdowns round down to whole units. The live one goes down to seconds, while the
    // e-mail one stops at minutes and uses one text for anything under a minute.
    void countdowns_data() {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("email");
        // Expiry is strict: one millisecond past it is expired, whereas exactly zero left still
        // counts as running.
        QTest::newRow("a moment past the expiry")
            << qint64(-1) << en("liveCodeExpired") << en("emailLinkExpired");
        QTest::newRow("at the expiry")
            << qint64(0) << en("liveCodeSeconds", {{"seconds", "0"}}) << en("emailLinkSoon");
        QTest::newRow("59.9 s") << qint64(59'900) << en("liveCodeSeconds", {{"seconds", "59"}})
                                << en("emailLinkSoon");
        QTest::newRow("1 min 5 s") << qint64(65'000)
                                   << en("liveCodeMinutes", {{"minutes", "1"}, {"seconds", "5"}})
                                   << en("emailLinkMinutes", {{"minutes", "1"}});
        // 3,630,000 ms is 1 h 0 min 30 s. From an hour up the seconds are dropped, but a zero
        // minute count is still passed.
        QTest::newRow("1 h 0 min 30 s")
            << qint64(3'630'000) << en("liveCodeHours", {{"hours", "1"}, {"minutes", "0"}})
            << en("emailLinkHours", {{"hours", "1"}, {"minutes", "0"}});
        // Hours run on past 24 instead of turning into days, and the last 59 seconds do not round
        // the minutes up to 60.
        QTest::newRow("26 h 59 min") << qint64((26 * 3600 + 59 * 60 + 59) * 1000LL)
                                     << en("liveCodeHours", {{"hours", "26"}, {"minutes", "59"}})
                                     << en("emailLinkHours", {{"hours", "26"}, {"minutes", "59"}});
    }
    void countdowns() {
        QFETCH(qint64, remainingMs);
        QFETCH(QString, live);
        QFETCH(QString, email);
        // The offset is in milliseconds and addMicros takes microseconds: 65,000 ms becomes
        // 65,000,000. A negative offset puts the expiry before kNow.
        const Instant expiry = kNow.addMicros(remainingMs * 1000);
        QCOMPARE(liveCountdown(expiry, kNow), live);
        QCOMPARE(emailCountdown(expiry, kNow), email);
    }

    // Both confirmed forms count, and the match is case-sensitive.
    void confirmedStatuses() {
        QVERIFY(isConfirmedValidation("confirmed"));
        QVERIFY(isConfirmedValidation("confirmed_guest"));
        QVERIFY(!isConfirmedValidation("requested"));
        QVERIFY(!isConfirmedValidation("Confirmed"));
    }

    void masking_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("masked");
        // Surrounding blanks go first; then the first letter, three stars and everything from the
        // @ on remain.
        QTest::newRow("plain") << " ana@example.org "
                               << "a***@example.org";
        // The split is at the first @, so the second one stays in the visible part.
        QTest::newRow("two at signs") << "ana@b@c.org"
                                      << "a***@b@c.org";
        // Without text on both sides of an @ nothing of the input is shown, just the stars. Empty
        // input gives the same.
        QTest::newRow("ends in @") << "ana@"
                                   << "***";
        QTest::newRow("begins with @") << "@example.org"
                                       << "***";
        QTest::newRow("no @") << "ana"
                              << "***";
        QTest::newRow("empty") << ""
                               << "***";
    }
    void masking() {
        QFETCH(QString, address);
        QFETCH(QString, masked);
        QCOMPARE(maskEmail(address), masked);
    }
};

PELARVINDE_TEST(ValidationCopyTest)
#include "tst_validationcopy.moc"
