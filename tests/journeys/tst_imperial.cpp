// A diver switches the logbook to imperial units in the logbook settings and sees feet in
// the logbook, then and after signing in again.
#include "journey.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

// The dive is stored through the service before the client launches, and one string, the row's
// "when" text, is then read three times: in metres, after the setting is saved, and after a new
// sign-in.
class ImperialJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchToImperialAndSeeFeet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("imperial@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // The depth is the worked value of the test: 30.0 m / 0.3048 = 98.43, so the same row must
        // later read 98.4 ft.
        const QString id = j.createDive(token, 30.0, 45);
        QVERIFY2(!id.isEmpty(), j.why());
        const QString when = QStringLiteral("logbook-dive-when-") + id;
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY2(j.text(when).contains(QStringLiteral("30.0 m")), qPrintable(j.text(when)));

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-logbook-settings")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-logbook-settings")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-units")), j.why());
        // Shown is not yet loaded: waiting until the switch is enabled makes the unchecked state
        // below a loaded value.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("logbook-units"))->isEnabled(); }),
                 "the settings did not load");
        QVERIFY(!j.find(QStringLiteral("logbook-units"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("logbook-units")), j.why());
        QVERIFY(j.find(QStringLiteral("logbook-units"))->property("checked").toBool());
        j.shoot(QStringLiteral("imperial-settings"));
        QVERIFY2(j.press(QStringLiteral("logbook-settings-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("logbook-settings-sheet")), j.why());

        // Reads the row afresh at each call, so the same check serves as a polled condition both
        // here and in the second session.
        const auto feet = [&] { return j.text(when).contains(QStringLiteral("98.4 ft")); };
        QVERIFY2(j.waitFor(feet, 5'000), qPrintable(j.text(when)));
        // The spaces on both sides match a metre unit but not the "min" of a duration.
        QVERIFY2(!j.text(when).contains(QStringLiteral(" m ")), qPrintable(j.text(when)));
        j.shoot(QStringLiteral("imperial-logbook"));

        // A new session takes the stored setting from the start.
        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY2(j.waitFor(feet, 5'000), qPrintable(j.text(when)));
    }
};

PELARVINDE_TEST(ImperialJourney)
#include "tst_imperial.moc"
