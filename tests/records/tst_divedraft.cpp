/*
 * Checks the two JSON forms of a dive draft: the create form from toJson and the patch form from
 * toPatchJson. The create form leaves out what is not set, while the patch form writes null or an
 * empty list so that a cleared field is cleared on the other side too. Two members steer the patch
 * alone: untouchedKeys removes keys from it, and keptExtras is the base for its extras. The tests
 * start from a minimal or a full draft and mostly compare whole texts.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "testregistry.h"

namespace {

// Comparing the dumped text checks the order of the keys and the form of the numbers (18.0, not
// 18) along with the values.
QByteArray body(const Json &j) {
    return QByteArray::fromStdString(j.dump());
}

DiveDraft minimal() {
    DiveDraft d;
    // 10:30 at two hours ahead of UTC is 08:30 UTC, which is the time the expected texts show. The
    // result is dereferenced at once, so the literal has to stay a valid date-time.
    d.startedAt = *Instant::parseIso(u"2024-05-01T10:30:00+02:00");
    d.number = 7;
    return d;
}

// Every field set, as the editor builds a professional-level dive.
DiveDraft full() {
    DiveDraft d = minimal();
    d.durationS = 2700;
    d.siteId = QStringLiteral("s1");
    d.maxDepthM = 18.0;
    d.meanDepthM = 11.4;
    d.logLevel = QStringLiteral("professional");
    d.visibility = QStringLiteral("buddies");
    d.notes = QStringLiteral("Turtle at the wall");
    d.rating = 4;
    d.waterTempC = 24.5;
    d.airTempC = 29.0;
    d.surfaceTempC = 26.0;
    d.suit = QStringLiteral("5mm");
    d.current = 2;
    d.weather = QStringLiteral("sunny");
    d.seaState = QStringLiteral("calm");
    d.wavesize = 1;
    d.visibilityHorM = 20.0;
    d.visibilityVerM = 15.0;
    d.repetitive = true;
    d.weightKg = 6.0;
    d.buddyIds = {QStringLiteral("b1"), QStringLiteral("b2")};
    d.divemasterId = QStringLiteral("b2");
    d.instructorId = QStringLiteral("b3");
    d.diveType = QStringLiteral("boat");
    d.categoryId = QStringLiteral("c1");
    d.tripId = QStringLiteral("t1");
    d.operatorId = QStringLiteral("o1");
    d.surfaceIntervalS = 5400;
    d.stopTimeS = 180;
    d.priceAmount = 45.0;
    d.priceCurrency = QStringLiteral("EUR");
    // Cylinders, gear items and computers are held as ready JSON and show up in both forms
    // unchanged, nulls included.
    d.cylinders = {
        Json::parse(R"({"position":0,"use":"oc_gas","size_l":12.0,"start_bar":200.0,"end_bar":null,)"
                    R"("material":null,"description":"","gasmix":{"o2":0.32,"he":0}})")};
    d.gearItems = {Json::parse(R"({"key":"wetsuit","value":"5mm"})"),
                   Json::parse(R"({"key":"hood","value":"true"})")};
    d.computers = {Json::parse(R"({"source":"manual","vendor":null})")};
    d.ppo2 = 1.4;
    d.tissueModel = QStringLiteral("ZH-L16C");
    d.sacMlMin = 14500;
    d.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    d.equipmentIds = QStringList{QStringLiteral("e1")};
    return d;
}

} // namespace

class DiveDraftTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Five keys make up the smallest create form; everything unset is missing instead of null.
    void createFormOfAMinimalDraft() {
        QCOMPARE(body(minimal().toJson()),
                 QByteArray(R"({"started_at":"2024-05-01T08:30:00.000Z","log_level":"basic",)"
                            R"("visibility":"private","repetitive":false,"number":7})"));
    }

    void createFormOfAFullDraft() {
        DiveDraft d = full();
        // The kept extras do not enter the create form: the expected extras hold only the dive
        // type and ppo2, with no "legacy".
        d.keptExtras = JsonBox(Json::parse(R"({"legacy":1})"));
        // The trip is named as untouched, yet "trip_id":"t1" is still expected, since only the
        // patch form looks at this list.
        d.untouchedKeys = {QStringLiteral("trip_id")};
        // Some members change shape on the way out. The single weight of 6.0 becomes a list with
        // one entry at position 0, and the dive type and ppo2 move into "extras".
        QCOMPARE(
            body(d.toJson()),
            QByteArray(
                R"({"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","started_at":"2024-05-01T08:30:00.000Z",)"
                R"("log_level":"professional","visibility":"buddies","repetitive":true,"number":7,)"
                R"("duration_s":2700,"site_id":"s1","max_depth_m":18.0,"mean_depth_m":11.4,)"
                R"("notes":"Turtle at the wall","rating":4,"water_temp_c":24.5,"air_temp_c":29.0,)"
                R"("surface_temp_c":26.0,"suit":"5mm","current":2,"weather":"sunny","sea_state":"calm",)"
                R"("wavesize":1,"visibility_hor_m":20.0,"visibility_ver_m":15.0,"buddy_ids":["b1","b2"],)"
                R"("divemaster_id":"b2","instructor_id":"b3","category_id":"c1","trip_id":"t1",)"
                R"("operator_id":"o1","surface_interval_s":5400,"stop_time_s":180,"price_amount":45.0,)"
                R"("price_currency":"EUR","weights":[{"position":0,"weight_kg":6.0}],)"
                R"("cylinders":[{"position":0,"use":"oc_gas","size_l":12.0,"start_bar":200.0,)"
                R"("end_bar":null,"material":null,"description":"","gasmix":{"o2":0.32,"he":0}}],)"
                R"("gear_items":[{"key":"wetsuit","value":"5mm"},{"key":"hood","value":"true"}],)"
                R"("computers":[{"source":"manual","vendor":null}],"equipment_ids":["e1"],)"
                R"("tissue_model":"ZH-L16C","sac_ml_min":14500,"extras":{"dive_type":"boat","ppo2":1.4}})"));
    }

    // A text that is set but empty is treated like one that is not set. The ppo2 is given so that
    // "extras" appears, here without a dive_type.
    void createFormLeavesOutEmptyTexts() {
        DiveDraft d = minimal();
        d.id = QString();
        d.suit = QString();
        d.weather = QString();
        d.seaState = QString();
        d.priceCurrency = QString();
        d.tissueModel = QString();
        d.ppo2 = 1.2;
        QCOMPARE(body(d.toJson()),
                 QByteArray(R"({"started_at":"2024-05-01T08:30:00.000Z","log_level":"basic",)"
                            R"("visibility":"private","repetitive":false,"number":7,)"
                            R"("extras":{"ppo2":1.2}})"));
    }

    // Unset values are written as null, notes as an empty text and lists as []. The number is set
    // to 7 in the draft but has no place in a patch.
    void patchFormOfAMinimalDraft() {
        QCOMPARE(
            body(minimal().toPatchJson()),
            QByteArray(
                R"({"started_at":"2024-05-01T08:30:00.000Z","log_level":"basic","visibility":"private",)"
                R"("repetitive":false,"duration_s":null,"site_id":null,"max_depth_m":null,)"
                R"("mean_depth_m":null,"notes":"","rating":null,"water_temp_c":null,"air_temp_c":null,)"
                R"("surface_temp_c":null,"visibility_hor_m":null,"visibility_ver_m":null,"current":null,)"
                R"("weather":null,"sea_state":null,"wavesize":null,"suit":null,"buddy_ids":[],)"
                R"("divemaster_id":null,"instructor_id":null,"category_id":null,"trip_id":null,)"
                R"("operator_id":null,"surface_interval_s":null,"stop_time_s":null,"price_amount":null,)"
                R"("price_currency":null,"tissue_model":null,"sac_ml_min":null,"weights":[],)"
                R"("cylinders":[],"gear_items":[],"extras":{}})"));
    }

    void patchFormOfAnEditedBasicDive() {
        // An existing basic-level dive: the editor keeps what that level does not show.
        DiveDraft d = full();
        d.logLevel = QStringLiteral("basic");
        // With an empty dive type, the "shore" from the kept extras goes through unchanged; a type
        // in the draft would replace it.
        d.diveType.clear();
        d.ppo2.reset();
        // The water temperature is not among the untouched keys, so emptying it sends null and
        // clears the stored value. The mean depth, which is named there, is not sent at all.
        d.waterTempC.reset();
        d.keptExtras = JsonBox(Json::parse(R"({"dive_type":"shore","legacy":{"a":1}})"));
        // The names are the JSON keys, not the member names. A key missing from this list is
        // written from the draft, so leaving one out could overwrite a value that the editor did
        // not show.
        d.untouchedKeys = {"trip_id",   "mean_depth_m",  "tissue_model",     "current",   "weather",
                           "sea_state", "wavesize",      "visibility_ver_m", "cylinders", "gear_items",
                           "computers", "divemaster_id", "instructor_id"};
        QCOMPARE(body(d.toPatchJson()),
                 QByteArray(
                     R"({"started_at":"2024-05-01T08:30:00.000Z","log_level":"basic","visibility":"buddies",)"
                     R"("repetitive":true,"duration_s":2700,"site_id":"s1","max_depth_m":18.0,)"
                     R"("notes":"Turtle at the wall","rating":4,"water_temp_c":null,"air_temp_c":29.0,)"
                     R"("surface_temp_c":26.0,"visibility_hor_m":20.0,"suit":"5mm","buddy_ids":["b1","b2"],)"
                     R"("category_id":"c1","operator_id":"o1","surface_interval_s":5400,"stop_time_s":180,)"
                     R"("price_amount":45.0,"price_currency":"EUR","sac_ml_min":14500,)"
                     R"("weights":[{"position":0,"weight_kg":6.0}],"equipment_ids":["e1"],)"
                     R"("extras":{"dive_type":"shore","legacy":{"a":1}}})"));
    }

    void patchExtrasStartFromTheKeptOnes_data() {
        QTest::addColumn<QString>("diveType");
        QTest::addColumn<QByteArray>("extras");
        // An empty type cannot remove the loaded one; it only means that the draft has nothing to
        // say about it.
        QTest::newRow("empty type keeps the loaded one")
            << QString() << QByteArray(R"({"dive_type":"boat","x":1})");
        QTest::newRow("a type replaces it") << "shore" << QByteArray(R"({"dive_type":"shore","x":1})");
    }
    void patchExtrasStartFromTheKeptOnes() {
        QFETCH(QString, diveType);
        QFETCH(QByteArray, extras);
        DiveDraft d = minimal();
        d.diveType = diveType;
        d.keptExtras = JsonBox(Json::parse(R"({"dive_type":"boat","x":1})"));
        // The type is replaced in its old place and "x" survives, so the patch hands back extras
        // this record has no field for.
        QCOMPARE(body(d.toPatchJson()["extras"]), extras);
        d.ppo2 = 1.4;
        QVERIFY(d.toPatchJson()["extras"]["ppo2"] == 1.4);
    }

    void listsInBothForms() {
        DiveDraft d = minimal();
        // The equipment ids tell "not set" from "empty": unset leaves the key out of both forms,
        // while an empty list is written as [] and clears the equipment.
        QVERIFY(!d.toJson().contains("equipment_ids"));
        QVERIFY(!d.toPatchJson().contains("equipment_ids"));
        d.equipmentIds = QStringList();
        QVERIFY(d.toJson()["equipment_ids"] == Json::array());
        QVERIFY(d.toPatchJson()["equipment_ids"] == Json::array());

        // The patch clears tanks and gear with empty lists but never the computers.
        const Json patch = d.toPatchJson();
        QVERIFY(patch["cylinders"] == Json::array());
        QVERIFY(patch["gear_items"] == Json::array());
        QVERIFY(!patch.contains("computers"));
        QVERIFY(!patch.contains("id") && !patch.contains("number"));
    }

    void untouchedKeysWinOverTheDraft() {
        DiveDraft d = full();
        // "extras" can be held back as a whole, even though the full draft has a dive type and a
        // ppo2 that would otherwise go into it.
        d.untouchedKeys = {QStringLiteral("trip_id"), QStringLiteral("extras")};
        const Json patch = d.toPatchJson();
        QVERIFY(!patch.contains("trip_id"));
        QVERIFY(!patch.contains("extras"));
        QVERIFY(patch.contains("category_id"));
        QVERIFY(d.toJson().contains("trip_id")); // the create form ignores them
    }

    void withId() {
        const DiveDraft d = full();
        // Giving a draft the id it already has must yield an equal draft.
        QCOMPARE(d.withId(*d.id), d);
        const DiveDraft other = d.withId(QStringLiteral("local-2"));
        QCOMPARE(*other.id, QStringLiteral("local-2"));
        // Putting the old id back makes the copy equal again, which shows that withId changed
        // nothing else.
        DiveDraft back = other;
        back.id = d.id;
        QCOMPARE(back, d);
        // An empty id is accepted, but the create form then leaves the key out.
        QVERIFY(!minimal().withId(QString()).toJson().contains("id"));
    }
};

PELARVINDE_TEST(DiveDraftTest)
#include "tst_divedraft.moc"
