/*
 * Checks the tank cards of the dive editor: the nitrox figures computed from oxygen and depth, the
 * switch between metric and imperial, and the way cylinders get into and out of a dive. Tests set
 * texts on a TankDraft as a diver would, or load a cylinder or stored dive, and then read the
 * card's texts or the JSON that writeDraft() produces. The texts are rounded for display, so the
 * section also has to remember exact values. The context passed to a call gives level and units,
 * and unitsChanged() takes the old context before the new one.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "testregistry.h"

#include <QTest>

namespace {

// The defaults describe a new metric dive at "advanced", and isNew is derived from stored so that
// the two cannot disagree.
DiveEditorContext tankContext(const QString &level = QStringLiteral("advanced"), bool imperial = false,
                              bool stored = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.imperial = imperial;
    c.isNew = !stored;
    c.stored = stored;
    return c;
}

// The index counts the cylinders that were written, which can differ from the tank number because
// blank tanks are left out.
Json cylinderJson(const DiveDraft &draft, int index) {
    return draft.cylinders.at(index).get();
}

} // namespace

class TankSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The nitrox aids of a card follow the oxygen and the maximum depth, in either unit.
    void nitroxAidsFollowDepth_data() {
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<double>("depthM");
        QTest::addColumn<QString>("ppo2");
        QTest::addColumn<QString>("modWarning");
        QTest::addColumn<QString>("bestMix");
        // The ambient pressure is depth / 10 + 1, so 30 m gives 4 bar and 4 x 0.32 = 1.28. The
        // best mix aims at a ppO2 of 1.4: 1.4 / 4 = 0.35, hence EAN35.
        QTest::newRow("30 m") << false << 30.0 << "1.28"
                              << ""
                              << "EAN35";
        QTest::newRow("25 m") << false << 25.0 << "1.12"
                              << ""
                              << "EAN40";
        // The depth is 30.48 m, so 4.048 x 0.32 = 1.295 is shown as 1.30. The best mix, 1.4 /
        // 4.048 = 0.3458, is rounded down to 34, since rounding up could pass 1.4.
        QTest::newRow("100 ft") << true << 100 * 0.3048000000012192 << "1.30"
                                << ""
                                << "EAN34";
        // Exactly 1.60 is the edge: 5 x 0.32 reaches the upper limit without passing it, so the
        // warning is still "high".
        QTest::newRow("40 m is still only high") << false << 40.0 << "1.60"
                                                 << "high"
                                                 << "EAN28";
        // 5.1 x 0.32 = 1.632 is past 1.6, which turns the warning into "limit". The best mix is
        // 1.4 / 5.1 = 0.2745, cut to 27.
        QTest::newRow("41 m is above the limit") << false << 41.0 << "1.63"
                                                 << "limit"
                                                 << "EAN27";
        // 1.4 / 7 = 0.20 is leaner than air, so there is no nitrox mix to propose and the text
        // stays empty.
        QTest::newRow("60 m has no best mix") << false << 60.0 << "2.24"
                                              << "limit"
                                              << "";
    }
    void nitroxAidsFollowDepth() {
        QFETCH(bool, imperial);
        QFETCH(double, depthM);
        QFETCH(QString, ppo2);
        QFETCH(QString, modWarning);
        QFETCH(QString, bestMix);
        DiveTanksSection section({});
        section.setContext(tankContext(QStringLiteral("advanced"), imperial));
        TankDraft &tank = *section.tank(0);
        tank.setGas(QStringLiteral("nitrox"));
        tank.setO2Text(QStringLiteral("32"));
        // The depth is given in metres whatever units the context shows, which is why the row in
        // feet converts it first.
        section.setDiveFigures(depthM, std::nullopt, std::nullopt);
        QCOMPARE(tank.ppo2Text(), ppo2);
        QCOMPARE(tank.modWarning(), modWarning);
        QCOMPARE(tank.modWarningText().isEmpty(), modWarning.isEmpty());
        // Any text contains an empty one, so this check says nothing for the 60 m row. The next
        // comparison covers that case by asking that the text is empty exactly when no mix is
        // expected.
        QCOMPARE(tank.bestMixText().contains(bestMix), true);
        QCOMPARE(tank.bestMixText().isEmpty(), bestMix.isEmpty());
        QCOMPARE(tank.ppo2Warning(), QString()); // the computed value never warns
    }

    void modLineAndBestMixButton() {
        DiveTanksSection section({});
        section.setContext(tankContext());
        TankDraft &tank = *section.tank(0);
        tank.setGas(QStringLiteral("nitrox"));
        tank.setO2Text(QStringLiteral("32"));
        section.setDiveFigures(30.0, std::nullopt, std::nullopt);
        // The depth for 1.4 is (1.4 / 0.32 - 1) x 10 = 33.75 m, shown as 33.7, so the display errs
        // to the shallow side. For 1.6 it is exactly 40.0 m.
        QVERIFY2(tank.modLine().startsWith(QStringLiteral("MOD: 33.7 m (ppO₂ 1.4)  ·  40.0 m (ppO₂ 1.6, ")),
                 qPrintable(tank.modLine()));
        // The button applies while the field differs from the proposal. At 30 m that is 35 against
        // the 32 entered; after applying, both are 35, the ppO2 is 4 x 0.35 = 1.40, and there is
        // nothing left to apply.
        QVERIFY(tank.bestMixApplicable());
        tank.applyBestMix();
        QCOMPARE(tank.o2Text(), QStringLiteral("35"));
        QCOMPARE(tank.ppo2Text(), QStringLiteral("1.40"));
        QVERIFY(!tank.bestMixApplicable());

        // With 35 percent the depth for 1.4 is exactly 30 m, or 98.4 ft, and is shown as 98.
        section.setContext(tankContext(QStringLiteral("advanced"), true));
        QVERIFY2(tank.modLine().startsWith(QStringLiteral("MOD: 98 ft")), qPrintable(tank.modLine()));
    }

    // A typed ppO2 is the diver's: the depth no longer rewrites it, and it warns only when
    // it is not the value the editor would have written.
    void typedPpo2StaysAndWarns() {
        DiveTanksSection section({});
        section.setContext(tankContext());
        TankDraft &tank = *section.tank(0);
        tank.setGas(QStringLiteral("nitrox"));
        tank.setO2Text(QStringLiteral("32"));
        section.setDiveFigures(30.0, std::nullopt, std::nullopt);
        // The computed value is 4 x 0.32 = 1.28, and 1.284 is the same at two decimals, so it
        // counts as the editor's own figure and does not warn.
        tank.typePpo2(QStringLiteral("1.284"));
        QCOMPARE(tank.ppo2Warning(), QString());
        tank.typePpo2(QStringLiteral("1.7"));
        QCOMPARE(tank.ppo2Warning(), QStringLiteral("limit"));
        QVERIFY(tank.ppo2WarningText().startsWith(QStringLiteral("ppO₂ 1.70 bar: ")));
        // At 20 m the computed value would be 3 x 0.32 = 0.96. The text staying at "1.7" shows
        // that the typed value is not recomputed.
        section.setDiveFigures(20.0, std::nullopt, std::nullopt);
        QCOMPARE(tank.ppo2Text(), QStringLiteral("1.7"));

        // With no oxygen entered, the typed 1.5 is judged by itself: above 1.4 but not above 1.6,
        // so "high".
        TankDraft &empty = *section.tank(1);
        empty.setGas(QStringLiteral("nitrox"));
        empty.setO2Text(QString());
        empty.typePpo2(QStringLiteral("1.5"));
        QCOMPARE(empty.ppo2Warning(), QStringLiteral("high"));
    }

    void cylinderOxygenPicksTheGas_data() {
        QTest::addColumn<double>("o2");
        QTest::addColumn<QString>("gas");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.32") << 0.32 << "nitrox"
                              << "32";
        QTest::newRow("0.21") << 0.21 << "air"
                              << "21";
        // 0.209 is still taken as air, yet the text keeps the measured 20.9 and is not smoothed to
        // 21.
        QTest::newRow("0.209") << 0.209 << "air"
                               << "20.9";
        QTest::newRow("0.22") << 0.22 << "nitrox"
                              << "22";
        // Gas is either air or nitrox in these rows, so a mix leaner than air also lands on
        // nitrox; this keeps its 18 from being treated as plain air.
        QTest::newRow("0.18") << 0.18 << "nitrox"
                              << "18";
    }
    void cylinderOxygenPicksTheGas() {
        QFETCH(double, o2);
        QFETCH(QString, gas);
        QFETCH(QString, text);
        DiveTanksSection section({});
        section.setContext(tankContext());
        DiveCylinder c;
        c.o2 = o2;
        // The cylinder carries nothing but its oxygen, so the gas can only have been derived from
        // that fraction.
        section.fillTank(*section.tank(0), c);
        QCOMPARE(section.tank(0)->gas(), gas);
        QCOMPARE(section.tank(0)->o2Text(), text);
    }

    // The size the diver typed or the service stored is exact through unit switches.
    void twelveLitresSurviveUnitSwitches() {
        DiveTanksSection section({});
        const auto metric = tankContext();
        const auto imperial = tankContext(QStringLiteral("advanced"), true);
        section.setContext(metric);
        TankDraft &tank = *section.tank(0);
        tank.setSizeText(QStringLiteral("12"));
        section.unitsChanged(metric, imperial);
        // No working pressure is entered here, and 12 L reads 87. Further down the same 12 L with
        // 200 bar reads 84, so the imperial size depends on the pressure as well as on the volume.
        QCOMPARE(tank.sizeText(), QStringLiteral("87"));
        section.unitsChanged(imperial, metric);
        QCOMPARE(tank.sizeText(), QStringLiteral("12"));
        // The litres are not worked back from the rounded 87 but kept beside it, so the draft gets
        // 12.0 again. Computing from the shown text would let the size drift with each switch.
        QCOMPARE(*section.tankSizeLiters(tank), 12.0);
        DiveDraft draft;
        section.writeDraft(draft, metric);
        QCOMPARE(cylinderJson(draft, 0)["size_l"].get<double>(), 12.0);

        DiveTanksSection feet({});
        feet.setContext(imperial);
        DiveCylinder c;
        c.sizeL = 12;
        c.workPressureBar = 200;
        c.startBar = 200;
        feet.fillTank(*feet.tank(0), c);
        // 200 bar x 14.5037738 = 2900.75 psi, rounded to 2901 for the field.
        QCOMPARE(feet.tank(0)->workText(), QStringLiteral("2901"));
        QCOMPARE(feet.tank(0)->startText(), QStringLiteral("2901"));
        QCOMPARE(feet.tank(0)->sizeText(), QStringLiteral("84"));
        QCOMPARE(*feet.tankSizeLiters(*feet.tank(0)), 12.0);
    }

    // Cylinders go with the dive by level; a stored dive at "basic" keeps its own.
    void cylindersByLevel_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<int>("cylinders");
        QTest::addColumn<bool>("untouched");
        QTest::newRow("new basic") << "basic" << false << false << 0 << false;
        // An imported profile makes even a new dive at "basic" send its cylinders.
        QTest::newRow("new basic with imported profile") << "basic" << false << true << 2 << false;
        // Sending no cylinders for a stored dive could read as deleting them, so the key is listed
        // as untouched instead.
        QTest::newRow("stored basic") << "basic" << true << false << 0 << true;
        QTest::newRow("new advanced") << "advanced" << false << false << 2 << false;
        QTest::newRow("stored professional") << "professional" << true << false << 2 << false;
    }
    void cylindersByLevel() {
        QFETCH(QString, level);
        QFETCH(bool, stored);
        QFETCH(bool, imported);
        QFETCH(int, cylinders);
        QFETCH(bool, untouched);
        DiveTanksSection section({});
        section.setImportedProfile(imported);
        // Tank 0 has a pressure and tank 2 a gas other than air, and either is enough for a tank
        // to be written. Tank 1 is left as it starts and is skipped, which gives two cylinders.
        section.tank(0)->setStartText(QStringLiteral("200"));
        section.tank(2)->setGas(QStringLiteral("nitrox"));
        DiveDraft draft;
        section.writeDraft(draft, tankContext(level, false, stored));
        QCOMPARE(draft.cylinders.size(), cylinders);
        QCOMPARE(draft.untouchedKeys.contains(QStringLiteral("cylinders")), untouched);
        // With nothing written there is no first cylinder to read, so the checks below must not
        // run.
        if (cylinders == 0) return;
        const Json first = cylinderJson(draft, 0);
        QCOMPARE(first["position"].get<int>(), 0);
        QCOMPARE(first["use"].get<std::string>(), std::string("oc_gas"));
        QCOMPARE(first["material"].get<std::string>(), std::string("steel"));
        QCOMPARE(QString::fromStdString(first["description"].get<std::string>()),
                 QStringLiteral("Tank 1 – Main tank 1"));
        QCOMPARE(first["gasmix"]["o2"].get<double>(), 0.21);
        const Json second = cylinderJson(draft, 1);
        // The second cylinder written keeps position 2, its place among the cards, rather than
        // moving up to 1. That lets a stored dive return to the same tanks.
        QCOMPARE(second["position"].get<int>(), 2);
        // A blank pressure leaves its key out altogether instead of sending zero.
        QVERIFY(!second.contains("start_bar"));
        QCOMPARE(second["gasmix"]["o2"].get<double>(), 0.21); // "21" left in the field
    }

    void nitroxFractionAndImperialPressures() {
        DiveTanksSection section({});
        const auto imperial = tankContext(QStringLiteral("advanced"), true);
        section.setContext(imperial);
        const struct {
            QString o2;
            // A blank oxygen field falls back to air even with nitrox chosen, and 150 percent is
            // capped at a fraction of 1.0.
            double fraction;
        } rows[] = {{QString(), 0.21}, {QStringLiteral("32"), 0.32}, {QStringLiteral("150"), 1.0}};
        for (const auto &row : rows) {
            TankDraft &tank = *section.tank(0);
            tank.setGas(QStringLiteral("nitrox"));
            tank.setO2Text(row.o2);
            tank.setStartText(QStringLiteral("3000"));
            DiveDraft draft;
            section.writeDraft(draft, imperial);
            const Json c = cylinderJson(draft, 0);
            QCOMPARE(c["gasmix"]["o2"].get<double>(), row.fraction);
            // The 3000 psi are converted without rounding to whole bars, about 206.84.
            QCOMPARE(c["start_bar"].get<double>(), 3000 / 14.5037738);
        }
    }

    // A pressure that is no number refuses the save and marks its field until mended.
    void pressureThatIsNoNumberRefuses() {
        DiveTanksSection section({});
        const auto ctx = tankContext();
        // The last character is the letter o, so the text starts like a number but is not one as a
        // whole.
        section.tank(1)->setEndText(QStringLiteral("12o"));
        const auto refused = section.refusal(ctx);
        QVERIFY(refused.has_value());
        // The message counts tanks from 1, so index 1 is called "Tank 2".
        QVERIFY2(refused->contains(QStringLiteral("Tank 2")), qPrintable(*refused));
        QCOMPARE(section.tank(1)->invalidField(), QStringLiteral("end"));
        QCOMPARE(section.tank(0)->invalidField(), QString());
        // Typing clears the mark at once, before refusal() is asked again; the mark belongs to the
        // old text.
        section.tank(1)->setEndText(QStringLiteral("50"));
        QCOMPARE(section.tank(1)->invalidField(), QString());
        QVERIFY(!section.refusal(ctx).has_value());
    }

    // An untouched stored value goes back exactly, also after switching units there and back.
    void storedPressuresGoBackExactly() {
        DiveTanksSection section({});
        const auto metric = tankContext(QStringLiteral("advanced"), false, true);
        const auto imperial = tankContext(QStringLiteral("advanced"), true, true);
        // None of these values survives display at whole numbers: 199.7 is shown as 200. Reading
        // the fields back would therefore change the dive.
        const Json dive = Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z",
            "cylinders":[{"position":0,"size_l":11.1,"start_bar":199.7,"end_bar":51.2,
                          "gasmix":{"o2":0.325}}],
            "extras":{"ppo2":1.4}})");
        section.applyStored(dive, metric);
        TankDraft &tank = *section.tank(0);
        QCOMPARE(tank.startText(), QStringLiteral("200"));
        QCOMPARE(tank.gas(), QStringLiteral("nitrox"));
        QCOMPARE(tank.ppo2Text(), QStringLiteral("1.40"));
        QVERIFY(tank.ppo2Fixed());
        section.unitsChanged(metric, imperial);
        section.unitsChanged(imperial, metric);
        DiveDraft draft;
        section.writeDraft(draft, metric);
        Json c = cylinderJson(draft, 0);
        // The stored 199.7 comes back although the field says 200 and the units went there and
        // back, since the text was not edited.
        QCOMPARE(c["start_bar"].get<double>(), 199.7);
        QCOMPARE(c["end_bar"].get<double>(), 51.2);
        QCOMPARE(c["size_l"].get<double>(), 11.1);
        QCOMPARE(c["gasmix"]["o2"].get<double>(), 0.325);
        QCOMPARE(*draft.ppo2, 1.4);

        // An edit ends the link to the stored value, so 210 is written and not 199.7. The draft is
        // reused, so the cylinders of the first write must be replaced, not added to.
        tank.setStartText(QStringLiteral("210"));
        section.writeDraft(draft, metric);
        c = cylinderJson(draft, 0);
        QCOMPARE(c["start_bar"].get<double>(), 210.0);
    }

    void storedPpo2GoesToFirstNitroxTank() {
        DiveTanksSection section({});
        const auto ctx = tankContext(QStringLiteral("professional"), false, true);
        section.setDiveFigures(30.0, std::nullopt, std::nullopt);
        // No cylinder has position 0, so the first card stays on air and the nitrox cylinders sit
        // on cards 1 and 2. The ppO2 is text with a decimal comma here and must still be read as
        // 1.4.
        const Json dive = Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z",
            "cylinders":[{"position":1,"gasmix":{"o2":0.32}},{"position":2,"gasmix":{"o2":0.36}}],
            "extras":{"ppo2":"1,4"}})");
        section.applyStored(dive, ctx);
        QCOMPARE(section.tank(0)->gas(), QStringLiteral("air"));
        QCOMPARE(section.tank(1)->ppo2Text(), QStringLiteral("1.40"));
        QVERIFY(section.tank(1)->ppo2Fixed());
        // The dive stores a single ppO2 and card 1 takes it. Card 2 goes on computing its own: 4 x
        // 0.36 = 1.44 at 30 m.
        QCOMPARE(section.tank(2)->ppo2Text(), QStringLiteral("1.44"));
        QVERIFY(!section.tank(2)->ppo2Fixed());
    }

    void snapshotNamesEachTank() {
        DiveTanksSection section({});
        // The snapshot holds "12" for "12,0", so another way of writing the same number does not
        // look like a change.
        section.tank(0)->setSizeText(QStringLiteral("12,0"));
        QMap<QString, QString> snapshot;
        section.addSnapshot(snapshot);
        QCOMPARE(snapshot.value(QStringLiteral("tank.0")), QStringLiteral("12|||||21||steel|air"));
        // A tank left alone still gets an entry with its starting oxygen, material and gas. Blank
        // fields keep their separators, so each value stays in its place.
        QCOMPARE(snapshot.value(QStringLiteral("tank.2")), QStringLiteral("|||||21||steel|air"));
    }
};

PELARVINDE_TEST(TankSectionTest)
#include "tst_tanksection.moc"
