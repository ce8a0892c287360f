#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divelistitem.h"
#include "testregistry.h"

namespace {

DiveListItem row(const char *text) {
    return DiveListItem::fromJson(Json::parse(text));
}

// Every key in field order, as the outbox store writes a row.
const char *const kFullRow =
    R"({"id":"d1","started_at":"2024-05-01T08:30:00.000Z","number":12,"duration_s":2700,"site_id":"s1",)"
    R"("site_name":"Blue Hole","site_country_code":"EG","site_latitude":28.5721,"site_longitude":34.5369,)"
    R"("photo_url":"p.jpg","max_depth_m":18.0,"has_profile":true,"log_level":"advanced","notes":"Calm",)"
    R"("sac_ml_min":14500,"visibility":"buddies","created_at":"2024-05-02T10:00:00.123456Z",)"
    R"("owner_name":"Mia","buddy_ids":["b1","b2"],"buddy_names":["Ann","Bo"],"instructor_id":"17",)"
    R"("instructor_name":"Ivo","divemaster_id":"b2","divemaster_name":"Bo","locked":true,"printable":false,)"
    R"("confirmed_roles":["buddy"],"category_id":"c1","category_name":"Wrecks","trip_id":"t1",)"
    R"("trip_name":"Red Sea","pending":true,"heart_count":3,"hearted":true,"owner_id":"u9"})";

} // namespace

class DiveListItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsFromIdAndStartAlone() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z"})");
        QCOMPARE(d.logLevel, QStringLiteral("basic"));
        QCOMPARE(d.visibility, QStringLiteral("private"));
        QVERIFY(d.printable);
        QVERIFY(!d.locked && !d.pending && !d.hasProfile && !d.hearted);
        QCOMPARE(d.heartCount, 0);
        QVERIFY(d.buddyIds.isEmpty() && d.buddyNames.isEmpty() && d.party.isEmpty() &&
                d.confirmedRoles.isEmpty());
        QVERIFY(!d.number && !d.siteId && !d.maxDepthM && !d.createdAt && !d.ownerId && !d.tripId);

        // A row built in code takes the reader's defaults.
        DiveListItem built;
        built.id = d.id;
        built.startedAt = d.startedAt;
        QCOMPARE(built, d);
    }

    void roundTripKeepsEveryKeyInOrder() {
        Json parsed = Json::parse(kFullRow);
        parsed["party"] = Json::array({Json{{"buddy_id", "b1"}, {"validation_status", "confirmed"}}});
        const DiveListItem d = DiveListItem::fromJson(parsed);
        QCOMPARE(d.party.size(), 1);
        QCOMPARE(QByteArray::fromStdString(d.toJson().dump()), QByteArray(kFullRow));

        DiveListItem back = DiveListItem::fromJson(d.toJson());
        QVERIFY(back.party.isEmpty());
        back.party = d.party;
        QCOMPARE(back, d);
    }

    void writesOnlyWhatIsSet() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T10:30:00+02:00"})");
        QCOMPARE(QByteArray::fromStdString(d.toJson().dump()),
                 QByteArray(R"({"id":"d1","started_at":"2024-05-01T08:30:00.000Z","has_profile":false,)"
                            R"("log_level":"basic","visibility":"private","buddy_ids":[],"buddy_names":[],)"
                            R"("locked":false,"printable":true,"confirmed_roles":[],"pending":false,)"
                            R"("heart_count":0,"hearted":false})"));
    }

    void idsReadAsTheirText() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z", "instructor_id": 17,
            "divemaster_id": 4.5, "category_id": true, "trip_id": null, "owner_id": 9, "buddy_ids": [3, null],
            "buddy_names": ["Ann", null]})");
        QCOMPARE(*d.instructorId, QStringLiteral("17"));
        QCOMPARE(*d.divemasterId, QStringLiteral("4.5"));
        QCOMPARE(*d.categoryId, QStringLiteral("true"));
        QVERIFY(!d.tripId);
        QCOMPARE(*d.ownerId, QStringLiteral("9"));
        // A null id stays empty, in its place beside its name; a null name keeps the word.
        QCOMPARE(d.buddyIds, (QStringList{"3", ""}));
        QCOMPARE(d.buddyNames, (QStringList{"Ann", "null"}));
        QVERIFY(d.toJson()["instructor_id"] == "17");
    }

    void lenientValues() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01", "created_at": "yesterday",
            "party": [1, "x", null, {"buddy_id": "b1"}], "max_depth_m": 18})");
        QVERIFY(!d.createdAt);
        QCOMPARE(d.party.size(), 1);
        QCOMPARE(*d.maxDepthM, 18.0);
        QVERIFY(!d.startedAt.isUtc()); // a date alone is local midnight
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("number 12.0") << QByteArray(R"("number": 12.0)");
        QTest::newRow("duration with exponent") << QByteArray(R"("duration_s": 27e2)");
        QTest::newRow("locked as text") << QByteArray(R"("locked": "true")");
        QTest::newRow("buddy ids as one text") << QByteArray(R"("buddy_ids": "b1")");
        QTest::newRow("created at as number") << QByteArray(R"("created_at": 5)");
        QTest::newRow("latitude as text") << QByteArray(R"("site_latitude": "28.5")");
        QTest::newRow("site id as number") << QByteArray(R"("site_id": 3)");
        QTest::newRow("heart count 1.5") << QByteArray(R"("heart_count": 1.5)");
        QTest::newRow("party as object") << QByteArray(R"("party": {})");
        QTest::newRow("party member with bad role") << QByteArray(R"("party": [{"role": 1}])");
    }
    void refusals() {
        QFETCH(QByteArray, extra);
        const QByteArray text = R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z", )" + extra + "}";
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveListItem::fromJson(Json::parse(text.toStdString())));
    }

    void refusesMissingIdOrStart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no id") << QByteArray(R"({"started_at": "2024-05-01T08:30:00Z"})");
        QTest::newRow("numeric id") << QByteArray(R"({"id": 1, "started_at": "2024-05-01T08:30:00Z"})");
        QTest::newRow("no start") << QByteArray(R"({"id": "d1"})");
        QTest::newRow("start not a date") << QByteArray(R"({"id": "d1", "started_at": "soon"})");
        QTest::newRow("start as number") << QByteArray(R"({"id": "d1", "started_at": 1714552200})");
    }
    void refusesMissingIdOrStart() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveListItem::fromJson(Json::parse(text.toStdString())));
    }

    void validatedRolesAndSeal() {
        const DiveListItem signedByParty = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z",
            "confirmed_roles": [], "party": [{"role": "buddy", "validation_status": "confirmed"},
            {"role": "instructor", "validation_status": "confirmed_guest"},
            {"role": "divemaster", "validation_status": "requested"}]})");
        QCOMPARE(signedByParty.validatedRoles(), (QStringList{"buddy", "instructor"}));
        QVERIFY(signedByParty.hasConfirmedSeal());

        const DiveListItem stored = DiveListItem::fromJson(signedByParty.toJson());
        QVERIFY(stored.validatedRoles().isEmpty());
        QVERIFY(!stored.hasConfirmedSeal());

        DiveListItem byService = signedByParty;
        byService.confirmedRoles = {QStringLiteral("divemaster")};
        QCOMPARE(byService.validatedRoles(), QStringList{"divemaster"});
    }

    void copies() {
        const DiveListItem d = row(kFullRow);
        QCOMPARE(d.withPending(true), d);
        const DiveListItem confirmed = d.withPending(false);
        QVERIFY(!confirmed.pending);
        QCOMPARE(confirmed.withPending(true), d);

        DiveListItem::Catalog tripName;
        tripName.tripName = QStringLiteral("Dahab 2024");
        const DiveListItem renamed = d.withCatalog(tripName);
        QCOMPARE(*renamed.tripName, QStringLiteral("Dahab 2024"));
        QCOMPARE(*renamed.tripId, QStringLiteral("t1"));
        QCOMPARE(*renamed.categoryId, QStringLiteral("c1"));
        QCOMPARE(*renamed.categoryName, QStringLiteral("Wrecks"));
        QCOMPARE(d.withCatalog({}), d);

        const DiveListItem hearted = d.withHeart(0, false);
        QCOMPARE(hearted.heartCount, 0);
        QVERIFY(!hearted.hearted);
        QCOMPARE(hearted.withHeart(3, true), d);
    }
};

PELARVINDE_TEST(DiveListItemTest)
#include "tst_divelistitem.moc"
