/*
 * Checks how the full record of one dive is read from JSON: its defaults, its nested lists, the
 * values it derives and the input it refuses. Most tests build their text through dive(), which
 * adds a fragment to the smallest object the reader accepts. The last two tests set the detail
 * against the list row, which reads ids more leniently, and show that a row written back by the
 * list record can be read as a detail.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divedetail.h"
#include "api/records/divelistitem.h"
#include "testregistry.h"

namespace {

// The extra text is a bare run of members without outer braces or a leading comma, because both
// are added here. With nothing extra the result holds just the id and the start.
Json dive(const QByteArray &extra = {}) {
    QByteArray text = R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z")";
    if (!extra.isEmpty()) text += ", " + extra;
    return Json::parse((text + "}").toStdString());
}

} // namespace

class DiveDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults() {
        const DiveDetail d = DiveDetail::fromJson(dive());
        QCOMPARE(d.visibility, QStringLiteral("private"));
        QCOMPARE(d.logLevel, QStringLiteral("basic"));
        QVERIFY(!d.hasProfile && !d.repetitive && !d.hearted);
        QCOMPARE(d.heartCount, 0);
        QVERIFY(!d.weightKg && !d.number && !d.rating && !d.current && !d.tissueModel);
        QVERIFY(d.cylinders.isEmpty() && d.gearItems.isEmpty() && d.computers.isEmpty() && d.party.isEmpty());
        QVERIFY(d.buddyIds.isEmpty() && d.equipmentIds.isEmpty() && d.heartNames.isEmpty());
        // Missing extras give an empty object and not a JSON null.
        QVERIFY(d.extras->is_object() && d.extras->empty());
    }

    void readsNestedRecords() {
        // Each list mixes usable and unusable entries where it can: the text "tank" among the
        // cylinders and the number 3 among the gear items are there to be skipped.
        const DiveDetail d = DiveDetail::fromJson(dive(R"("extras": {"dive_type": "boat", "ppo2": 1.4},
            "cylinders": [{"position": 1, "size_l": 12, "start_bar": 200, "end_bar": 50.5, "material": "steel",
            "gasmix": {"o2": 0.32, "he": 0}}, "tank", {"description": "pony"}],
            "gear_items": [{"key": "wetsuit", "value": "7mm"}, 3, {"key": "hood"}],
            "computers": [{"source": "libdivecomputer", "vendor": "Shearwater", "sample_count": 312}],
            "party": [{"buddy_id": "b1", "role": "divemaster"}], "heart_names": ["Ann"], "hearted": true)"));
        QVERIFY((*d.extras)["dive_type"] == "boat");
        // Skipped entries leave no gap, so the cylinder described as "pony" moves from place 2 in
        // the text to index 1.
        QCOMPARE(d.cylinders.size(), 2);
        QCOMPARE(d.cylinders[0].position, 1);
        QCOMPARE(*d.cylinders[0].o2, 0.32);
        QCOMPARE(*d.cylinders[0].endBar, 50.5);
        QVERIFY(!d.cylinders[1].o2);
        QCOMPARE(d.gearItems.size(), 2);
        QVERIFY(!d.gearItems[1].value);
        QCOMPARE(*d.computers[0].vendor, QStringLiteral("Shearwater"));
        QCOMPARE(d.party[0].role, QStringLiteral("divemaster"));
        // The text has no has_profile key; the answer comes from the computer with its 312
        // samples.
        QVERIFY(d.hasProfile);

        // The extras are the record's own: changing them leaves an equal read untouched.
        DiveDetail changed = d;
        (*changed.extras)["dive_type"] = "shore";
        QVERIFY((*d.extras)["dive_type"] == "boat");
    }

    void hasProfile_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("profile");
        // One computer with samples is enough, even when it is not the first in the list.
        QTest::newRow("a computer with samples")
            << QByteArray(R"("computers": [{"sample_count": 0}, {"sample_count": 312}])") << true;
        QTest::newRow("only a computer without samples")
            << QByteArray(R"("computers": [{"sample_count": 0}])") << false;
        // A flag that is present decides by itself, so false stands although a computer reports
        // 312 samples.
        QTest::newRow("the flag wins over computers")
            << QByteArray(R"("has_profile": false, "computers": [{"sample_count": 312}])") << false;
        QTest::newRow("the flag alone") << QByteArray(R"("has_profile": true)") << true;
        // A null flag counts as absent, which lets the sample count of 1 decide.
        QTest::newRow("null flag asks the computers")
            << QByteArray(R"("has_profile": null, "computers": [{"sample_count": 1}])") << true;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void hasProfile() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, profile);
        QCOMPARE(DiveDetail::fromJson(dive(extra)).hasProfile, profile);
    }

    void weight_data() {
        QTest::addColumn<QByteArray>("weights");
        QTest::addColumn<double>("kg"); // below 0: none
        // The text "x" is passed over, and the first object gives 6; the 2 after it is neither
        // added nor preferred.
        QTest::newRow("first object counts")
            << QByteArray(R"(["x", {"weight_kg": 6}, {"weight_kg": 2}])") << 6.0;
        // Reading stops at the first object, so the text weight in the second entry does not
        // throw. The same value in the first entry is refused in refusals_data.
        QTest::newRow("later entries are not read")
            << QByteArray(R"([{"weight_kg": 4}, {"weight_kg": "x"}])") << 4.0;
        QTest::newRow("empty list") << QByteArray("[]") << -1.0;
        QTest::newRow("entry without weight") << QByteArray("[{}]") << -1.0;
        QTest::newRow("null") << QByteArray("null") << -1.0;
    }
    void weight() {
        QFETCH(QByteArray, weights);
        QFETCH(double, kg);
        const DiveDetail d = DiveDetail::fromJson(dive(R"("weights": )" + weights));
        // The table has no way to hold an empty optional, so a negative number stands for "no
        // weight expected".
        if (kg < 0)
            QVERIFY(!d.weightKg);
        else
            QCOMPARE(*d.weightKg, kg);
    }

    // Entries that are not text are dropped here, whereas the list row turns the entries of
    // buddy_ids into text.
    void equipmentIdsKeepTextsOnly() {
        const DiveDetail d = DiveDetail::fromJson(dive(R"("equipment_ids": ["a", 7, null])"));
        QCOMPARE(d.equipmentIds, QStringList{"a"});
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("extra");
        // A number written with a fraction is not an integer for the reader, even when the
        // fraction is zero. The sample count and the cylinder position follow the same rule.
        QTest::newRow("number 3.0") << QByteArray(R"("number": 3.0)");
        QTest::newRow("rating as text") << QByteArray(R"("rating": "4")");
        // An empty list is not taken for an empty object, so extras of the wrong container type
        // are refused.
        QTest::newRow("extras as list") << QByteArray(R"("extras": [])");
        QTest::newRow("weights as object") << QByteArray(R"("weights": {"weight_kg": 6})");
        QTest::newRow("first weight as text") << QByteArray(R"("weights": [{"weight_kg": "6"}])");
        QTest::newRow("computers as text") << QByteArray(R"("computers": "x")");
        QTest::newRow("flag as text") << QByteArray(R"("has_profile": "yes")");
        QTest::newRow("sample count 3.0") << QByteArray(R"("computers": [{"sample_count": 3.0}])");
        // An entry that is an object must be complete: it is no longer skipped like the plain 3 in
        // readsNestedRecords, and a missing key fails the whole dive.
        QTest::newRow("gear entry without key") << QByteArray(R"("gear_items": [{"value": "x"}])");
        QTest::newRow("gasmix as text") << QByteArray(R"("cylinders": [{"gasmix": "nitrox"}])");
        QTest::newRow("cylinder position 1.0") << QByteArray(R"("cylinders": [{"position": 1.0}])");
        QTest::newRow("equipment ids as text") << QByteArray(R"("equipment_ids": "a")");
        QTest::newRow("numeric divemaster") << QByteArray(R"("divemaster_id": 5)");
        QTest::newRow("numeric trip") << QByteArray(R"("trip_id": 5)");
    }
    void refusals() {
        QFETCH(QByteArray, extra);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveDetail::fromJson(dive(extra)));
    }

    void idsAreStricterThanInTheListRow() {
        // Both readers get the same JSON, so the difference lies in the readers alone: the detail
        // throws on the number 5, and the list row gives the text "5".
        const Json answer = dive(R"("divemaster_id": 5)");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveDetail::fromJson(answer));
        QCOMPARE(*DiveListItem::fromJson(answer).divemasterId, QStringLiteral("5"));
    }

    void readsAStoredRow() {
        // A patch still waiting in the outbox answers with the stored row as a detail.
        Json row = Json::parse(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z", "instructor_id": 17,
            "trip_id": 4, "buddy_ids": ["b1"], "max_depth_m": 21.5, "heart_count": 2})");
        // Going through the list record turns the ids 17 and 4 into texts before they are written.
        // Without this step the detail reader would refuse the numeric trip id.
        Json stored = DiveListItem::fromJson(row).toJson();
        // The patched value is laid over the stored row, replacing the "basic" that the list
        // record filled in as its default.
        stored["log_level"] = "advanced";
        const DiveDetail d = DiveDetail::fromJson(stored);
        QCOMPARE(*d.instructorId, QStringLiteral("17"));
        QCOMPARE(*d.tripId, QStringLiteral("4"));
        QCOMPARE(d.logLevel, QStringLiteral("advanced"));
        QCOMPARE(*d.maxDepthM, 21.5);
        QCOMPARE(d.heartCount, 2);
    }
};

PELARVINDE_TEST(DiveDetailTest)
#include "tst_divedetail.moc"
