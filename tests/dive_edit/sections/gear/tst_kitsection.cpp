/*
 * Exercises a kit section from chosen equipment to editor fields and on to the draft of the dive.
 * Items come in from a preview, from HTTP answers routed in a SheetFixture, or from a stored dive
 * in JSON. The section fills suit, computer and gear flags itself and passes cylinder data to the
 * first tank of a linked DiveTanksSection. That link is a plain pointer, so the tank section is
 * declared before the kit and outlives it; tests that look at no tank pass nullptr. The level in
 * DiveEditorContext decides what is filled and written, so it is set before a preview is applied.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "api/records/divepreview.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

using testing::FakeReply;
using testing::SheetFixture;

namespace {

// One flag drives both isNew and stored, so a context here cannot claim to be new and stored at
// once.
DiveEditorContext kitContext(const QString &level, bool stored = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.isNew = !stored;
    c.stored = stored;
    return c;
}

// Without a name the id doubles as the name, so "torch" is both the id and the name of the torch
// below.
EquipmentItem kitEquipment(const QString &id, const QString &category, const QString &name = QString()) {
    EquipmentItem item;
    item.id = id;
    item.name = name.isEmpty() ? id : name;
    item.category = category;
    return item;
}

// The values are in the equipment's own form, not the field's: the oxygen is a fraction, 0.32,
// which the tank must show as "32", and "Alu" must end up as the material key "aluminium".
EquipmentItem kitCylinder() {
    EquipmentItem item = kitEquipment(QStringLiteral("cyl"), QStringLiteral("cylinder"));
    item.cylSizeL = 12;
    item.cylWorkPressureBar = 232;
    item.cylMaterial = QStringLiteral("Alu");
    item.cylO2 = 0.32;
    return item;
}

EquipmentItem kitSuit(const QString &id, const QString &type, const QString &thickness) {
    EquipmentItem item = kitEquipment(id, QStringLiteral("suit"));
    item.suitType = type;
    item.suitThickness = thickness;
    return item;
}

// The three texts land in three fields: the manufacturer becomes the brand, the item's name the
// model, and the serial stays the serial.
EquipmentItem kitComputer() {
    EquipmentItem item =
        kitEquipment(QStringLiteral("comp"), QStringLiteral("computer"), QStringLiteral("Peregrine"));
    item.manufacturer = QStringLiteral("Shearwater");
    item.serial = QStringLiteral("SN1");
    return item;
}

// The ids and the items name the same three things in the same order. The ids become the
// selection, while the items carry the details that fill the fields, so both lists must be kept in
// step when an item is added.
DivePreview previewWithDefaultSet() {
    DivePreview p;
    EquipmentKitSet set;
    set.id = QStringLiteral("s1");
    set.name = QStringLiteral("Warm water");
    set.equipmentIds = {QStringLiteral("cyl"), QStringLiteral("wet"), QStringLiteral("comp")};
    set.items = {kitCylinder(), kitSuit(QStringLiteral("wet"), QStringLiteral("wet"), QStringLiteral("5 mm")),
                 kitComputer()};
    p.defaultSet = set;
    return p;
}

// Returns the keys in the order the draft holds them, so a comparison with the result also checks
// the order of the gear list.
QStringList gearKeys(const DiveDraft &draft) {
    QStringList keys;
    for (const auto &entry : draft.gearItems)
        keys << QString::fromStdString(entry.get()["key"].get<std::string>());
    return keys;
}

} // namespace

class KitSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The default set is preselected at once; its items fill fields only above "basic".
    void defaultSetFillsOnceAboveBasic() {
        DiveTanksSection tanks({});
        DiveKitSection kit({}, &tanks);
        kit.setContext(kitContext(QStringLiteral("basic")));
        tanks.setContext(kitContext(QStringLiteral("basic")));
        // At "basic" the choice and the filling come apart: all three ids are selected and the set
        // is named, but the tank size stays blank and the three items wait in pendingKit().
        kit.prefillFromPreview(previewWithDefaultSet());
        QCOMPARE(kit.kitItemIds(), (QStringList{"cyl", "wet", "comp"}));
        QCOMPARE(*kit.kitSetName(), QStringLiteral("Warm water"));
        QCOMPARE(tanks.tank(0)->sizeText(), QString());
        QCOMPARE(kit.pendingKit().size(), 3);

        // Once the level is raised, applyPendingKit() works off the waiting items. The cylinder
        // gives size 12, and its 0.32 turns the gas to nitrox; the suit and the computer fill
        // their own fields, and the waiting list ends up empty.
        kit.setContext(kitContext(QStringLiteral("advanced")));
        kit.applyPendingKit();
        QCOMPARE(tanks.tank(0)->sizeText(), QStringLiteral("12"));
        QCOMPARE(tanks.tank(0)->material(), QStringLiteral("aluminium"));
        QCOMPARE(tanks.tank(0)->gas(), QStringLiteral("nitrox"));
        QCOMPARE(*kit.wetsuit(), QStringLiteral("5 mm"));
        QCOMPARE(kit.compBrandText(), QStringLiteral("Shearwater"));
        QCOMPARE(kit.compModelText(), QStringLiteral("Peregrine"));
        QCOMPARE(kit.compSerialText(), QStringLiteral("SN1"));
        QVERIFY(kit.gearFlags().contains(QStringLiteral("computer")));
        QVERIFY(kit.pendingKit().isEmpty());

        // Nothing is applied twice, and the preselection runs once.
        tanks.tank(0)->setSizeText(QString());
        kit.applyPendingKit();
        kit.prefillFromPreview(previewWithDefaultSet());
        QCOMPARE(tanks.tank(0)->sizeText(), QString());
    }

    void fallsBackToLastDive() {
        DiveTanksSection tanks({});
        DiveKitSection kit({}, &tanks);
        kit.setContext(kitContext(QStringLiteral("advanced")));
        DivePreview preview = previewWithDefaultSet();
        // The set itself stays in the preview, name and items included. Having no ids is enough
        // for it to be passed over in favour of the last dive's equipment.
        preview.defaultSet->equipmentIds.clear();
        preview.lastEquipmentIds = {QStringLiteral("l1")};
        preview.lastEquipment = {kitEquipment(QStringLiteral("l1"), QStringLiteral("light"))};
        kit.prefillFromPreview(preview);
        // A selection taken from the last dive carries the fixed name "last" instead of a set's
        // name. Its one item has the category "light", which also raises the gear flag of that
        // name.
        QCOMPARE(*kit.kitSetName(), QStringLiteral("last"));
        QCOMPARE(kit.kitItemIds(), QStringList{QStringLiteral("l1")});
        QCOMPARE(kit.gearFlags(), QStringList{QStringLiteral("light")});

        // The same preview leaves a stored dive alone: its kit is what was saved with it, so
        // nothing may be preselected over it.
        DiveKitSection storedKit({}, &tanks);
        storedKit.setContext(kitContext(QStringLiteral("advanced"), true));
        storedKit.prefillFromPreview(preview);
        QVERIFY(storedKit.kitItemIds().isEmpty());
    }

    // A kit cylinder fills only what the first tank leaves blank, and its mix only over air.
    void cylinderFillsBlanksOnly_data() {
        QTest::addColumn<QString>("gas");
        QTest::addColumn<QString>("o2");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("expectedO2");
        QTest::addColumn<QString>("expectedSize");
        // An oxygen text of 21 with gas air counts as not yet chosen, although the field is not
        // blank. The cylinder's 0.32 therefore replaces it with 32, and the blank size becomes 12.
        QTest::newRow("air at 21 takes the mix") << "air"
                                                 << "21"
                                                 << ""
                                                 << "32"
                                                 << "12";
        // Nitrox at 36 is a mix the diver picked, so the cylinder's 32 must not overwrite it. The
        // size is judged by itself and still takes the 12.
        QTest::newRow("nitrox keeps its mix") << "nitrox"
                                              << "36"
                                              << ""
                                              << "36"
                                              << "12";
        // Here the two rules swap sides: the blank oxygen takes 32 while the size of 15 wins over
        // the kit's 12.
        QTest::newRow("a typed size stays") << "air"
                                            << ""
                                            << "15"
                                            << "32"
                                            << "15";
    }
    void cylinderFillsBlanksOnly() {
        QFETCH(QString, gas);
        QFETCH(QString, o2);
        QFETCH(QString, size);
        QFETCH(QString, expectedO2);
        QFETCH(QString, expectedSize);
        DiveTanksSection tanks({});
        DiveKitSection kit({}, &tanks);
        TankDraft &tank = *tanks.tank(0);
        tank.setGas(gas);
        tank.setO2Text(o2);
        tank.setSizeText(size);
        kit.fillFromKitItem(kitCylinder());
        QCOMPARE(tank.o2Text(), expectedO2);
        QCOMPARE(tank.sizeText(), expectedSize);
        // The working pressure is blank in each row, so the cylinder's 232 arrives whatever
        // happened to mix and size.
        QCOMPARE(tank.workText(), QStringLiteral("232"));
    }

    void suitAndComputerRules() {
        DiveTanksSection tanks({});
        DiveKitSection kit({}, &tanks);
        // A dry suit raises the "drysuit" flag and leaves the wetsuit choice at its starting
        // value, "3 mm". Its own thickness of "4 mm" is not carried over.
        kit.fillFromKitItem(kitSuit(QStringLiteral("s4"), QStringLiteral("dry"), QStringLiteral("4 mm")));
        QCOMPARE(*kit.wetsuit(), QStringLiteral("3 mm"));
        QCOMPARE(kit.gearFlags(), QStringList{QStringLiteral("drysuit")});

        // One typed computer field blocks the whole computer item, not just that field. With the
        // serial "mine" in place the model stays empty too, so two devices cannot be mixed into
        // one record.
        kit.setCompSerialText(QStringLiteral("mine"));
        kit.fillFromKitItem(kitComputer());
        QCOMPARE(kit.compModelText(), QString());
        QCOMPARE(kit.compSerialText(), QStringLiteral("mine"));

        // The flag is raised by hand before the torch arrives, so it stays the diver's:
        // gearFlags() has it, but kitGearFlags() does not claim it. That record decides which
        // flags leave together with an item.
        kit.toggleGearFlag(QStringLiteral("light"));
        kit.fillFromKitItem(kitEquipment(QStringLiteral("torch"), QStringLiteral("light")));
        QVERIFY(kit.gearFlags().contains(QStringLiteral("light")));
        QVERIFY(!kit.kitGearFlags().contains(QStringLiteral("light")));
    }

    // Choosing items: one of a single kind replaces the other, flags a kit added go with it.
    void togglingItems() {
        SheetFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([
            {"id":"dry","name":"Dry suit","category":"suit","suit_type":"dry","suit_thickness":"7 mm"},
            {"id":"wet","name":"Wetsuit","category":"suit","suit_type":"wet","suit_thickness":"5 mm"},
            {"id":"l1","name":"Torch","category":"light"},{"id":"l2","name":"Backup","category":"light"},
            {"id":"old","name":"Old fins","category":"fins","retired_at":"2025-01-01T00:00:00Z"}])"));
        // The set lists l1 before dry, while the test picks dry first. The match further down
        // therefore shows that a set is recognised by its members, not by their order.
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, R"([
            {"id":"s1","name":"Cold","equipment_ids":["l1","dry"],"items":[]}])"));
        DiveEditorServices services;
        services.api = f.api.get();
        // The session is read through a reference to the fixture each time it is asked for, so the
        // fixture has to outlive the section that holds these services.
        services.session = [&f] { return f.session; };
        DiveTanksSection tanks({});
        DiveKitSection kit(services, &tanks);
        kit.setContext(kitContext(QStringLiteral("advanced")));
        testing::await(kit.loadKit());
        QCOMPARE(kit.kitItems().size(), 5);
        QCOMPARE(kit.kitChips().size(), 4); // the retired item is hidden while not chosen

        kit.toggleGearFlag(QStringLiteral("drysuit")); // the diver's own
        kit.toggleKitItem(QStringLiteral("dry"), true);
        kit.toggleKitItem(QStringLiteral("l1"), true);
        QCOMPARE(kit.matchingKitSetId().value_or(QString()), QStringLiteral("s1"));
        QCOMPARE(kit.checklistTitle(), l10n::t("diveKitExtras"));
        // One item beyond the set is enough to lose the match: dry, l1 and l2 are no longer
        // exactly "Cold".
        kit.toggleKitItem(QStringLiteral("l2"), true);
        QVERIFY(!kit.matchingKitSetId());
        // Only one suit can be chosen, so wet pushes out dry. The order is that of choosing: dry,
        // l1, l2 loses its first entry and gains wet at the end, giving l1, l2, wet.
        kit.toggleKitItem(QStringLiteral("wet"), true);
        QCOMPARE(kit.kitItemIds(), (QStringList{"l1", "l2", "wet"}));
        // The flag survives the removal of the dry suit because it was set by hand before that
        // suit was chosen.
        QVERIFY(kit.gearFlags().contains(QStringLiteral("drysuit")));
        // Both lights back the same flag, so both are taken out before the flag is expected to be
        // gone.
        kit.toggleKitItem(QStringLiteral("l1"), false);
        kit.toggleKitItem(QStringLiteral("l2"), false);
        QVERIFY(!kit.gearFlags().contains(QStringLiteral("light")));
        QVERIFY(kit.kitTouched());

        // Picking a set replaces the whole selection, so wet goes, and the ids now follow the
        // set's own order. Picking no set then clears the ids and the name together.
        kit.pickKitSet(QStringLiteral("s1"));
        QCOMPARE(kit.kitItemIds(), (QStringList{"l1", "dry"}));
        kit.pickKitSet(QString());
        QVERIFY(kit.kitItemIds().isEmpty());
        QVERIFY(!kit.kitSetName());
    }

    void failedItemListMarksKitUnavailable() {
        SheetFixture f;
        // The failed equipment list alone makes the kit unavailable, which also has to switch its
        // buttons off.
        f.fake.route("GET", "/me/equipment", FakeReply::json(500, "{}"));
        DiveEditorServices services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        DiveKitSection kit(services, nullptr);
        testing::await(kit.loadKit());
        QVERIFY(kit.kitUnavailable());
        QVERIFY(!kit.kitButtonsEnabled());
    }

    // What the dive carries of the kit, by level, new or stored, and whether it was touched.
    void draftByLevel_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("touched");
        QTest::addColumn<QStringList>("gear");
        QTest::addColumn<int>("computers");
        QTest::addColumn<bool>("equipmentSent");
        // A new dive sends its equipment ids at "basic" as well, even though gear list and
        // computer stay out at that level.
        QTest::newRow("new basic") << "basic" << false << false << QStringList() << 0 << true;
        // The stored row at "basic" is the touched one on purpose: even then the ids are held
        // back.
        QTest::newRow("stored basic") << "basic" << true << true << QStringList() << 0 << false;
        QTest::newRow("new advanced")
            << "advanced" << false << false << QStringList{"wetsuit", "other", "hood"} << 1 << true;
        // This row and the next differ only in the touch, and that alone decides whether a stored
        // dive's equipment ids are sent again.
        QTest::newRow("stored advanced, kit untouched")
            << "advanced" << true << false << QStringList{"wetsuit", "other", "hood"} << 1 << false;
        QTest::newRow("stored advanced, kit touched")
            << "advanced" << true << true << QStringList{"wetsuit", "other", "hood"} << 1 << true;
    }
    void draftByLevel() {
        QFETCH(QString, level);
        QFETCH(bool, stored);
        QFETCH(bool, touched);
        QFETCH(QStringList, gear);
        QFETCH(int, computers);
        QFETCH(bool, equipmentSent);
        DiveKitSection kit({}, nullptr);
        // The section is prepared at "advanced" in each row. The level under test enters only
        // through the context given to writeDraft(), so the rows differ in writing, not in
        // filling.
        kit.setContext(kitContext(QStringLiteral("advanced")));
        kit.prefillFromPreview([] {
            DivePreview p;
            p.lastEquipmentIds = {QStringLiteral("e1")};
            return p;
        }());
        // The preview chose e1, and e9 was not part of it. Switching e9 off still counts as
        // touching the kit.
        if (touched) kit.toggleKitItem(QStringLiteral("e9"), false);
        kit.toggleGearFlag(QStringLiteral("hood"));
        kit.setOtherGearText(QStringLiteral(" fins "));
        kit.setCompModelText(QStringLiteral("Teric"));
        DiveDraft draft;
        const auto ctx = kitContext(level, stored);
        kit.writeDraft(draft, ctx);
        QCOMPARE(gearKeys(draft), gear);
        QCOMPARE(draft.computers.size(), computers);
        QCOMPARE(draft.equipmentIds.has_value(), equipmentSent);
        // The suit goes with the dive in each row, at "basic" too, and here it is the starting
        // choice.
        QCOMPARE(*draft.suit, QStringLiteral("3 mm"));
        // Naming gear_items in untouchedKeys tells a gear list held back at "basic" from one that
        // is really empty.
        QCOMPARE(draft.untouchedKeys.contains(QStringLiteral("gear_items")),
                 stored && level == QLatin1String("basic"));
        if (computers) {
            // Only the model was entered, so the source falls to "manual" and the vendor is
            // written as an explicit null rather than left out.
            const Json c = draft.computers.first().get();
            QCOMPARE(c["source"].get<std::string>(), std::string("manual"));
            QVERIFY(c["vendor"].is_null());
        }
    }

    void storedKitGoesBackExactly() {
        DiveKitSection kit({}, nullptr);
        const auto metric = kitContext(QStringLiteral("advanced"), true);
        kit.applyStored(Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","suit":"4 mm",
            "equipment_ids":["e1"],
            "gear_items":[{"key":"other","value":"hood cam"},{"key":"gloves","value":"true"},{"key":"gps"}],
            "computers":[{"source":"import","vendor":"Suunto","model":"D5","serial":"42"}]})"),
                        metric);
        // "4 mm" is not among the wetsuit choices, so no choice is set and the words are kept in
        // suitText(), from where writeDraft() returns them unchanged.
        QVERIFY(!kit.wetsuit());
        QCOMPARE(kit.suitText(), QStringLiteral("4 mm"));
        // "other" holds free text and is no flag. An entry without a value, such as gps, still
        // counts as a raised flag.
        QCOMPARE(kit.gearFlags(), (QStringList{"gloves", "gps"}));
        QCOMPARE(kit.compSourceText(), QStringLiteral("import"));
        DiveDraft draft;
        kit.writeDraft(draft, metric);
        QCOMPARE(*draft.suit, QStringLiteral("4 mm"));
        QVERIFY(!draft.equipmentIds);

        // A choice made now wins over the kept text. The same draft is written again, so the
        // second call must replace the earlier suit.
        kit.chooseWetsuit(QStringLiteral("7 mm"));
        kit.writeDraft(draft, metric);
        QCOMPARE(*draft.suit, QStringLiteral("7 mm"));
    }

    void copyingThePreviousKit() {
        DiveTanksSection tanks({});
        DiveKitSection kit({}, &tanks);
        kit.setContext(kitContext(QStringLiteral("basic")));
        DivePreview p;
        p.lastEquipmentIds = {QStringLiteral("e1")};
        DiveCylinder c;
        c.sizeL = 10;
        p.lastCylinder1 = c;
        p.lastSuit = QStringLiteral("7 mm");
        p.lastGearItems = {{QStringLiteral("hood"), QStringLiteral("true")},
                           {QStringLiteral("other"), QStringLiteral("fins")}};
        // Copying is a request by the diver, so cylinder, suit and gear are taken even at "basic";
        // the equipment ids are the part that level leaves out.
        kit.copyPreviousKit(p);
        QVERIFY(kit.kitItemIds().isEmpty()); // not at "basic"
        QCOMPARE(tanks.tank(0)->sizeText(), QStringLiteral("10"));
        QCOMPARE(*kit.wetsuit(), QStringLiteral("7 mm"));
        QCOMPARE(kit.gearFlags(), QStringList{QStringLiteral("hood")});
        // Copied flags count as the diver's own, so later changes to the kit items have no claim
        // on them.
        QVERIFY(kit.kitGearFlags().isEmpty());
        QCOMPARE(kit.otherGearText(), QStringLiteral("fins"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included here,
// after the class it refers to.
PELARVINDE_TEST(KitSectionTest)
#include "tst_kitsection.moc"
