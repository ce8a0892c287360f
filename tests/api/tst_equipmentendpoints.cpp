/*
 * Checks the equipment, service log and equipment set calls of the HTTP client against a fake
 * server. runEquipment() turns the operation name of a row into one call with fixed arguments;
 * requests() compares the request that was sent, refusals() compares the outcome of a given status
 * and body. Two direct tests add an item with only a name and the loading of thumbnails. The
 * bodies expected in the rows are built from regulator() and the values in runEquipment(), so both
 * sides must change together.
 */
#include "accesstoken.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTimeZone>

using namespace testing;

namespace {

using l10n::t;

// Success answers with just a few fields and no media, so that no thumbnail request follows and
// requests() can insist on exactly one request.
const char *item = R"({"id":"g1","name":"Reg"})";
const char *kitSet = R"({"id":"k1","name":"Warm"})";
const char *logEntry = R"({"id":"l1","serviced_on":"2025-03-01"})";

// Builds the instant from a date and time in the time zone of the machine, because QDateTime uses
// local time when no zone is given.
Instant localAt(int year, int month, int day, int hour, int minute) {
    return Instant::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

// An item whose free details overlap with a named field: "notes" appears in both with different
// values. The expected body then shows which one wins and where the key ends up.
EquipmentFields regulator() {
    EquipmentFields f;
    f.details = Json{{"serial", "S-1"}, {"notes", "from details"}, {"first_stage", "DIN"}};
    f.category = QStringLiteral("regulator");
    f.name = QStringLiteral("Reg");
    f.notes = QStringLiteral("mine");
    // One minute before midnight, so a conversion to UTC shows up in zones behind it: at UTC-5
    // this is already 04:59 on 2 March. The row expects 2024-03-01, the local day.
    f.purchasedOn = localAt(2024, 3, 1, 23, 59);
    return f;
}

// Makes the call that belongs to an operation name and waits for it, so errors reach the
// outcomeOf() around it. An unknown name fails the row.
void runEquipment(HttpPelarvindeApi &api, const QString &op) {
    const EquipmentFields fields = regulator();
    if (op == "listEquipment")
        (void)await(api.listEquipment(tok));
    else if (op == "listEquipmentSets")
        (void)await(api.listEquipmentSets(tok));
    else if (op == "createEquipment")
        (void)await(api.createEquipment(tok, fields));
    else if (op == "patchEquipment")
        (void)await(api.patchEquipment(tok, "g1", fields));
    else if (op == "deleteEquipment")
        await(api.deleteEquipment(tok, "g1"));
    else if (op == "listServiceLog")
        (void)await(api.listServiceLog(tok, "g1"));
    else if (op == "createServiceLog") {
        ServiceLogFields s;
        // Five minutes past midnight covers the opposite direction: at UTC+1 the UTC date would
        // still be 28 February, while the body must say 2025-03-01.
        s.servicedOn = localAt(2025, 3, 1, 0, 5);
        s.price = 49.5;
        s.what = QStringLiteral("overhaul");
        (void)await(api.createServiceLog(tok, "g1", s));
    } else if (op == "deleteServiceLog")
        await(api.deleteServiceLog(tok, "l1", "g1"));
    else if (op == "createEquipmentSet")
        (void)await(api.createEquipmentSet(tok, QStringList(), true, "Warm"));
    else if (op == "patchEquipmentSet") {
        // Deliberately not in sorted order, so the row can show that the ids are sent as given.
        const QStringList ids{"g2", "g1"};
        (void)await(api.patchEquipmentSet(tok, ids, "k1", false, "Warm"));
    } else if (op == "deleteEquipmentSet")
        await(api.deleteEquipmentSet(tok, "k1"));
    else
        QFAIL("unknown operation");
}

} // namespace

class EquipmentEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each data row, which keeps a changed language from leaking
    // into the next one.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("sent");
        const auto row = [](const char *op, const char *method, const char *path, const char *answer,
                            const char *sent) {
            QTest::newRow(op) << QString::fromLatin1(op) << QByteArray(method) << QString::fromLatin1(path)
                              << QByteArray(answer) << QByteArray(sent);
        };
        // The details keep their order; a named field they hold keeps its place.
        const char *itemBody = R"({"serial":"S-1","notes":"mine","first_stage":"DIN","name":"Reg",)"
                               R"("kind":"regulator","purchased_on":"2024-03-01"})";
        row("listEquipment", "GET", "/me/equipment", "[]", "");
        row("listEquipmentSets", "GET", "/me/equipment-sets", "[]", "");
        // Create and patch expect the same body. "notes" carries the named value "mine" but stays
        // second, where the details had it; name, kind and purchase date are new keys and follow
        // after the details.
        row("createEquipment", "POST", "/me/equipment", item, itemBody);
        row("patchEquipment", "PATCH", "/me/equipment/g1", item, itemBody);
        row("deleteEquipment", "DELETE", "/me/equipment/g1", "", "");
        row("listServiceLog", "GET", "/me/equipment/g1/service-log", "[]", "");
        row("createServiceLog", "POST", "/me/equipment/g1/service-log", logEntry,
            R"({"serviced_on":"2025-03-01","what":"overhaul","price":49.5})");
        // The call takes the entry id first and the item id second, while the path has them the
        // other way round. Swapped arguments would give /me/equipment/l1/service-log/g1 and fail
        // here.
        row("deleteServiceLog", "DELETE", "/me/equipment/g1/service-log/l1", "", "");
        // A set without items still sends "equipment_ids":[], so the key is present even when the
        // list is empty.
        row("createEquipmentSet", "POST", "/me/equipment-sets", kitSet,
            R"({"name":"Warm","is_default":true,"equipment_ids":[]})");
        row("patchEquipmentSet", "PATCH", "/me/equipment-sets/k1", kitSet,
            R"({"name":"Warm","is_default":false,"equipment_ids":["g2","g1"]})");
        row("deleteEquipmentSet", "DELETE", "/me/equipment-sets/k1", "", "");
    }
    // Runs one successful operation on a fresh fixture and compares the recorded request with the
    // row, the body byte for byte.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, sent);
        ApiFixture f;
        // No answer text means 204, as for the three deletes; any other answer is sent with 200.
        f.fake.route(method, path, FakeReply::json(answer.isEmpty() ? 204 : 200, answer));
        QCOMPARE(outcomeOf([&] { runEquipment(*f.api, op); }), QStringLiteral("ok"));
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeRequest &r = f.fake.requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(r.body, sent);
    }

    // Fields that were not set are left out altogether, unlike the personal details, where they
    // are sent as null. The test also accepts 201 for a created item.
    void aBareItemSendsOnlyItsName() {
        ApiFixture f;
        f.fake.route("POST", "/me/equipment", FakeReply::json(201, item));
        EquipmentFields bare;
        bare.name = QStringLiteral("Fins");
        // The result must come from the answer: "Fins" is sent, the server replies with "Reg", and
        // "Reg" is what the caller gets.
        QCOMPARE(await(f.api->createEquipment(tok, bare)).name, QStringLiteral("Reg"));
        QCOMPARE(f.fake.requests().first().body, QByteArray(R"({"name":"Fins"})"));
    }

    // Pairs answers with the message they must lead to. "decoding" stands for a good status whose
    // body has the wrong shape.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char *name, const char *op, const char *method, const char *path,
                            int status, const char *body, const QString &outcome) {
            QTest::newRow(name) << QString::fromLatin1(op) << QByteArray(method) << QString::fromLatin1(path)
                                << status << QByteArray(body) << outcome;
        };
        // Shared by creating and patching an item, which report a failure with the same text.
        const QString saveItem = QStringLiteral("Gear could not be saved");
        row("list 500", "listEquipment", "GET", "/me/equipment", 500, "{}",
            "Gear could not be loaded");
        row("list object", "listEquipment", "GET", "/me/equipment", 200, "{}", "decoding");
        row("sets 500", "listEquipmentSets", "GET", "/me/equipment-sets", 500, "{}", t("kitSetLoadError"));
        row("sets number", "listEquipmentSets", "GET", "/me/equipment-sets", 200, "[3]", "decoding");
        row("create 400", "createEquipment", "POST", "/me/equipment", 400, "{}", saveItem);
        // A single item is expected here, so even an empty list fails to decode.
        row("create list", "createEquipment", "POST", "/me/equipment", 200, "[]", "decoding");
        row("patch 404", "patchEquipment", "PATCH", "/me/equipment/g1", 404, "{}", saveItem);
        row("delete 404", "deleteEquipment", "DELETE", "/me/equipment/g1", 404, "{}", t("errGearDelete"));
        row("log 500", "listServiceLog", "GET", "/me/equipment/g1/service-log", 500, "{}",
            t("gearServiceLogLoadError"));
        // A date in the future has its own text, chosen by the type inside the list of details
        // that comes with 422.
        row("log entry in the future", "createServiceLog", "POST", "/me/equipment/g1/service-log", 422,
            R"({"detail":[{"type":"service_date_future"}]})", t("gearServiceDateFuture"));
        // The status alone is not enough: a 422 for another reason gets the general text for
        // saving.
        row("log entry 422", "createServiceLog", "POST", "/me/equipment/g1/service-log", 422,
            R"({"detail":"bad price"})", t("gearServiceLogSaveError"));
        // The same word as plain detail text with status 400 does not select the special text
        // either.
        row("log entry 400 future", "createServiceLog", "POST", "/me/equipment/g1/service-log", 400,
            R"({"detail":"service_date_future"})", t("gearServiceLogSaveError"));
        // Deleting an entry has no text of its own and reuses the one for saving; the set
        // operations below do the same with kitSetSaveError.
        row("log delete 404", "deleteServiceLog", "DELETE", "/me/equipment/g1/service-log/l1", 404, "{}",
            t("gearServiceLogSaveError"));
        row("set create 500", "createEquipmentSet", "POST", "/me/equipment-sets", 500, "{}",
            t("kitSetSaveError"));
        row("set patch 409", "patchEquipmentSet", "PATCH", "/me/equipment-sets/k1", 409, "{}",
            t("kitSetSaveError"));
        row("set delete 500", "deleteEquipmentSet", "DELETE", "/me/equipment-sets/k1", 500, "{}",
            t("kitSetSaveError"));
    }
    // Plays back one answer and checks the outcome, without looking at the request that was sent.
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route(method, path, FakeReply::json(status, body));
        QCOMPARE(outcomeOf([&] { runEquipment(*f.api, op); }), outcome);
    }

    // Pins both which thumbnails are loaded and in what order. The camera has two videos and
    // causes no requests; the regulator has two images, of which the second is missing on the
    // server.
    void itemsGetThumbnailsOneAfterAnotherAndVideosNone() {
        ApiFixture f;
        f.fake.route(
            "GET", "/me/equipment",
            FakeReply::json(
                200,
                R"([{"id":"g1","name":"Cam","media":[)"
                R"({"id":"v1","content_type":"video/mp4"},{"id":"v2","content_type":"video/quicktime"}]},)"
                R"({"id":"g2","name":"Reg","media":[{"id":"p1","content_type":"image/jpeg"},)"
                R"({"id":"p2","content_type":"image/jpeg"}]}])"));
        f.fake.route("GET", "/media/p1/content", FakeReply::text(200, "one", "image/jpeg"));
        // The failed second picture must leave the item and the first picture intact.
        f.fake.route("GET", "/media/p2/content", FakeReply::empty(404));
        const QList<EquipmentItem> items = await(f.api->listEquipment(tok));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].media.value(0).bytes, std::nullopt);
        QCOMPARE(items[1].media.value(0).bytes, QByteArray("one"));
        QCOMPARE(items[1].media.value(1).bytes, std::nullopt);
        // The paths are collected in the order the fake recorded them, so the comparison also
        // fails when a video is requested or a picture is fetched twice.
        QStringList fetched;
        for (const auto &r : f.fake.requests())
            fetched << r.path;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(fetched, (QStringList{"/me/equipment", "/media/p1/content", "/media/p2/content"}));
    }
};

PELARVINDE_TEST(EquipmentEndpointsTest)
#include "tst_equipmentendpoints.moc"
