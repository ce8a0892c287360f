/*
 * Tests the editable profile table through its state alone, without a window. A stored profile is
 * turned into rows of text, cells are changed with setCell, and the result is read back through
 * edited() or through the applied signal that a successful apply() sends. The central rule is that
 * a text counts as an edit only if it differs from what was shown, so rounding for display never
 * alters stored samples. Other cases cover time texts, units, sorting, added and removed rows and
 * the read-only table.
 */
#include "features/dive_edit/profile/profiletablestate.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using F = DiveProfileTableState::Field;

// A profile with three points, the last without a temperature. The sample count of 99 does not
// match them, so a test can tell a fresh count from one carried over.
DiveProfile tableProfile() {
    DiveProfile p;
    p.diveId = QStringLiteral("d1");
    p.label = QStringLiteral("Perdix");
    p.position = 2;
    p.sampleCount = 99;
    p.events << DiveProfileEvent{30, QStringLiteral("bookmark"), std::nullopt};
    // Stored with more precision than the table shows.
    p.points << DiveProfilePoint{0, 0.0, 26.37, 203.61} << DiveProfilePoint{30, 3.0, 25.93, 201.12}
             << DiveProfilePoint{60, 7.4321, std::nullopt, 199.87};
    return p;
}

} // namespace

class ProfileTableStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The C locale makes the expected texts use a decimal point on every machine.
    void init() { QLocale::setDefault(QLocale::c()); }

    // Times are either bare seconds or minutes and seconds. Seconds may pass 59, so "1:75" is 60 +
    // 75 = 135, and blanks around either part are ignored.
    void timeTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: no time
        QTest::newRow("bare seconds") << QStringLiteral("90") << qint64(90);
        QTest::newRow("minutes and seconds") << QStringLiteral("1:30") << qint64(90);
        QTest::newRow("seconds past 59") << QStringLiteral("1:75") << qint64(135);
        QTest::newRow("blanks") << QStringLiteral(" 2 : 05 ") << qint64(125);
        QTest::newRow("three parts") << QStringLiteral("1:2:3") << qint64(-1);
        QTest::newRow("decimal") << QStringLiteral("1.5") << qint64(-1);
        QTest::newRow("empty") << QStringLiteral("  ") << qint64(-1);
        QTest::newRow("letters") << QStringLiteral("1:xx") << qint64(-1);
    }
    void timeTexts() {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const auto parsed = DiveProfileTableState::parseTime(text);
        // A missing result becomes -1, which no row expects as a real time.
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    // Formatting and reading back give the same seconds, also past an hour.
    void timeRoundTrips() {
        for (qint64 s : {qint64(0), qint64(5), qint64(59), qint64(60), qint64(245), qint64(3599),
                         qint64(3725), qint64(86399)}) {
            const QString text = DiveProfileTableState::formatTime(s);
            QCOMPARE(DiveProfileTableState::parseTime(text), std::optional<qint64>(s));
        }
        // Minutes run on past 59 with no hour part: 3725 = 62 * 60 + 5. This fits the parser,
        // which refuses three parts.
        QCOMPARE(DiveProfileTableState::formatTime(3725), QStringLiteral("62:05"));
    }

    // Opening and applying untouched gives back the stored samples exactly, in both unit
    // systems; editing one row in imperial units changes only that row.
    void untouchedRowsKeepTheirStoredValues_data() {
        QTest::addColumn<bool>("imperial");
        QTest::newRow("metric") << false;
        QTest::newRow("imperial") << true;
    }
    void untouchedRowsKeepTheirStoredValues() {
        QFETCH(bool, imperial);
        const DiveProfile stored = tableProfile();
        DiveProfileTableState table(stored, imperial, imperial, false);
        const auto untouched = table.edited();
        QVERIFY(untouched);
        // Reading the texts back would lose precision: 3.0 m is shown as 9.8 ft, which is about
        // 2.987 m. Equality here needs the stored values of unedited cells.
        QCOMPARE(untouched->points, stored.points);

        // The same texts typed again are not an edit either.
        table.setCell(0, F::DepthField, table.cell(0, F::DepthField));
        // Only the depth of the middle row changes. In imperial units 33 ft becomes 33 * 0.3048 =
        // 10.0584 m.
        table.setCell(1, F::DepthField, imperial ? QStringLiteral("33") : QStringLiteral("10.1"));
        const auto edited = table.edited();
        QVERIFY(edited);
        QCOMPARE(edited->points.size(), 3);
        QCOMPARE(edited->points[0], stored.points[0]);
        QCOMPARE(edited->points[2], stored.points[2]);
        QCOMPARE(edited->points[1].t, qint64(30));
        // The conversion goes through floating point, so the depth is compared with a small
        // tolerance.
        QVERIFY(qAbs(edited->points[1].depthM - (imperial ? 10.0584 : 10.1)) < 1e-9);
    }

    // Checks both directions: stored metric values are shown as feet, psi and Fahrenheit, and
    // typed ones are turned back into bar and Celsius.
    void unitConversions() {
        DiveProfile p;
        p.points << DiveProfilePoint{0, 3.0, 25.0, 200.0};
        DiveProfileTableState table(p, true, true, false);
        QCOMPARE(table.cell(0, F::DepthField), QStringLiteral("9.8"));
        // Pressure is shown without decimals: 200 bar is about 2900.75 psi, rounded to 2901.
        QCOMPARE(table.cell(0, F::PressureField), QStringLiteral("2901"));
        QCOMPARE(table.cell(0, F::TempField), QStringLiteral("77.0"));
        table.setCell(0, F::PressureField, QStringLiteral("3000"));
        table.setCell(0, F::TempField, QStringLiteral("77"));
        const auto edited = table.edited();
        QVERIFY(edited);
        QCOMPARE(*edited->points[0].pressureBar, 206.84271841029403);
        // "77" is a different text from the "77.0" shown, but converts to the same value: (77 -
        // 32) * 5 / 9 = 25.
        QCOMPARE(*edited->points[0].tempC, 25.0);
        QCOMPARE(table.depthHead(), l10n::t("profileColDepth") + QStringLiteral(" (ft)"));
        QCOMPARE(table.pressureHead(), l10n::t("profileColPressure") + QStringLiteral(" (psi)"));
    }

    // Rows without a time or a depth are dropped; the rest come back sorted by time with
    // the profile's other fields kept.
    void applyingSortsAndSkips() {
        DiveProfileTableState table(tableProfile(), false, false, false);
        // The model tester watches the table during the edits below and fails the test if the rows
        // announced and the rows present disagree.
        QAbstractItemModelTester tester(&table);
        table.setCell(0, F::TimeField, QStringLiteral("0:45"));
        table.addRow();
        // A new row starts 30 s after the last one, here 60 + 30 = 90 s.
        QCOMPARE(table.cell(3, F::TimeField), QStringLiteral("1:30"));
        table.setCell(3, F::TempField, QStringLiteral("20")); // no depth: dropped
        table.addRow();
        // The row keeps its index although its time is now the earliest, so the depth below still
        // goes to row 4. Sorting shows only in the applied profile.
        table.setCell(4, F::TimeField, QStringLiteral("0:10"));
        // A decimal comma is read like a point, even in the C locale.
        table.setCell(4, F::DepthField, QStringLiteral("1,5"));
        QSignalSpy applied(&table, &DiveProfileTableState::applied);
        QVERIFY(table.apply());
        QCOMPARE(applied.size(), 1);
        const auto result = applied.first().first().value<DiveProfile>();
        QList<qint64> times;
        for (const auto &point : result.points)
            times << point.t;
        // Row 0 moved from 0 to 45 s, row 3 at 90 s fell out for lack of a depth, and the added
        // row at 10 s comes first.
        QCOMPARE(times, (QList<qint64>{10, 30, 45, 60}));
        QCOMPARE(result.points[0].depthM, 1.5);
        // The count is taken anew from the four remaining points and replaces the stored 99.
        QCOMPARE(result.sampleCount, qint64(4));
        QCOMPARE(result.events, tableProfile().events);
        QCOMPARE(result.label, tableProfile().label);
        QCOMPARE(result.position, qint64(2));
    }

    // A profile without points opens with one row at 0:00; applying it as it is gives
    // nothing and keeps the sheet open; the last row cannot be removed.
    void emptyProfile() {
        DiveProfileTableState table(DiveProfile{}, false, false, false);
        QCOMPARE(table.rowCountValue(), 1);
        QCOMPARE(table.cell(0, F::TimeField), QStringLiteral("0:00"));
        QCOMPARE(table.cell(0, F::DepthField), QString());
        QSignalSpy applied(&table, &DiveProfileTableState::applied);
        // The only row has a time but no depth, so it is dropped and no point is left to apply.
        QVERIFY(!table.apply());
        QCOMPARE(applied.size(), 0);
        QVERIFY(!table.canRemove());
        table.removeRow(0);
        QCOMPARE(table.rowCountValue(), 1);
    }

    // The time of a new row builds on the row before it: 720 + 30 = 750 s gives "12:30". If that
    // row's time cannot be read, counting starts from zero and gives "0:30", without looking
    // further back to the 720.
    void addRowAfterAnUnreadableTime() {
        DiveProfile p;
        p.points << DiveProfilePoint{720, 5, std::nullopt, std::nullopt};
        DiveProfileTableState table(p, false, false, false);
        table.addRow();
        QCOMPARE(table.cell(1, F::TimeField), QStringLiteral("12:30"));
        table.setCell(1, F::TimeField, QStringLiteral("x"));
        table.addRow();
        QCOMPARE(table.cell(2, F::TimeField), QStringLiteral("0:30"));
        QVERIFY(table.canRemove());
        table.removeRow(1);
        QCOMPARE(table.rowCountValue(), 2);
    }

    // The last constructor argument makes the table read-only. Setting, adding and removing then
    // do nothing, and apply() returns false although the rows hold valid points.
    void readOnlyChangesNothing() {
        DiveProfileTableState table(tableProfile(), false, false, true);
        table.setCell(0, F::DepthField, QStringLiteral("40"));
        table.addRow();
        table.removeRow(0);
        QCOMPARE(table.rowCountValue(), 3);
        QCOMPARE(table.cell(0, F::DepthField), QStringLiteral("0.0"));
        QVERIFY(!table.apply());
    }
};

PELARVINDE_TEST(ProfileTableStateTest)
#include "tst_profiletablestate.moc"
