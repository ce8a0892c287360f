/*
 * Checks how the client asks the service about a newer build: what the request carries, which
 * answers become advice, how often it asks and which addresses it opens. The tests await
 * probeClientUpdate() against a fake HTTP service; its second argument makes it ask regardless of
 * the last check. The time of that check lives in the fake platform's preferences, where
 * lastCheckAt() reads it and markChecked() sets it. The probe is not handed the platform, so a
 * FakePlatform has to exist before it is called.
 */
#include "fakeplatform.h"
#include "fakeservice.h"
#include "taskwait.h"
#include "testregistry.h"
#include "updates/clientupdate.h"

#include <QTest>

using testing::FakeReply;

namespace {

// The LL keeps products such as 24 * hourMs, 86,400,000, at 64 bits, matching the qint64 column
// they are put into.
constexpr qint64 hourMs = 60LL * 60 * 1000;

// Made anew in each test and data row, so no request, preference or stored check is left from the
// one before.
struct UpdateFixture {
    UpdateFixture() { fake.start(); }
    QString base() const { return fake.baseUrl().toString(); }
    testing::FakePlatform platform;
    testing::FakeService fake;
};

} // namespace

class ClientUpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCheckAsksAnonymouslyWithTheBuildsFacts() {
        UpdateFixture f;
        f.fake.route("GET", "/client/update", FakeReply::json(200, "{\"update\":\"none\"}"));
        QCOMPARE(testing::await(probeClientUpdate(f.base(), true)), std::nullopt);
        QCOMPARE(f.fake.count("GET", "/client/update"), 1);
        const auto request = f.fake.requests().first();
        // Compared byte for byte, so the order of the parameters counts as well as their values.
        QCOMPARE(request.rawQuery, QByteArray("platform=linux&channel=beta&version=1.2.3&build=45"));
        QVERIFY(!request.hasHeader("authorization"));
        QVERIFY(!request.hasHeader("x-pelarvinde-client"));
    }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("update"); // empty: no advice
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("notes");
        // Whether the answer counts as a check made. Where it is false, the old time stays, and
        // the next return to the foreground is not held back by this attempt.
        QTest::addColumn<bool>("renewsLastCheck");

        // Blanks round the value are cut off, and fields that are not there come out as empty
        // texts.
        QTest::newRow("soft with blanks, nothing else")
            << 200 << QByteArray("{\"update\":\"  soft \"}") << QStringLiteral("soft") << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << true;
        // Advice stands without a download address, even when it is force, and the notes are
        // trimmed too.
        QTest::newRow("force with notes and no address")
            << 200 << QByteArray("{\"update\":\"force\",\"notes\":\" Call us \",\"latest_build\":12}")
            << QStringLiteral("force") << QStringLiteral("") << QStringLiteral("")
            << QStringLiteral("Call us") << true;
        QTest::newRow("soft with everything")
            << 200
            << QByteArray("{\"update\":\"soft\",\"latest_version\":\"2.0\",\"download_url\":\"https://"
                          "x.example/d\"}")
            << QStringLiteral("soft") << QStringLiteral("2.0") << QStringLiteral("https://x.example/d")
            << QStringLiteral("") << true;
        QTest::newRow("none") << 200 << QByteArray("{\"update\":\"none\"}") << QStringLiteral("")
                              << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << true;
        QTest::newRow("no update key")
            << 200 << QByteArray("{\"latest_version\":\"2.0\"}") << QStringLiteral("") << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << true;
        // One field of the wrong type spoils the whole answer: there is no advice although update
        // says soft, and the check does not count.
        QTest::newRow("a text build number")
            << 200 << QByteArray("{\"update\":\"soft\",\"latest_build\":\"12\"}") << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << false;
        QTest::newRow("a number where a text belongs")
            << 200 << QByteArray("{\"update\":\"soft\",\"notes\":3}") << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << false;
        // This parses, so it counts as a check without advice; the <html> row below does not parse
        // and so does not count.
        QTest::newRow("JSON but not an object")
            << 200 << QByteArray("[1]") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("")
            << QStringLiteral("") << true;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("") << QStringLiteral("")
                                  << QStringLiteral("") << QStringLiteral("") << false;
        QTest::newRow("no content") << 204 << QByteArray() << QStringLiteral("") << QStringLiteral("")
                                    << QStringLiteral("") << QStringLiteral("") << true;
        // The status decides here: the force in the body is ignored, but the service did answer,
        // so the check counts.
        QTest::newRow("not found") << 404 << QByteArray("{\"update\":\"force\"}") << QStringLiteral("")
                                   << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << true;
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, update);
        QFETCH(bool, renewsLastCheck);
        UpdateFixture f;
        f.fake.route("GET", "/client/update",
                     status == 204 ? FakeReply::empty(204) : FakeReply::json(status, body));
        const auto advice = testing::await(probeClientUpdate(f.base(), true));
        QCOMPARE(advice.has_value(), !update.isEmpty());
        if (advice) {
            // Fetched only when there is advice, as the rows without it have nothing to compare
            // these with.
            QFETCH(QString, version);
            QFETCH(QString, url);
            QFETCH(QString, notes);
            QCOMPARE(advice->update, update);
            QCOMPARE(advice->latestVersion, version);
            QCOMPARE(advice->downloadUrl, url);
            QCOMPARE(advice->notes, notes);
        }
        QCOMPARE(lastCheckAt(f.platform.preferences).has_value(), renewsLastCheck);
    }

    void aSlowOrMissingServiceGivesNothingAndKeepsTheLastCheck() {
        UpdateFixture f;
        // The answer would be force, but it comes after nine seconds and the probe gives up before
        // that. Getting nothing here proves the time limit.
        f.fake.route("GET", "/client/update", FakeReply::json(200, "{\"update\":\"force\"}").after(9'000));
        QCOMPARE(testing::await(probeClientUpdate(f.base(), true)), std::nullopt);
        QCOMPARE(lastCheckAt(f.platform.preferences), std::nullopt);
        f.fake.setReachable(false);
        QCOMPARE(testing::await(probeClientUpdate(f.base(), true)), std::nullopt);
        QCOMPARE(lastCheckAt(f.platform.preferences), std::nullopt);
    }

    void aReturnToTheForegroundChecksOnceADay_data() {
        // -1 is the mark for a check never made, and the test then stores nothing.
        QTest::addColumn<qint64>("sinceLastMs"); // none: no last check stored
        QTest::addColumn<bool>("asks");
        QTest::newRow("never checked") << qint64(-1) << true;
        QTest::newRow("23 hours ago") << 23 * hourMs << false;
        // The limit itself belongs to the asking side: exactly 24 hours is enough, 23 is not.
        QTest::newRow("24 hours ago") << 24 * hourMs << true;
        // A stored time ahead of the clock, as after the clock was set back, gives an age below a
        // day, so nothing is asked.
        QTest::newRow("in the future") << -2 * hourMs << false;
    }
    void aReturnToTheForegroundChecksOnceADay() {
        QFETCH(qint64, sinceLastMs);
        QFETCH(bool, asks);
        UpdateFixture f;
        f.fake.route("GET", "/client/update", FakeReply::json(200, "{\"update\":\"soft\"}"));
        // For the row of -2 hours the subtraction becomes an addition and stores a time two hours
        // from now.
        if (sinceLastMs != -1) markChecked(f.platform.preferences, f.platform.clock.nowMs() - sinceLastMs);
        const auto advice = testing::await(probeClientUpdate(f.base(), false));
        QCOMPARE(f.fake.count("GET", "/client/update"), asks ? 1 : 0);
        QCOMPARE(advice.has_value(), asks);
        if (asks)
            QCOMPARE(lastCheckAt(f.platform.preferences), std::optional<qint64>(f.platform.clock.nowMs()));
        // The first check of a run ignores the last one.
        f.fake.clearLog();
        (void)testing::await(probeClientUpdate(f.base(), true));
        // The log was emptied above, so this counts the last probe alone. It asks even in the rows
        // where the one before held back.
        QCOMPARE(f.fake.count("GET", "/client/update"), 1);
    }

    void storedLastChecks_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("known");
        QTest::newRow("a time") << QVariant(qint64(1'700'000'000'000)) << true;
        // Only a time above zero is taken as a check; zero, a negative number and text all read as
        // never checked.
        QTest::newRow("zero") << QVariant(qint64(0)) << false;
        QTest::newRow("negative") << QVariant(qint64(-5)) << false;
        QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << false;
    }
    void storedLastChecks() {
        QFETCH(QVariant, stored);
        QFETCH(bool, known);
        testing::FakePlatform platform;
        // Written straight under the key, past markChecked(), to plant values that are no times.
        platform.preferences.setValue(QString::fromLatin1(clientUpdateLastCheckKey), stored);
        QCOMPARE(lastCheckAt(platform.preferences).has_value(), known);
    }

    void onlyWebAddressesAreOpened_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://pelarvinde.app/download") << true;
        QTest::newRow("http") << QStringLiteral("http://pelarvinde.app/download") << true;
        QTest::newRow("ftp") << QStringLiteral("ftp://pelarvinde.app/download") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("a file") << QStringLiteral("file:///tmp/setup.sh") << false;
        // Without a scheme the text is just a relative path to QUrl, so it is turned down like the
        // foreign schemes.
        QTest::newRow("no scheme") << QStringLiteral("pelarvinde.app/download") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyWebAddressesAreOpened() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        testing::FakePlatform platform;
        openClientDownload(url);
        // Lets work that was queued for the event loop run before the count, so that an opening
        // which comes late is not missed in the rows that expect none.
        QCoreApplication::processEvents();
        QCOMPARE(platform.urlOpener.opened.size(), opened ? 1 : 0);
        if (opened) QCOMPARE(platform.urlOpener.opened.first(), QUrl(url));
    }
};

PELARVINDE_TEST(ClientUpdateTest)
#include "tst_clientupdate.moc"
