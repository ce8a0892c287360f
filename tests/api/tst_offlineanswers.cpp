/*
 * Checks what the client answers when the service is slow, silent or out of reach: writes are
 * queued in the outbox and answered with a pending row, and reads are answered from dives and
 * sites remembered on the device. The tests shorten the client's patience, hold replies back with
 * a gate or leave them silent, then look at the answer, the elapsed time and the state of the
 * link. That link is shared state: once it is waiting, some calls skip the service. What the
 * device should know has to be remembered before the call that relies on it. The last test calls
 * the local preview directly, without a fixture.
 */
#include "api/localdivepreview.h"
#include "api/records/siterecords.h"
#include "apifixture.h"
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QElapsedTimer>

using namespace testing;

namespace {

// Kept short so that tests which sit out the patience finish quickly. The time limits below are
// built from it, so changing it moves them too: 4 * 300 gives 1200 ms.
constexpr int patienceMs = 300;

// Changes the patience alone; the other options keep their defaults.
HttpPelarvindeApi::Options patient() {
    HttpPelarvindeApi::Options options;
    options.answerPatienceMs = patienceMs;
    return options;
}

// The start must be valid ISO text, since the parsed value is dereferenced unchecked. The default
// length of 2400 s is 40 minutes, so a dive starting at 09:00 ends at 09:40; the overlap and
// interval checks rest on that.
DiveListItem storedDive(const QString &id, const char *startedAt, std::optional<qint64> number,
                        std::optional<QString> siteId = std::nullopt, std::optional<QString> siteName = std::nullopt,
                        qint64 durationS = 2400) {
    DiveListItem row;
    row.id = id;
    row.startedAt = *Instant::parseIso(QString::fromLatin1(startedAt));
    row.number = number;
    row.durationS = durationS;
    row.siteId = std::move(siteId);
    row.siteName = std::move(siteName);
    return row;
}

// The account's newest dives as the last list left them: two at Den Osse, one at Zeelandbrug.
QList<DiveListItem> lastList() {
    // Newest first, and Den Osse appears twice under the same id, so a site search has a duplicate
    // to merge. The numbers, times and order are used in the expected values of several tests
    // below.
    return {storedDive(QStringLiteral("d12"), "2024-06-02T09:00:00Z", 12, QStringLiteral("s1"),
                       QStringLiteral("Den Osse")),
            storedDive(QStringLiteral("d11"), "2024-06-01T14:00:00Z", 11, QStringLiteral("s2"),
                       QStringLiteral("Zeelandbrug")),
            storedDive(QStringLiteral("d10"), "2024-06-01T09:00:00Z", 10, QStringLiteral("s1"),
                       QStringLiteral("Den Osse"))};
}

// These rows carry a country code, which the rows from storedDive do not, so a code in a search
// hit shows that it came from here.
JsonBox ownSite(const char *id, const char *name) {
    return JsonBox(Json{{"id", id}, {"name", name}, {"country_code", "NL"}});
}

QStringList names(const QList<NamedEntity> &hits) {
    QStringList out;
    for (const auto &hit : hits)
        out << hit.name;
    return out;
}

// Loads the English texts explicitly, so the comparisons do not hang on the language of the
// machine. The text is empty while the link is online and nothing waits.
QString banner(const OfflineEngine &engine) {
    return engine.bannerText(AppLocalizations::load(QStringLiteral("en")));
}

} // namespace

class OfflineAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSaveTheServiceDoesNotTakeInTimeIsKeptAndSentWhenItAnswers() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        // Shared by the test and the route handler: the fake receives the request at once but
        // holds the reply until the test opens the gate. This makes the service late, not
        // unreachable.
        auto gate = std::make_shared<ReplyGate>();
        f.fake.route("POST", "/dives", [gate](const FakeRequest &r) {
            FakeReply reply = createdDive(r);
            reply.gate = gate;
            return reply;
        });
        QElapsedTimer clock;
        clock.start();
        const DiveListItem kept = await(f.api->createDive(QStringLiteral("tok"), diveDraft(QStringLiteral("d1"))));
        // The save has to return while the gate is still shut. The limit is four times the
        // patience, which leaves room for a slow machine.
        QVERIFY2(clock.elapsed() < 4 * patienceMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(kept.pending);
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        QCOMPARE(banner(f.outbox), QStringLiteral("Not connected — 1 waiting to send"));

        // The request that was under way delivers the dive once the service answers it.
        gate->open();
        // The reply arrives through the event loop, so this polls instead of checking once.
        QTRY_COMPARE(f.outbox.pendingCount(), 0);
        QCOMPARE(f.outbox.link(), OfflineLink::online);
        QCOMPARE(banner(f.outbox), QString());
        // The late answer has to settle the queued write. A second POST would mean that the dive
        // was sent again although the first request was still alive.
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
    }

    void aChangeTheServiceDoesNotTakeInTimeAnswersWithTheLocalRow() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        // The device must know d12 before it is changed: the answer given while the service is
        // late is built on the stored row.
        await(f.outbox.rememberDives(lastList()));
        auto gate = std::make_shared<ReplyGate>();
        f.fake.route("PATCH", "/dives/{id}", [gate](const FakeRequest &r) {
            const Json row{{"id", r.params.value("id").toStdString()}, {"started_at", "2024-06-02T09:00:00Z"}};
            FakeReply reply = FakeReply::json(200, QByteArray::fromStdString(row.dump()));
            reply.gate = gate;
            return reply;
        });
        DiveDraft draft = diveDraft(QString());
        // The draft carries an id without a name. The device knows s2 through dive d11, so d12
        // should change from Den Osse to Zeelandbrug.
        draft.siteId = QStringLiteral("s2");
        DivePatch patch;
        patch.draft = draft;
        QElapsedTimer clock;
        clock.start();
        const DiveDetail answer = await(f.api->patchDive(QStringLiteral("tok"), QStringLiteral("d12"), patch));
        QVERIFY2(clock.elapsed() < 4 * patienceMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answer.id, QStringLiteral("d12"));
        // The changed row keeps a site name while it waits: the one its new site has.
        const auto rows = f.outbox.cachedDives();
        // Looked up before the gate opens, so neither the pending mark nor the site name can come
        // from the reply.
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [](const DiveListItem &r) { return r.id == QLatin1String("d12"); });
        QVERIFY(row != rows.cend());
        QVERIFY(row->pending);
        QCOMPARE(row->siteName.value_or(QString()), QStringLiteral("Zeelandbrug"));
        gate->open();
        // Opening the gate lets the held PATCH finish, which empties the queue.
        QTRY_COMPARE(f.outbox.pendingCount(), 0);
    }

    void aStalledReadAnswersFromTheDeviceAfterThePatience() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        await(f.outbox.rememberDives(lastList()));
        // Both routes stay silent, though the site search further down should not even reach its
        // own.
        f.fake.route("GET", "/dives/preview", FakeReply::silent());
        f.fake.route("GET", "/sites", FakeReply::silent());

        QElapsedTimer clock;
        clock.start();
        const DivePreview preview = await(f.api->divePreview(
            QStringLiteral("tok"), std::nullopt, *Instant::parseIso(QStringLiteral("2024-06-03T10:00:00Z"))));
        // One second more than for the writes: 4 * 300 + 1000 gives 2200 ms.
        QVERIFY2(clock.elapsed() < 4 * patienceMs + 1000, qPrintable(QString::number(clock.elapsed())));
        // Worked out from the remembered list: the newest dive is number 12 at Den Osse, so a dive
        // on the next day is number 13 with that as its last site.
        QCOMPARE(preview.number, 13);
        QCOMPARE(preview.lastSiteName.value_or(QString()), QStringLiteral("Den Osse"));
        // The timeout itself puts the link into waiting, and the search below depends on that
        // state.
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
        QCOMPARE(f.fake.count("GET", "/dives/preview"), 1);

        // Known to be out of reach, the next reads do not ask the service at all.
        f.fake.clearLog();
        // Emptying the log first lets the later check for no requests speak for the search alone.
        clock.restart();
        const QList<NamedEntity> hits = await(f.api->searchSites(QStringLiteral("tok"), QStringLiteral("den o")));
        // The lower-case query finds the site, and the two dives at s1 give one hit, not two.
        QCOMPARE(names(hits), QStringList{QStringLiteral("Den Osse")});
        // Finishing within a single patience shows that the search did not wait for the service
        // first.
        QVERIFY2(clock.elapsed() < patienceMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f.fake.requests().isEmpty());
        // The list still asks, so that any answer brings the link back; a silent service
        // gives the device's copy after the patience.
        f.fake.route("GET", "/dives", FakeReply::silent());
        clock.restart();
        const DiveListResult list = await(f.api->listDives(QStringLiteral("tok"), DiveListQuery{20, 0, false, {}}));
        // The flag tells the caller that the rows come from the device. All three remembered dives
        // are there, though the link was already waiting when the list was asked for.
        QVERIFY(list.fromCache);
        QCOMPARE(list.items.size(), qsizetype(3));
        QVERIFY2(clock.elapsed() < 4 * patienceMs + 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void aSiteSearchTheServiceDoesNotAnswerOffersTheDiversOwnSites() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        await(f.outbox.rememberDives(lastList()));
        // Den Osse is known twice, from the dives and as an own site, and Dreischor stands first
        // here although no dive was made there. Both matter for the order and the merging checked
        // below.
        await(f.outbox.rememberSites({ownSite("s3", "Dreischor"), ownSite("s1", "Den Osse")}));
        f.fake.route("GET", "/sites", FakeReply::silent());
        // The sites of the newest dives first, then the other own sites; a query filters
        // them in any case, and a blank one lists them all.
        const QList<NamedEntity> all = await(f.api->searchSites(QStringLiteral("tok"), QStringLiteral(" ")));
        QCOMPARE(names(all), (QStringList{"Den Osse", "Zeelandbrug", "Dreischor"}));
        // The dive rows hold no country, so the code shows that the hit for s1 was completed from
        // the own site of the same id.
        QCOMPARE(all.first().countryCode.value_or(QString()), QStringLiteral("NL"));
        QCOMPARE(all.first().source, QStringLiteral("own"));
        const QList<NamedEntity> some = await(f.api->searchSites(QStringLiteral("tok"), QStringLiteral("DR")));
        // The upper-case "DR" matches the start of Dreischor and nothing in the other two names.
        QCOMPARE(names(some), QStringList{QStringLiteral("Dreischor")});
        // No match is an empty list, not an error.
        QVERIFY(await(f.api->searchSites(QStringLiteral("tok"), QStringLiteral("Blue"))).isEmpty());
    }

    void aNewSiteOfflineSaysItNeedsTheService() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        // Set by hand, so the refusal comes from the known state of the link and not from a failed
        // request. A new site is not queued as a dive would be; the call fails.
        f.outbox.markWaiting();
        NewSite site;
        site.name = QStringLiteral("Nieuwe Stek");
        const auto refusal = apiFailure(f.api->createSite(QStringLiteral("tok"), site));
        QVERIFY(refusal);
        QCOMPARE(refusal->message, l10n::t("siteNeedsService"));
        QVERIFY(f.fake.requests().isEmpty());

        // Reached but refused on the way: the same plain words, and the link waits.
        f.outbox.markOnline();
        f.fake.route("POST", "/sites", FakeReply::drop());
        const auto dropped = apiFailure(f.api->createSite(QStringLiteral("tok"), site));
        QVERIFY(dropped);
        QCOMPARE(dropped->message, l10n::t("siteNeedsService"));
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);
    }

    void aQueuedDiveCarriesItsSitesNameAndPlace() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        // The first of three sources for a site's name. The search below supplies the second and
        // the remembered dives the third.
        await(f.outbox.rememberSites({ownSite("s3", "Dreischor")}));
        // A site the service named in a search, and one the device only knows from a dive.
        const Json found{{"items", Json::array({Json{{"id", "s9"},
                                                     {"name", "Blue Hole"},
                                                     {"country_code", "EG"},
                                                     {"latitude", 27.57},
                                                     {"longitude", 34.54}}})}};
        // This search runs while the service can still be reached, and its result is thrown away:
        // it is made so that the device keeps the name of s9.
        f.fake.route("GET", "/sites", FakeReply::json(200, QByteArray::fromStdString(found.dump())));
        (void)await(f.api->searchSites(QStringLiteral("tok"), QStringLiteral("Blue")));
        await(f.outbox.rememberDives(lastList()));
        // From here on the name of a new dive's site has to come from what the device has
        // gathered.
        f.fake.setReachable(false);
        const struct {
            const char *siteId;
            const char *name;
        } cases[] = {{"s3", "Dreischor"}, {"s9", "Blue Hole"}, {"s2", "Zeelandbrug"}};
        int day = 0;
        for (const auto &c : cases) {
            // The second argument grows by one day in seconds with each round, from 60 days to 62,
            // so the three drafts differ.
            DiveDraft draft = diveDraft(QString(), 86'400 * (60 + day++));
            draft.siteId = QString::fromLatin1(c.siteId);
            const DiveListItem kept = await(f.api->createDive(QStringLiteral("tok"), draft));
            QVERIFY(kept.pending);
            QCOMPARE(kept.siteName.value_or(QString()), QString::fromLatin1(c.name));
            // Stays false when the row is missing as well as when its name differs, so both cases
            // fail the check below. The answer and the stored row must agree.
            bool stored = false;
            for (const DiveListItem &row : f.outbox.cachedDives())
                if (row.id == kept.id) stored = row.siteName == kept.siteName;
            QVERIFY2(stored, c.name);
        }
    }

    void theProbeCountsAnyAnswerBelowTheServersOwnFailures() {
        ApiFixture f(QStringLiteral("macos"), patient());
        signIn(f);
        // A 401 still proves that something answered, so it counts as reached. A 503 does not, and
        // neither does silence or a dropped connection.
        const struct {
            const char *name;
            FakeReply reply;
            bool answered;
        } cases[] = {{"ok", FakeReply::json(200, "{}"), true},
                     {"token refused", FakeReply::json(401, "{}"), true},
                     {"unavailable", FakeReply::json(503, "{}"), false},
                     {"silent", FakeReply::silent(), false},
                     {"dropped", FakeReply::drop(), false}};
        for (const auto &c : cases) {
            // Setting the route again replaces the reply of the previous case, so one fixture
            // serves the whole table.
            f.fake.route("GET", "/me/logbook", c.reply);
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(await(f.api->probeService()) == c.answered, c.name);
            // The silent case has to end by the patience; the extra 2000 ms allow for a slow
            // machine.
            QVERIFY2(clock.elapsed() < patienceMs + 2000, c.name);
        }
        // The probe never sends the outbox itself, nor refreshes the token.
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 0);
        f.fake.setReachable(false);
        // With no network at all the probe gives false and does not throw.
        QVERIFY(!await(f.api->probeService()));
    }

    void theLocalPreviewNumbersAndPlacesADive() {
        const QList<DiveListItem> rows = lastList();
        // At 11:00 on 1 June the new dive falls between d10 at 09:00 and d11 at 14:00: it follows
        // number 10, so it is 11, the second of three that day. Before all known dives it takes
        // the lowest number, 10. At 14:10 it starts inside d11, which runs from 14:00 to 14:40, so
        // that dive is named as the overlap. Leaving d11 out removes the overlap and one dive from
        // the day, giving number 11 and two of two.
        const struct {
            const char *name;
            const char *startedAt;
            std::optional<QString> exclude;
            qint64 number;
            qint64 dayIndex;
            qint64 dayTotal;
            const char *lastSite;
            const char *overlap;
        } cases[] = {
            {"after the newest", "2024-06-03T10:00:00Z", std::nullopt, 13, 1, 1, "Den Osse", ""},
            {"between two of a day", "2024-06-01T11:00:00Z", std::nullopt, 11, 2, 3, "Den Osse", ""},
            {"before every known dive", "2024-05-20T10:00:00Z", std::nullopt, 10, 1, 1, "", ""},
            {"inside a dive", "2024-06-01T14:10:00Z", std::nullopt, 12, 3, 3, "Zeelandbrug", "d11"},
            {"its own stored dive left out", "2024-06-01T14:10:00Z", QStringLiteral("d11"), 11, 2, 2,
             "Den Osse", ""},
        };
        for (const auto &c : cases) {
            // The planned dive also lasts 2400 s, as the stored ones do.
            const DivePreview p = localDivePreview(rows, c.exclude, *Instant::parseIso(QString::fromLatin1(c.startedAt)),
                                                   std::optional<qint64>(2400));
            QVERIFY2(p.number == c.number, qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(p.number)));
            QVERIFY2(p.dayIndex == c.dayIndex && p.dayTotal == c.dayTotal, c.name);
            QVERIFY2(p.lastSiteName.value_or(QString()) == QString::fromLatin1(c.lastSite), c.name);
            QVERIFY2(p.overlapDiveId.value_or(QString()) == QString::fromLatin1(c.overlap), c.name);
        }
        // Nothing known: the first dive; the end of the dive before it for the interval.
        QCOMPARE(localDivePreview({}, std::nullopt, Instant::fromMsecs(0), std::nullopt).number, 1);
        const DivePreview after = localDivePreview(rows, std::nullopt,
                                                   *Instant::parseIso(QStringLiteral("2024-06-02T12:00:00Z")),
                                                   std::nullopt);
        // The dive before noon on 2 June is d12: 09:00 plus 2400 s is 09:40. The new dive's own
        // length is not needed for this.
        QVERIFY(after.previousEndedAt == Instant::parseIso(QStringLiteral("2024-06-02T09:40:00Z")));
    }
};

PELARVINDE_TEST(OfflineAnswersTest)
#include "tst_offlineanswers.moc"
