// A screen-reader user and a keyboard user walk the application's main screens: the login
// page, the globe, the more and account sheets, the logbook, a new dive, the statistics.
// On each, every object the accessibility interface exposes is named by a text a person
// hears, can be pressed when it can be clicked, tells its checked state, is not repeated
// by a sibling and is not exposed behind a sheet; every Tab stop lies in the window.
#include "journey.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

class AccessibilityJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainScreensReadAndTabCleanly() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("walk@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(!j.createDive(token, 18, 42).isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        // Every screen is walked before the test says what it found on all of them.
        QStringList found;
        const auto walk = [&](const QString &screen) {
            if (!j.accessible(screen)) found << j.problem();
        };

        QVERIFY2(j.waitSteady(QStringLiteral("login-page")), j.why());
        walk(QStringLiteral("login"));
        QVERIFY(!j.tabPath(QStringLiteral("login")).isEmpty());

        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.waitSteady(QStringLiteral("app-shell")), j.why());
        walk(QStringLiteral("globe"));

        QVERIFY2(j.openMore(), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("more-sheet")), j.why());
        walk(QStringLiteral("more"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("more-sheet")), j.why());

        QVERIFY2(j.press(QStringLiteral("view-profile")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("account-sheet")), j.why());
        walk(QStringLiteral("account"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("account-sheet")), j.why());

        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("logbook-page")), j.why());
        walk(QStringLiteral("logbook"));
        QVERIFY2(j.press(QStringLiteral("nav-globe")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("logbook-page")), j.why());

        QVERIFY2(j.press(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("dive-site")), j.why());
        walk(QStringLiteral("new-dive"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("new-dive-page")), j.why());

        QVERIFY2(j.openMore(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-stats")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-stats")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("stats-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-summary")), j.why());
        walk(QStringLiteral("statistics"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

PELARVINDE_TEST(AccessibilityJourney)
#include "tst_accessibility.moc"
