// The shared date and time pickers: the range a day is kept in, how typed days and times
// read, and a start picked day first, then time, by keyboard and by pointer, with each
// step dismissed.
#include "data/dateformat.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "viewtask.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/datetimepick.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {

// The request shared by the tests that open the pickers: 10 June 2024, 09:30:42, with days allowed
// from 1 January to 20 June. The 42 seconds are there to be lost, as the results are compared with
// whole minutes. The key prefix starts the objectName of each control the tests look up, such as
// "probe-when-days".
DateTimePickRequest juneMorning() {
    DateTimePickRequest request;
    request.current = QDateTime(QDate(2024, 6, 10), QTime(9, 30, 42));
    request.first = QDate(2024, 1, 1);
    request.last = QDate(2024, 6, 20);
    request.title = QStringLiteral("When");
    request.keyPrefix = QStringLiteral("probe-when");
    return request;
}

} // namespace

// Two kinds of test share this class. Those on DatePickerState and TimePickerState call the state
// directly and show nothing; those on pickDateThenTime drive the shown pickers through the harness
// and wait for the task's result.
class DateTimePickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no picker or
    // cursor carries over from one row to the next.
    void init() {
        m_harness = std::make_unique<testing::QmlHarness>(QSize(900, 700));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY2(m_harness->hostNavigator(m_navigator.get()), qPrintable(m_harness->error()));
    }
    // The order matters: open pickers are closed while the window still exists, and the harness
    // goes before the navigator, because it was handed a plain pointer to it.
    void cleanup() {
        m_navigator->closeAll();
        m_harness.reset();
        m_navigator.reset();
    }

    // The days are moved first, then the months, and the cursor is compared after both. The range
    // is 1 January 2020 to 1 January 2100.
    void theDayStaysInItsRange_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("cursor");
        QTest::newRow("an older day opens on the first") << QDate(2019, 3, 1) << 0 << 0 << QDate(2020, 1, 1);
        QTest::newRow("a later day opens on the last") << QDate(2101, 1, 1) << 0 << 0 << QDate(2100, 1, 1);
        // Seven days before 3 January 2020 is 27 December 2019, so the cursor stops at the first
        // day.
        QTest::newRow("no day before the first") << QDate(2020, 1, 3) << -7 << 0 << QDate(2020, 1, 1);
        // A month after 20 December 2099 is 20 January 2100, past the last day, so the cursor
        // lands on 1 January 2100 and does not stay in December.
        QTest::newRow("no month past the last") << QDate(2099, 12, 20) << 0 << 1 << QDate(2100, 1, 1);
        // February 2024 has no 31st; the cursor takes its last day, the 29th, and does not run on
        // into March.
        QTest::newRow("a month keeps the day where it can") << QDate(2024, 1, 31) << 0 << 1 << QDate(2024, 2, 29);
        QTest::newRow("no day given opens on today") << QDate() << 0 << 0 << QDate(2024, 6, 1);
    }
    void theDayStaysInItsRange() {
        QFETCH(QDate, initial);
        QFETCH(int, days);
        QFETCH(int, months);
        QFETCH(QDate, cursor);
        DatePickRequest request;
        request.first = QDate(2020, 1, 1);
        request.initial = initial;
        request.last = QDate(2100, 1, 1);
        // The second argument tells the picker what today is. Fixing it keeps the row without an
        // initial day from depending on the date the test runs.
        DatePickerState picker(request, [] { return QDate(2024, 6, 1); });
        picker.moveDays(days);
        picker.moveMonths(months);
        QCOMPARE(picker.cursor(), cursor);
        QCOMPARE(picker.chosenIso(), cursor.toString(Qt::ISODate));
        // The month before is open only if it holds a day in the range. With the first day on 1
        // January 2020, that begins with a cursor on 1 February 2020.
        QCOMPARE(picker.canPreviousMonth(), cursor >= QDate(2020, 2, 1));
        // Even from 31 December 2099 there is a next month, though just its first day can be
        // taken. Only a cursor on the last day itself has none.
        QCOMPARE(picker.canNextMonth(), cursor < QDate(2100, 1, 1));
    }

    // Bounds that cross offer the first day alone.
    void crossedBoundsOfferTheFirstDay() {
        DatePickRequest request;
        request.first = QDate(2020, 3, 3);
        request.initial = QDate(2020, 5, 1);
        request.last = QDate(2019, 7, 1);
        DatePickerState picker(request);
        QCOMPARE(picker.cursor(), QDate(2020, 3, 3));
        // A step that would lead to 4 March changes nothing, because the range has shrunk to the
        // single day 3 March 2020.
        picker.moveDays(1);
        QCOMPARE(picker.chosenIso(), QStringLiteral("2020-03-03"));
        QVERIFY(!picker.canNextMonth() && !picker.canPreviousMonth());
    }

    // An invalid date stands for text that cannot be read. When the year comes last, the day is
    // read before the month: "5-3-2024" is 5 March, not 3 May.
    void typedDaysRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("iso") << QStringLiteral(" 2024-03-05 ") << QDate(2024, 3, 5);
        QTest::newRow("day first with dashes") << QStringLiteral("5-3-2024") << QDate(2024, 3, 5);
        QTest::newRow("day first with dots") << QStringLiteral("5.3.2024") << QDate(2024, 3, 5);
        QTest::newRow("year first with slashes") << QStringLiteral("2024/3/5") << QDate(2024, 3, 5);
        // A day that does not exist is refused; it is not carried over to 1 March.
        QTest::newRow("no such day") << QStringLiteral("2024-02-30") << QDate();
        // The whole text has to be a day. Spaces around it are dropped, but a good beginning is
        // not enough.
        QTest::newRow("more after the day") << QStringLiteral("2024-03-05x") << QDate();
        QTest::newRow("not a day") << QStringLiteral("soon") << QDate();
        QTest::newRow("nothing") << QStringLiteral("  ") << QDate();
    }
    void typedDaysRead() {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        // Turns "no day" into an invalid date, so that one column serves both outcomes; two
        // invalid dates compare equal.
        QCOMPARE(DatePickerState::parseDay(text).value_or(QDate()), day);
    }

    // A wrong typed day holds the picker: nothing can be taken until it reads again.
    void aWrongTypedDayTakesNothing() {
        DatePickRequest request;
        request.first = QDate(2024, 1, 1);
        request.initial = QDate(2024, 6, 10);
        request.last = QDate(2024, 6, 20);
        DatePickerState picker(request);
        // This day reads well but is one past the last. It is refused, not moved back to the 20th,
        // and the cursor stays where it was.
        picker.typeDate(QStringLiteral("2024-06-21"));
        QVERIFY(!picker.canChoose());
        QVERIFY(picker.chosenIso().isEmpty());
        QCOMPARE(picker.cursor(), QDate(2024, 6, 10));
        picker.typeDate(QStringLiteral("bad"));
        QCOMPARE(picker.dateError(), l10n::t("gearDateUnreadable"));
        // A day that reads and lies in the range lifts the block; the picker need not be opened
        // again.
        picker.typeDate(QStringLiteral("2024-06-02"));
        QCOMPARE(picker.chosenIso(), QStringLiteral("2024-06-02"));
    }

    // Hours and minutes turn separately, like two wheels: neither carries into the other.
    void theClockGoesRound_data() {
        QTest::addColumn<QTime>("initial");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("past midnight") << QTime(23, 10) << 1 << 0 << QStringLiteral("00:10");
        // One minute back from 08:00 gives 08:59, not 07:59, since the hour stays put.
        QTest::newRow("before the hour") << QTime(8, 0) << 0 << -1 << QStringLiteral("08:59");
        // 0 - 25 is -25, which comes round to 23. In C++ the remainder of -25 by 24 is -1, so a
        // bare % would not do.
        QTest::newRow("a day back") << QTime(0, 5) << -25 << 0 << QStringLiteral("23:05");
        QTest::newRow("no time given is midnight") << QTime() << 0 << 0 << QStringLiteral("00:00");
    }
    void theClockGoesRound() {
        QFETCH(QTime, initial);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, chosen);
        TimePickRequest request;
        request.initial = initial;
        TimePickerState picker(request);
        picker.stepHour(hours);
        picker.stepMinute(minutes);
        QCOMPARE(picker.chosenText(), chosen);
    }

    // An empty "chosen" means that the two fields make no time. A missing minute is not read as 0.
    void typedTimesRead_data() {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("one digit each") << QStringLiteral("7") << QStringLiteral("5") << QStringLiteral("07:05");
        QTest::newRow("the last minute of the day") << QStringLiteral("23") << QStringLiteral("59") << QStringLiteral("23:59");
        QTest::newRow("no hour 24") << QStringLiteral("24") << QStringLiteral("00") << QString();
        QTest::newRow("no minute 60") << QStringLiteral("12") << QStringLiteral("60") << QString();
        QTest::newRow("not digits") << QStringLiteral("1a") << QStringLiteral("00") << QString();
        QTest::newRow("an empty minute") << QStringLiteral("12") << QString() << QString();
    }
    void typedTimesRead() {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, chosen);
        TimePickerState picker(TimePickRequest{});
        picker.typeTime(hour, minute);
        QCOMPARE(picker.chosenText(), chosen);
        // The error and the time exclude each other: a message is there exactly when no time can
        // be chosen.
        QCOMPARE(picker.timeError().isEmpty(), !chosen.isEmpty());
    }

    // By keyboard alone: the arrows and Page Up move the day, Enter leads to the time, whose
    // hour the arrows step; the seconds go.
    void theKeyboardPicksADayThenATime() {
        // The task goes on while the harness handles events, so the test waits for each step to
        // show before it sends keys. The result may be read only once pending.done is true.
        auto pending = testing::startViewTask(pickDateThenTime(juneMorning(), DateTimePickers(), [] { return true; }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-days")));
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("probe-when-days"));
        // The confirm button keeps its key in both steps, but at the day it reads "next", because
        // the time still follows.
        QCOMPARE(m_harness->text(QStringLiteral("probe-when-save")), l10n::t("next"));
        // Left goes from 10 June to 9 June, and Page Up from there to 9 May.
        m_harness->press(Qt::Key_Left);
        m_harness->press(Qt::Key_PageUp);
        QVERIFY(m_harness->property(QStringLiteral("probe-when-day-2024-05-09"), "cursor").toBool());
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-hour")));
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("probe-when-hour"));
        QCOMPARE(m_harness->text(QStringLiteral("probe-when-chosen-day")), formatDate(QDateTime(QDate(2024, 5, 9), QTime(12, 0))));
        QCOMPARE(m_harness->text(QStringLiteral("probe-when-hour")), QStringLiteral("09"));
        // Down takes the hour from 9 to 8; after Tab, Up takes the minute from 30 to 31. That
        // makes the 08:31 compared below.
        m_harness->press(Qt::Key_Down);
        m_harness->press(Qt::Key_Tab);
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("probe-when-minute"));
        m_harness->press(Qt::Key_Up);
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitFor([&] { return *pending.done; }));
        QCOMPARE(**pending.value, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 9), QTime(8, 31))));
        // Neither picker may be left open on the navigator once the result is there.
        QCOMPARE(m_navigator->depth(), 0);
    }

    // By pointer alone: a tapped day, the step buttons and the confirm button.
    void thePointerPicksADayThenATime() {
        auto pending = testing::startViewTask(pickDateThenTime(juneMorning(), DateTimePickers(), [] { return true; }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-days")));
        QVERIFY(m_harness->click(QStringLiteral("probe-when-previous")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-day-2024-05-20")));
        // The tap both picks the day and leads on to the time; the confirm button is not needed
        // for this step.
        QVERIFY(m_harness->click(QStringLiteral("probe-when-day-2024-05-20")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-hour-up")));
        // The arrows step from the 09:30 of the request: one up gives hour 10, one down gives
        // minute 29.
        QVERIFY(m_harness->click(QStringLiteral("probe-when-hour-up")));
        QVERIFY(m_harness->click(QStringLiteral("probe-when-minute-down")));
        QCOMPARE(m_harness->text(QStringLiteral("probe-when-hour")), QStringLiteral("10"));
        QCOMPARE(m_harness->text(QStringLiteral("probe-when-minute")), QStringLiteral("29"));
        QVERIFY(m_harness->click(QStringLiteral("probe-when-save")));
        QVERIFY(m_harness->waitFor([&] { return *pending.done; }));
        QCOMPARE(**pending.value, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 20), QTime(10, 29))));
    }

    // Escape at the day gives nothing; Escape or cancel at the time keeps the old hour
    // and minute on the chosen day; a screen gone meanwhile gives nothing.
    void dismissingEachStep_data() {
        QTest::addColumn<bool>("atTheDay");
        QTest::addColumn<bool>("byCancel");
        QTest::addColumn<bool>("screenStays");
        QTest::addColumn<std::optional<QDateTime>>("picked");
        // The 11th, because the test moves one day to the right from the 10th before it takes the
        // day. The time is the request's own 09:30, without its seconds.
        const std::optional<QDateTime> kept = QDateTime(QDate(2024, 6, 11), QTime(9, 30));
        QTest::newRow("escape at the day") << true << false << true << std::optional<QDateTime>();
        QTest::newRow("cancel at the day") << true << true << true << std::optional<QDateTime>();
        QTest::newRow("escape at the time") << false << false << true << kept;
        QTest::newRow("cancel at the time") << false << true << true << kept;
        QTest::newRow("the screen went") << false << false << false << std::optional<QDateTime>();
    }
    // Starts the pickers, goes on to the time if the row asks for it, dismisses the open step and
    // compares the result.
    void dismissingEachStep() {
        QFETCH(bool, atTheDay);
        QFETCH(bool, byCancel);
        QFETCH(bool, screenStays);
        QFETCH(std::optional<QDateTime>, picked);
        // The last argument tells the task whether the screen that asked is still there. Where it
        // answers no, a day is still picked, but the task then ends with nothing.
        auto pending = testing::startViewTask(
            pickDateThenTime(juneMorning(), DateTimePickers(), [screenStays] { return screenStays; }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-days")));
        if (!atTheDay) {
            m_harness->press(Qt::Key_Right);
            // Space takes the day under the cursor, as Enter does in the keyboard test.
            m_harness->press(Qt::Key_Space);
            if (screenStays) QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-hour")));
        }
        // With the screen gone there is no time picker to dismiss: the task finishes by itself,
        // and waiting for the hour above would fail.
        if (screenStays) {
            if (byCancel) QVERIFY(m_harness->click(QStringLiteral("probe-when-cancel")));
            else m_harness->press(Qt::Key_Escape);
        }
        QVERIFY(m_harness->waitFor([&] { return *pending.done; }));
        QCOMPARE(**pending.value, picked);
        QVERIFY(!m_harness->isShown(QStringLiteral("probe-when-hour")));
    }

    void thePickersNameTheirControls() {
        auto pending = testing::startViewTask(pickDateThenTime(juneMorning(), DateTimePickers(), [] { return true; }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-days")));
        QVERIFY_ACCESSIBLE_NAMES(m_harness->root());
        // Enter takes the day the picker opened on, so that the second step's controls can be
        // checked as well.
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitForShown(QStringLiteral("probe-when-hour")));
        QVERIFY_ACCESSIBLE_NAMES(m_harness->root());
        // Dismissing the time ends the task, and the wait sees it finish before cleanup takes the
        // window and navigator away.
        m_harness->press(Qt::Key_Escape);
        QVERIFY(m_harness->waitFor([&] { return *pending.done; }));
    }

private:
    // Lives as long as the test object, unlike the harness and navigator, which are made anew for
    // each test.
    testing::FakePlatform m_platform;
    std::unique_ptr<testing::QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
};

PELARVINDE_TEST(DateTimePickersTest)
#include "tst_datetimepickers.moc"
