// A diver loses the network, logs a dive all the same, and once the network is back finds
// the dive sent and listed once, in the logbook and at the service. A listed dive changed
// while the service stalls keeps the change, which reaches the service once it runs again.
#include "journey.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>
#include <csignal>
#include <signal.h>

using journeys::Journey;

namespace {

// Stops the service program as a stalled network would: it takes connections and never
// answers. It runs again however the test ends.
struct Stall {
    qint64 pid;
    bool stopped = false;
    void begin() { stopped = ::kill(pid_t(pid), SIGSTOP) == 0; }
    void end() {
        if (stopped) ::kill(pid_t(pid), SIGCONT);
        stopped = false;
    }
    ~Stall() { end(); }
};

} // namespace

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

    // A dive whose detail this computer has not loaded lately, opened while the service
    // stalls: the editor offers the row to change and says so, keeps the change in the
    // outbox and closes. Once the service runs again the change reaches it, once and alone,
    // and the logbook is read from the service again without being asked.
    void changeAListedDiveWhileTheServiceStalls() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("stalled.edit@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Lighthouse Wall"));
        const QString dive = j.createDive(token, 16.0, 38, {}, 2, site);
        QVERIFY2(!dive.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(dive), j.why());
        // Whatever the device kept of the dive's detail is older than its cache keeps.
        j.passTime(16 * 60 * 1000);

        Stall stall{j.service.processId()};
        stall.begin();
        QVERIFY(stall.stopped);
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + dive), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        // The load gives up within its own limit and the row is offered to change.
        // A failure says what the editor shows instead.
        const auto editorShows = [&] {
            return QString::fromUtf8(j.why()) + QStringLiteral("; the editor shows:\n") +
                   j.shownText(QStringLiteral("edit-dive-page"));
        };
        QVERIFY2(j.waitShown(QStringLiteral("dive-offline-copy"), 30'000), qPrintable(editorShows()));
        QVERIFY2(!j.isShown(QStringLiteral("dive-load-failed")), qPrintable(editorShows()));
        QVERIFY2(j.shownText(QStringLiteral("dive-offline-copy")).contains(UiCopy::t(QStringLiteral("diveListCopyBody"))),
                 qPrintable(j.shownText(QStringLiteral("dive-offline-copy"))));
        QCOMPARE(j.text(QStringLiteral("dive-depth")), QStringLiteral("16.0"));
        QVERIFY2(j.retype(QStringLiteral("dive-depth"), QStringLiteral("17.5")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("dive-offline-copy")).contains(UiCopy::t(QStringLiteral("diveListCopyEdited"))),
                 qPrintable(j.shownText(QStringLiteral("dive-offline-copy"))));
        j.shoot(QStringLiteral("offline-stalled-edit"));
        QVERIFY2(j.saveDive(), j.why());

        // Kept and listed as changed, waiting to be sent.
        QVERIFY2(j.waitShown(QStringLiteral("logbook-pending-") + dive, 10'000), j.why());
        QVERIFY2(j.waitFor([&] {
                     return j.text(QStringLiteral("logbook-dive-when-") + dive).contains(QStringLiteral("17.5 m"));
                 }),
                 qPrintable(j.text(QStringLiteral("logbook-dive-when-") + dive)));
        QVERIFY2(j.isShown(QStringLiteral("offline-banner")), j.why());
        // The list the logbook read again after the save came from this device.
        QVERIFY2(j.waitFor([&] { return j.isShown(QStringLiteral("logbook-load-cached")) ||
                                        j.isShown(QStringLiteral("logbook-load-stale")); }),
                 qPrintable(j.shownText(QStringLiteral("logbook-page"))));

        // The service runs again: the change goes, the banner with it, and the logbook
        // shows the service's list again.
        stall.end();
        QVERIFY2(j.waitGone(QStringLiteral("offline-banner"), 30'000), qPrintable(j.text(QStringLiteral("offline-banner-text"))));
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("logbook-pending-") + dive) &&
                                        !j.isShown(QStringLiteral("logbook-load-cached")) &&
                                        !j.isShown(QStringLiteral("logbook-load-stale")); },
                           15'000),
                 qPrintable(j.shownText(QStringLiteral("logbook-page"))));
        const QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().maxDepthM.value_or(0), 17.5);
        QCOMPARE(stored.first().durationS.value_or(0), qint64(38 * 60));
        QCOMPARE(stored.first().siteId.value_or(QString()), site);
        QVERIFY2(j.text(QStringLiteral("logbook-dive-when-") + dive).contains(QStringLiteral("17.5 m · 38 min")),
                 qPrintable(j.text(QStringLiteral("logbook-dive-when-") + dive)));
        j.shoot(QStringLiteral("offline-stalled-edit-sent"));
    }
};

PELARVINDE_TEST(OfflineJourney)
#include "tst_offline.moc"
