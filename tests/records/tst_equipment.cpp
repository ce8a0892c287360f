/*
 * Pins how equipment items and kit sets are read from JSON, and where the readers forgive a value
 * or throw JsonReadError. An item cuts fractional counts, treats several odd values as absent and
 * passes over media entries that aren't objects. A kit set also passes over such entries among its
 * items, but is stricter about flags and ids.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/equipment.h"
#include "testregistry.h"

namespace {
// Reads an item from JSON object text with the required id filled in, so a case can name just the
// fields it is about. An id in the text is overwritten.
EquipmentItem item(const char *extra) {
    Json j = Json::parse(extra);
    j["id"] = "e1";
    return EquipmentItem::fromJson(j);
}
} // namespace

class EquipmentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemDefaults() {
        const EquipmentItem e = item("{}");
        QCOMPARE(e.name, QString());
        QCOMPARE(e.diveCount, 0);
        QCOMPARE(e.divesSinceService, 0);
        QCOMPARE(e.serviceLogCount, 0);
        QVERIFY(e.media.isEmpty());
        QVERIFY(!e.serviceDue && !e.secondHand && !e.serviceReminderOff);
        // Counts default to 0, but these stay unset, so an unknown value can be told from a real
        // zero.
        QVERIFY(!e.cylO2 && !e.cylHe && !e.retiredAt && !e.divesUntilService && !e.serviceEveryMonths);
    }

    void itemLenientRules() {
        const EquipmentItem e = item(R"({"service_due": "true", "second_hand": 1, "dive_count": 12.7,
            "service_every_dives": 50.9, "purchase_price": "199.5", "cyl_gasmix": {"o2": "0.32", "he": 0},
            "retired_at": "soon", "purchased_on": 5, "next_service_on": "2025-03-01",
            "media": [{"id": "m1"}, "x", {"id": "m2", "content_type": "image/jpeg", "title": "Front"}]})");
        // The text "true" and the number 1 leave these flags false without an error, whereas a kit
        // set refuses 1 for is_default.
        QVERIFY(!e.serviceDue);
        QVERIFY(!e.secondHand);
        // Fractions are cut, not rounded: 12.7 gives 12 and 50.9 gives 50.
        QCOMPARE(e.diveCount, 12);
        QCOMPARE(*e.serviceEveryDives, 50);
        QCOMPARE(*e.purchasePrice, 199.5);
        QCOMPARE(*e.cylO2, 0.32);
        QCOMPARE(*e.cylHe, 0.0);
        // Unreadable text counts as no date. A number in retired_at throws, as itemRefusals shows,
        // while the number in purchased_on is ignored.
        QVERIFY(!e.retiredAt);
        QVERIFY(!e.purchasedOn);
        QCOMPARE(e.nextServiceOn->toIsoDay(), QStringLiteral("2025-03-01"));
        // The "x" between the two objects is skipped, so m2 moves up to index 1.
        QCOMPARE(e.media.size(), 2);
        QCOMPARE(e.media[0].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(*e.media[1].title, QStringLiteral("Front"));
        QVERIFY(!e.media[1].bytes);

        // Text in place of the mix object leaves both fractions unset; bad text inside a real mix
        // object throws.
        const EquipmentItem noMix = item(R"({"cyl_gasmix": "nitrox"})");
        QVERIFY(!noMix.cylO2 && !noMix.cylHe);
    }

    void itemRefusals_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("no id") << QByteArray(R"({"name": "BCD"})");
        QTest::newRow("o2 text that is no number")
            << QByteArray(R"({"id": "e", "cyl_gasmix": {"o2": "lots"}})");
        QTest::newRow("price text that is no number")
            << QByteArray(R"({"id": "e", "purchase_price": "cheap"})");
        QTest::newRow("retired at as number") << QByteArray(R"({"id": "e", "retired_at": 5})");
        QTest::newRow("dive count as text") << QByteArray(R"({"id": "e", "dive_count": "3"})");
        QTest::newRow("media without id") << QByteArray(R"({"id": "e", "media": [{"title": "x"}]})");
        QTest::newRow("media as object") << QByteArray(R"({"id": "e", "media": {}})");
    }
    void itemRefusals() {
        QFETCH(QByteArray, object);
        // Calls fromJson directly, because item() would add the id that the first row leaves out.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, EquipmentItem::fromJson(Json::parse(object.toStdString())));
    }

    void kitSets() {
        const EquipmentKitSet k = EquipmentKitSet::fromJson(Json::parse(
            R"({"id": "k1", "name": "Warm water", "is_default": true, "equipment_ids": ["e1", "e2"],
                "items": [{"id": "e1"}, 3], "position": 2.5})"));
        QVERIFY(k.isDefault);
        QCOMPARE(k.equipmentIds, (QStringList{"e1", "e2"}));
        QCOMPARE(k.items.size(), 1);
        const EquipmentKitSet bare = EquipmentKitSet::fromJson(Json::parse(R"({"id": "k"})"));
        QVERIFY(!bare.isDefault && bare.equipmentIds.isEmpty() && bare.items.isEmpty() &&
                bare.name.isEmpty());

        // Unlike items, equipment_ids isn't filtered: one element that is no string refuses the
        // whole set.
        for (const char *bad : {R"({"id": 7})", R"({"id": "k", "equipment_ids": ["e1", 2]})",
                                R"({"id": "k", "equipment_ids": [null]})", R"({"id": "k", "position": "1"})",
                                R"({"id": "k", "is_default": 1})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, EquipmentKitSet::fromJson(Json::parse(bad)));
    }
};

PELARVINDE_TEST(EquipmentTest)
#include "tst_equipment.moc"
