/*
 * Checks how a diver decides which groups of differing fields an import may overwrite. The value
 * and grouping tests call the functions and the state directly; the dialog test hosts a navigator
 * in a QML harness, starts the dialog and drives it by key or click. A started dialog carries a
 * done flag and a value, and the value is read only once the flag is set. The answer is an
 * optional set: the names of the chosen groups, an empty set for blank fields only, or no value
 * when the dialog is dismissed.
 */
#include "features/dive_edit/import/importoverwritedialog.h"
#include "features/dive_edit/import/importoverwritestate.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

using testing::QmlHarness;

namespace {

// Group and label are plain ASCII keys; the label is looked up in the copy table when a row is
// shown. The two values are QStrings, so they can hold signs such as the middle dot.
ImportFieldDiff fieldDiff(const char *group, const char *label, const QString &current,
                          const QString &imported) {
    return ImportFieldDiff{QString::fromLatin1(group), QString::fromLatin1(label), current, imported};
}

using GroupSet = std::optional<QSet<QString>>;

} // namespace

class ImportOverwriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void values_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exactly 60 stays whole")
            << QString(60, QLatin1Char('a')) << QString(60, QLatin1Char('a'));
        // The cut text is 58 characters long, 57 and the one-character ellipsis, so it stays below
        // the limit of 60.
        QTest::newRow("61 is cut to 57 and an ellipsis")
            << QString(61, QLatin1Char('b')) << QString(57, QLatin1Char('b')) + QStringLiteral("…");
        QTest::newRow("80 is cut") << QString(80, QLatin1Char('c'))
                                   << QString(57, QLatin1Char('c')) + QStringLiteral("…");
        // Blanks at either end vanish altogether; the line break with its tab, and the three
        // spaces, each shrink to one blank.
        QTest::newRow("breaks and runs of blanks become one blank")
            << QStringLiteral("  first line\r\n\tsecond   line \n")
            << QStringLiteral("first line second line");
        // Raw length 30 + 4 + 29 = 63, folded length 30 + 1 + 29 = 60. Measuring before folding
        // would cut this value.
        QTest::newRow("white space counts after folding")
            << QString(30, QLatin1Char('d')) + QStringLiteral("\n\n\n\n") + QString(29, QLatin1Char('d'))
            << QString(30, QLatin1Char('d')) + QLatin1Char(' ') + QString(29, QLatin1Char('d'));
    }
    void values() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(importDiffValue(value), shown);
    }

    // Groups keep their fixed order whatever the rows' order; each row reads
    // "label: current → imported"; the notes line shows only with notes.
    void groupsAndRows() {
        // The notes row comes first and one row has an unknown group, so neither the input order
        // nor the input names can pass straight through.
        ImportOverwriteDialogState state({fieldDiff("notes", "importFieldNotes", "old", "new\nnotes"),
                                          fieldDiff("time", "importFieldDepth", "18 m", "19 m"),
                                          fieldDiff("time", "importFieldDate", "1 May", "2 May"),
                                          fieldDiff("odd", "importFieldSite", "A", "B")});
        // The unknown group gets no entry of its own.
        QCOMPARE(state.groups(), (QStringList{"time", "notes"}));
        QVERIFY(state.notesShown());
        // Time leads although its rows came after the notes row; within the group the rows keep
        // their input order, depth before date.
        const QVariantMap time = state.groupRows().first().toMap();
        QCOMPARE(time.value("title").toString(), l10n::t("importGroupTime"));
        QCOMPARE(time.value("rows").toStringList(),
                 (QStringList{l10n::t("importFieldDepth") + ": 18 m → 19 m",
                              l10n::t("importFieldDate") + ": 1 May → 2 May"}));
        // A name outside the known groups falls back to the notes heading.
        QCOMPARE(importGroupCopyKey("odd"), QStringLiteral("importGroupNotes"));
        QCOMPARE(importGroupCopyKey("computer"), QStringLiteral("importGroupComputer"));

        ImportOverwriteDialogState tanks({fieldDiff("tanks", "importFieldTank", "12 L", "15 L")});
        QCOMPARE(tanks.groups(), QStringList{"tanks"});
        QVERIFY(!tanks.notesShown());
        // The only difference is in the tanks, yet "all" gives the full list of groups, not just
        // those with rows.
        QCOMPARE(tanks.allResult(), importFieldGroups());
    }

    // Keyboard alone through the dialog: tick a group with Space and take the groups;
    // "all" answers every group; Escape answers nothing.
    void dialogAnswers() {
        testing::NavigatorSheetFixture f;
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        // Tanks are listed before site on purpose: the focus check below expects site first, by
        // the fixed group order.
        const QList<ImportFieldDiff> diffs{fieldDiff("tanks", "importFieldTank", "12 L", "15 L"),
                                           fieldDiff("site", "importFieldSite", "Reef", "Wreck")};

        auto groups = testing::startSheet(showImportOverwriteDialog(diffs));
        QVERIFY(h.waitForShown(QStringLiteral("import-diff-group-site")));
        QVERIFY(h.isShown(QStringLiteral("import-diff-group-tanks")));
        // Neither difference is in the notes, so the line about them stays hidden.
        QVERIFY(!h.isShown(QStringLiteral("import-diff-notes-append")));
        // With no group ticked there is nothing to take, so this button starts disabled; "all" and
        // "empty" below need no tick.
        QVERIFY(!h.property(QStringLiteral("import-diff-groups"), "enabled").toBool());
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("import-diff-group-site"); }));
        h.press(Qt::Key_Space);
        QVERIFY(
            h.waitFor([&] { return h.property(QStringLiteral("import-diff-groups"), "enabled").toBool(); }));
        // The bound keeps a button that never gets focus from looping forever; the comparison
        // below then fails instead.
        for (int i = 0; i < 8 && h.focusedKey() != QStringLiteral("import-diff-groups"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("import-diff-groups"));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return *groups.done; }));
        // Tanks was shown but not ticked, so it is not in the answer.
        QCOMPARE(*groups.value, GroupSet(QSet<QString>{"site"}));

        auto all = testing::startSheet(showImportOverwriteDialog(diffs));
        QVERIFY(h.waitForShown(QStringLiteral("import-diff-all")));
        QVERIFY(h.click(QStringLiteral("import-diff-all")));
        QVERIFY(h.waitFor([&] { return *all.done; }));
        // Six groups come back though the dialog showed two.
        QCOMPARE(*all.value, GroupSet(QSet<QString>{"time", "temp", "site", "computer", "tanks", "notes"}));

        auto empty = testing::startSheet(showImportOverwriteDialog(diffs));
        QVERIFY(h.waitForShown(QStringLiteral("import-diff-empty")));
        QVERIFY(h.click(QStringLiteral("import-diff-empty")));
        QVERIFY(h.waitFor([&] { return *empty.done; }));
        // An empty set is still an answer, "overwrite nothing", and must not be confused with the
        // missing value that Escape gives.
        QCOMPARE(*empty.value, GroupSet(QSet<QString>()));

        auto dismissed = testing::startSheet(showImportOverwriteDialog(diffs));
        QVERIFY(h.waitForShown(QStringLiteral("import-diff-all")));
        // Escape ends the dialog without a value, which the last check tells apart from the empty
        // set above.
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return *dismissed.done; }));
        QVERIFY(testing::endedEmpty(dismissed));
    }

    // Skipped unless the environment variable is set. Each variant gets its own navigator and
    // harness, as size and dark mode are fixed when the harness is built.
    void shots() {
        if (qEnvironmentVariable("PELARVINDE_SHOTS").isEmpty()) QSKIP("pictures only on request");
        for (const testing::ImportShotVariant &variant : testing::kImportShotVariants) {
            testing::NavigatorSheetFixture f;
            QmlHarness h(variant.size, variant.dark);
            QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
            // Two rows in one group, one in another and a notes row whose 80 characters are over
            // the limit of 60, so one picture holds both a long group and a shortened value.
            auto running = testing::startSheet(showImportOverwriteDialog(
                {fieldDiff("time", "importFieldDuration", "48 min", "51 min"),
                 fieldDiff("time", "importFieldDepth", "18.0 m", "18.6 m"),
                 fieldDiff("tanks", "importFieldTank", "12 L · 200 → 60 bar", "12 L · 210 → 50 bar"),
                 fieldDiff("notes", "importFieldNotes", "Calm dive with turtles",
                           QString(80, QLatin1Char('x')))}));
            QVERIFY(h.waitForShown(QStringLiteral("import-diff-all")));
            testing::saveImportShot(h, QStringLiteral("import-overwrite-") +
                                           QString::fromLatin1(variant.suffix));
            // Closes the dialog and waits for it to end before the harness and the navigator go
            // out of scope.
            h.press(Qt::Key_Escape);
            QVERIFY(h.waitFor([&] { return *running.done; }));
        }
    }
};

PELARVINDE_TEST(ImportOverwriteTest)
#include "tst_importoverwrite.moc"
