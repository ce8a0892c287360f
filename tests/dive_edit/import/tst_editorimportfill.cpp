/*
 * Checks that an import applied through the profile section reaches the fields of the tanks,
 * conditions, place and kit sections of one editor. Each data row names the groups allowed to
 * overwrite and the texts expected afterwards. The test first types into some fields and leaves
 * others blank, then applies the same candidate. Fields whose expectation comes from the row show
 * the choice between typed and imported values; those with a fixed expectation must come out the
 * same for every row.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

namespace {

// Every value here differs from what the test types, so each field shows which side won. The
// second cylinder has no end pressure or size.
ImportCandidate importFillCandidate() {
    ImportCandidate c;
    c.startedAt = Instant::fromDateTime(QDateTime(QDate(2025, 12, 31), QTime(9, 0), Qt::UTC));
    c.siteName = QStringLiteral("Blue Hole");
    c.airTempC = 24;
    c.waterTempC = 18;
    c.computerModel = QStringLiteral("Teric");
    ImportCylinder first;
    first.startBar = 210;
    first.endBar = 50;
    // Oxygen is given per mille: 320 shows up in the tank's text as 32.
    first.o2Pm = 320;
    first.sizeL = 12;
    ImportCylinder second;
    second.startBar = 190;
    second.o2Pm = 320;
    c.cylinders = {first, second};
    return c;
}

} // namespace

// An import into the dive writes the tanks, temperatures, site and computer of the other
// sections: into blank fields only, unless the diver chose to overwrite their group.
class EditorImportFillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importFillsTheSectionsFields_data() {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("start0");
        QTest::addColumn<QString>("gas1");
        QTest::addColumn<QString>("o2of1");
        QTest::addColumn<QString>("air");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("model");
        // No group may overwrite, so the typed start of 200, the 36 percent mix, 25 degrees, Reef
        // and Perdix all stay.
        QTest::newRow("only empty") << QStringList() << "200"
                                    << "nitrox"
                                    << "36"
                                    << "25"
                                    << "Reef"
                                    << "Perdix";
        // Only the tank columns change: the start goes from 200 to 210 and the second mix from 36
        // to 32. The other sections keep what was typed.
        QTest::newRow("tanks") << QStringList{"tanks"} << "210"
                               << "nitrox"
                               << "32"
                               << "25"
                               << "Reef"
                               << "Perdix";
        // The air temperature reads 24.0 here but 25 above, because an imported number is written
        // with one decimal while typed text stays as it was entered.
        QTest::newRow("all groups") << QStringList{"time", "temp", "site", "computer", "tanks", "notes"}
                                    << "210"
                                    << "nitrox"
                                    << "32"
                                    << "24.0"
                                    << "Blue Hole"
                                    << "Teric";
    }
    void importFillsTheSectionsFields() {
        QFETCH(QStringList, groups);
        QFETCH(QString, start0);
        QFETCH(QString, gas1);
        QFETCH(QString, o2of1);
        QFETCH(QString, air);
        QFETCH(QString, site);
        QFETCH(QString, model);
        testing::SheetFixture f;
        // A fresh editor for each data row, so nothing filled by one row is left over for the
        // next.
        NewDivePageState editor(f.editorServices(), NewDivePageOptions{});
        auto *tanks = qobject_cast<DiveTanksSection *>(editor.section(QStringLiteral("tanks")));
        auto *conditions =
            qobject_cast<DiveConditionsSection *>(editor.section(QStringLiteral("conditions")));
        auto *place = qobject_cast<DivePlaceSection *>(editor.section(QStringLiteral("place")));
        auto *kit = qobject_cast<DiveKitSection *>(editor.section(QStringLiteral("kit")));
        auto *profile = qobject_cast<DiveProfileSection *>(editor.section(QStringLiteral("profile")));
        // qobject_cast gives null for a missing section or one of another type, so this check has
        // to come before the pointers are used.
        QVERIFY(tanks && conditions && place && kit && profile);
        // What the diver typed: a first tank's start (air), a second nitrox tank, the air
        // temperature, the site and the computer model.
        tanks->tank(0)->setStartText(QStringLiteral("200"));
        tanks->tank(1)->setGas(QStringLiteral("nitrox"));
        tanks->tank(1)->setO2Text(QStringLiteral("36"));
        conditions->setAirText(QStringLiteral("25"));
        place->onSiteText(QStringLiteral("Reef"));
        kit->setCompModelText(QStringLiteral("Perdix"));

        // Called on the profile section alone; the checks below read the other sections, which
        // shows that the draft is passed on through the editor.
        profile->applyImportDraft(importFillCandidate(), QSet<QString>(groups.begin(), groups.end()));

        const TankDraft *first = tanks->tank(0);
        QCOMPARE(first->startText(), start0);
        QCOMPARE(first->endText(), QStringLiteral("50")); // blank: always filled
        QCOMPARE(first->gas(), QStringLiteral("nitrox")); // an air tank takes the imported mix
        // The diver typed no mix for this tank, so 32 is expected even where the tanks group is
        // not chosen and the typed start stays.
        QCOMPARE(first->o2Text(), QStringLiteral("32"));
        // Only checks that 12 litres led to some size, not how the size is worded.
        QVERIFY(!first->sizeText().isEmpty());
        QCOMPARE(tanks->tank(1)->gas(), gas1);
        // The gas is nitrox in every row, so this percentage is what tells a kept mix (36) from an
        // overwritten one (32).
        QCOMPARE(tanks->tank(1)->o2Text(), o2of1);
        // The second tank's start was left blank, so it is filled in every row, even beside a mix
        // that is kept.
        QCOMPARE(tanks->tank(1)->startText(), QStringLiteral("190"));
        QCOMPARE(conditions->airText(), air);
        // Nothing was typed for the water, so 18 arrives in every row.
        QCOMPARE(conditions->waterText(), QStringLiteral("18.0"));
        QCOMPARE(place->siteQuery(), site);
        QCOMPARE(kit->compModelText(), model);
    }
};

PELARVINDE_TEST(EditorImportFillTest)
#include "tst_editorimportfill.moc"
