/*
 * Checks how large a number of minutes the dive editor still takes, for a dive's duration and for
 * its stop. A fixture answers the editor's requests from fake routes, logs the client in and hands
 * out a state with site, depth and minutes already set. One test saves with durations that cannot
 * be held and expects a question and no posted dive. The other saves the longest duration and
 * reads it and the stop back from the posted body. Both limits lie at 2880 minutes, which is 48
 * hours.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "savecheck.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using testing::FakeReply;

namespace {

// Each test declares the fixture before the state it gets from typed(), so the state is destroyed
// first, while the fake service and the client behind it still exist.
struct MinutesFixture : testing::SheetFixture {
    MinutesFixture() {
        fake.route("GET", "/me/logbook",
                   FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("POST", "/sites", FakeReply::json(201, "{\"id\":\"s1\",\"name\":\"Reef\"}"));
        fake.route("GET", "/dives/preview",
                   FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"advanced\"}"));
        // The reply repeats the id found in the posted body, and falls back to "n1" when the body
        // has none.
        fake.route("POST", "/dives", [](const testing::FakeRequest &r) {
            const auto body = nlohmann::ordered_json::parse(r.body.toStdString());
            return FakeReply::json(201, QByteArray(R"({"id":")") +
                                            body.value("id", std::string("n1")).c_str() +
                                            R"(","started_at":"2025-12-31T09:00:00Z"})");
        });
        session.emailVerified = true;
        // The client holds the token, so that the outbox sends what the editor queues.
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                        "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        // Drops the login from the request log, so that what the tests find there comes after the
        // setup.
        fake.clearLog();
    }

    // Site and depth are filled in here, so the minutes decide whether the save stops at the
    // missing-fields check.
    std::unique_ptr<NewDivePageState> typed(const QString &minutes) {
        auto state = std::make_unique<NewDivePageState>(editorServices(), NewDivePageOptions{});
        auto *place = qobject_cast<DivePlaceSection *>(state->section(QStringLiteral("place")));
        place->setSiteQueryText(QStringLiteral("Reef"));
        state->setDepth(QStringLiteral("12"));
        state->setMinutes(minutes);
        return state;
    }
};

} // namespace

// The editor's minutes fields take any digits; a value whose seconds no dive (or, for the
// surface interval, no logbook) can hold is taken like a text that is no number.
class MinutesLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void durationsBeyondADiveAreMissing_data() {
        QTest::addColumn<QString>("minutes");
        // Times 60 this is 9223372036854775860, 53 above the largest signed 64-bit number; one
        // minute less gives 9223372036854775800, which still fits.
        QTest::newRow("first to overflow in seconds") << QStringLiteral("153722867280912931");
        QTest::newRow("eighteen nines") << QStringLiteral("999999999999999999");
        QTest::newRow("far below zero") << QStringLiteral("-999999999999999999");
        // 2881 minutes are 172860 seconds, far from any overflow, so only the limit on a dive's
        // length can catch this row.
        QTest::newRow("a minute past the longest dive") << QStringLiteral("2881");
    }
    void durationsBeyondADiveAreMissing() {
        QFETCH(QString, minutes);
        MinutesFixture f;
        auto state = f.typed(minutes);
        // The save stays suspended until its check is answered, so the task is kept and awaited
        // only after answer(); awaiting it here would wait for an answer that cannot come.
        auto task = state->save();
        QTRY_COMPARE(openCheck(*state), QStringLiteral("dive-missing-fields"));
        QVERIFY2(state->saveCheck()->text().contains(UiCopy::t(QStringLiteral("reqDuration"))),
                 qPrintable(state->saveCheck()->text()));
        // Even the answer true does not get past a missing duration: the save ends without an id
        // and nothing is posted.
        state->saveCheck()->answer(true);
        QCOMPARE(testing::await(std::move(task)), std::nullopt);
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    // The longest dive saves; a stop beyond it is left out of the saved dive, as a stop
    // typed as letters is.
    void theLongestDiveSavesAndOverlongStopsAreLeftOut_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<qint64>("seconds"); // -1: none
        QTest::newRow("five minutes") << QStringLiteral("5") << qint64(300);
        // 2880 * 60 = 172800, the same as the dive's own duration, so the limit itself is still
        // accepted.
        QTest::newRow("as long as the dive") << QStringLiteral("2880") << qint64(172'800);
        QTest::newRow("longer than any dive") << QStringLiteral("2881") << qint64(-1);
        QTest::newRow("eighteen nines") << QStringLiteral("999999999999999999") << qint64(-1);
        QTest::newRow("letters") << QStringLiteral("five") << qint64(-1);
    }
    void theLongestDiveSavesAndOverlongStopsAreLeftOut() {
        QFETCH(QString, stop);
        QFETCH(qint64, seconds);
        MinutesFixture f;
        auto state = f.typed(QStringLiteral("2880"));
        state->setStop(stop);
        const auto id = testing::await(state->save(true));
        QVERIFY2(id, qPrintable(openCheck(*state) + QLatin1Char(' ') + state->saveCheck()->text()));
        const auto posts = f.fake.requests("POST", "/dives");
        QCOMPARE(posts.size(), 1);
        const auto body = nlohmann::ordered_json::parse(posts.first().body.toStdString());
        QCOMPARE(body.value("duration_s", qint64(0)), qint64(172'800));
        // A key that is absent and one that is sent as null both read as null here, and count as
        // the -1 of the data rows.
        const auto sent = body.value("stop_time_s", nlohmann::ordered_json());
        QCOMPARE(sent.is_null() ? qint64(-1) : sent.get<qint64>(), seconds);
    }
};

PELARVINDE_TEST(MinutesLimitsTest)
#include "tst_minuteslimits.moc"
