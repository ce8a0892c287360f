// Trips shared between linked accounts and through a journal link, a category turned into
// a trip, an item's service log, the diver's professional credentials, and the site
// picker's search and life list, through the real client against the local service.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// The last argument switches parse exceptions off, so a body that is not JSON comes back as a
// discarded value instead of throwing here. The callers go on to value("id", ...), which needs a
// JSON object: an object without the key gives the empty default, while a discarded value makes
// value() throw a type_error.
nlohmann::json tripAnswerJson(const RawAnswer &a) {
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// Builds local midnight, so the instant depends on the machine's time zone. At UTC+2, 2 April 2023
// becomes 1 April 22:00 UTC, and reading it as a UTC day would give the day before. The service
// log test checks that toIsoDay() gives 2023-04-02 back.
Instant serviceDay(const QDate &day) {
    return Instant::fromDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// Holds what the dives in these tests have in common: a start, 2400 s (40 minutes), a number and
// the "basic" log level. The callers add the site, category or trip under test before they create
// the dive.
DiveDraft sharedTripDraft(qint64 ms, int number) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(ms);
    d.durationS = 2400;
    d.number = number;
    d.logLevel = QStringLiteral("basic");
    return d;
}

} // namespace

// The slots run in the order they are declared and share one service and three accounts, so what
// one test stores is still there for the next. The buddy link between owner and friend, made in
// the first test, stays for the whole run, while the third account is never linked to anyone. Keep
// that in mind when moving a slot or counting the contents of an account: several checks expect
// exact totals.
class SharingAndRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them if a check in it fails, so the tests
    // can rely on the tokens and ids being filled.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_a = signUp(m_svc, QStringLiteral("owner@example.org"));
        m_b = signUp(m_svc, QStringLiteral("friend@example.org"));
        m_c = signUp(m_svc, QStringLiteral("stranger@example.org"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty() && !m_c.isEmpty());
        // Sign-up leaves only a token, but sharing names people by user id, so each id is read
        // from /me. Each token is paired with a pointer to the member that receives its id, which
        // lets the loop write through the pointer although the pairs themselves are const.
        for (const auto &[token, id] :
             {std::pair{m_a, &m_aId}, std::pair{m_b, &m_bId}, std::pair{m_c, &m_cId}})
            *id = QString::fromStdString(
                tripAnswerJson(
                    rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me")), {}, bearer(token)))
                    .value("id", std::string()));
        // An answer without an id would have left an empty string; stopping here keeps that from
        // showing up later as a puzzling refusal in a sharing test.
        QVERIFY(!m_aId.isEmpty() && !m_bId.isEmpty() && !m_cId.isEmpty());
    }

    void aTripIsSharedOnlyWithALinkedBuddy() {
        const NamedEntity trip = await(m_api->createTrip(m_a, QStringLiteral("Red Sea 2024")));
        // Not linked yet: refused as the buddy rule, and nothing is shared.
        const auto early = apiFailure(m_api->addTripViewer(m_a, trip.id, m_bId));
        // The optional is tested before it is read, so a call that unexpectedly succeeds fails the
        // check instead of reading an empty value. The same pattern guards the other status checks
        // below.
        QVERIFY(early && early->statusCode == 403);
        QVERIFY(await(m_api->listSharedTrips(m_b)).isEmpty());

        // The owner's request only opens the link. Its id goes into the accept path, and the call
        // that follows is made with the friend's token, because the invited side has to accept.
        const auto link =
            tripAnswerJson(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/buddy-links")),
                                      R"({"email":"friend@example.org"})", bearer(m_a)));
        const QString linkPath = QStringLiteral("/buddy-links/") +
                                 QString::fromStdString(link.value("id", std::string())) +
                                 QStringLiteral("/accept");
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + linkPath), "{}", bearer(m_b)).status, 200);

        // Repeats the very call that got 403 above; the accepted link is all that has changed in
        // between.
        const TripViewer added = await(m_api->addTripViewer(m_a, trip.id, m_bId));
        QCOMPARE(added.userId, m_bId);
        QCOMPARE(await(m_api->listTripViewers(m_a, trip.id)).size(), 1);
        const QList<CatalogGroup> shared = await(m_api->listSharedTrips(m_b));
        QCOMPARE(shared.size(), 1);
        QCOMPARE(shared.first().id, trip.id);
        QVERIFY(shared.first().shared);
        // A stranger sees nothing and cannot be added; the friend cannot share the trip on.
        QVERIFY(await(m_api->listSharedTrips(m_c)).isEmpty());
        const auto stranger = apiFailure(m_api->addTripViewer(m_a, trip.id, m_cId));
        QVERIFY(stranger && stranger->statusCode == 403);
        // The two refusals differ: the owner naming an unlinked person gets 403, whereas a viewer
        // managing a trip that is not theirs gets 404, although that viewer can see it in the
        // shared list.
        const auto onward = apiFailure(m_api->addTripViewer(m_b, trip.id, m_cId));
        QVERIFY(onward && onward->statusCode == 404);

        // Removal has to show on both sides, in the friend's list of shared trips and in the
        // owner's list of viewers.
        await(m_api->removeTripViewer(m_a, trip.id, m_bId));
        QVERIFY(await(m_api->listSharedTrips(m_b)).isEmpty());
        QVERIFY(await(m_api->listTripViewers(m_a, trip.id)).isEmpty());
    }

    void divesAndSitesAreSharedWithLinkedBuddiesOnly() {
        // The first test linked the owner and the friend.
        NewSite site;
        site.name = QStringLiteral("Blue Hole");
        const NamedEntity hole = await(m_api->createSite(m_a, site));
        DiveDraft d = sharedTripDraft(1'730'000'000'000, 40);
        d.siteId = hole.id;
        const QString dive = await(m_api->createDive(m_a, d)).id;
        // The result counts new shares: one dive plus one site for one buddy makes 2. Repeating
        // the call for the dive alone adds nothing and returns 0 instead of failing.
        QCOMPARE(await(m_api->createShares(m_a, {dive}, {m_bId}, false, {hole.id})), 2);
        QCOMPARE(await(m_api->createShares(m_a, {dive}, {m_bId})), 0); // already shared
        const QList<ShareBuddyGroup> shares = await(m_api->listShares(m_a));
        // Shares are grouped by person, so the dive and the site land in one group for the friend
        // and not in two.
        QCOMPARE(shares.size(), 1);
        QCOMPARE(shares.first().userId, m_bId);
        QCOMPARE(shares.first().dives.size(), 1);
        QCOMPARE(shares.first().dives.first().siteName, std::optional<QString>(QStringLiteral("Blue Hole")));
        QCOMPARE(shares.first().sites.size(), 1);
        // Counts the dives at the shared site: the single dive logged at Blue Hole gives 1.
        QCOMPARE(shares.first().sites.first().diveCount, 1);
        // A stranger cannot be given anything, nor can another account's dive be shared.
        QVERIFY(apiFailure(m_api->createShares(m_a, {dive}, {m_cId})));
        // Friend and owner are linked, so the missing link cannot be the reason here; the call is
        // refused because the dive belongs to the owner.
        QVERIFY(apiFailure(m_api->createShares(m_b, {dive}, {m_aId})));
        // The list holds what an account gives, not what it receives. The friend has been given a
        // dive and a site at this point and still sees an empty list.
        QVERIFY(await(m_api->listShares(m_b)).isEmpty());

        // Dive and site shares are withdrawn separately, and the owner's list is empty only after
        // both calls. Mind the argument order: the dive call takes the item before the person, the
        // site call the person before the item. They are all strings, so the compiler does not
        // notice a swap.
        await(m_api->revokeDiveShare(m_a, dive, m_bId));
        await(m_api->revokeSiteShare(m_a, m_bId, hole.id));
        QVERIFY(await(m_api->listShares(m_a)).isEmpty());
        // Revoking is not repeatable: a share that is already gone is refused.
        QVERIFY(apiFailure(m_api->revokeDiveShare(m_a, dive, m_bId)));
    }

    void aJournalLinkIsMintedReplacedAndRevoked() {
        const NamedEntity trip = await(m_api->createTrip(m_a, QStringLiteral("Bonaire")));
        // Asking for the link of a trip that has none is no error; the answer simply has active
        // set to false. The same holds again after the revoke below.
        QVERIFY(!await(m_api->getTripJournalLink(m_a, trip.id)).active);
        const TripJournalLink first = await(m_api->mintTripJournalLink(m_a, trip.id));
        QVERIFY(first.active);
        QVERIFY(first.url && first.url->startsWith(m_svc.baseUrl()));
        QCOMPARE(first.title, std::optional<QString>(QStringLiteral("Bonaire")));
        // Minting again replaces the link: the new URL differs from the first, and reading the
        // link back returns the second.
        const TripJournalLink second = await(m_api->mintTripJournalLink(m_a, trip.id));
        QVERIFY(second.url != first.url);
        QCOMPARE(await(m_api->getTripJournalLink(m_a, trip.id)).url, second.url);
        // No result is looked at; the step passes as long as the call is not refused, since a
        // refusal would come out of await as an exception.
        await(m_api->markTripJournalShared(m_a, trip.id));
        await(m_api->revokeTripJournalLink(m_a, trip.id));
        QVERIFY(!await(m_api->getTripJournalLink(m_a, trip.id)).active);
        // The friend is a linked buddy of the owner, yet that gives no access to the journal link
        // of a trip.
        const auto foreign = apiFailure(m_api->getTripJournalLink(m_b, trip.id));
        QVERIFY(foreign && foreign->statusCode == 404);
    }

    void aCategoryBecomesATrip() {
        const NamedEntity category = await(m_api->createCategory(m_a, QStringLiteral("Wrecks")));
        const NamedEntity other = await(m_api->createTrip(m_a, QStringLiteral("Elsewhere")));
        const qint64 day = 1'717'230'600'000; // 2024-06-01T08:30:00Z
        QStringList filed;
        // Logs three dives a day apart, on 1, 2 and 3 June, numbered 10 to 12, all in the
        // category. The last one is also put on another trip, which is the case the conversion has
        // to leave alone.
        for (int i = 0; i < 3; ++i) {
            DiveDraft d = sharedTripDraft(day + i * 86'400'000LL, 10 + i);
            d.categoryId = category.id;
            if (i == 2) d.tripId = other.id;
            filed << await(m_api->createDive(m_a, d)).id;
        }
        // The new trip takes the category's name. Of the three dives two are moved, hence
        // converted is 2, and the id list is compared in order, the earlier dive first.
        const CategoryConvertResult result = await(m_api->convertCategoryToTrip(m_a, category.id, true));
        QCOMPARE(result.trip.name, QStringLiteral("Wrecks"));
        QCOMPARE(result.converted, 2);
        QCOMPARE(result.trip.diveIds, (QStringList{filed[0], filed[1]}));
        // The dive already on a trip keeps both.
        const DiveDetail kept = await(m_api->getDive(m_a, filed[2]));
        QCOMPARE(kept.tripId, std::optional<QString>(other.id));
        QCOMPARE(kept.categoryId, std::optional<QString>(category.id));
        // A moved dive loses its category, unlike the dive that was left on its own trip.
        QVERIFY(!await(m_api->getDive(m_a, filed[0])).categoryId);
    }

    void anItemKeepsItsServiceLog() {
        EquipmentFields fins;
        fins.name = QStringLiteral("Regulator");
        const EquipmentItem item = await(m_api->createEquipment(m_a, fins));
        ServiceLogFields older;
        older.servicedOn = serviceDay(QDate(2023, 4, 2));
        older.what = QStringLiteral("Annual service");
        older.price = 85.5;
        older.currency = QStringLiteral("EUR");
        // Sets a date and who did the work but no description or price, so an entry without those
        // must be accepted too.
        ServiceLogFields newer;
        newer.servicedOn = serviceDay(QDate(2024, 4, 2));
        newer.byWhom = QStringLiteral("Dive shop");
        const ServiceLogEntry first = await(m_api->createServiceLog(m_a, item.id, older));
        // 85.5 has an exact binary form, so the plain equality used for the optional is reliable.
        QCOMPARE(first.price, std::optional<double>(85.5));
        const ServiceLogEntry second = await(m_api->createServiceLog(m_a, item.id, newer));
        const QList<ServiceLogEntry> log = await(m_api->listServiceLog(m_a, item.id));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.first().id, second.id); // newest first
        QCOMPARE(log.last().what, std::optional<QString>(QStringLiteral("Annual service")));
        QCOMPARE(log.last().servicedOn.toIsoDay(), QStringLiteral("2023-04-02"));

        // A date ahead is refused with its own text; another account reaches nothing.
        ServiceLogFields ahead;
        // Thirty days leaves ample room: a date just one day ahead could still count as today in
        // another time zone.
        ahead.servicedOn = serviceDay(QDate::currentDate().addDays(30));
        const auto future = apiFailure(m_api->createServiceLog(m_a, item.id, ahead));
        QVERIFY(future);
        QCOMPARE(future->message, l10n::t("gearServiceDateFuture"));
        QVERIFY(apiFailure(m_api->listServiceLog(m_b, item.id)));
        // The entry id comes before the item id. This attempt must leave the entry in place,
        // because the owner deletes the same entry next and expects that to succeed.
        QVERIFY(apiFailure(m_api->deleteServiceLog(m_b, first.id, item.id)));

        await(m_api->deleteServiceLog(m_a, first.id, item.id));
        QCOMPARE(await(m_api->listServiceLog(m_a, item.id)).size(), 1);
        const QList<EquipmentItem> items = await(m_api->listEquipment(m_a));
        // Relies on no other test giving the owner equipment. The count on the item has to follow
        // the deletion: two entries less one leaves 1.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().serviceLogCount, 1);
    }

    void professionalCredentialsAreReplacedAsAWhole() {
        QVERIFY(await(m_api->listProfessionalCredentials(m_b)).isEmpty());
        ProfessionalCredential padi;
        // "new" is a placeholder for an entry not stored yet; the service must answer with an id
        // of its own.
        padi.id = QStringLiteral("new");
        padi.agency = QStringLiteral("PADI");
        padi.memberId = QStringLiteral("123456");
        // Copies the first entry, placeholder id and member number included, and then changes role
        // and agency. Two entries with the same "new" id must therefore be stored as two.
        ProfessionalCredential cmas = padi;
        cmas.role = QStringLiteral("instructor");
        cmas.agency = QStringLiteral("CMAS");
        const auto saved = await(m_api->putProfessionalCredentials(m_b, {padi, cmas}));
        QCOMPARE(saved.size(), 2);
        QVERIFY(saved.first().id != QLatin1String("new") && !saved.first().id.isEmpty());
        QCOMPARE(saved.last().role, QStringLiteral("instructor"));
        const auto listed = await(m_api->listProfessionalCredentials(m_b));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().agency, QStringLiteral("PADI"));
        QCOMPARE(listed.first().memberId, QStringLiteral("123456"));
        QVERIFY(await(m_api->listProfessionalCredentials(m_a)).isEmpty());
        // A role outside the two is refused and the stored list stays.
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/me/professional-credentials"));
        QCOMPARE(rawRequest("PUT", url, R"([{"role":"captain","agency":"X"}])", bearer(m_b)).status, 422);
        // The role is a valid one here; the body is refused because it is a single object where a
        // list is expected. The raw request is needed since the typed call always sends a list.
        QCOMPARE(rawRequest("PUT", url, R"({"role":"divemaster"})", bearer(m_b)).status, 422);
        QCOMPARE(await(m_api->listProfessionalCredentials(m_b)).size(), 2);
        // An empty list is a valid replacement and clears what was stored.
        QVERIFY(await(m_api->putProfessionalCredentials(m_b, {})).isEmpty());
    }

    void theSitePickerFindsOwnSitesAndTheirLife() {
        NewSite reef;
        reef.name = QStringLiteral("Salt Pier");
        reef.countryCode = QStringLiteral("BQ");
        const NamedEntity pier = await(m_api->createSite(m_c, reef));
        // The same struct is reused with another name, so the three sites share their country.
        // "1000 Steps" does not contain the search word and must stay out of the hits.
        reef.name = QStringLiteral("Salt City");
        const NamedEntity city = await(m_api->createSite(m_c, reef));
        reef.name = QStringLiteral("1000 Steps");
        await(m_api->createSite(m_c, reef));
        DiveDraft d = sharedTripDraft(1'720'000'000'000, 1);
        d.siteId = pier.id;
        const QString dive = await(m_api->createDive(m_c, d)).id;
        await(m_api->addSighting(m_c, dive, QStringLiteral("t-octopus-vulgaris")));

        // The own sites come first, the dived one first of them; catalogue sites follow.
        const QList<NamedEntity> hits = await(m_api->searchSites(m_c, QStringLiteral("salt")));
        QVERIFY(hits.size() >= 2);
        // By name alone Salt City would come before Salt Pier; the logged dive puts the pier
        // first. The size check above has to come before these index reads.
        QCOMPARE(hits[0].id, pier.id);
        QCOMPARE(hits[1].id, city.id);
        QCOMPARE(hits[0].source, QStringLiteral("own"));
        QCOMPARE(hits[1].source, QStringLiteral("own"));
        // From the third hit on only catalogue entries may follow, which also catches "1000 Steps"
        // turning up as an own site.
        for (qsizetype i = 2; i < hits.size(); ++i) QCOMPARE(hits[i].source, QStringLiteral("catalog"));
        // A percent sign is a wildcard in SQL LIKE patterns. It has to be searched as a plain
        // character, otherwise it would match every site.
        QVERIFY(await(m_api->searchSites(m_c, QStringLiteral("%"))).isEmpty());
        // Another account finds none of these, only the catalogue's.
        for (const NamedEntity &hit : await(m_api->searchSites(m_a, QStringLiteral("salt"))))
            QCOMPARE(hit.source, QStringLiteral("catalog"));

        const SiteLife life = await(m_api->getSiteLife(m_c, pier.id));
        QCOMPARE(life.animals.size(), 1);
        QCOMPARE(life.animals.first().taxon.id, QStringLiteral("t-octopus-vulgaris"));
        QCOMPARE(life.animals.first().score, 1);
        QVERIFY(await(m_api->getSiteLife(m_c, city.id)).isEmpty());
        // Another account asking about the pier gets an empty answer and not a refusal, which
        // await would have thrown.
        QVERIFY(await(m_api->getSiteLife(m_a, pier.id)).isEmpty());
    }

private:
    // Declared before the client so that it is destroyed after it: members go in reverse order,
    // and the service outlives the client that talks to it.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    // The short names hold access tokens, the ones ending in Id the matching user ids. Both are
    // strings, so passing one for the other compiles and only fails at the service.
    QString m_a, m_b, m_c, m_aId, m_bId, m_cId;
};

PELARVINDE_TEST(SharingAndRecordsTest)
#include "tst_sharingandrecords.moc"
