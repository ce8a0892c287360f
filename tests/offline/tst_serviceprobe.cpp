#include "../api/apifixture.h"
#include "../api/outboxfixtures.h"
#include "l10n/applocalizations.h"
#include "offline/revisioncounters.h"
#include "offline/serviceprobe.h"
#include "testregistry.h"

#include <QElapsedTimer>

using namespace testing;

namespace {

HttpPelarvindeApi::Options patient() {
    HttpPelarvindeApi::Options options;
    options.answerPatienceMs = 200;
    return options;
}

QString banner(const OfflineEngine &engine) {
    return engine.bannerText(AppLocalizations::load(QStringLiteral("en")));
}

// When each probe reached the service, in milliseconds from the start.
struct ProbeTimes {
    explicit ProbeTimes(FakeService &fake) {
        clock.start();
        QObject::connect(&fake, &FakeService::requestReceived, &fake, [this](const FakeRequest &r) {
            if (r.path == QLatin1String("/me/logbook")) at << clock.elapsed();
        });
    }
    QElapsedTimer clock;
    QList<qint64> at;
};

// A dive saved while the service could not be reached, waiting in the outbox.
void queueWhileUnreachable(ApiFixture &f) {
    f.fake.setReachable(false);
    const DiveListItem kept = await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1"))));
    QVERIFY(kept.pending);
    QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    f.fake.setReachable(true);
    f.fake.clearLog();
}

// Declared between the fixture and the probe: once the probe has gone, a probe still under
// way ends (answered, or past the client's patience) before the fixture and its client go,
// so no waiting call is left behind at exit.
struct SettleAfterProbe {
    ~SettleAfterProbe() { QTest::qWait(600); }
};

} // namespace

class ServiceProbeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anUnansweredProbeWaitsLongerEachTimeUpToTheCeiling() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        f.fake.route("GET", "/me/logbook", FakeReply::json(503, "{}"));
        const SettleAfterProbe settle;
        ServiceProbe probe(*f.api, f.outbox, ServiceProbe::Pauses{40, 160});
        ProbeTimes times(f.fake);
        f.outbox.markWaiting();
        QTRY_VERIFY_WITH_TIMEOUT(times.at.size() >= 7, 10'000);
        QList<qint64> gaps;
        for (qsizetype i = 1; i < times.at.size(); ++i)
            gaps << times.at[i] - times.at[i - 1];
        // Doubling from the first pause, then no longer than the ceiling (with the event
        // loop's slack on a loaded machine).
        QVERIFY2(gaps[0] < gaps[2], qPrintable(QString::number(gaps[0]) + QLatin1Char('<') +
                                               QString::number(gaps[2])));
        for (qsizetype i = 3; i < gaps.size(); ++i) {
            QVERIFY2(gaps[i] >= 150, qPrintable(QString::number(gaps[i])));
            QVERIFY2(gaps[i] < 160 + 400, qPrintable(QString::number(gaps[i])));
        }
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    void whenTheServiceAnswersAgainTheOutboxIsSentAndTheBannerGoes() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        queueWhileUnreachable(f);
        QCOMPARE(banner(f.outbox), QStringLiteral("Not connected — 1 waiting to send"));
        f.fake.route("GET", "/me/logbook", FakeReply::json(503, "{}"));
        f.fake.route("POST", "/dives", [](const FakeRequest &r) { return createdDive(r); });
        const qint64 reloads = diveListRevision().value();
        const SettleAfterProbe settle;
        ServiceProbe probe(*f.api, f.outbox, ServiceProbe::Pauses{50, 200});
        QTRY_VERIFY(f.fake.count("GET", "/me/logbook") >= 2);
        QCOMPARE(f.outbox.pendingCount(), 1);

        f.fake.route("GET", "/me/logbook", FakeReply::json(200, "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(f.outbox.pendingCount(), 0, 5'000);
        QCOMPARE(f.outbox.link(), OfflineLink::online);
        QCOMPARE(banner(f.outbox), QString());
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        // The screens that list dives reload, and with nothing waiting the probing stops.
        QTRY_VERIFY(diveListRevision().value() > reloads);
        const int probes = f.fake.count("GET", "/me/logbook");
        QTest::qWait(500);
        QCOMPARE(f.fake.count("GET", "/me/logbook"), probes);
    }

    void aNetworkChangeOrTheWindowComingBackProbesAtOnce() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        queueWhileUnreachable(f);
        f.fake.route("GET", "/me/logbook", FakeReply::json(503, "{}"));
        f.fake.route("POST", "/dives", [](const FakeRequest &r) { return createdDive(r); });
        const SettleAfterProbe settle;
        ServiceProbe probe(*f.api, f.outbox, ServiceProbe::Pauses{60'000, 60'000});
        QTest::qWait(300);
        QCOMPARE(f.fake.count("GET", "/me/logbook"), 0);
        f.platform.connectivity.setUp(false);
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.count("GET", "/me/logbook"), 1, 2'000);
        QTest::qWait(1'000);
        // The window comes back; the network returns while that probe is still on its way,
        // so its no is stale and it asks once more rather than waiting out the minute.
        auto gate = std::make_shared<ReplyGate>();
        FakeReply held = FakeReply::json(503, "{}");
        held.gate = gate;
        f.fake.route("GET", "/me/logbook", held);
        f.platform.lifecycle.resume();
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.count("GET", "/me/logbook"), 2, 2'000);
        f.fake.route("GET", "/me/logbook", FakeReply::json(200, "{}"));
        f.platform.connectivity.setUp(true);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(f.outbox.pendingCount(), 0, 2'000);
        QCOMPARE(f.outbox.link(), OfflineLink::online);
    }

    void aRefusedWriteStaysShownAsRefusedWhenTheServiceAnswers() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        f.fake.route("POST", "/dives", FakeReply::json(422, R"({"detail":"started_at is in the future"})"));
        (void)await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1"))));
        QCOMPARE(f.outbox.link(), OfflineLink::failed);
        f.outbox.markWaiting();
        f.fake.route("GET", "/me/logbook", FakeReply::json(200, "{}"));
        const SettleAfterProbe settle;
        ServiceProbe probe(*f.api, f.outbox, ServiceProbe::Pauses{20, 100});
        QTRY_COMPARE(f.outbox.link(), OfflineLink::failed);
        QVERIFY2(banner(f.outbox).startsWith(QStringLiteral("Send failed")), qPrintable(banner(f.outbox)));
    }
};

PELARVINDE_TEST(ServiceProbeTest)
#include "tst_serviceprobe.moc"
