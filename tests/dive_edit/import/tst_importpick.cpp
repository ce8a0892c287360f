/*
 * Checks how a diver picks dives from a dump, first on the sheet's state alone and then on the
 * real sheet. The state orders the candidates, starts with the first choosable one ticked, applies
 * the limit and turns the ticks and overwrite switches into picks. The sheet tests host a
 * navigator in a QML harness, press keys, wait for the done flag and then read the picks, or find
 * no value after Escape. Focus and button states often settle a little after a key press, so many
 * checks poll instead of reading at once.
 */
#include "data/dateformat.h"
#include "features/dive_edit/import/importpicksheet.h"
#include "features/dive_edit/import/importpickstate.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

using testing::importCandidate;
using testing::QmlHarness;

namespace {

// Indices run from 0 to 4 in list order, so an index in an expected selection is also the position
// in the file.
QList<ImportCandidate> fiveNew() {
    QList<ImportCandidate> out;
    for (int i = 0; i < 5; ++i)
        out << importCandidate(i);
    return out;
}

// Reduces the row maps to their indices so that the display order can be compared. A row without
// an index would read as 0.
QList<qint64> indicesOf(const QVariantList &rows) {
    QList<qint64> out;
    for (const QVariant &row : rows)
        out << row.toMap().value(QStringLiteral("index")).toLongLong();
    return out;
}

} // namespace

class ImportPickTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A limit caps both "all" and single ticks; "all" takes the first ones in file order.
    void limitCapsTheSelection() {
        // Five dives with room for three. The last argument chooses imperial units and does not
        // matter here.
        ImportPickSheetState state(fiveNew(), 3, false);
        QVERIFY(state.selectionBarShown());
        // The first dive is ticked from the start, which already uses one of the three places.
        QCOMPARE(state.selection(), (QList<qint64>{0}));
        state.toggle(4);
        QCOMPARE(state.selection(), (QList<qint64>{0, 4}));
        state.selectAll();
        // "All" starts over instead of topping up: topping up 0 and 4 would have given 0, 1, 4.
        QCOMPARE(state.selection(), (QList<qint64>{0, 1, 2}));
        // The limit is reached, so there is nothing more for "all" to add.
        QVERIFY(!state.selectAllEnabled());
        // A tick beyond the limit is ignored; it does not push out an earlier choice as it does
        // with a limit of 1.
        state.toggle(3);
        QCOMPARE(state.selection(), (QList<qint64>{0, 1, 2}));
        QCOMPARE(state.countText(), l10n::t("importSelectedCount", {{"count", "3"}, {"total", "5"}}));
        // Unticking dive 1 frees a place that dive 4 can then take. The selection is reported in
        // file order.
        state.toggle(1);
        state.toggle(4);
        QCOMPARE(state.selection(), (QList<qint64>{0, 2, 4}));
        state.selectNone();
        QVERIFY(!state.anySelected());
        QVERIFY(state.selectAllEnabled());
    }

    // Dives already in the logbook go last and cannot be chosen, so the first dive that
    // can be starts chosen; when nothing can be chosen there is no selection bar and
    // nothing to confirm.
    void knownDivesCannotBeChosen() {
        // One identical, one plain and one near match, with no limit.
        ImportPickSheetState mixed(
            {importCandidate(0, "identical"), importCandidate(1), importCandidate(2, "likely")}, std::nullopt,
            false);
        // Only the identical dive moves to the end; a near match keeps its place and can be
        // chosen.
        QCOMPARE(indicesOf(mixed.rows()), (QList<qint64>{1, 2, 0}));
        QCOMPARE(mixed.selection(), (QList<qint64>{1}));
        mixed.toggle(0);
        QCOMPARE(mixed.selection(), (QList<qint64>{1}));
        mixed.selectAll();
        QCOMPARE(mixed.selection(), (QList<qint64>{1, 2}));
        // The total of 3 counts the known dive too, which is why the text also names the 1 in the
        // logbook.
        QCOMPARE(mixed.countText(),
                 l10n::t("importSelectedCountInLog", {{"count", "2"}, {"total", "3"}, {"inLog", "1"}}));
        QVERIFY(
            mixed.rows().last().toMap().value("subtitle").toString().startsWith(l10n::t("importInLogShort")));

        // With every dive known, not even the usual first tick is set.
        ImportPickSheetState known({importCandidate(0, "identical"), importCandidate(1, "identical")},
                                   std::nullopt, false);
        QVERIFY(!known.selectionBarShown());
        QVERIFY(!known.anySelected());
        known.selectAll();
        QVERIFY(!known.anySelected());
    }

    // The overwrite switch belongs to a selected dive: unticking forgets it; "all" keeps
    // it for dives still selected. With a limit of 1 a new choice replaces the old.
    void overwriteAndSingleChoice() {
        // Both are near matches, the kind the sheet offers the overwrite switch for.
        ImportPickSheetState state({importCandidate(0, "likely"), importCandidate(1, "likely")}, std::nullopt,
                                   false);
        QCOMPARE(state.picks(), (QList<ImportPick>{{0, false}}));
        state.setOverwrite(0, true);
        QCOMPARE(state.picks(), (QList<ImportPick>{{0, true}}));
        // Off and on again: the dive is selected as before, but its overwrite flag is back to
        // false.
        state.toggle(0);
        state.toggle(0);
        QCOMPARE(state.picks(), (QList<ImportPick>{{0, false}}));
        state.setOverwrite(0, true);
        state.selectAll();
        // Dive 0 was still selected and keeps its flag; dive 1 is newly added and starts without
        // one.
        QCOMPARE(state.picks(), (QList<ImportPick>{{0, true}, {1, false}}));
        // The state's result, read back into picks, has to lose neither an index nor a flag.
        QCOMPARE(importPicksOfResult(state.result()), state.picks());

        // With a limit of 1 there is no selection bar, and title and button speak of a single
        // dive.
        ImportPickSheetState single(fiveNew(), 1, false);
        QVERIFY(!single.selectionBarShown());
        QCOMPARE(single.title(), l10n::t("pickOneDive"));
        QCOMPARE(single.confirmLabel(), l10n::t("importTakeOver"));
        QCOMPARE(single.picks(), (QList<ImportPick>{{0, false}}));
        single.toggle(2);
        single.toggle(4);
        // The choice went from 0 to 2 to 4, each tick replacing the one before.
        QCOMPARE(single.picks(), (QList<ImportPick>{{4, false}}));
    }

    // A row is dated as the logbook dates its dives.
    void rowsAreDatedAsTheLogbookDates() {
        ImportPickSheetState state({importCandidate(0)}, std::nullopt, false);
        // The expected text is built from local time with the logbook's own formatters, so the
        // test holds in any time zone and date style.
        const QDateTime local = importCandidate(0).startedAt.toDateTime().toLocalTime();
        QCOMPARE(state.rows().first().toMap().value("title").toString(),
                 formatDate(local) + QStringLiteral(" · ") + formatTime(local));
    }

    void rowTexts_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<QString>("details");
        QTest::newRow("nothing known") << QByteArray() << false << QString();
        // 2970 s / 60 = 49.5, shown as 50 minutes; 18.24 m is shown with one decimal as 18.2.
        QTest::newRow("all, metric, half a minute rounds up")
            << QByteArray(",\"site_name\":\"Blue Hole\",\"max_depth_m\":18.24,\"duration_s\":2970") << false
            << QStringLiteral("Blue Hole · 18.2 m · ") + l10n::t("importMinutes", {{"n", "50"}});
        // 10 m is 32.808 ft, shown as 32.8; 89 s / 60 = 1.48, shown as 1 minute.
        QTest::newRow("imperial depth, just under half a minute")
            << QByteArray(",\"max_depth_m\":10,\"duration_s\":89") << true
            << QStringLiteral("32.8 ft · ") + l10n::t("importMinutes", {{"n", "1"}});
    }
    void rowTexts() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, imperial);
        QFETCH(QString, details);
        // The extra text is a piece of JSON that begins with its own comma, so an empty one adds
        // no field.
        const ImportCandidate candidate = importCandidate(0, QStringLiteral("none"), extra.constData());
        ImportPickSheetState state({candidate}, std::nullopt, imperial);
        QCOMPARE(state.detailText(candidate), details);
        const QString subtitle = state.rows().first().toMap().value("subtitle").toString();
        // The row never has a blank subtitle: when no detail is known, a fixed text takes its
        // place.
        QCOMPARE(subtitle, details.isEmpty() ? l10n::t("noExtraData") : details);
    }

    // Keyboard alone: the sheet opens on the first dive, ticked; Space unticks it, Tab to
    // another row, Space ticks it, the overwrite switch appears under a near match, and
    // the confirm button closes with the picks.
    void sheetByKeyboard() {
        testing::NavigatorSheetFixture f;
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        // One candidate of each kind: plain, near match and already known. No limit is given.
        auto running = testing::startSheet(showImportPickSheet(
            {importCandidate(0), importCandidate(1, "likely"), importCandidate(2, "identical")}));
        QVERIFY(h.waitForShown(QStringLiteral("import-pick-1")));
        // A known dive has a key of its own and is no pick row.
        QVERIFY(h.isShown(QStringLiteral("import-pick-known-2")));
        // The switch belongs to a ticked near match, and dive 1 is not ticked yet.
        QVERIFY(!h.isShown(QStringLiteral("import-overwrite-1")));
        QVERIFY(h.property(QStringLiteral("import-pick-0"), "checked").toBool());
        QVERIFY(h.property(QStringLiteral("import-pick-confirm"), "enabled").toBool());
        QCOMPARE(h.text(QStringLiteral("import-pick-count")),
                 l10n::t("importSelectedCountInLog", {{"count", "1"}, {"total", "3"}, {"inLog", "1"}}));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("import-pick-0"); }));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return !h.property(QStringLiteral("import-pick-0"), "checked").toBool(); }));
        // Unticking the only choice leaves nothing to confirm.
        QVERIFY(!h.property(QStringLiteral("import-pick-confirm"), "enabled").toBool());
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("import-pick-1"));
        h.press(Qt::Key_Space);
        // Ticking the near match brings up its switch, which the next Tab then reaches.
        QVERIFY(h.waitForShown(QStringLiteral("import-overwrite-1")));
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("import-overwrite-1"));
        h.press(Qt::Key_Space);
        QVERIFY(h.property(QStringLiteral("import-overwrite-1"), "checked").toBool());
        QVERIFY(
            h.waitFor([&] { return h.property(QStringLiteral("import-pick-confirm"), "enabled").toBool(); }));
        // At most ten Tabs, so a button that cannot be reached fails the comparison below instead
        // of hanging the test.
        for (int i = 0; i < 10 && h.focusedKey() != QStringLiteral("import-pick-confirm"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("import-pick-confirm"));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return *running.done; }));
        // Dive 0 was unticked, so only dive 1 is returned, with the overwrite set by its switch.
        QCOMPARE(*running.value, std::optional<QList<ImportPick>>(QList<ImportPick>{{1, true}}));

        auto cancelled = testing::startSheet(showImportPickSheet({importCandidate(0)}, 1));
        QVERIFY(h.waitForShown(QStringLiteral("import-pick-0")));
        // With room for one dive, "all" has no use and is not shown.
        QVERIFY(!h.isShown(QStringLiteral("import-pick-all")));
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return *cancelled.done; }));
        QVERIFY(testing::endedEmpty(cancelled));
    }

    // Enter takes what is chosen: at once the first dive; with one dive to take, the row
    // Enter is pressed on.
    void enterTakesTheChoice() {
        testing::NavigatorSheetFixture f;
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        // Dive 0 is known and moves to the end, so focus and first tick both land on dive 1.
        auto many = testing::startSheet(
            showImportPickSheet({importCandidate(0, "identical"), importCandidate(1), importCandidate(2)}));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("import-pick-1"); }));
        QVERIFY(h.property(QStringLiteral("import-pick-1"), "checked").toBool());
        QVERIFY(!h.property(QStringLiteral("import-pick-2"), "checked").toBool());
        // Return is the key on the main block; the part below uses Enter, the keypad key, so both
        // are covered.
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return *many.done; }));
        QCOMPARE(*many.value, std::optional<QList<ImportPick>>(QList<ImportPick>{{1, false}}));

        auto one = testing::startSheet(showImportPickSheet(fiveNew(), 1));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("import-pick-0"); }));
        QVERIFY(h.property(QStringLiteral("import-pick-0"), "checked").toBool());
        // Tab moves the focus to dive 2 without ticking it: dive 0 is still the choice when Enter
        // is pressed.
        h.press(Qt::Key_Tab);
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("import-pick-2"));
        h.press(Qt::Key_Enter);
        QVERIFY(h.waitFor([&] { return *one.done; }));
        // The focused row wins over the ticked one when only one dive can be taken.
        QCOMPARE(*one.value, std::optional<QList<ImportPick>>(QList<ImportPick>{{2, false}}));

        // Nothing chosen: Enter leaves the sheet open.
        auto none = testing::startSheet(showImportPickSheet({importCandidate(0), importCandidate(1)}));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("import-pick-0"); }));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return !h.property(QStringLiteral("import-pick-confirm"), "enabled").toBool(); }));
        h.press(Qt::Key_Return);
        // That nothing happens cannot be waited for, so a fixed pause gives a wrongly closing
        // sheet time to show itself.
        QTest::qWait(100);
        QVERIFY(!*none.done);
        QVERIFY(h.isShown(QStringLiteral("import-pick-0")));
        // Ends the sheet that is still open, so its task finishes before the harness is destroyed.
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return *none.done; }));
        QVERIFY(testing::endedEmpty(none));
    }

    // Runs only when the environment variable is set, with a new harness for each size and colour
    // variant.
    void shots() {
        if (qEnvironmentVariable("PELARVINDE_SHOTS").isEmpty()) QSKIP("pictures only on request");
        for (const testing::ImportShotVariant &variant : testing::kImportShotVariants) {
            testing::NavigatorSheetFixture f;
            QmlHarness h(variant.size, variant.dark);
            QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
            // Shows each kind of row at once: full details, a near match, no details and a known
            // dive. The limit of 3 keeps the selection bar in the picture.
            auto running = testing::startSheet(showImportPickSheet(
                {importCandidate(0, "none",
                                 ",\"site_name\":\"Blue Hole\",\"max_depth_m\":18.2,\"duration_s\":2900"),
                 importCandidate(1, "likely", ",\"max_depth_m\":9.5,\"duration_s\":1800"), importCandidate(2),
                 importCandidate(3, "identical", ",\"site_name\":\"Canyon\"")},
                3));
            QVERIFY(h.waitForShown(QStringLiteral("import-pick-1")));
            // Ticks the near match so that its overwrite switch is in the picture too.
            QVERIFY(h.click(QStringLiteral("import-pick-1")));
            QVERIFY(h.waitForShown(QStringLiteral("import-overwrite-1")));
            testing::saveImportShot(h, QStringLiteral("import-pick-") + QString::fromLatin1(variant.suffix));
            h.press(Qt::Key_Escape);
            QVERIFY(h.waitFor([&] { return *running.done; }));
        }
    }
};

PELARVINDE_TEST(ImportPickTest)
#include "tst_importpick.moc"
