// A diver loses the network, logs a dive all the same, and once the network is back finds
// the dive sent and listed once, in the logbook and at the service.
#include "journey.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

class OfflineJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goOfflineLogADiveComeBackAndSeeItOnce() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("offline@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("House Reef"));
        QVERIFY2(!site.isEmpty(), j.why());
        const QString earlier = j.createDive(token, 16.0, 38, {}, 2, site);
        QVERIFY2(!earlier.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(earlier), j.why());

        // The network goes: the service no longer answers and the desktop says so.
        j.stopService();
        j.platform.connectivity.setUp(false);

        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        // The site of the earlier dive, chosen from what the field offers.
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("House")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site-hit-") + site), j.why());
        QVERIFY2(j.click(QStringLiteral("dive-site-hit-") + site), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("19")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("44")), j.why());
        j.shoot(QStringLiteral("offline-editor"));
        QVERIFY2(j.saveDive(), j.why());

        // The kept dive waits in the logbook for the network, and the banner says so.
        QVERIFY2(j.waitShown(QStringLiteral("offline-banner")), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        const auto keptRow = [&] {
            const QStringList pending = j.shownKeys(QStringLiteral("logbook-pending-"));
            return pending.size() == 1 ? QStringLiteral("logbook-dive-") +
                                             pending.first().mid(QStringLiteral("logbook-pending-").size())
                                       : QString();
        };
        QVERIFY2(j.waitFor([&] { return !keptRow().isEmpty(); }, 5'000),
                 "the kept dive is not listed as waiting");
        QVERIFY2(j.shownText(keptRow()).contains(QStringLiteral("House Reef")),
                 qPrintable(j.shownText(keptRow())));
        j.shoot(QStringLiteral("offline-kept"));

        // The network comes back: the dive is sent, once, and listed once.
        QVERIFY2(j.restartService(), j.why());
        j.platform.connectivity.setUp(true);
        QVERIFY2(j.waitGone(QStringLiteral("offline-banner"), 20'000), j.why());
        QVERIFY2(j.waitFor([&] { return j.dives(token).size() == 2; }, 20'000),
                 "the kept dive did not reach the service");
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("logbook-pending-")).isEmpty(); }, 20'000),
                 "the sent dive still waits in the logbook");
        QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 2);
        const DiveListItem &kept = stored.first().id == earlier ? stored.last() : stored.first();
        const QString sent = kept.id;
        QVERIFY2(j.waitRow(sent), j.why());
        QVERIFY2(
            j.text(QStringLiteral("logbook-dive-when-") + sent).contains(QStringLiteral("19.0 m · 44 min")),
            qPrintable(j.text(QStringLiteral("logbook-dive-when-") + sent)));
        QCOMPARE(j.shownKeys(QStringLiteral("logbook-dive-when-")).size(), 2);
        j.wait(2'000);
        QCOMPARE(j.dives(token).size(), 2);
        j.shoot(QStringLiteral("offline-back"));
    }
};

PELARVINDE_TEST(OfflineJourney)
#include "tst_offline.moc"
