// Print preferences and print jobs through the real client against the local service: the
// preferences stored and read back, what is refused, and a job whose snapshot the PDF is
// made from.
#include "api/httppelarvindeapi.h"
#include "data/jsonvalue.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "print/printpdf.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

// Drives the print routes of a local service in two ways: the typed client for requests that
// should succeed, and raw requests where the status code or the body itself is the thing tested.
// Qt Test runs initTestCase first and then the slots in the order they are declared, all against
// one service and one account, so what a slot stores is still there for those after it. The
// longest path makes a site, a buddy, dives and a profile, asks for a print job, reads its answer
// as a snapshot, builds a PDF from that and searches the PDF's text.
class PrintRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The client can be built only once the service has started, since its base URL comes from
    // there. If a check fails here, Qt Test runs none of the slots, so they may rely on the client
    // and the token.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("print@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    // None stored: 404, which the client reads as the defaults; what is put comes back.
    void preferencesRoundTrip() {
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/me/print-prefs"));
        // The 404 holds only while the account has stored no preferences. The put further down
        // ends that, so a slot that stores some must not be placed before this one.
        QCOMPARE(rawRequest("GET", url, {}, bearer(m_token)).status, 404);
        const PrintPrefs none = await(m_api->getPrintPrefs(m_token));
        QVERIFY(!none.lastTemplate);
        QCOMPARE(none.night.paperMode, QStringLiteral("slate"));

        PrintOverlayNight night;
        night.paperMode = QStringLiteral("ink_saver");
        // Zero has to come back as zero, not be taken for a value left out.
        night.photos = 0;
        PrintOverlayReef reef;
        reef.coverTitle = QStringLiteral("Bonaire 2026");
        reef.showStats = false;
        await(m_api->putPrintPrefs(m_token, QStringLiteral("night_ledger"), night, reef));
        const PrintPrefs stored = await(m_api->getPrintPrefs(m_token));
        QCOMPARE(stored.lastTemplate, std::optional<QString>(QStringLiteral("night_ledger")));
        QCOMPARE(stored.night.paperMode, QStringLiteral("ink_saver"));
        QCOMPARE(stored.night.photos, 0);
        QCOMPARE(stored.reef.coverTitle, QStringLiteral("Bonaire 2026"));
        QVERIFY(!stored.reef.showStats);
        QCOMPARE(await(m_api->listPrintTemplates(m_token)).size(), 2);
    }

    // Each row is one run of badInputIsRefused, which fetches the columns by these names and
    // types; a renamed column must be renamed there too.
    void badInputIsRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("an unknown template") << QByteArray("POST") << "/me/print-jobs" << QByteArray(R"({"template_id":"x"})");
        QTest::newRow("photos out of range") << QByteArray("POST") << "/me/print-jobs" << QByteArray(R"({"photos_per_dive":40})");
        QTest::newRow("dive ids not texts") << QByteArray("POST") << "/me/print-jobs" << QByteArray(R"({"dive_ids":[1,2]})");
        QTest::newRow("an overlay title as a number")
            << QByteArray("PUT") << "/me/print-prefs" << QByteArray(R"({"overlay":{"reef_folio":{"cover_title":5}}})");
        QTest::newRow("not an object") << QByteArray("PUT") << "/me/print-prefs" << QByteArray("[1]");
    }
    void badInputIsRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const RawAnswer answer = rawRequest(method, QUrl(m_svc.baseUrl() + path), body, bearer(m_token));
        QVERIFY2(answer.status >= 400 && answer.status < 500, answer.body.constData());
        // The same bad request without a token gets 401, so a missing sign-in is reported ahead of
        // the faulty body.
        QCOMPARE(rawRequest(method, QUrl(m_svc.baseUrl() + path), body).status, 401);
    }

    // A dive with a site, a buddy and a profile: its snapshot, with the dive's site and not
    // the other one, reads strictly and prints.
    void aJobPrintsTheChosenDive() {
        try {
            jobPrintsTheChosenDive();
            // A failed QVERIFY or QCOMPARE returns only from the helper it stands in, so the
            // caller has to ask. Without this, a step added after the call would run on after a
            // failure.
            if (QTest::currentTestFailed()) return;
        } catch (const ApiException &error) {
            // Puts the service's message and status into the test log; a status of 0 means the
            // error carried none.
            QFAIL(qPrintable(error.message + QLatin1Char(' ') + QString::number(error.statusCode.value_or(0))));
        }
    }

    // The street map's export of one box, as the print's maps ask for it.
    void theStreetMapExportsABox() {
        // The box is in degrees, west, south, east, north, with its commas percent-encoded. The
        // size asked for, 640 by 480, is the one the decoded picture is compared with.
        const QString url = m_svc.baseUrl() +
                            QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/export?bbox=4.86%2C52.352%2C4.92%2C52.388"
                                           "&bboxSR=4326&imageSR=4326&size=640%2C480&format=jpg&f=image");
        // Drawing the box from the street data takes long under the sanitizers.
        constexpr int drawMs = 60'000;
        const RawAnswer answer = rawRequest("GET", QUrl(url), {}, {{"User-Agent", "Pelarvinde/0.1 (dive log)"}}, drawMs);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentType, QByteArray("image/jpeg"));
        const QImage picture = QImage::fromData(answer.body, "JPEG");
        QCOMPARE(picture.size(), QSize(640, 480));
        // Keeps the picture for a look by eye only when the variable names a directory; unset or
        // empty, nothing is written.
        if (const QString dir = qEnvironmentVariable("PELARVINDE_PRINT_SHOTS"); !dir.isEmpty())
            picture.save(dir + QStringLiteral("/street-export.png"));
        // QString::replace changes the string it is called on, hence the copy. Only the format
        // differs from the request that succeeded, so the 400 is due to that alone.
        QCOMPARE(rawRequest("GET", QUrl(QString(url).replace(QStringLiteral("format=jpg"), QStringLiteral("format=png"))), {},
                            {{"User-Agent", "x"}}, drawMs)
                     .status,
                 400);
    }

private:
    // Kept out of the slots so that Qt Test does not run it as a test of its own, outside the
    // caller's catch.
    void jobPrintsTheChosenDive() {
        NewSite site;
        site.name = QStringLiteral("Salt Pier");
        site.countryCode = QStringLiteral("BQ");
        site.latitude = 12.08;
        site.longitude = -68.28;
        const QString siteId = await(m_api->createSite(m_token, site)).id;
        // No dive is made at this site, so a snapshot that took in all the account's sites would
        // count two instead of one.
        NewSite unused;
        unused.name = QStringLiteral("Karpata");
        await(m_api->createSite(m_token, unused));
        BuddyFields bo;
        bo.name = QStringLiteral("Bo");
        const QString buddyId = await(m_api->createBuddy(m_token, bo)).id;
        QString chosen;
        for (int number = 1; number <= 2; ++number) {
            DiveDraft draft;
            // The base is 1 May 2024, 08:30 UTC, in milliseconds; a day is added per number, so
            // dive 1 falls on 2 May and dive 2 on 3 May.
            draft.startedAt = Instant::fromMsecs(1'714'552'200'000 + number * 86'400'000LL);
            draft.durationS = 2700;
            draft.maxDepthM = 17.5 + number;
            draft.number = number;
            draft.logLevel = QStringLiteral("advanced");
            draft.siteId = siteId;
            draft.buddyIds = {buddyId};
            const RawAnswer raw = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                             QByteArray::fromStdString(draft.toJson().dump()), bearer(m_token));
            QCOMPARE(raw.status, 201);
            const QString id = QString::fromStdString(Json::parse(raw.body.toStdString())["id"].get<std::string>());
            if (number == 2) chosen = id;
        }
        // A point every 2 seconds from 0 to 2700 makes 1351 points, on half a sine wave: 0.2 at
        // both ends and 18.7 at 1350 seconds.
        Json points = Json::array();
        for (int t = 0; t <= 2700; t += 2)
            points.push_back({{"t", t}, {"d", 18.5 * std::sin(t * M_PI / 2700) + 0.2}});
        const RawAnswer profile = rawRequest("PUT", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + chosen + QStringLiteral("/profile")),
                                             QByteArray::fromStdString(Json{{"points", points}}.dump()), bearer(m_token));
        QVERIFY2(profile.status == 200, profile.body.constData());

        PrintJobRequest job;
        // The second id belongs to no dive here. It is passed over rather than refused, which is
        // why the answer counts one dive.
        job.diveIds = QStringList{chosen, QStringLiteral("not-mine")};
        // No sites chosen: the sites of the chosen dives.
        job.includeSites = true;
        job.includeBuddyNames = true;
        job.locale = QStringLiteral("de");
        job.paper = QStringLiteral("letter");
        job.templateId = QStringLiteral("night_ledger");
        const PrintJobAnswer answer = await(m_api->createPrintJob(m_token, job));
        QCOMPARE(answer.diveCount, 1);
        QCOMPARE(answer.siteCount, 1);
        QCOMPARE(answer.templateId, QStringLiteral("night_ledger"));
        const PrintSnapshotView snapshot = PrintSnapshotView::fromJson(*answer.answer);
        QCOMPARE(snapshot.dives.size(), 1);
        const PrintDiveView &dive = snapshot.dives.first();
        QCOMPARE(dive.number, std::optional<qint64>(2));
        QCOMPARE(dive.siteName, std::optional<QString>(QStringLiteral("Salt Pier")));
        QVERIFY(dive.coordsPrecise);
        // The 1351 points stored come back thinned to between 100 and 120.
        QVERIFY(dive.spark.size() >= 100 && dive.spark.size() <= 120);
        QCOMPARE(snapshot.sites.size(), 1);
        QCOMPARE(snapshot.sites.first().name, QStringLiteral("Salt Pier"));
        // The site lists both dives made there, though only dive 2 was chosen. The parentheses
        // keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(snapshot.sites.first().diveNumbers, (QList<qint64>{1, 2}));
        QCOMPARE(snapshot.locale, QStringLiteral("de"));
        QCOMPARE(snapshot.paper, QStringLiteral("letter"));

        const QByteArray pdf = buildPrintPdfNow(snapshot, {}, PrintOverlayNight(), PrintOverlayReef(), {});
        QVERIFY(pdf.startsWith("%PDF"));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("job.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing flushes the bytes to disk before another process opens the file.
        file.close();
        QProcess text;
        // Needs pdftotext on the path; the dash sends the text to standard output. If it cannot be
        // started, the wait returns false and the test fails.
        text.start(QStringLiteral("pdftotext"), {file.fileName(), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30'000));
        // Line breaks and runs of spaces become single spaces, so a phrase is found even where the
        // layout broke it.
        const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(words.contains(QStringLiteral("DIVE 002")), qPrintable(words));
        QVERIFY(words.contains(QStringLiteral("SALT PIER")) || words.contains(QStringLiteral("Salt Pier")));
        QVERIFY(words.contains(QStringLiteral("Bo")));
    }

private:
    FakePlatform m_platform;
    // Declared before the client, so it is destroyed after it.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(PrintRoutesTest)
#include "tst_printroutes.moc"
