/*
 * Checks how numeric codes on named scales become display text, and how school option lists are
 * read, searched and matched against stored values. The two table-driven tests pair a _data slot
 * with a slot of the same name: Qt Test runs the latter once per row, and QFETCH looks up columns
 * by name, so names and types must agree on both sides. Site codes go through three formatting
 * functions per row, while stored school values go through one function that may give nothing. The
 * rows share no state, so their order does not matter.
 */
#include "data/marlofeenscales.h"
#include "testregistry.h"

class MarlofeenScalesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void siteLabels_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("compact");
        // One code yields three texts: the label with its inner spacing untouched, the chip with
        // the scale's title in front, and the compact form, which drops the space after the
        // bracket, so "( 10 - 30 m)" becomes "(10 - 30 m)".
        QTest::newRow("visibility") << "visibility" << 3 << "Good ( 10 - 30 m)"
                                    << "Visibility: Good ( 10 - 30 m)"
                                    << "Good (10 - 30 m)";
        // A code without an entry is shown as its own digits, so 9 gives "9" and the chip still
        // carries the title.
        QTest::newRow("unknown code") << "visibility" << 9 << "9"
                                      << "Visibility: 9"
                                      << "9";
        // Zero takes the same fallback as 9; it must not be read as the first entry of the scale.
        QTest::newRow("code zero") << "visibility" << 0 << "0"
                                   << "Visibility: 0"
                                   << "0";
        // With no such scale there is no title either, so the chip uses the raw scale name, "foo:
        // 1".
        QTest::newRow("unknown scale") << "foo" << 1 << "1"
                                       << "foo: 1"
                                       << "1";
        QTest::newRow("current") << "current" << 2 << "Low ( < 2 knots)"
                                 << "Current: Low ( < 2 knots)"
                                 << "Low (< 2 knots)";
        // The compact form also strips unit brackets and lowers the foot unit: "10 [m]/33 [Ft]"
        // becomes "10 m/33 ft".
        QTest::newRow("depth class") << "max_depth_class" << 1 << "10 [m]/33 [Ft]"
                                     << "Max. depth (class): 10 [m]/33 [Ft]"
                                     << "10 m/33 ft";
        QTest::newRow("avg depth class") << "avg_depth_class" << 6 << "60 [m]/198 [Ft]"
                                         << "Average depth (class): 60 [m]/198 [Ft]"
                                         << "60 m/198 ft";
        QTest::newRow("weekend") << "weekend_freq" << 4 << "Ultra crowded"
                                 << "Weekend frequency: Ultra crowded"
                                 << "Ultra crowded";
        QTest::newRow("experience") << "experience" << 7 << "Don't know"
                                    << "Experience: Don't know"
                                    << "Don't know";
        QTest::newRow("danger") << "danger" << 7 << "Explosives"
                                << "Danger: Explosives"
                                << "Explosives";
    }
    void siteLabels() {
        QFETCH(QString, scale);
        QFETCH(int, code);
        QFETCH(QString, label);
        QFETCH(QString, chip);
        QFETCH(QString, compact);
        QCOMPARE(marlofeenScaleLabel(scale, code), label);
        QCOMPARE(marlofeenChipText(scale, code), chip);
        QCOMPARE(marlofeenScaleLabelCompact(scale, code), compact);
    }

    void schoolChoices() {
        QCOMPARE(marlofeenSchoolChoices(QStringLiteral("days")), (QStringList{"Not every day", "Every day"}));
        // The two scales are compared with each other rather than with a literal, so the entries
        // may change as long as both change together.
        QCOMPARE(marlofeenSchoolChoices(QStringLiteral("video")),
                 marlofeenSchoolChoices(QStringLiteral("camera_rental")));
        QCOMPARE(marlofeenSchoolChoices(QStringLiteral("tank_filling")).size(), 6);
        QCOMPARE(marlofeenSchoolChoices(QStringLiteral("language")).at(2), QStringLiteral("Chinees"));
        QVERIFY(marlofeenSchoolChoices(QStringLiteral("nope")).isEmpty());
        // The search ignores case and matches inside a label: "water" finds both labels containing
        // "Water", in list order.
        QCOMPARE(marlofeenSchoolMatching(QStringLiteral("water")),
                 (QStringList{"Open Water Diver", "Advanced Open Water Diver"}));
        // A blank query filters nothing out, giving eight entries instead of the two found above.
        QCOMPARE(marlofeenSchoolMatching(QStringLiteral(" ")).size(), 8);
    }

    void storedSchoolValues_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("stored"); // null for none
        QTest::addColumn<QString>("shown");  // null for none
        QTest::newRow("earlier label") << "education"
                                       << "CMAS ** / AOW"
                                       << "Advanced Open Water Diver";
        QTest::newRow("misspelt earlier label") << "education"
                                                << "No eduction options"
                                                << "No education options";
        // On this scale a stored number is a code and is replaced by its label.
        QTest::newRow("code") << "education"
                              << "5"
                              << "Divemaster";
        // An out-of-range code survives as text rather than being dropped, so the stored value
        // stays visible.
        QTest::newRow("code out of range") << "education"
                                           << "9"
                                           << "9";
        // Surrounding blanks are trimmed before the text is returned.
        QTest::newRow("current text") << "education"
                                      << " Instructor "
                                      << "Instructor";
        QTest::newRow("code on another scale") << "tank_filling"
                                               << "3"
                                               << "Air, Nitrox, Trimix";
        // Translating earlier labels belongs to the education scale: the same kind of text stored
        // under tank_filling comes back unchanged.
        QTest::newRow("earlier label elsewhere") << "tank_filling"
                                                 << "CMAS * / OW"
                                                 << "CMAS * / OW";
        QTest::newRow("free text") << "shop_type"
                                   << "Boutique"
                                   << "Boutique";
        // The days list has two entries, yet "1" is not looked up in it, so a digit counts as a
        // code only on some scales.
        QTest::newRow("plain list") << "days"
                                    << "1"
                                    << "1";
        QTest::newRow("unknown scale") << "nope"
                                       << "2"
                                       << "2";
        // Placeholder texts mean that no choice was made, so they give an empty optional and not a
        // label.
        QTest::newRow("not selected") << "education"
                                      << "Not selected" << QString();
        QTest::newRow("no selection") << "education"
                                      << "No Selection" << QString();
        QTest::newRow("blank") << "education"
                               << "  " << QString();
        QTest::newRow("none") << "education" << QString() << QString();
    }
    void storedSchoolValues() {
        QFETCH(QString, scale);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // A null QString in the row stands for an absent value and becomes nullopt here; the blank
        // row is not null, so it reaches the function as real text.
        const auto value =
            marlofeenSchoolStoredValue(scale, stored.isNull() ? std::nullopt : std::optional(stored));
        QCOMPARE(value.value_or(QString()), shown);
        // QString compares null and empty as equal, so the line above cannot tell a missing value
        // from an empty one. This check can.
        QCOMPARE(value.has_value(), !shown.isNull());
    }
};

PELARVINDE_TEST(MarlofeenScalesTest)
#include "tst_marlofeenscales.moc"
