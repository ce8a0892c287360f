/*
 * Runs the client's dive and buddy list calls between a fake service and an outbox, and checks
 * which rows, totals, requests and link state come out. Where a fixture supplies the parts, routes
 * are set and local writes queued before the list is awaited. The timing tests build the parts by
 * hand, because they need an outbox whose writes can be stopped halfway: a call is started, the
 * test waits until a write is held, changes something, opens the gate and then awaits the call. In
 * expected ids a trailing * marks a row that is still waiting to be sent.
 */
#include "api/json/jsonfull.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

// A page of the service's rows "r0", "r1", … an hour apart, newest first.
QByteArray page(int rows, int total, int offset = 0) {
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json row = Json::object();
        row["id"] = std::string("r").append(std::to_string(offset + i));
        // The base is 2024-05-01T08:30:00Z, so r0 starts at 08:30, r1 at 07:30 and r2 at 06:30.
        // The offset counts as well: page(2, 30, 20) holds r20 and r21, which keep their true
        // distance in time from r0.
        row["started_at"] =
            Instant::fromMsecs(1'714'552'200'000 - qint64(offset + i) * 3'600'000).toIsoUtc().toStdString();
        row["site_id"] = "s1";
        items.push_back(row);
    }
    Json body = Json::object();
    body["items"] = items;
    // The total is the caller's number and not the row count, so a page can stand for part of a
    // longer list, such as 20 rows of 57.
    body["total"] = total;
    return QByteArray::fromStdString(body.dump());
}

// A dive only this device knows, between the service's rows.
void queueLocal(ApiFixture &f, const QString &id, qint64 hoursBack,
                const QString &site = QStringLiteral("s1")) {
    // The extra 1800 seconds put the dive half an hour behind the row of the same number, so start
    // times do not tie and its place in the list is certain. With 3 hours back it falls between r3
    // and r4; with -1 it starts half an hour after r0 and goes ahead of it.
    DiveDraft draft = diveDraft(id, -hoursBack * 3600 - 1800);
    draft.siteId = site;
    (void)await(f.outbox.queueCreate(draft));
}

// The defaults ask for the unfiltered first page, the list these tests expect to be remembered in
// the outbox.
DiveListQuery query(qint64 offset = 0, std::optional<QString> siteId = std::nullopt, bool shared = false) {
    DiveListQuery q;
    q.offset = offset;
    q.siteId = std::move(siteId);
    q.shared = shared;
    return q;
}

// An outbox that holds the first write it is asked for until the test opens the gate,
// counting the questions it is asked.
class HeldWrites final : public OfflineEngine {
public:
    // Each held write waits before the base class sees it, so nothing is stored while the gate is
    // closed. Setup code that must store at once calls OfflineEngine::queueCreate by its qualified
    // name, which skips the hold.
    QCoro::Task<> rememberDives(QList<DiveListItem> rows) override {
        co_await hold();
        co_await OfflineEngine::rememberDives(std::move(rows));
    }
    QCoro::Task<> rememberBuddies(QList<JsonBox> rows) override {
        co_await hold();
        co_await OfflineEngine::rememberBuddies(std::move(rows));
    }
    QCoro::Task<DiveListItem> queueCreate(DiveDraft draft) override {
        co_await hold();
        co_return co_await OfflineEngine::queueCreate(std::move(draft));
    }
    QCoro::Task<> queuePatch(QString diveId, JsonBox body) override {
        co_await hold();
        co_await OfflineEngine::queuePatch(std::move(diveId), std::move(body));
    }
    QCoro::Task<> queueImport(QByteArray bytes, QString diveId, qint64 index, QString kind) override {
        co_await hold();
        co_await OfflineEngine::queueImport(std::move(bytes), std::move(diveId), index, std::move(kind));
    }
    QCoro::Task<QString> queueCreateBuddy(JsonBox body) override {
        co_await hold();
        co_return co_await OfflineEngine::queueCreateBuddy(std::move(body));
    }

    // The calls from here on are counted and then passed to the base class. They are not held, so
    // a flush can run while a write is stopped at the gate.
    void markWaiting() override {
        ++asked;
        OfflineEngine::markWaiting();
    }
    QCoro::Task<> flush(Sender sender) override {
        ++asked;
        co_await OfflineEngine::flush(std::move(sender));
    }
    bool isPending(const QString &id) const override {
        ++asked;
        return OfflineEngine::isPending(id);
    }
    QList<DiveListItem> storedDives() const override {
        ++asked;
        return OfflineEngine::storedDives();
    }
    QList<JsonBox> pendingBuddyRows() const override {
        ++asked;
        return OfflineEngine::pendingBuddyRows();
    }
    QList<DiveListItem> cachedDives() const override {
        ++asked;
        return OfflineEngine::cachedDives();
    }
    QList<JsonBox> cachedSiteRows() const override {
        ++asked;
        return OfflineEngine::cachedSiteRows();
    }

    ReplyGate gate;
    // Set when a write reaches the closed gate and not cleared again. Tests poll it to learn that
    // the call under test has come as far as its write.
    bool held = false;
    // Mutable because const questions such as isPending count too.
    mutable int asked = 0;

private:
    QCoro::Task<> hold() {
        // A signal emitted before the wait begins is not seen by it, so an open gate has to be
        // noticed here. Without this check, a write made after the gate was opened would wait for
        // ever.
        if (gate.isOpen()) co_return;
        held = true;
        co_await qCoro(&gate, &ReplyGate::opened);
    }
};

// Runs the task to its end, whatever it ends with.
template <typename T> QCoro::Task<> ended(QCoro::Task<T> task) {
    // Turns tasks of different result types into one type, so a test can keep whichever call it
    // started in a single variable. Exceptions are dropped because the outcome is not what is
    // checked there. The task is taken by value, so it lives in this coroutine's frame until it
    // has finished.
    try {
        (void)co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

class DiveListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutATokenTheCopiesAnswerAtOnce() {
        ApiFixture f;
        await(f.outbox.rememberDives(
            {DiveListItem::fromJson(Json::parse(R"({"id":"a","started_at":"2024-01-01T00:00:00Z"})"))}));
        queueLocal(f, QStringLiteral("local"), 0);
        // Offset 40, another site and the shared flag match neither stored dive, yet both come
        // back: without a token the query does not narrow the copies, and the total is simply
        // their number.
        const DiveListResult r = await(f.api->listDives(QString(), query(40, QStringLiteral("other"), true)));
        QVERIFY(r.fromCache);
        // "a" dates from January and still stands before the later local dive, so the copies are
        // not sorted newest first here.
        QCOMPARE(idsOfRows(r.items), (QStringList{"a", "local*"}));
        QCOMPARE(r.total, 2);
        QVERIFY(f.fake.requests().isEmpty());
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    void queuedDivesJoinTheFirstPageOnce() {
        ApiFixture f;
        signIn(f);
        // The link starts out as waiting, with two dives still to be queued, so the list meets an
        // outbox that has work left for a replay.
        f.outbox.markWaiting();
        f.fake.route("GET", "/dives", FakeReply::json(200, page(20, 57)));
        // Sent by the replay after the list, but answered 503: they stay queued.
        f.fake.route("POST", "/dives", FakeReply::json(503, "{}"));
        queueLocal(f, QStringLiteral("x"), 3);
        queueLocal(f, QStringLiteral("y"), 10);
        const DiveListResult r = await(f.api->listDives(QStringLiteral("tok"), query()));
        QVERIFY(!r.fromCache);
        QCOMPARE(r.items.size(), 22);
        // The service's 57 plus the two queued dives, which it does not know yet.
        QCOMPARE(r.total, 59);
        // x starts half an hour after r4 and so follows r0 to r3, at index 4. y follows r0 to r10
        // and x, which makes twelve rows before it, at index 12.
        QCOMPARE(r.items[4].id, QStringLiteral("x"));
        QVERIFY(r.items[4].pending);
        QCOMPARE(r.items[12].id, QStringLiteral("y"));
        // The list has to be the first request: the replay's POSTs come after it.
        const FakeRequest &get = f.fake.requests().first();
        QCOMPARE(get.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
        QCOMPARE(get.query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
        // The page was remembered, with the local dives kept behind it; the list flushed.
        QCOMPARE(f.outbox.storedDives().size(), 22);
        QCOMPARE(f.fake.count("POST", "/dives"), 2);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    void filteredAndLaterPages_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QStringList>("added");
        // x is on s1 and y on s2, so only x may join the s1 list, and the total becomes 30 + 1 =
        // 31.
        QTest::newRow("a site's first page, matching only") << 0 << "s1" << false << QStringList{"x*"};
        // An empty site stands for no filter; the test turns it into nullopt. A queued dive
        // belongs to the first page, so repeating it on a later one would show it twice.
        QTest::newRow("a later page") << 20 << "" << false << QStringList{};
        QTest::newRow("the shared list") << 0 << "" << true << QStringList{};
    }
    void filteredAndLaterPages() {
        QFETCH(int, offset);
        QFETCH(QString, site);
        QFETCH(bool, shared);
        QFETCH(QStringList, added);
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/dives", FakeReply::json(200, page(2, 30, offset)));
        f.fake.route("POST", "/dives", FakeReply::json(503, "{}"));
        // The negative hours make both dives newer than r0, so a dive that joins must come before
        // the service's rows. That is why the expected list starts with the added ids.
        queueLocal(f, QStringLiteral("x"), -1, QStringLiteral("s1"));
        queueLocal(f, QStringLiteral("y"), -2, QStringLiteral("s2"));
        const QList<DiveListItem> before = f.outbox.storedDives();
        const DiveListResult r = await(
            f.api->listDives(QStringLiteral("tok"),
                             query(offset, site.isEmpty() ? std::nullopt : std::optional(site), shared)));
        QStringList expected = added;
        expected << QStringLiteral("r%1").arg(offset) << QStringLiteral("r%1").arg(offset + 1);
        QCOMPARE(idsOfRows(r.items), expected);
        QCOMPARE(r.total, 30 + added.size());
        // Filtered, later and shared pages must leave the stored dives as they were, since such a
        // page is not the whole picture of the diver's newest dives.
        QCOMPARE(f.outbox.storedDives(), before);
        const FakeRequest &get = f.fake.requests().first();
        QCOMPARE(get.query.hasQueryItem(QStringLiteral("site_id")), !site.isEmpty());
        QCOMPARE(get.query.queryItemValue(QStringLiteral("shared")),
                 shared ? QStringLiteral("true") : QString());
    }

    void aDiveWithAWaitingChangeShowsItsLocalRowInItsPlace() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/dives", FakeReply::json(200, page(3, 3)));
        // The 503 keeps the change waiting if a replay tries to send it during the list.
        f.fake.route("PATCH", "/dives/r1", FakeReply::json(503, "{}"));
        DiveListItem local = DiveListItem::fromJson(
            Json::parse(R"({"id":"r1","started_at":"2024-05-01T07:30:00Z","notes":"changed"})"));
        // A waiting change consists of two things: the pending row in the store and the patch in
        // the outbox. Both are set up here by hand.
        await(f.outbox.upsertDive(local.withPending(true)));
        await(f.outbox.queuePatch(QStringLiteral("r1"), jsonOfText(R"({"notes":"changed"})")));
        const DiveListResult r =
            await(f.api->listDives(QStringLiteral("tok"), query(0, QStringLiteral("s1"))));
        // The local row has no site_id, yet it stays in the s1 list, because it stands in for a
        // row the service itself returned. It replaces r1 and is not added, so the total stays 3.
        QCOMPARE(idsOfRows(r.items), (QStringList{"r0", "r1*", "r2"}));
        QCOMPARE(*r.items[1].notes, QStringLiteral("changed"));
        QCOMPARE(r.total, 3);
    }

    // The service read the list before it took a dive the outbox sent meanwhile: the list
    // is asked for again, or the sent dive, no longer waiting, would drop out of it.
    void aListReadBeforeAQueuedDiveWasSentIsAskedForAgain_data() {
        QTest::addColumn<bool>("whileRemembered");
        QTest::newRow("sent while the list is on its way") << false;
        QTest::newRow("sent while the list is being remembered") << true;
    }
    void aListReadBeforeAQueuedDiveWasSentIsAskedForAgain() {
        QFETCH(bool, whileRemembered);
        FakePlatform platform;
        FakeService fake;
        fake.start();
        // Declared before the client, which is given a pointer to it, so that it is destroyed
        // after the client.
        HeldWrites outbox;
        if (!whileRemembered) outbox.gate.open();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        HttpPelarvindeApi api(QStringLiteral("macos"), &outbox, options);
        fake.route("POST", "/auth/login", FakeReply::json(200, signInBody(QStringLiteral("tok"))));
        await(api.login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        (void)await(outbox.OfflineEngine::queueCreate(diveDraft(QStringLiteral("x"), -1800)));

        // The service's list once it has taken x: x, r1, r2. The first answer is r0, r1, so the
        // final ids tell which of the two answers was used.
        Json sent = Json::parse(page(3, 3));
        sent["items"][0]["id"] = "x";
        int lists = 0;
        fake.route("GET", "/dives", [&](const FakeRequest &) {
            if (++lists > 1) return FakeReply::json(200, QByteArray::fromStdString(sent.dump()));
            FakeReply before = FakeReply::json(200, page(2, 2));
            // With the gate open from the start, the delay is what keeps the first answer on its
            // way while the dive is sent. In the other case the closed gate gives that time, and
            // the answer can come at once.
            return whileRemembered ? before : before.after(400);
        });
        fake.route("POST", "/dives", FakeReply::json(201, QByteArray::fromStdString(sent["items"][0].dump())));

        // A QCoro task starts running when it is called, so the request can go out before the task
        // is awaited.
        QCoro::Task<DiveListResult> listing = api.listDives(QStringLiteral("tok"), query());
        // Waits until the first answer has arrived and its rows are about to be stored; flushing
        // earlier would test the other case.
        if (whileRemembered) QTRY_VERIFY(outbox.held);
        await(api.flushOffline());
        QCOMPARE(fake.count("POST", "/dives"), 1);
        outbox.gate.open();
        const DiveListResult r = await(std::move(listing));
        // x carries no * because it was sent, and r0 from the first answer is gone.
        QCOMPARE(idsOfRows(r.items), (QStringList{"x", "r1", "r2"}));
        QCOMPARE(lists, 2);
        QVERIFY(idsOfRows(outbox.cachedDives()).contains(QStringLiteral("x")));
    }

    // A dive the list's own replay sends is listed as sent.
    void aDiveTheListSendsIsListedAsSent() {
        ApiFixture f;
        signIn(f);
        queueLocal(f, QStringLiteral("x"), 0);
        f.fake.route("GET", "/dives", FakeReply::json(200, page(2, 2)));
        f.fake.route("POST", "/dives", FakeReply::json(201, R"({"id":"x","started_at":"2024-05-01T09:00:00Z"})"));
        const DiveListResult r = await(f.api->listDives(QStringLiteral("tok"), query()));
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        // The place after r0 fits x's local start, half an hour behind it. The 09:00 in the
        // service's answer would have put x first.
        QCOMPARE(idsOfRows(r.items), (QStringList{"r0", "x", "r1"}));
    }

    void failuresOfTheList() {
        ApiFixture f;
        signIn(f);
        queueLocal(f, QStringLiteral("local"), 0);
        f.fake.route("GET", "/dives", FakeReply::json(503, "{}"));
        // A 503 counts as the service being away: the stored dives answer and the link goes to
        // waiting. A refusal such as 403 below is an answer and reaches the caller, although
        // copies exist.
        const DiveListResult cached = await(f.api->listDives(QStringLiteral("tok"), query()));
        QVERIFY(cached.fromCache);
        QCOMPARE(idsOfRows(cached.items), QStringList{"local*"});
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);

        f.fake.route("GET", "/dives", FakeReply::json(403, "{}"));
        const auto refused = apiFailure(f.api->listDives(QStringLiteral("tok"), query()));
        QCOMPARE(refused->message, UiCopy::t(QStringLiteral("errDivesLoad")));
        QCOMPARE(*refused->statusCode, 403);

        f.fake.route("GET", "/dives", FakeReply::json(200, "[1]"));
        // The body is valid JSON but an array, not an object with items. The failure has the
        // list's wording and no status, since the HTTP status itself was a success.
        const auto unreadable = apiFailure(f.api->listDives(QStringLiteral("tok"), query()));
        QCOMPARE(unreadable->message, UiCopy::t(QStringLiteral("errDivesLoad")));
        QVERIFY(!unreadable->statusCode);

        // Without copies a network failure reaches the caller, in the list's words.
        ApiFixture empty;
        signIn(empty);
        empty.fake.setReachable(false);
        const auto unreachable = apiFailure(empty.api->listDives(QStringLiteral("tok"), query()));
        QCOMPARE(unreachable->message, UiCopy::t(QStringLiteral("errDivesLoad")));
        QCOMPARE(empty.outbox.link(), OfflineLink::waiting);
    }

    // A window closing while the first page is being remembered takes the client with it;
    // the list ends without asking the outbox through the gone client.
    void aClientGoneWhileThePageIsRememberedEndsTheListQuietly() {
        FakePlatform platform;
        FakeService fake;
        fake.start();
        HeldWrites outbox;
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        auto api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        fake.route("GET", "/dives", FakeReply::json(200, page(2, 2)));
        QCoro::Task<DiveListResult> list = api->listDives(QStringLiteral("tok"), query());
        // The page has arrived and the list is now suspended inside the outbox's write.
        QTRY_VERIFY(outbox.held);
        api.reset();
        // Read after the client is destroyed, so questions its destruction may ask are not
        // counted. What follows can come only from the resumed list.
        const int askedBefore = outbox.asked;
        outbox.gate.open();
        const auto failure = apiFailure(std::move(list));
        QVERIFY(failure);
        QCOMPARE(outbox.asked, askedBefore);
    }

    // The outbox finishes a write it had begun after the client has gone (a window
    // closing); the client's call then ends without asking anything through it.
    void aClientGoneWhileItsWriteIsStoredTouchesNothingOfIt_data() {
        QTest::addColumn<QString>("call");
        // Each name selects a branch in the test, and the last branch takes whatever is left. A
        // new name without its own branch would silently run the dive-computer file again.
        for (const char *call : {"buddy list", "new buddy kept here", "new dive", "dive change",
                                 "dive-computer file"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void aClientGoneWhileItsWriteIsStoredTouchesNothingOfIt() {
        QFETCH(QString, call);
        FakePlatform platform;
        FakeService fake;
        fake.start();
        HeldWrites outbox;
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        auto api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        const QString token = QStringLiteral("tok");
        fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[{"id":"b1","name":"Ann"}]})"));
        QCoro::Task<> running;
        // Each branch must reach one of the held writes, or the wait for held below runs out. The
        // buddy list stops in rememberBuddies, after the service has answered.
        if (call == "buddy list") {
            running = ended(api->listBuddyFiches(token, false));
        } else if (call == "new buddy kept here") {
            // Being offline is what makes the client keep the new buddy in the outbox, where
            // queueCreateBuddy holds it.
            fake.setReachable(false);
            BuddyFields fields;
            fields.name = QStringLiteral("Bo");
            running = ended(api->createBuddy(token, fields));
        } else if (call == "new dive") {
            running = ended(api->createDive(token, diveDraft(QString())));
        } else if (call == "dive change") {
            DivePatch patch;
            patch.categoryId = QStringLiteral("c1");
            running = ended(api->patchDive(token, QStringLiteral("d1"), patch));
        } else {
            running = ended(api->attachDiveImport(token, QStringLiteral("d1"), QByteArray("dump"), 0,
                                                  QStringLiteral("uddf")));
        }
        QTRY_VERIFY(outbox.held);
        api.reset();
        const int askedBefore = outbox.asked;
        outbox.gate.open();
        await(std::move(running));
        QCOMPARE(outbox.asked, askedBefore);
    }

    void buddyList() {
        ApiFixture f;
        signIn(f);
        const QString local = await(f.outbox.queueCreateBuddy(jsonOfText(R"({"name":"Bo"})")));
        f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[{"id":"b1","name":"Ann"},7]})"));
        // The 7 among the items is no object and is skipped. The queued Bo follows the service's
        // Ann, but only Ann's row is stored as a remembered buddy.
        QList<BuddyFiche> list = await(f.api->listBuddyFiches(QStringLiteral("tok"), false));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, QStringLiteral("b1"));
        QCOMPARE(list[1].id, local);
        QCOMPARE(list[1].name, QStringLiteral("Bo"));
        QCOMPARE(f.outbox.store().buddies().size(), 1);

        f.fake.route("GET", "/buddies", FakeReply::json(503, "{}"));
        // A 503 falls back to the remembered buddy and the queued one. Unlike the dive list, it
        // leaves the link online; only the unreachable service further down changes it to waiting.
        QCOMPARE(await(f.api->listBuddyFiches(QStringLiteral("tok"), false)).size(), 2);
        QCOMPARE(f.outbox.link(), OfflineLink::online);
        f.fake.route("GET", "/buddies", FakeReply::json(404, "{}"));
        // A 404 is taken as having no buddies at all, so even the queued one is left out.
        QVERIFY(await(f.api->listBuddyFiches(QStringLiteral("tok"), false)).isEmpty());
        f.fake.setReachable(false);
        QCOMPARE(await(f.api->listBuddyFiches(QStringLiteral("tok"), false)).size(), 2);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);

        // Once the service lists the queued buddy, it is there once.
        f.fake.setReachable(true);
        // The service now lists Bo under the local id. Matching by id keeps the queued copy from
        // being added again, so the count is 2 and not 3.
        const QByteArray both = "{\"items\":[{\"id\":\"b1\"},{\"id\":\"" + local.toUtf8() + "\"}]}";
        f.fake.route("GET", "/buddies", FakeReply::json(200, both));
        QCOMPARE(await(f.api->listBuddyFiches(QStringLiteral("tok"), false)).size(), 2);
        QCOMPARE(f.fake.count("GET", "/media/m1/content"), 0);
    }

    void buddyAvatarsTryTheVariantsInTurn() {
        ApiFixture f;
        signIn(f);
        f.fake.route(
            "GET", "/buddies",
            FakeReply::json(
                200,
                R"({"items":[{"id":"b1","avatar_media_id":"m1"},{"id":"b2","avatar_media_id":"m2"},{"id":"b3"}]})"));
        // The card variant is the one that works; another asked for before it gets 404. That makes
        // two requests for m1, so a 404 leads on to the next variant without a second try.
        f.fake.route("GET", "/media/m1/content", [](const FakeRequest &r) {
            return r.query.queryItemValue(QStringLiteral("variant")) == QLatin1String("card")
                       ? FakeReply::text(200, "card-bytes", "image/jpeg")
                       : FakeReply::json(404, "{}");
        });
        f.fake.route("GET", "/media/m2/content", FakeReply::json(500, "{}"));
        f.api->mediaBytesCache().clear(); // nothing kept on disk by an earlier run
        // Shortens the pause before a retry, so the server errors for m2 do not slow the test
        // down.
        f.api->mediaBytesCache().retryDelay = std::chrono::milliseconds(20);
        const QList<BuddyFiche> list = await(f.api->listBuddyFiches(QStringLiteral("tok")));
        QCOMPARE(*list[0].avatarBytes, QByteArray("card-bytes"));
        QVERIFY(!list[1].avatarBytes);
        QVERIFY(!list[2].avatarBytes);
        QCOMPARE(f.fake.count("GET", "/media/m1/content"), 2);
        // Two tries for each variant make six requests, so three variants are asked for before the
        // avatar is given up. The buddy itself stays in the list.
        QCOMPARE(f.fake.count("GET", "/media/m2/content"), 6); // each server error is tried twice
    }

    void aBuddyAvatarThatComesTooLateIsLeftOut() {
        HttpPelarvindeApi::Options options;
        // The list waits at most this long for avatars, so the held one cannot block it.
        options.avatarWaits.buddyListMs = 200;
        ApiFixture f(QStringLiteral("macos"), options);
        signIn(f);
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"b1\",\"avatar_media_id\":\"slow\"},"
                                          "{\"id\":\"b2\",\"avatar_media_id\":\"fast\"}]}"));
        // Held back until the list has been given.
        FakeReply late = FakeReply::text(200, "SLOW", "image/jpeg");
        // The gate is shared between this reply and the copy given to the route, so opening it
        // here later releases the answer the service is holding.
        late.gate = std::make_shared<ReplyGate>();
        f.fake.route("GET", "/media/slow/content", late);
        f.fake.route("GET", "/media/fast/content", FakeReply::text(200, "FAST", "image/jpeg"));
        const QList<BuddyFiche> list = await(f.api->listBuddyFiches(QStringLiteral("tok")));
        QCOMPARE(list.size(), 2);
        QVERIFY(!list[0].avatarBytes);
        QCOMPARE(list[1].avatarBytes.value_or(QByteArray()), QByteArray("FAST"));
        // The late answer lands in the client's own copy, which must still hold the list.
        late.gate->open();
        // Waiting for the bytes to reach the cache proves that the late answer was handled before
        // the list is checked again.
        QTRY_VERIFY(f.api->mediaBytesCache().inMemory(QStringLiteral("slow"), QStringLiteral("thumb")));
        QCOMPARE(list[0].id, QStringLiteral("b1"));
        QVERIFY(!list[0].avatarBytes);
    }
};

PELARVINDE_TEST(DiveListsTest)
#include "tst_divelists.moc"
