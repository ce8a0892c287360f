/*
 * Checks how the client's dive writes end: what the caller gets, what stays in the outbox and what
 * is sent. By default a write is stored in the outbox first and then sent if possible; the caller
 * gets the service's row, or the local pending one if it still waits. With WriteRoute::direct the
 * outbox is left out, and a refusal reaches the caller as a failure with its own wording. Each
 * test sets the fake service's answers first and then awaits the call. Entries read "kind:id" in
 * outboxTargets, in the order they were queued.
 */
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/json/jsonfull.h"
#include "api/milestoneunlocks.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Three patches come from this: a category sets it, clear sends an explicit null, and neither
// gives a patch with no change, which is enough where only the service's answer matters.
DivePatch categoryOnly(std::optional<QString> category, bool clear = false) {
    DivePatch patch;
    patch.categoryId = std::move(category);
    patch.clearCategory = clear;
    return patch;
}

const QByteArray detailOfD = R"({"id":"D","started_at":"2024-05-01T08:30:00Z","log_level":"advanced"})";

} // namespace

// Rows from a _data slot are fetched by column name with QFETCH, so a column's name and type have
// to match in both places.
class DiveWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCreateWithoutATokenIsQueuedAndAnsweredLocally() {
        ApiFixture f;
        const DiveListItem row = await(f.api->createDive(QString(), diveDraft(QString())));
        QVERIFY(row.pending);
        // The draft came without an id, so one is made on the device: 36 characters, the length of
        // a UUID with hyphens. The queued entry has to carry the same id as the returned row.
        QCOMPARE(row.id.size(), 36);
        QVERIFY(f.fake.requests().isEmpty());
        QCOMPARE(outboxTargets(f.outbox), QStringList{"createDive:" + row.id});
    }

    // A create queued for a site the client has not seen takes the site's name from what the
    // device holds: the own site's row first, else a stored dive that names it; each as it is
    // now, after the rows changed.
    void aQueuedCreateNamesItsSiteFromWhatTheDeviceHolds() {
        ApiFixture f;
        const auto siteRow = [](const char *name) {
            return JsonBox(Json{{"id", "s1"}, {"name", name}, {"country_code", "NL"}, {"latitude", 51.5}});
        };
        const auto diveAt = [](const char *id, const char *site) {
            DiveListItem row;
            row.id = QString::fromLatin1(id);
            row.startedAt = Instant::fromMsecs(1'700'000'000'000);
            row.siteId = QStringLiteral("s1");
            // A null site leaves the name unset, which gives a dive that knows its site's id but
            // not its name.
            if (site) row.siteName = QString::fromLatin1(site);
            return row;
        };
        // Queues a new dive at each call and returns the site name it was given. These dives stay
        // stored with the names of their time, so the later checks also show that an older queued
        // dive does not decide the name.
        const auto queuedName = [&] {
            const DiveListItem row = await(f.api->createDive(QString(), diveDraft(QString())));
            return row.siteName.value_or(QStringLiteral("(none)"));
        };
        QCOMPARE(queuedName(), QStringLiteral("(none)"));
        // This dive is on the right site but has no name, so the search has to pass over it and go
        // on to the next.
        await(f.outbox.upsertDive(diveAt("old", nullptr)));
        await(f.outbox.upsertDive(diveAt("named", "Den Osse")));
        QCOMPARE(queuedName(), QStringLiteral("Den Osse"));
        // The dive that named it says otherwise now.
        await(f.outbox.upsertDive(diveAt("named", "Den Osse Noord")));
        QCOMPARE(queuedName(), QStringLiteral("Den Osse Noord"));
        // The site's own row comes before any dive, and a new list of rows replaces it.
        await(f.outbox.rememberSites({siteRow("Zeelandbrug")}));
        QCOMPARE(queuedName(), QStringLiteral("Zeelandbrug"));
        await(f.outbox.rememberSites({siteRow("Zeelandbrug Noord")}));
        QCOMPARE(queuedName(), QStringLiteral("Zeelandbrug Noord"));
        // An empty list removes the site's row, so the name comes from the stored dive again, in
        // its newest form.
        await(f.outbox.rememberSites({}));
        QCOMPARE(queuedName(), QStringLiteral("Den Osse Noord"));
    }

    void aSentCreateAnswersWithTheServicesRow() {
        ApiFixture f;
        signIn(f);
        // Echoes the sent dive with a number and a site name added. The client cannot know these
        // two, so finding them in the row proves that it came from the answer.
        f.fake.route("POST", "/dives", [](const FakeRequest &r) {
            Json row = bodyOf(r);
            row["number"] = 77;
            row["site_name"] = "Reef";
            return FakeReply::json(201, QByteArray::fromStdString(row.dump()));
        });
        const DiveListItem row =
            await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1"))));
        QVERIFY(!row.pending);
        QCOMPARE(*row.number, 77);
        QCOMPARE(*row.siteName, QStringLiteral("Reef"));
        // The entry leaves the outbox once the service has taken the dive.
        QCOMPARE(f.outbox.pendingCount(), 0);
    }

    void anOverlapRefusalLeavesTheLocalRow() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/dives", FakeReply::json(409, "{}"));
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, "{}"));
        const DiveListItem row =
            await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("local"))));
        // On this route a 409 is no failure for the caller: the dive is kept and the pending row
        // returned. The direct route turns the same status into an error.
        QVERIFY(row.pending);
        QCOMPARE(row.id, QStringLiteral("local"));
        // The ! sets the refused entry apart from those that merely wait, which are listed without
        // it.
        QCOMPARE(outboxTargets(f.outbox), QStringList{"createDive:local!"});
    }

    void withoutANetworkTheLocalRowAnswers() {
        ApiFixture f;
        signIn(f);
        f.fake.setReachable(false);
        const DiveListItem row =
            await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1"))));
        QVERIFY(row.pending);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    void aUserWriteDuringAReplayIsQueuedAndSentByTheNextPass() {
        ApiFixture f;
        signIn(f);
        (void)await(f.outbox.queueCreate(diveDraft(QStringLiteral("A"))));
        // Holds the answer to A, so the replay is still in the middle of its pass when the user
        // saves B. The handler keeps its own share of the gate.
        auto gate = std::make_shared<ReplyGate>();
        f.fake.route("POST", "/dives", [gate](const FakeRequest &r) {
            FakeReply reply = createdDive(r);
            if (bodyOf(r)["id"] == "A") reply.gate = gate;
            return reply;
        });
        auto replay = f.api->flushOffline();
        // The save must not start before A's request has arrived, or there would be no running
        // pass for it to meet.
        QVERIFY(f.fake.waitForRequests(1));
        auto save = f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("B"), 60));
        // B is already queued behind A although its task has not been awaited, and the request
        // count of 1 shows that it waits for the running pass.
        QCOMPARE(outboxTargets(f.outbox), (QStringList{"createDive:A", "createDive:B"}));
        QCOMPARE(f.fake.requests().size(), 1);
        gate->open();
        // The save finishes only after B was sent, so its row is no longer pending. Sending in
        // queue order gives A, then B.
        const DiveListItem row = await(std::move(save));
        await(std::move(replay));
        QVERIFY(!row.pending);
        QStringList sent;
        for (const auto &r : f.fake.requests("POST", "/dives"))
            sent << QString::fromStdString(bodyOf(r)["id"].get<std::string>());
        QCOMPARE(sent, (QStringList{"A", "B"}));
    }

    void theDirectCreate_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorStatus"); // 0: none
        QTest::addColumn<QString>("code");
        // The service accepted the dive but its body cannot be read. The message is the general
        // one that describeFailure gives for an unknown exception, with no status.
        QTest::newRow("a success that is no JSON")
            << 201 << QByteArray("<ok>") << describeFailure(std::runtime_error("x")) << 0 << "";
        // The detail in the body separates a full storage from the plain 403 below, which asks the
        // user to confirm the email address.
        QTest::newRow("403, storage full")
            << 403 << QByteArray(R"({"detail":"storage_quota_exceeded"})") << t("errQuota") << 403 << "";
        QTest::newRow("403") << 403 << QByteArray("{}") << t("errConfirmEmailShare") << 403 << "";
        QTest::newRow("409") << 409 << QByteArray("{}") << t("diveOverlapTitle") << 409 << "";
        // A 413 means full storage even with an empty body: the client fills in the code itself.
        QTest::newRow("413") << 413 << QByteArray("{}") << t("errQuota") << 413 << "storage_quota_exceeded";
        // A server error carries no status in the failure, unlike the refusals above.
        QTest::newRow("500") << 500 << QByteArray("{}") << t("errDiveSave") << 0 << "";
    }
    void theDirectCreate() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        QFETCH(QString, code);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/dives", FakeReply::text(status, body, "application/json"));
        const auto failure = apiFailure(
            f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1")), WriteRoute::direct));
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        // A missing status or code is compared as 0 or an empty text, which is how the rows write
        // "none".
        QCOMPARE(failure->statusCode.value_or(0), errorStatus);
        QCOMPARE(failure->code.value_or(QString()), code);
        // A failed direct create must not leave an entry behind, or a later replay would send the
        // dive as well.
        QVERIFY(f.outbox.store().outbox().isEmpty());
    }

    void aDirectCreateHandsItsMilestonesOn() {
        ApiFixture f;
        signIn(f);
        // The entry with an empty code and the bare 3 are no usable milestones and must be
        // dropped; only dives_10 may be handed on.
        f.fake.route("POST", "/dives", FakeReply::json(200, R"({"id":"d1","started_at":"2024-05-01T08:30:00Z",
                        "newly_unlocked":[{"code":""},3,{"code":"dives_10","unlocked_at":"2024-05-01T09:00:00Z"}]})"));
        QStringList offered;
        int owner = 0;
        // Nobody has filled the slot yet, so this create must work without a receiver. Its
        // milestone is not kept for later either: the final list holds dives_10 once, not twice.
        const DiveListItem row = await(
            f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1")), WriteRoute::direct));
        QCOMPARE(row.id, QStringLiteral("d1"));
        CelebrationSlot::fill(&owner, [&](const QList<MilestoneUnlock> &unlocks) {
            for (const auto &u : unlocks)
                offered << u.code;
        });
        (void)await(
            f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1")), WriteRoute::direct));
        // The receiver refers to a local list, so it has to be taken out before the test returns.
        CelebrationSlot::empty(&owner);
        QCOMPARE(offered, QStringList{"dives_10"});
    }

    void aPatchAnsweredWhileItWaits() {
        ApiFixture f;
        (void)await(f.api->createDive(QString(), diveDraft(QStringLiteral("D"))));
        // The answer is built from the local row, as there is no token to ask the service with.
        // The patch is queued behind the create it depends on and not merged into it.
        const DiveDetail detail =
            await(f.api->patchDive(QString(), QStringLiteral("D"), categoryOnly(std::nullopt, true)));
        QCOMPARE(detail.logLevel, QStringLiteral("basic"));
        QCOMPARE(outboxTargets(f.outbox), (QStringList{"createDive:D", "patchDive:D"}));
        // Clearing a category needs the key with a null value. A missing key would mean that the
        // category stays as it is.
        QVERIFY(f.outbox.store().outbox().last()->payload->at("category_id").is_null());
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);

        // A patch that holds a whole draft is answered with the advanced level, where the category
        // alone gave basic. The draft has no id of its own; the dive is named by the call's
        // argument.
        DivePatch withDraft;
        withDraft.draft = diveDraft(QString());
        withDraft.draft->notes = QStringLiteral("changed");
        const DiveDetail changed = await(f.api->patchDive(QString(), QStringLiteral("D"), withDraft));
        QCOMPARE(changed.logLevel, QStringLiteral("advanced"));
        QCOMPARE(*f.outbox.storedDives().first().notes, QStringLiteral("changed"));
        QVERIFY(f.fake.requests().isEmpty());
    }

    void aSentPatchAnswersWithTheFreshDive() {
        ApiFixture f;
        signIn(f);
        f.fake.route("PATCH", "/dives/D", FakeReply::json(200, detailOfD));
        f.fake.route("GET", "/dives/D", FakeReply::json(200, detailOfD));
        // The fresh dive takes a second request: the PATCH goes out first, then the dive is read
        // again. The body holds the changed field alone, so fields the user did not touch are not
        // overwritten.
        const DiveDetail detail = await(
            f.api->patchDive(QStringLiteral("tok"), QStringLiteral("D"), categoryOnly(QStringLiteral("c1"))));
        QCOMPARE(detail.id, QStringLiteral("D"));
        QCOMPARE(trail(f.fake), (QStringList{"PATCH /dives/D", "GET /dives/D"}));
        QCOMPARE(QString::fromUtf8(f.fake.requests().first().body),
                 QStringLiteral(R"({"category_id":"c1"})"));
    }

    void aWaitingPatchWithoutARowIsAlsoSentDirectly() {
        ApiFixture f;
        signIn(f);
        f.fake.setReachable(false);
        // No stored row exists for "nope", so there is nothing local to answer with. The direct
        // attempt then fails on the network and its error reaches the caller, while the queued
        // patch stays for a later replay.
        QVERIFY_THROWS_EXCEPTION(TransportError,
                                 await(f.api->patchDive(QStringLiteral("tok"), QStringLiteral("nope"),
                                                        categoryOnly(QStringLiteral("c1")))));
        QCOMPARE(outboxTargets(f.outbox), QStringList{"patchDive:nope"});
    }

    void theDirectPatch_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorStatus");
        QTest::newRow("409") << 409 << QByteArray("{}") << t("diveOverlapTitle") << 409;
        QTest::newRow("403, storage full")
            << 403 << QByteArray(R"({"detail":"storage_quota_exceeded"})") << t("errQuota") << 403;
        // The same status has another meaning here than for a create: without the storage detail
        // it gives the general update error.
        QTest::newRow("403") << 403 << QByteArray("{}") << t("errDiveUpdate") << 403;
        // A success without a body is a failure too, because the call has to return the changed
        // dive. There is no error status to report, so 0 is expected.
        QTest::newRow("204") << 204 << QByteArray() << t("errDiveUpdate") << 0;
    }
    void theDirectPatch() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        ApiFixture f;
        signIn(f);
        f.fake.route("PATCH", "/dives/D", FakeReply::json(status, body));
        // The patch changes nothing, which does not matter: it is sent all the same, and the
        // service's answer decides the outcome.
        const auto failure = apiFailure(f.api->patchDive(QStringLiteral("tok"), QStringLiteral("D"),
                                                         categoryOnly(std::nullopt), WriteRoute::direct));
        QCOMPARE(failure->message, message);
        QCOMPARE(failure->statusCode.value_or(0), errorStatus);
        QVERIFY(f.outbox.store().outbox().isEmpty());
    }

    void plainDiveRequests() {
        ApiFixture f;
        signIn(f);
        const QString tok = QStringLiteral("tok");
        const QString d = QStringLiteral("D");
        // One route serves both deletes and tells them apart by the query. The plain delete
        // expects no body, the one with media a count and a size.
        f.fake.route("DELETE", "/dives/D", [](const FakeRequest &r) {
            return r.query.hasQueryItem(QStringLiteral("delete_media"))
                       ? FakeReply::json(200, R"({"deleted_media":2,"freed_bytes":1024.9})")
                       : FakeReply::empty(204);
        });
        await(f.api->deleteDive(tok, d));
        const DiveMediaUsage freed = await(f.api->deleteDiveWithMedia(tok, d));
        // The size arrives as 1024.9 and is cut to whole bytes, not rounded up.
        QCOMPARE(freed, (DiveMediaUsage{2, 1024}));
        QCOMPARE(f.fake.requests().last().rawQuery, QByteArray("delete_media=true"));
        f.fake.route("GET", "/dives/D/exclusive-media", FakeReply::json(403, "{}"));
        // A refusal here gives zero usage instead of a failure, so the caller needs no error
        // handling for it.
        QCOMPARE(await(f.api->diveExclusiveMedia(tok, d)), DiveMediaUsage{});
        f.fake.route("DELETE", "/dives/D/profile", FakeReply::empty(500));
        QCOMPARE(apiFailure(f.api->deleteDiveProfile(tok, d))->message, t("errProfileDelete"));
        f.fake.route("DELETE", "/dives/D/sightings/{id}", [](const FakeRequest &r) {
            return FakeReply::empty(r.params.value(QStringLiteral("id")) == QLatin1String("gone") ? 404
                                                                                                  : 500);
        });
        // A sighting that is already gone counts as deleted, so the 404 ends without an error.
        // Other statuses, such as the 500 for s1, do fail.
        await(f.api->deleteSighting(tok, d, QStringLiteral("gone")));
        const auto sighting = apiFailure(f.api->deleteSighting(tok, d, QStringLiteral("s1")));
        QCOMPARE(sighting->message, t("errTaxonDelete"));
        QCOMPARE(*sighting->statusCode, 500);
        f.fake.route("POST", "/dives/D/sightings", FakeReply::json(422, "{}"));
        QCOMPARE(*apiFailure(f.api->addSighting(tok, d, QStringLiteral("t1")))->statusCode, 422);
        QCOMPARE(QString::fromUtf8(f.fake.requests().last().body), QStringLiteral(R"({"taxon_id":"t1"})"));
        f.fake.route("GET", "/dives/D", FakeReply::json(404, "{}"));
        const auto load = apiFailure(f.api->getDive(tok, d));
        QCOMPARE(load->message, t("errDiveLoad"));
        QCOMPARE(*load->statusCode, 404);
        // An id that can name no dive never reaches the service.
        QCOMPARE(apiFailure(f.api->deleteDive(tok, QStringLiteral("..")))->message, t("errDiveDelete"));
    }

    void theProfile() {
        ApiFixture f;
        signIn(f);
        f.fake.route("PUT", "/dives/D/profile",
                     FakeReply::json(413, R"({"detail":"storage_quota_exceeded"})"));
        DiveProfilePoint a;
        a.t = 0;
        a.depthM = 12;
        DiveProfilePoint b;
        b.t = 30;
        b.depthM = 12.5;
        // Only b has a temperature, so the expected body shows that an unset value is left out and
        // not sent as null or 0.
        b.tempC = 24;
        const QList<DiveProfilePoint> points{a, b};
        const auto full = apiFailure(
            f.api->putDiveProfile(QStringLiteral("tok"), std::nullopt, QStringLiteral("D"), points));
        QCOMPARE(full->message, t("errQuota"));
        QCOMPARE(*full->statusCode, 413);
        // The bodies are compared as text, so key order and number format count: the whole depth
        // 12 must appear as 12.0. Without a computer the computer_id key is missing.
        QCOMPARE(QString::fromUtf8(f.fake.requests().last().body),
                 QStringLiteral(R"({"points":[{"t":0,"d":12.0},{"t":30,"d":12.5,"c":24.0}]})"));
        f.fake.route("PUT", "/dives/D/profile", FakeReply::json(200, R"({"dive_id":"D","points":[]})"));
        // An empty profile is still sent, with an empty points array, and is a valid write.
        const QList<DiveProfilePoint> none;
        (void)await(
            f.api->putDiveProfile(QStringLiteral("tok"), QStringLiteral("c1"), QStringLiteral("D"), none));
        QCOMPARE(QString::fromUtf8(f.fake.requests().last().body),
                 QStringLiteral(R"({"computer_id":"c1","points":[]})"));
    }
};

PELARVINDE_TEST(DiveWritesTest)
#include "tst_divewrites.moc"
