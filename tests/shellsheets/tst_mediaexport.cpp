/*
 * Drives MediaExportPanelState against canned service replies and checks both the requests it
 * sends and the state it reports. A test that needs a service builds its own SheetsFixture, sets
 * the reply routes, makes the panel and then awaits boot() or refresh(); the routes come first
 * because those calls already send requests. Polling and the export limit follow the fixture's
 * fake clock, so they move on only where a test advances it, while the short real waits let the
 * event loop deliver whatever that set off.
 */
#include "l10n/uicopy.h"
#include "sheetsfixture.h"
#include "shell/sheets/mediaexportpanelstate.h"
#include "testregistry.h"

#include <QTest>

using testing::FakeReply;
using testing::SheetsFixture;

namespace {

// Builds the body of a listing with one job. The next free time is added only when one is given,
// so without it the field is absent rather than an empty string. The two-argument arg() fills both
// places in one pass, so a percent sign inside the parts text is not taken for a placeholder.
QByteArray listing(const QString &status, const QString &nextFree = QString(),
                   const QString &parts = QString()) {
    QString out =
        QStringLiteral("{\"items\":[{\"id\":\"j1\",\"status\":\"%1\",\"parts\":[%2]}]").arg(status, parts);
    if (!nextFree.isEmpty()) out += QStringLiteral(",\"next_free_at\":\"%1\"").arg(nextFree);
    return (out + QLatin1Char('}')).toUtf8();
}

const QString exportsPath = QStringLiteral("/me/exports/media");

} // namespace

class MediaExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While the latest job is queued or running the sheet lists again every five seconds
    // and keeps the start disabled; once it is ready the parts show and the polling ends.
    void pollsWhileActiveAndStopsWhenReady() {
        SheetsFixture f;
        // The replies are used in order: boot() takes the first and each poll the next, so the job
        // turns ready on the third listing.
        f.fake.routeSequence(
            "GET", exportsPath,
            {FakeReply::json(200, listing("running")), FakeReply::json(200, listing("running")),
             FakeReply::json(
                 200, listing("ready", QString(),
                              QByteArray("{\"name\":\"part-1.zip\",\"bytes\":1234567,\"files\":"
                                         "12,\"url\":\"https://files.example/p1\"},"
                                         "{\"name\":\"part-2.zip\",\"url\":\"http://files.example/p2\"}")))});
        MediaExportPanelState panel(f.api.get(), f.session, false);
        QVERIFY(panel.loading());
        testing::await(panel.boot());
        QVERIFY(!panel.loading());
        QCOMPARE(panel.statusKey(), QStringLiteral("mediaExportRunning"));
        QVERIFY(panel.active());
        QVERIFY(!panel.startEnabled());
        QVERIFY(panel.pollPending());
        QCOMPARE(f.sent("GET", exportsPath), 1);

        // One millisecond short of five seconds must send nothing. The real wait gives a request
        // that left too early the chance to be counted.
        f.platform.clock.advanceMs(4999);
        QTest::qWait(20);
        QCOMPARE(f.sent("GET", exportsPath), 1);
        f.platform.clock.advanceMs(1);
        // Waits for the next poll to be set as well as for the second request. If the clock moved
        // before that, the new poll would be due five seconds after the moved time and the third
        // listing would not come.
        QVERIFY(testing::settleUntil([&] { return f.sent("GET", exportsPath) == 2 && panel.pollPending(); }));
        f.platform.clock.advanceSecs(5);
        QVERIFY(testing::settleUntil([&] { return panel.status() == QLatin1String("ready"); }));
        QVERIFY(!panel.pollPending());
        QCOMPARE(panel.parts().size(), 2);
        const QVariantMap part = panel.parts().first().toMap();
        // 12 files, and 1234567 bytes rounded to 1.2 MB.
        QCOMPARE(part.value("subtitle").toString(), QStringLiteral("12 · 1.2 MB"));
        // Thirty seconds would hold six more polls, yet the count has to stay at the three
        // listings already sent.
        f.platform.clock.advanceSecs(30);
        QTest::qWait(20);
        QCOMPARE(f.sent("GET", exportsPath), 3);

        // Parts open in the browser only from secure addresses (or the loopback service itself).
        panel.openPart(QStringLiteral("part-2.zip"));
        // The plain http part was asked for first, so if it had opened, it and not p1 would head
        // the list of opened addresses.
        panel.openPart(QStringLiteral("part-1.zip"));
        QVERIFY(testing::settleUntil([&] { return f.platform.urlOpener.opened.size() == 1; }));
        QCOMPARE(f.platform.urlOpener.opened.first(), QUrl(QStringLiteral("https://files.example/p1")));
    }

    // Opening to start at once lists first, then starts; a 429 shows the next free date
    // (the calendar day as sent) and keeps the start disabled until that time has passed.
    void limitedStartShowsTheNextFreeDateUntilItPasses() {
        SheetsFixture f;
        // The expected date below has an English month name, so the language is fixed before the
        // panel formats it.
        UiCopy::bind(QStringLiteral("en"));
        f.fake.route("GET", exportsPath, FakeReply::json(200, R"({"items":[]})"));
        // 23:30 UTC on the 2nd of January, the fake clock stands at the 1st, 00:00 UTC.
        f.fake.route("POST", exportsPath, FakeReply::json(429, R"({"next_free_at":"2026-01-02T23:30:00Z"})"));
        MediaExportPanelState panel(f.api.get(), f.session, true);
        testing::await(panel.boot());
        const auto order = f.fake.requests();
        QCOMPARE(order.size(), 2);
        QCOMPARE(order.at(0).method, QByteArray("GET"));
        QCOMPARE(order.at(1).method, QByteArray("POST"));
        QCOMPARE(QString::fromUtf8(order.at(1).body), QStringLiteral("{}"));
        QVERIFY(panel.limited());
        QVERIFY(!panel.startEnabled());
        QCOMPARE(panel.errorText(), QString());
        // In a zone one hour ahead of UTC this moment already falls on the 3rd; a date turned into
        // local time would show the wrong day there.
        QCOMPARE(panel.nextFreeText(), l10n::t("mediaExportNextFree", {{"date", "January 2, 2026"}}));

        // 47 hours reach 23:00 on the 2nd, still half an hour early. The next 30 minutes land
        // exactly on 23:30, and the limit is over at that very moment, not after it.
        f.platform.clock.advanceSecs(47 * 3600);
        QVERIFY(panel.limited());
        f.platform.clock.advanceSecs(30 * 60);
        QVERIFY(!panel.limited());
        QVERIFY(panel.startEnabled());
    }

    // Refusals: a busy service and a failed listing show their text; a failed job offers a
    // retry that starts a new export.
    void refusalsShowTheirText() {
        SheetsFixture f;
        f.fake.route("GET", exportsPath, FakeReply::json(500, "{}"));
        MediaExportPanelState panel(f.api.get(), f.session, false);
        testing::await(panel.boot());
        QCOMPARE(panel.errorText(), l10n::t("mediaExportFailed"));
        QVERIFY(panel.retryShown());
        QVERIFY(!panel.pollPending());
        QVERIFY(!panel.loading());

        f.fake.route("GET", exportsPath, FakeReply::json(200, listing("failed")));
        // After a failed listing a retry only lists again, which the count of zero POST requests
        // below confirms.
        panel.retry();
        QVERIFY(testing::settleUntil([&] { return panel.status() == QLatin1String("failed"); }));
        QCOMPARE(panel.errorText(), QString());
        QVERIFY(panel.retryShown());
        QCOMPARE(f.sent("POST", exportsPath), 0);

        f.fake.route("POST", exportsPath, FakeReply::json(409, "{}"));
        panel.retry();
        // The request is counted before its answer has been handled, so the wait also needs
        // starting() to end before the error text is read.
        QVERIFY(testing::settleUntil([&] { return f.sent("POST", exportsPath) == 1 && !panel.starting(); }));
        QCOMPARE(panel.errorText(), l10n::t("mediaExportBusy"));
    }

    // A listing that a newer one overtook changes nothing when it answers last.
    void anOlderListingNeverOverwritesANewerOne() {
        SheetsFixture f;
        f.fake.routeSequence(
            "GET", exportsPath,
            {FakeReply::json(200, listing("running")).after(400), FakeReply::json(200, listing("expired"))});
        MediaExportPanelState panel(f.api.get(), f.session, false);
        auto slow = panel.refresh();
        // The first listing must have reached the service before the second is sent, or the two
        // would swap replies and the slow one would not be the older.
        QVERIFY(f.fake.waitForRequests(1));
        testing::await(panel.refresh());
        QCOMPARE(panel.status(), QStringLiteral("expired"));
        // Awaiting the delayed listing makes sure its late "running" answer has come in. Had it
        // been applied, the status would change back and a new poll would be pending.
        testing::await(std::move(slow));
        QCOMPARE(panel.status(), QStringLiteral("expired"));
        QVERIFY(!panel.pollPending());
    }

    // Closing the sheet drops the pending poll: no request follows.
    void closingCancelsThePoll() {
        SheetsFixture f;
        f.fake.route("GET", exportsPath, FakeReply::json(200, listing("queued")));
        MediaExportPanelState panel(f.api.get(), f.session, false);
        testing::await(panel.boot());
        QVERIFY(panel.pollPending());
        QVERIFY(!panel.startEnabled());
        panel.close();
        f.platform.clock.advanceSecs(20);
        QTest::qWait(20);
        QCOMPARE(f.sent("GET", exportsPath), 1);
    }

    void statusKeys_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("queued") << "queued"
                                << "mediaExportQueued";
        QTest::newRow("running") << "running"
                                 << "mediaExportRunning";
        QTest::newRow("ready") << "ready"
                               << "mediaExportReady";
        QTest::newRow("failed") << "failed"
                                << "mediaExportFailed";
        QTest::newRow("expired") << "expired"
                                 << "mediaExportExpired";
        // A status outside the known five falls back to the key for no export.
        QTest::newRow("unknown") << "paused"
                                 << "mediaExportNone";
    }
    void statusKeys() {
        QFETCH(QString, status);
        QFETCH(QString, key);
        QCOMPARE(MediaExportPanelState::statusKeyFor(status), key);
    }
};

PELARVINDE_TEST(MediaExportTest)
#include "tst_mediaexport.moc"
