/*
 * Checks how createBuddy writes a buddy: the exact JSON body, when the buddy is put in the outbox
 * instead, and what happens while the outbox is being replayed. Each slot signs in on its own
 * ApiFixture, sets the answer for the buddies route and awaits the call. The queueing test is one
 * long sequence in which later counts and ids depend on the earlier steps.
 */
#include "api/json/jsonfull.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QRegularExpression>

using namespace testing;

namespace {

BuddyFields named(const QString &name) {
    BuddyFields b;
    b.name = name;
    return b;
}

// Accepts lowercase hex alone, with the version digit 7 opening the third group and one of 8, 9, a
// or b opening the fourth. The pattern is compiled once.
bool isUuid7(const QString &id) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return form.match(id).hasMatch();
}

} // namespace

class BuddyWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fill number picks the branch in bodies() that sets further fields; 0 leaves just the
    // name.
    void bodies_data() {
        QTest::addColumn<int>("fill");
        QTest::addColumn<QString>("body");
        QTest::newRow("only a name") << 0 << "{\"name\":\"Bo\"}";
        QTest::newRow("blanks are left out") << 1 << "{\"name\":\"Bo\",\"phone\":\"+31 6\"}";
        // The body is compared as text, so the order of the keys counts. The year 987 checks that
        // dates are padded to four digits: 0987-03-04.
        QTest::newRow("every field, in order")
            << 2
            << "{\"name\":\"Bo\",\"email\":\"bo@x.nl\",\"phone\":\"1\",\"phone_work\":\"2\","
               "\"certification\":\"AOWD\",\"cert_number\":\"3\","
               "\"professional_agency\":\"PADI\",\"address\":\"Dijk "
               "1\",\"city\":\"Urk\",\"country\":\"NL\",\"website\":\"bo.nl\","
               "\"birthday\":\"0987-03-04\",\"sex\":\"m\"}";
    }
    void bodies() {
        QFETCH(int, fill);
        QFETCH(QString, body);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/buddies", FakeReply::json(201, "{\"id\":\"b1\",\"name\":\"Bo\"}"));
        BuddyFields b = named(QStringLiteral("  Bo "));
        if (fill == 1) {
            // Blank after trimming, so the email key must be missing from the body.
            b.email = QStringLiteral("   ");
            b.phone = QStringLiteral(" +31 6 ");
        } else if (fill == 2) {
            b.email = QStringLiteral("bo@x.nl");
            b.phone = QStringLiteral("1");
            b.phoneWork = QStringLiteral("2");
            b.certification = QStringLiteral("AOWD");
            b.certNumber = QStringLiteral("3");
            b.professionalAgency = QStringLiteral("PADI");
            b.address = QStringLiteral("Dijk 1");
            b.city = QStringLiteral("Urk");
            b.country = QStringLiteral("NL");
            b.website = QStringLiteral("bo.nl");
            b.birthday = QDate(987, 3, 4);
            b.sex = QStringLiteral("m");
        }
        const NamedEntity buddy = await(f.api->createBuddy(QStringLiteral("tok"), b));
        QCOMPARE(QString::fromUtf8(f.fake.requests().first().body), body);
        QCOMPARE(buddy.id, QStringLiteral("b1"));
        QCOMPARE(buddy.name, QStringLiteral("Bo"));
        // The answer does not contain a source; the client fills it in.
        QCOMPARE(buddy.source, QStringLiteral("buddy"));
    }

    // A buddy is queued when the service answers 503 or cannot be reached, and not when it refuses
    // with 400.
    void queuedOnlyWhenTheServiceCannotTakeIt() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/buddies", FakeReply::json(503, "{}"));
        const NamedEntity local =
            await(f.api->createBuddy(QStringLiteral("tok"), named(QStringLiteral(" Bo "))));
        // The service gave no id, so the client made one itself.
        QVERIFY(isUuid7(local.id));
        QCOMPARE(local.name, QStringLiteral("Bo"));
        QCOMPARE(local.source, QStringLiteral("buddy"));
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        QCOMPARE(outboxTargets(f.outbox), QStringList{"createBuddy:" + local.id});
        // The stored payload carries the local id after the name. It is kept for the outbox: the
        // body sent in the replay at the end has no id.
        QCOMPARE(QString::fromStdString(f.outbox.store().outbox().first()->payload->dump()),
                 QStringLiteral("{\"name\":\"Bo\",\"id\":\"") + local.id + QStringLiteral("\"}"));
        QVERIFY(f.api->isLocalBuddy(local.id));
        QVERIFY(f.outbox.store().buddies().isEmpty());

        // A 400 is final, so Ann fails and the count stays at 1, which is Bo.
        f.fake.route("POST", "/buddies", FakeReply::json(400, "{}"));
        const auto refused =
            apiFailure(f.api->createBuddy(QStringLiteral("tok"), named(QStringLiteral("Ann"))));
        QCOMPARE(refused->message, UiCopy::t(QStringLiteral("errBuddyAdd")));
        QVERIFY(!refused->statusCode);
        QCOMPARE(f.outbox.pendingCount(), 1);

        f.fake.setReachable(false);
        const NamedEntity offline =
            await(f.api->createBuddy(QStringLiteral("tok"), named(QStringLiteral("Cy"))));
        QVERIFY(f.api->isLocalBuddy(offline.id));

        // Sent by the next replay: then it is a buddy of the service.
        f.fake.setReachable(true);
        // One answer serves both queued buddies. The last body sent is Cy's, since the outbox is
        // replayed in the order it was filled.
        f.fake.route("POST", "/buddies", FakeReply::json(201, "{\"id\":\"svc\"}"));
        await(f.api->flushOffline());
        QVERIFY(!f.api->isLocalBuddy(local.id));
        QVERIFY(!f.api->isLocalBuddy(offline.id));
        const QList<FakeRequest> sent = f.fake.requests("POST", "/buddies");
        QCOMPARE(QString::fromUtf8(sent.last().body), QStringLiteral("{\"name\":\"Cy\"}"));
    }

    // While a replay is running, a lost connection is reported to the caller instead of adding to
    // the queue being emptied.
    void aReplayReportsABuddyThatFailsInsteadOfQueueingIt() {
        ApiFixture f;
        signIn(f);
        (void)await(f.outbox.queueCreate(diveDraft(QStringLiteral("A"))));
        auto gate = std::make_shared<ReplyGate>();
        FakeReply held = FakeReply::json(201, "{\"id\":\"A\",\"started_at\":\"2024-05-01T08:30:00Z\"}");
        // Holding the dive's answer keeps the replay unfinished for as long as the test needs.
        held.gate = gate;
        f.fake.route("POST", "/dives", held);
        f.fake.route("POST", "/buddies", FakeReply::drop());
        auto replay = f.api->flushOffline();
        // Makes sure the replay has really started before the buddy is created; otherwise the
        // dropped connection could simply queue it.
        QVERIFY(f.fake.waitForRequests(1));
        QVERIFY_THROWS_EXCEPTION(
            TransportError, await(f.api->createBuddy(QStringLiteral("tok"), named(QStringLiteral("Bo")))));
        gate->open();
        await(std::move(replay));
        // Zero proves two things: dive A was delivered, and Bo was not queued.
        QCOMPARE(f.outbox.pendingCount(), 0);
    }
};

PELARVINDE_TEST(BuddyWritesTest)
#include "tst_buddywrites.moc"
