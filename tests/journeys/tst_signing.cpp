// A diver asks a companion to sign a dive from the dive editor; the companion, signed in
// with an account of their own, enters the code from the more sheet; the diver changes the
// dive meanwhile, so the companion's first confirm shows the dive as it is now, and the
// second signs it; the diver's editor then shows the dive signed.
#include "journey.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using journeys::Journey;

class SigningJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void askTheSecondAccountToSignAndSignWithTheCode() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("signing.diver@example.org");
        const QString companion = QStringLiteral("signing.companion@example.org");
        const QString diverToken = j.createAccount(diver);
        QVERIFY2(!diverToken.isEmpty(), j.why());
        QVERIFY2(!j.createAccount(companion).isEmpty(), j.why());
        const QString buddyId = j.createBuddy(diverToken, QStringLiteral("Kim"));
        QVERIFY2(!buddyId.isEmpty(), j.why());
        const QString diveId = j.createDive(diverToken, 24.5, 45, {buddyId});
        QVERIFY2(!diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1400)), j.why());

        // The diver asks from the dive's editor and reads the code and PIN off the sheet.
        QVERIFY2(j.signIn(diver), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(diveId), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + diveId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        const QString ask = QStringLiteral("party-validate-buddy-") + buddyId;
        QVERIFY2(j.waitShown(ask), j.why());
        QVERIFY2(j.press(ask), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("validation-live-token")), j.why());
        const QString code = j.text(QStringLiteral("validation-live-token"));
        QVERIFY(!code.isEmpty());
        QVERIFY2(j.press(QStringLiteral("validation-show-pin")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("validation-pin")), j.why());
        const QString pin = j.text(QStringLiteral("validation-pin"));
        QCOMPARE(pin.size(), 6);
        j.shoot(QStringLiteral("signing-request"));

        // For a companion without an account the sheet offers a join code for this dive.
        QCOMPARE(j.text(QStringLiteral("validate-join-qr-hint")), UiCopy::t(QStringLiteral("noAccountScan")));
        QVERIFY2(j.press(QStringLiteral("validate-join-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-url")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("join-qr-url")).contains(QStringLiteral("/j/")); }),
                 qPrintable(j.text(QStringLiteral("join-qr-url"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());
        QVERIFY(j.isShown(QStringLiteral("validate-dive-sheet")));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("validate-dive-sheet")), j.why());
        j.shoot(QStringLiteral("signing-asked"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The companion enters them from the more sheet and confirms.
        QVERIFY2(j.signIn(companion), j.why());
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-enter-code")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-enter-code")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("paste-validation-token")), j.why());
        QVERIFY2(j.type(QStringLiteral("paste-validation-token"), code), j.why());
        QVERIFY2(j.type(QStringLiteral("paste-validation-pin"), pin), j.why());
        QVERIFY2(j.press(QStringLiteral("paste-validation-submit")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("confirm-validation-sheet")),
                 qPrintable(j.text(QStringLiteral("paste-validation-error"))));
        QVERIFY2(j.waitSteady(QStringLiteral("confirm-validation-sheet")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("signing")), j.why());
        QCOMPARE(j.text(QStringLiteral("confirm-validation-fact-duration")), QStringLiteral("45 min"));
        QVERIFY2(j.type(QStringLiteral("validation-remark"), QStringLiteral("Great dive")), j.why());
        // The owner's avatar sits beside the title, not over the facts under it.
        {
            QQuickItem *avatar = j.find(QStringLiteral("confirm-validation-owner-avatar"));
            QQuickItem *firstFact = j.find(QStringLiteral("confirm-validation-fact-date"));
            QVERIFY(avatar && firstFact);
            QVERIFY(avatar->mapToScene(QPointF(0, avatar->height())).y() <= firstFact->mapToScene(QPointF(0, 0)).y());
        }
        j.shoot(QStringLiteral("signing-confirm"));

        // Meanwhile the diver corrects the depth: the sheet shows the dive as it is now, says
        // why, and keeps the remark.
        QCOMPARE(j.text(QStringLiteral("confirm-validation-fact-depth")), QStringLiteral("24.5 m"));
        const testing::RawAnswer corrected =
            testing::rawRequest("PATCH", QUrl(j.service.baseUrl() + QStringLiteral("/dives/") + diveId),
                                R"({"max_depth_m":26})", testing::bearer(diverToken));
        QCOMPARE(corrected.status, 200);
        QVERIFY2(j.press(QStringLiteral("validation-confirm")), j.why());
        const auto renewedDepth = [&] {
            const QString depth = j.text(QStringLiteral("confirm-validation-fact-depth"));
            return depth.startsWith(QLatin1String("26")) && depth.endsWith(QLatin1String(" m"));
        };
        QVERIFY2(j.waitFor(renewedDepth),
                 qPrintable(j.text(QStringLiteral("confirm-validation-fact-depth")) + QStringLiteral(" / ") +
                            j.text(QStringLiteral("confirm-validation-error"))));
        QCOMPARE(j.text(QStringLiteral("confirm-validation-error")), UiCopy::t(QStringLiteral("validationFactsRenewed")));
        QCOMPARE(j.text(QStringLiteral("validation-remark")), QStringLiteral("Great dive"));
        QVERIFY(j.isShown(QStringLiteral("confirm-validation-sheet")));
        j.shoot(QStringLiteral("signing-confirm-renewed"));
        QVERIFY2(j.press(QStringLiteral("validation-confirm")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("confirm-validation-sheet")),
                 qPrintable(j.text(QStringLiteral("confirm-validation-error"))));
        QVERIFY2(j.signOut(), j.why());

        // The diver's editor shows the signature once the copy it holds is no longer fresh.
        j.passTime(61'000);
        QVERIFY2(j.signIn(diver), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(diveId), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + diveId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        const QString chip = QStringLiteral("party-validation-chip-buddy-") + buddyId;
        QVERIFY2(j.waitShown(chip), j.why());
        QCOMPARE(j.text(chip), UiCopy::t(QStringLiteral("validationConfirmedByBuddy"),
                                         {{QStringLiteral("who"), QStringLiteral("Kim")}}));
        j.shoot(QStringLiteral("signing-signed"));
    }
};

PELARVINDE_TEST(SigningJourney)
#include "tst_signing.moc"
