// Queueing creates in the outbox (offline, in memory before sign-in and into the account's
// store on disk) costs each create the same however many wait before it: n creates and
// 10·n creates.
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "growthcheck.h"
#include "offline/offlineengine.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QUuid>
#include <memory>

namespace {

DiveDraft growthDraft(int i) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(1'700'000'000'000 + qint64(i) * 7'200'000);
    d.durationS = 2400 + i % 900;
    // Sites the client has not seen: each create looks for the site's name in what it holds.
    d.siteId = QStringLiteral("site-%1").arg(i % 50);
    d.maxDepthM = 12.5 + (i % 250) / 10.0;
    d.logLevel = QStringLiteral("advanced");
    d.number = i + 1;
    d.buddyIds = {QStringLiteral("buddy-%1").arg(i % 9)};
    d.notes = QStringLiteral("Drift along the wall, a turtle at 18 m.");
    return d;
}

struct Outbox {
    OfflineEngine engine;
    std::unique_ptr<HttpPelarvindeApi> api;
    explicit Outbox(bool onDisk) {
        // No token: every create waits in the outbox.
        HttpPelarvindeApi::Options options;
        options.baseUrl = QStringLiteral("http://127.0.0.1:9");
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &engine, options);
        if (onDisk)
            testing::await(engine.attachFileStore(QStringLiteral("growth-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
};

} // namespace

class OutboxGrowthTest : public QObject {
    Q_OBJECT
    testing::FakePlatform platform;

private Q_SLOTS:
    void queueingCreates_data() {
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<int>("n");
        // Each create on disk waits for the disk: fewer of them.
        QTest::newRow("in memory") << false << 300;
        QTest::newRow("on disk") << true << 100;
    }
    void queueingCreates() {
        QFETCH(bool, onDisk);
        QFETCH(int, n);
        GROWTH_VERIFY(growth::measure(
                          n,
                          [&](int n) {
                              QList<DiveDraft> drafts;
                              for (int i = 0; i < n; ++i)
                                  drafts << growthDraft(i);
                              auto outbox = std::make_shared<std::unique_ptr<Outbox>>();
                              return growth::Trial{
                                  [outbox, onDisk] {
                                      outbox->reset();
                                      *outbox = std::make_unique<Outbox>(onDisk);
                                  },
                                  [outbox, drafts] {
                                      for (const DiveDraft &d : drafts) {
                                          const DiveListItem row = testing::await((*outbox)->api->createDive(QString(), d));
                                          QVERIFY(row.pending);
                                      }
                                      QCOMPARE((*outbox)->engine.pendingCount(), int(drafts.size()));
                                  },
                                  {}};
                          },
                          3),
                      QStringLiteral("queueing creates"));
    }
};

PELARVINDE_TEST(OutboxGrowthTest)
#include "tst_outboxgrowth.moc"
