#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divepreview.h"
#include "testregistry.h"

namespace {

Json preview(const QByteArray &extra = {}) {
    QByteArray text = R"({"number": 42, "day_index": 2, "day_total": 3)";
    if (!extra.isEmpty()) text += ", " + extra;
    return Json::parse((text + "}").toStdString());
}

} // namespace

class DivePreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults() {
        const DivePreview p = DivePreview::fromJson(preview());
        QCOMPARE(p.number, 42);
        QCOMPARE(p.dayIndex, 2);
        QCOMPARE(p.dayTotal, 3);
        QVERIFY(!p.previousEndedAt && !p.overlapDiveId && !p.defaultSet && !p.lastCylinder1 &&
                !p.lastDurationS);
        QVERIFY(p.lastEquipmentIds.isEmpty() && p.lastEquipment.isEmpty() && p.lastGearItems.isEmpty());
    }

    void readsLastDiveAndOverlap() {
        const DivePreview p = DivePreview::fromJson(preview(R"("previous_ended_at": "2024-05-01T09:15:00Z",
            "last_site_id": "s1", "last_site_name": "Blue Hole", "last_site_lat": 28.57, "last_max_depth_m": 18,
            "last_duration_s": 2700.9, "last_stop_time_s": 180, "last_computer_model": "Perdix",
            "overlap_dive_id": "d7", "overlap_number": 41, "overlap_started_at": "2024-05-01T10:00:00Z",
            "default_set": {"id": "k1", "name": "Warm", "items": [{"id": "e1"}]},
            "last_equipment_ids": ["e1", 2, null], "last_equipment": [{"id": "e1", "name": "BCD"}, "x"],
            "last_cylinder_1": {"position": 0, "size_l": 12, "gasmix": {"o2": 0.21}}, "last_suit": "5mm",
            "last_gear_items": [{"key": "hood", "value": "true"}, 1])"));
        QCOMPARE(*p.lastDurationS, 2700);
        QCOMPARE(*p.lastMaxDepthM, 18.0);
        QCOMPARE(*p.overlapDiveId, QStringLiteral("d7"));
        QCOMPARE(*p.overlapNumber, 41);
        QCOMPARE(p.defaultSet->items.size(), 1);
        QCOMPARE(p.lastEquipmentIds, QStringList{"e1"});
        QCOMPARE(p.lastEquipment.size(), 1);
        QCOMPARE(*p.lastCylinder1->o2, 0.21);
        QCOMPARE(p.lastGearItems.size(), 1);
        QCOMPARE(*p.lastGearItems[0].value, QStringLiteral("true"));
    }

    void nestedRecordsThatAreNoObjectsAreAbsent() {
        const DivePreview p = DivePreview::fromJson(
            preview(R"("last_cylinder_1": "none", "default_set": [1], "previous_ended_at": "x")"));
        QVERIFY(!p.lastCylinder1);
        QVERIFY(!p.defaultSet);
        QVERIFY(!p.previousEndedAt);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no number") << QByteArray(R"({"day_index": 1, "day_total": 1})");
        QTest::newRow("number null") << QByteArray(R"({"number": null, "day_index": 1, "day_total": 1})");
        QTest::newRow("number 42.0") << QByteArray(R"({"number": 42.0, "day_index": 1, "day_total": 1})");
        QTest::newRow("no day index") << QByteArray(R"({"number": 1, "day_total": 1})");
        QTest::newRow("day total as text")
            << QByteArray(R"({"number": 1, "day_index": 1, "day_total": "1"})");
        QTest::newRow("overlap number 41.0")
            << QByteArray(R"({"number": 1, "day_index": 1, "day_total": 1, "overlap_number": 41.0})");
        QTest::newRow("bad default set")
            << QByteArray(R"({"number": 1, "day_index": 1, "day_total": 1, "default_set": {"id": 3}})");
        QTest::newRow("bad last cylinder") << QByteArray(
            R"({"number": 1, "day_index": 1, "day_total": 1, "last_cylinder_1": {"size_l": "12"}})");
        QTest::newRow("gear item without key")
            << QByteArray(R"({"number": 1, "day_index": 1, "day_total": 1, "last_gear_items": [{}]})");
    }
    void refusals() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DivePreview::fromJson(Json::parse(text.toStdString())));
    }
};

PELARVINDE_TEST(DivePreviewTest)
#include "tst_divepreview.moc"
