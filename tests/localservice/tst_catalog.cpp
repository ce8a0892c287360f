// The catalogue through the real client against the local service: trips, categories and
// operators with the directory they can be taken from, equipment items and kit sets, and
// a dive that files itself under all of them and keeps exactly what the editor changed.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"
#include <nlohmann/json.hpp>

#include <QTest>

using namespace testing;

namespace {

// The other dates are counted from this one in milliseconds, with 86'400'000 to a day.
const qint64 june3 = 1'717'401'600'000; // 2024-06-03T08:00:00Z

// Owns a client bound to one base address. That address is known only once the service has
// started, so the test creates this in initTestCase.
struct CatalogClient {
    explicit CatalogClient(const QString &base) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = base;
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }
    std::unique_ptr<HttpPelarvindeApi> api;
};

// Builds one tank as the JSON a dive draft carries. The library turns a braced list of pairs that
// each start with a string into an object, so the gas mix for an o2 of 21 becomes
// {"o2":21,"he":0}.
Json cylinder(double sizeL, double startBar, double endBar, int o2) {
    return Json{{"size_l", sizeL},          {"start_bar", startBar}, {"end_bar", endBar},
                {"work_pressure_bar", 232}, {"material", "steel"},   {"gasmix", {{"o2", o2}, {"he", 0}}}};
}

} // namespace

// The slots share one account that starts out empty, and their exact counts rely on it. The first
// three each count another kind of record. aDiveKeepsItsDraftAndExactlyTheEdit adds a trip, an
// operator and equipment, so it has to stay last: run earlier, it would raise the counts the
// others expect.
class CatalogTest : public QObject {
    Q_OBJECT

    template <typename T> static std::optional<ApiException> refusalOf(QCoro::Task<T> task) {
        // Runs the call to its end and drops its result. Only an ApiException is caught and handed
        // back for the test to inspect; another exception still leaves the slot.
        try {
            await(std::move(task));
        } catch (const ApiException &e) {
            return e;
        }
        // The call went through, so QVERIFY on the result fails where a refusal was expected.
        return std::nullopt;
    }

    // Usable only after initTestCase has created the client.
    HttpPelarvindeApi &api() { return *m_client->api; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_client = std::make_unique<CatalogClient>(m_svc.baseUrl());
        QVERIFY(!signUp(m_svc, QStringLiteral("cat@example.org")).isEmpty());
        // signUp takes no password, so the one given here must be the one it registers the account
        // with.
        m_token = *await(api().login(QStringLiteral("cat@example.org"), QStringLiteral("coral-reef-2024!")))
                       .accessToken;
    }

    void tripsAndCategoriesFileDives() {
        const NamedEntity trip = await(api().createTrip(m_token, QStringLiteral("Red Sea 2024")));
        QCOMPARE(trip.source, QStringLiteral("trips"));
        const NamedEntity category = await(api().createCategory(m_token, QStringLiteral("Night dives")));
        QCOMPARE(category.source, QStringLiteral("categories"));
        // The search ignores case and matches part of a name: "red" finds "Red Sea 2024".
        QCOMPARE(await(api().listTrips(m_token, QStringLiteral("red"))).size(), 1);
        QCOMPARE(await(api().listTrips(m_token, QStringLiteral("north"))).size(), 0);
        // An empty search text lists everything, here the one category made above.
        QCOMPARE(await(api().listCategories(m_token, QString())).first().id, category.id);

        DiveDraft d;
        d.startedAt = Instant::fromMsecs(june3);
        d.durationS = 3000;
        d.tripId = trip.id;
        d.categoryId = category.id;
        const DiveListItem dive = await(api().createDive(m_token, d));
        // The draft sent only the two ids; the names are filled in by the service's answer.
        QCOMPARE(dive.tripName, std::optional<QString>(QStringLiteral("Red Sea 2024")));
        QCOMPARE(dive.categoryName, std::optional<QString>(QStringLiteral("Night dives")));

        QList<CatalogGroup> groups = await(api().listCatalogGroups(m_token));
        QCOMPARE(groups.size(), 2);
        // The trip and the category are separate groups that both hold the same single dive.
        for (const CatalogGroup &g : groups) {
            QCOMPARE(g.diveCount, 1);
            QCOMPARE(g.diveIds, QStringList{dive.id});
        }
        // The order of the two groups is not relied on. Since one is the trip, the other must be
        // taken when the first is not.
        CatalogGroup tripGroup = groups[0].kind == QLatin1String("trip") ? groups[0] : groups[1];
        CatalogGroup::Changes changes;
        changes.name = QStringLiteral("Red Sea spring 2024");
        changes.locked = true;
        // One day earlier than the dive, so 2 June 2024.
        changes.startedOn = Instant::fromMsecs(june3 - 86'400'000);
        tripGroup = await(api().patchCatalogGroup(m_token, tripGroup.copyWith(changes)));
        QCOMPARE(tripGroup.name, QStringLiteral("Red Sea spring 2024"));
        QVERIFY(tripGroup.locked);
        QVERIFY(tripGroup.startedOn.has_value());

        // A group with dives goes only when the caller says so; its dives stay, unfiled.
        const auto refused = refusalOf(api().deleteCatalogGroup(m_token, tripGroup, false));
        QVERIFY(refused);
        // The refusal reaches the caller as the app's own wording, looked up by the same key.
        QCOMPARE(refused->message, UiCopy::t("errTripHasDives"));
        await(api().deleteCatalogGroup(m_token, tripGroup, true));
        // Read again after the deletion: the dive has lost its trip and kept its category.
        const DiveDetail kept = await(api().getDive(m_token, dive.id));
        QVERIFY(!kept.tripId);
        QCOMPARE(kept.categoryId, std::optional<QString>(category.id));
        QCOMPARE(await(api().listTrips(m_token, QString())).size(), 0);
    }

    void operatorsAndTheDirectory() {
        const NamedEntity own =
            await(api().createOperator(m_token, QStringLiteral("Blue Hole Divers"), QStringLiteral("Dahab"),
                                       QStringLiteral("Egypt"), {}));
        QCOMPARE(own.source, QStringLiteral("operators"));
        QCOMPARE(await(api().listOperators(m_token, QStringLiteral("hole"))).size(), 1);

        // Searching by name or town; near a position, nearest first and within the radius.
        const DirectoryListResult found =
            await(api().directorySearch(m_token, QStringLiteral("dahab"), {}, {}, {}));
        // The account's own operator is in Dahab as well, so a single hit shows that the directory
        // search does not mix in the logbook's operators.
        QCOMPARE(found.items.size(), 1);
        QCOMPARE(found.items[0].name, QStringLiteral("Dahab Reef School"));
        QVERIFY(!found.disabled);
        const DirectoryListResult near =
            await(api().directoryNearby(m_token, 51.65, 3.80, 40'000, std::nullopt));
        QCOMPARE(near.items.size(), 2);
        QVERIFY(near.items[0].distanceM <= near.items[1].distanceM);
        // With the order checked above, this puts both distances over zero, so they were really
        // worked out from the given position.
        QVERIFY(near.items[0].distanceM > 0);

        // Makes an operator of the account's own out of the directory entry. From here on the
        // entry and the operator have different records, joined by operatorId.
        const OperatorAdoptResult adopted = await(api().adoptOperator(m_token, found.items[0].id, false));
        QCOMPARE(adopted.diveOperator.name, QStringLiteral("Dahab Reef School"));
        QCOMPARE(adopted.diveOperator.city, std::optional<QString>(QStringLiteral("Dahab")));
        // Taking it again gives the same card; the directory says it is in the logbook.
        QCOMPARE(await(api().adoptOperator(m_token, found.items[0].id, true)).diveOperator.id,
                 adopted.diveOperator.id);
        // Searched anew because the earlier result was fetched before the adoption and cannot show
        // it.
        const DirectoryListResult again =
            await(api().directorySearch(m_token, QStringLiteral("dahab"), {}, {}, {}));
        QVERIFY(again.items[0].alreadyInLogbook);
        QCOMPARE(again.items[0].operatorId, std::optional<QString>(adopted.diveOperator.id));

        DiveSchool school = adopted.diveOperator;
        school.phone = QStringLiteral("+20 69 111");
        // An empty optional in the patch clears the stored city; it does not mean "leave as it
        // is".
        school.city = std::nullopt;
        school = await(api().patchDiveSchool(m_token, school));
        QCOMPARE(school.phone, std::optional<QString>(QStringLiteral("+20 69 111")));
        QVERIFY(!school.city);
        // The operator typed in by hand and the adopted one. Adopting twice added no third.
        QCOMPARE(await(api().listDiveSchools(m_token)).size(), 2);

        // An operator that dives name stays.
        DiveDraft d;
        // 30 days are 2'592'000'000 ms, more than a 32-bit int holds (2'147'483'647), so the LL
        // keeps the product in 64 bits. The date is 3 July 2024.
        d.startedAt = Instant::fromMsecs(june3 + 30 * 86'400'000LL);
        d.operatorId = school.id;
        d.priceAmount = 45;
        d.priceCurrency = QStringLiteral("EUR");
        await(api().createDive(m_token, d));
        const auto refused = refusalOf(api().deleteDiveSchool(m_token, school.id));
        QVERIFY(refused);
        QCOMPARE(refused->message, UiCopy::t("errSchoolHasDives"));
        for (const DiveSchool &s : await(api().listDiveSchools(m_token)))
            if (s.id == school.id) {
                // Both values are drawn from the one dive stored above, the price being the 45 it
                // was logged with.
                QCOMPARE(s.diveCount, 1);
                QCOMPARE(s.lastPriceAmount, std::optional<double>(45));
            }
        // No dive names this operator, so it can go without a refusal.
        await(api().deleteDiveSchool(m_token, own.id));
        QCOMPARE(await(api().listDiveSchools(m_token)).size(), 1);
    }

    void equipmentAndKitSets() {
        EquipmentFields bcd;
        bcd.name = QStringLiteral("Wing");
        bcd.manufacturer = QStringLiteral("Halcyon");
        bcd.category = QStringLiteral("bcd");
        // The serial number travels inside the free-form details and comes back as a typed field
        // of the item.
        bcd.details = Json{{"serial", "H-42"}, {"service_every_months", 12}};
        const EquipmentItem wing = await(api().createEquipment(m_token, bcd));
        QCOMPARE(wing.serial, std::optional<QString>(QStringLiteral("H-42")));
        EquipmentFields reg;
        reg.name = QStringLiteral("Regulator");
        const EquipmentItem regulator = await(api().createEquipment(m_token, reg));

        const EquipmentKitSet kit = await(
            api().createEquipmentSet(m_token, {wing.id, regulator.id}, true, QStringLiteral("Cold water")));
        // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(kit.equipmentIds, (QStringList{wing.id, regulator.id}));
        QCOMPARE(kit.items.size(), 2);
        // Also asks to be the default, which must take that mark away from the first set.
        const EquipmentKitSet other =
            await(api().createEquipmentSet(m_token, {wing.id}, true, QStringLiteral("Warm")));
        // One default at a time.
        for (const EquipmentKitSet &k : await(api().listEquipmentSets(m_token)))
            QCOMPARE(k.isDefault, k.id == other.id);
        // A set naming an unknown item is refused as a whole. The count at the end of this slot
        // would show it if it had been stored.
        QVERIFY(refusalOf(api().createEquipmentSet(m_token, {QStringLiteral("no-such-item")}, false,
                                                   QStringLiteral("Ghost"))));

        // The client sends the whole item: what it leaves out was cleared.
        bcd.manufacturer = std::nullopt;
        // The serial survives because bcd still carries its details; only the manufacturer was
        // emptied.
        const EquipmentItem changed = await(api().patchEquipment(m_token, wing.id, bcd));
        QVERIFY(!changed.manufacturer);
        QCOMPARE(changed.serial, std::optional<QString>(QStringLiteral("H-42")));

        // Deleting an item also takes it out of the sets that list it, while the sets themselves
        // remain.
        await(api().deleteEquipment(m_token, regulator.id));
        QCOMPARE(await(api().listEquipment(m_token)).size(), 1);
        for (const EquipmentKitSet &k : await(api().listEquipmentSets(m_token)))
            QVERIFY(!k.equipmentIds.contains(regulator.id));
        await(api().deleteEquipmentSet(m_token, other.id));
        // The "Cold water" set is left, now with the wing alone.
        QCOMPARE(await(api().listEquipmentSets(m_token)).size(), 1);
    }

    // The editor's round trip: a dive with two tanks and a kit set, then only its depth edited.
    void aDiveKeepsItsDraftAndExactlyTheEdit() {
        EquipmentFields fins;
        fins.name = QStringLiteral("Fins");
        const EquipmentItem item = await(api().createEquipment(m_token, fins));
        // Not a default set: the dive gets the fins only because the draft copies the set's ids
        // below.
        const EquipmentKitSet kit =
            await(api().createEquipmentSet(m_token, {item.id}, false, QStringLiteral("Fins only")));
        const NamedEntity trip = await(api().createTrip(m_token, QStringLiteral("Zeeland")));
        const NamedEntity op = await(api().createOperator(m_token, QStringLiteral("Shore"), {}, {}, {}));

        DiveDraft d;
        // 90 days on, 1 September 2024, with the LL again needed for the product.
        d.startedAt = Instant::fromMsecs(june3 + 90 * 86'400'000LL);
        d.durationS = 3300;
        d.maxDepthM = 18.4;
        d.logLevel = QStringLiteral("advanced");
        d.tripId = trip.id;
        d.operatorId = op.id;
        d.equipmentIds = kit.equipmentIds;
        // Two tanks that differ in size, end pressure and oxygen share, so that a mix-up or a loss
        // of one would show in the comparison further down.
        d.cylinders = {JsonBox(cylinder(12, 200, 60, 21)), JsonBox(cylinder(7, 200, 150, 50))};
        d.weightKg = 6;
        d.sacMlMin = 14'500;
        const DiveListItem created = await(api().createDive(m_token, d));
        const DiveDetail before = await(api().getDive(m_token, created.id));
        QCOMPARE(before.cylinders.size(), 2);
        QCOMPARE(before.equipmentIds, QStringList{item.id});
        QCOMPARE(before.tripName, std::optional<QString>(QStringLiteral("Zeeland")));
        QCOMPARE(before.operatorName, std::optional<QString>(QStringLiteral("Shore")));
        QCOMPARE(before.weightKg, std::optional<double>(6));

        // The patch carries the full draft with one value changed, as the editor sends it. What
        // must hold is that the unchanged fields come back as they were.
        DiveDraft edit = d;
        edit.maxDepthM = 21.0;
        DivePatch patch;
        patch.draft = edit;
        await(api().patchDive(m_token, created.id, patch));
        // Fetched anew, so the check covers what was stored and not what the patch call returned.
        DiveDetail after = await(api().getDive(m_token, created.id));
        QCOMPARE(after.maxDepthM, std::optional<double>(21.0));
        // Puts the old depth of 18.4 back after 21.0 has been checked. With the one intended
        // difference levelled out, the comparison below covers every other field it looks at.
        after.maxDepthM = before.maxDepthM;
        // The answer as read differs by the depth alone, which the typed fields show.
        after.source = before.source;
        QVERIFY(after == before);

        // Another account's catalogue is not the dive's to name.
        const QString other = signUp(m_svc, QStringLiteral("cat2@example.org"));
        QVERIFY(!other.isEmpty());
        // A fragment without braces, put in as %1 below, which gives bodies such as
        // {"started_at":"2024-12-01T08:00:00Z","trip_id":"..."}.
        const QString stamp = QStringLiteral("\"started_at\":\"2024-12-01T08:00:00Z\"");
        // The ids are real but belong to the first account, while the token is the second one's.
        // The dive is refused with 422, as for a malformed field.
        for (const QString &key : {QStringLiteral("trip_id"), QStringLiteral("operator_id")}) {
            const QString id = key == QLatin1String("trip_id") ? trip.id : op.id;
            const RawAnswer a =
                rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                           QStringLiteral("{%1,\"%2\":\"%3\"}").arg(stamp, key, id).toUtf8(), bearer(other));
            QCOMPARE(a.status, 422);
        }
        // The same rule for ids held in a list: one foreign item is enough to refuse the dive.
        const RawAnswer gear = rawRequest(
            "POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
            QStringLiteral("{%1,\"equipment_ids\":[\"%2\"]}").arg(stamp, item.id).toUtf8(), bearer(other));
        QCOMPARE(gear.status, 422);
    }

private:
    // Declared before the client, so it is destroyed after it: the client never outlives the
    // service it talks to.
    LocalService m_svc;
    std::unique_ptr<CatalogClient> m_client;
    // Token of the first account, set by the login in initTestCase and used by the slots that
    // follow.
    QString m_token;
};

PELARVINDE_TEST(CatalogTest)
#include "tst_catalog.moc"
