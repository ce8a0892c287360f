/*
 * Checks the equipment rules that run without a window: reading and showing numbers and dates, the
 * summary and service labels, and the JSON that the details and interval controllers build from
 * typed text. Items come from short JSON literals through EquipmentItem::fromJson, and expected
 * labels come from l10n::t, so a reworded translation breaks nothing here. The controller tests
 * share one path: construct the controller, set its fields as typed text, then read toJson() or
 * validate(). A test with a _data function runs once per row and builds its own objects, so no
 * state passes between rows.
 */
#include "api/json/jsonfull.h"
#include "features/equipment/equipmentdetailscontroller.h"
#include "features/equipment/equipmentformat.h"
#include "features/equipment/equipmentservicecontroller.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

namespace {

EquipmentItem itemFrom(const char *json) { return EquipmentItem::fromJson(Json::parse(json)); }

// Joins the keys in iteration order, so a comparison fails on a moved key as well as on a missing
// or extra one. The order expected below is not alphabetical, which means Json has to keep the
// order of insertion.
QString keys(const Json &object) {
    QStringList out;
    for (const auto &[key, value] : object.items())
        out << QString::fromStdString(key);
    return out.join(QLatin1Char(','));
}

} // namespace

class EquipmentRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row goes from typed text to a number and back to text. A comma is read as the decimal
    // sign, and text without a number ends as an empty string instead of "0".
    void numbersShownAndRead_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << "12";
        QTest::newRow("comma") << "11,1" << "11.1";
        QTest::newRow("point") << "232.5" << "232.5";
        QTest::newRow("spaces") << "   " << "";
        QTest::newRow("letters") << "abc" << "";
        // Four decimals survive the trip, so rounding to tenths is not done by the formatter; it
        // belongs to oxygenPercent.
        QTest::newRow("long fraction") << "0.3215" << "0.3215";
    }
    void numbersShownAndRead() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(formatEquipmentNumber(parseEquipmentNumber(typed)), shown);
    }

    // oxygenPercent turns a share of 1 into a percentage with one decimal: 0.3215 is 32.15 %,
    // which lies halfway between two tenths and goes up to 32.2.
    void oxygenRoundsHalfAwayOnTheTenths() {
        QCOMPARE(formatEquipmentNumber(oxygenPercent(0.325)), QStringLiteral("32.5"));
        QCOMPARE(formatEquipmentNumber(oxygenPercent(0.32)), QStringLiteral("32"));
        QCOMPARE(formatEquipmentNumber(oxygenPercent(0.215)), QStringLiteral("21.5"));
        QCOMPARE(formatEquipmentNumber(oxygenPercent(0.3215)), QStringLiteral("32.2"));
    }

    void summaryPartsInOrder() {
        const EquipmentItem cylinder = itemFrom(R"({"id":"a","name":"Tank","category":"cylinder",
            "cyl_size_l":12,"cyl_work_pressure_bar":232,"cyl_gasmix":{"o2":0.32,"he":0},"dive_count":40})");
        // The parts come as category, size, working pressure, oxygen and dive count. The name is
        // in the item but not in its summary.
        QCOMPARE(equipmentSummary(cylinder), l10n::t("equipCatCylinder") + QStringLiteral(" · 12 L · 232 bar · 32 % O₂ · ") +
                                                 l10n::t("equipDiveCount", {{QStringLiteral("count"), QStringLiteral("40")}}));
        // A share of 0.2105 leaves the oxygen part out and 0.212 shows it, so the cut-off lies
        // between these two.
        QVERIFY(!equipmentSummary(itemFrom(R"({"id":"a","cyl_gasmix":{"o2":0.2105}})")).contains(QStringLiteral("O₂")));
        QCOMPARE(equipmentSummary(itemFrom(R"({"id":"a","cyl_gasmix":{"o2":0.212}})")), QStringLiteral("21.2 % O₂"));
        // The type "hood" gets the suitSemidry text and the category "snorkel" the equipCatOther
        // text, while an item with neither field yields an empty summary, without any fallback
        // label.
        QCOMPARE(equipmentSummary(itemFrom(R"({"id":"a","suit_type":"hood"})")), l10n::t("suitSemidry"));
        QCOMPARE(equipmentSummary(itemFrom(R"({"id":"a","category":"snorkel"})")), l10n::t("equipCatOther"));
        QCOMPARE(equipmentSummary(itemFrom(R"({"id":"a"})")), QString());
    }

    void serviceLabel() {
        // Being retired or having reminders off outranks service_due: there is no label at all,
        // not an empty one.
        QVERIFY(!equipmentServiceLabel(itemFrom(R"({"id":"a","retired_at":"2024-01-01T00:00:00Z","service_due":true})")));
        QVERIFY(!equipmentServiceLabel(itemFrom(R"({"id":"a","service_reminder_off":true,"service_due":true})")));
        // The due flag wins over the next date and the three dives left, which are both present
        // here.
        QCOMPARE(*equipmentServiceLabel(itemFrom(
                     R"({"id":"a","service_due":true,"next_service_on":"2024-01-01","dives_until_service":3})")),
                 l10n::t("gearServiceDueNow"));
        QVERIFY(!equipmentServiceLabel(itemFrom(R"({"id":"a"})")));
        // With a date and a dive count, both appear in one label. Only the separator and the 7 are
        // checked, which leaves the date's format free.
        const QString both = *equipmentServiceLabel(
            itemFrom(R"({"id":"a","next_service_on":"2030-03-04","dives_until_service":7})"));
        QVERIFY2(both.contains(QStringLiteral(" · ")) && both.contains(QStringLiteral("7")), qPrintable(both));
        // The "dives" kind uses the count and ignores the date passed with it; the "date" kind
        // without a date falls back to the due-now text.
        QCOMPARE(dashboardGearDueLabel(QStringLiteral("dives"), QDate(2030, 1, 1), 12),
                 l10n::t("gearServiceDueDives", {{QStringLiteral("n"), QStringLiteral("12")}}));
        QCOMPARE(dashboardGearDueLabel(QStringLiteral("date"), std::nullopt, 0), l10n::t("gearServiceDueNow"));
    }

    void intervalChecks_data() {
        QTest::addColumn<QString>("months");
        QTest::addColumn<QString>("dives");
        // The message key that validate() should return; an empty string stands for a valid pair
        // of intervals.
        QTest::addColumn<QString>("key");
        QTest::newRow("twelve months") << " 12 " << "" << "";
        QTest::newRow("zero") << "0" << "" << "gearServiceMonthsInvalid";
        QTest::newRow("121") << "121" << "" << "gearServiceMonthsInvalid";
        QTest::newRow("fraction") << "1.5" << "" << "gearServiceMonthsInvalid";
        // Both upper bounds are inclusive: 120 months and 10000 dives pass, while 121 and 10001 in
        // the other rows do not.
        QTest::newRow("upper bounds") << "120" << "10000" << "";
        QTest::newRow("too many dives") << "" << "10001" << "gearServiceDivesInvalid";
        // Both fields are wrong but only one key comes back, so the order of the two checks is
        // part of the rule.
        QTest::newRow("both wrong: months first") << "abc" << "0" << "gearServiceMonthsInvalid";
    }
    void intervalChecks() {
        QFETCH(QString, months);
        QFETCH(QString, dives);
        QFETCH(QString, key);
        EquipmentServiceController c(std::nullopt);
        c.setEveryMonths(months);
        c.setEveryDives(dives);
        // Reminders off leave the typed intervals checked all the same.
        c.setReminderOff(true);
        QCOMPARE(c.validate().value_or(QString()), key);
    }

    void intervalJson() {
        EquipmentServiceController c(std::nullopt);
        c.setEveryMonths(QStringLiteral(" 12 "));
        // The typed " 12 " is trimmed and sent as a number. The interval left empty is sent as an
        // explicit null, not left out.
        QCOMPARE(c.toJson().dump(), std::string(R"({"service_every_months":12,"service_every_dives":null,"service_reminder_off":false})"));
    }

    void detailsOfACylinder() {
        EquipmentDetailsController c(std::nullopt);
        c.setCategory(QStringLiteral("cylinder"));
        c.setCylSize(QStringLiteral("12"));
        c.setWorkPressure(QStringLiteral("232,5"));
        c.setCylMaterial(QStringLiteral("steel"));
        c.setOxygen(QStringLiteral("32"));
        c.setSerial(QStringLiteral("   "));
        const Json out = c.toJson();
        // All ten keys are sent whatever the category is; the suit keys of a cylinder are there
        // with null values.
        QCOMPARE(keys(out), QStringLiteral("category,serial,cyl_size_l,cyl_work_pressure_bar,cyl_material,cyl_gasmix,"
                                           "suit_type,suit_thickness,retired,dive_count_offset"));
        // Sizes and pressures are written as doubles, hence 12.0 for a typed "12". The blank
        // serial becomes null, 32 % becomes the share 0.32 with helium filled in as 0.0, and the
        // offset that was never set is the integer 0.
        QCOMPARE(out.dump(), std::string(R"({"category":"cylinder","serial":null,"cyl_size_l":12.0,)"
                                         R"("cyl_work_pressure_bar":232.5,"cyl_material":"steel",)"
                                         R"("cyl_gasmix":{"o2":0.32,"he":0.0},"suit_type":null,)"
                                         R"("suit_thickness":null,"retired":false,"dive_count_offset":0})"));
        // A suit now: the typed cylinder values stay in the form but are not sent.
        c.setCategory(QStringLiteral("suit"));
        const Json suit = c.toJson();
        for (const char *key : {"cyl_size_l", "cyl_work_pressure_bar", "cyl_material", "cyl_gasmix"})
            QVERIFY2(suit[key].is_null(), key);
        QCOMPARE(c.cylSize(), QStringLiteral("12"));
    }

    // A percentage counts when it is above 0 and at most 100. Outside that range the whole gas mix
    // is null, not just its oxygen part.
    void oxygenEdges_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("gasmix");
        QTest::newRow("zero") << "0" << "null";
        QTest::newRow("empty") << "" << "null";
        QTest::newRow("over 100") << "101" << "null";
        QTest::newRow("100") << "100" << R"({"o2":1.0,"he":0.0})";
    }
    void oxygenEdges() {
        QFETCH(QString, typed);
        QFETCH(QString, gasmix);
        EquipmentDetailsController c(std::nullopt);
        c.setCategory(QStringLiteral("cylinder"));
        c.setOxygen(typed);
        QCOMPARE(QString::fromStdString(c.toJson()["cyl_gasmix"].dump()), gasmix);
    }

    // The two fields treat bad input differently: a size that is not above zero becomes null,
    // while an unusable offset becomes 0.
    void sizesAndOffsets_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("sizeJson");
        QTest::addColumn<int>("offsetJson");
        QTest::newRow("zero size, negative offset") << "0" << "-5" << "null" << 0;
        QTest::newRow("negative size, letters") << "-3" << "abc" << "null" << 0;
        // A fraction is not cut down to 12; the offset takes whole numbers only and falls back to
        // 0.
        QTest::newRow("letters, fraction") << "abc" << "12.5" << "null" << 0;
        QTest::newRow("empty offset") << "10" << "" << "10.0" << 0;
        QTest::newRow("whole offset") << "10" << "12" << "10.0" << 12;
    }
    void sizesAndOffsets() {
        QFETCH(QString, size);
        QFETCH(QString, offset);
        QFETCH(QString, sizeJson);
        QFETCH(int, offsetJson);
        EquipmentDetailsController c(std::nullopt);
        c.setCategory(QStringLiteral("cylinder"));
        c.setCylSize(size);
        c.setDiveOffset(offset);
        const Json out = c.toJson();
        QCOMPARE(QString::fromStdString(out["cyl_size_l"].dump()), sizeJson);
        QCOMPARE(out["dive_count_offset"].get<int>(), offsetJson);
    }

    // An untouched oxygen share goes back as stored, not as its rounded percentage.
    void storedValuesKeptWhenUntouched_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.215") << 0.215 << "21.5";
        // This row tells the two ways apart: worked out again from the shown 32.2, the share would
        // be 0.322 instead of 0.3215.
        QTest::newRow("0.3215") << 0.3215 << "32.2";
    }
    void storedValuesKeptWhenUntouched() {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Json item = Json::parse(R"({"id":"t","name":"Tank","category":"cylinder","cyl_gasmix":{"he":0.1},
            "retired_at":"2024-01-01T00:00:00Z","suit_thickness":"4/3 mm","dive_count_offset":0})");
        // The share is put in as a double after parsing, so the same row value serves as input and
        // as expected output.
        item["cyl_gasmix"]["o2"] = stored;
        EquipmentDetailsController c(EquipmentItem::fromJson(item));
        QCOMPARE(c.oxygen(), shown);
        QVERIFY(c.retired());
        // A stored offset of 0 is shown as an empty field, not as "0".
        QCOMPARE(c.diveOffset(), QString());
        Json out = c.toJson();
        QCOMPARE(out["cyl_gasmix"]["o2"].get<double>(), stored);
        // The helium share has no typed field in this test and must still come back with the
        // untouched mix.
        QCOMPARE(out["cyl_gasmix"]["he"].get<double>(), 0.1);
        QCOMPARE(out["retired"].get<bool>(), true);
        // Typed again, the typed share counts.
        c.setOxygen(QStringLiteral("32"));
        QCOMPARE(c.toJson()["cyl_gasmix"]["o2"].get<double>(), 0.32);
        c.setRetired(false);
        QCOMPARE(c.toJson()["retired"].get<bool>(), false);
        // A thickness the list does not offer goes back unchanged for a suit.
        c.setCategory(QStringLiteral("suit"));
        QCOMPARE(c.toJson()["suit_thickness"].get<std::string>(), std::string("4/3 mm"));
    }

    void purchaseAndServiceDays_data() {
        QTest::addColumn<QDate>("purchase");
        QTest::addColumn<QDate>("service");
        QTest::addColumn<bool>("secondHand");
        QTest::addColumn<bool>("ok");
        QTest::newRow("serviced before purchase") << QDate(2024, 5, 10) << QDate(2024, 5, 9) << false << false;
        // The same days as in the row above: buying second-hand is what allows a service before
        // the purchase.
        QTest::newRow("second-hand") << QDate(2024, 5, 10) << QDate(2024, 5, 9) << true << true;
        QTest::newRow("same day") << QDate(2024, 5, 10) << QDate(2024, 5, 10) << false << true;
        QTest::newRow("no service") << QDate(2024, 5, 10) << QDate() << false << true;
    }
    void purchaseAndServiceDays() {
        QFETCH(QDate, purchase);
        QFETCH(QDate, service);
        QFETCH(bool, secondHand);
        QFETCH(bool, ok);
        // The columns hold plain QDate values, so an invalid one stands for "no date" and is
        // turned into nullopt here.
        const auto day = [](QDate d) { return d.isValid() ? std::optional<QDate>(d) : std::nullopt; };
        QCOMPARE(equipmentDatesOk(day(purchase), day(service), secondHand), ok);
    }

    void typedDates() {
        QCOMPARE(parseEquipmentDate(QStringLiteral("2024-05-10")), std::optional<QDate>(QDate(2024, 5, 10)));
        // Day first is read too, and the month needs no leading zero.
        QCOMPARE(parseEquipmentDate(QStringLiteral("10-5-2024")), std::optional<QDate>(QDate(2024, 5, 10)));
        QVERIFY(!parseEquipmentDate(QStringLiteral("someday")));
        QVERIFY(!parseEquipmentDate(QStringLiteral("")));
    }
};

PELARVINDE_TEST(EquipmentRulesTest)
#include "tst_equipmentrules.moc"
