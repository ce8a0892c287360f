// The surface editor's day and time picker: moved by the keyboard on the screen, typed days
// and times checked, leaving each step as its rules say, and the range it keeps to.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "data/dateformat.h"
#include "fakeplatform.h"
#include "features/trips/tripsurfaceeditorstate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/navigatorroute.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

// The slots work the picker on the real page with keys and typed text, then compare
// m_editor->when() with the day and time expected. init() builds the page anew for each slot, with
// the same starting moment, and openPicker() is the first step of them all.
class TripWhenPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_outbox = std::make_unique<OfflineEngine>();
        HttpPelarvindeApi::Options options;
        // No service is started for these tests. The slots choose a day and a time but never save
        // the moment, so no answer from this address is needed.
        options.baseUrl = QStringLiteral("http://127.0.0.1:9");
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        TripServices services;
        services.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        services.session = [session] { return session; };
        TripSurfaceOpening opening;
        opening.trip.id = QStringLiteral("t1");
        // The starting point for the expected values: 10 June 2024, 09:30. Neither hour nor minute
        // is zero, so a time that was kept can be told from one that was reset.
        opening.initialWhen = QDateTime(QDate(2024, 6, 10), QTime(9, 30));
        m_harness = std::make_unique<testing::QmlHarness>();
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY2(m_harness->hostNavigator(m_navigator.get()), qPrintable(m_harness->error()));
        // Held through a pointer so that it outlives init() and cleanup() can let it go at a
        // chosen point.
        m_shown = std::make_unique<QCoro::Task<std::optional<TripMoment>>>(showTripSurfaceEditor(services, opening));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-editor")));
        // Borrowed from the page on top, to be used only while that page is open. value() gives
        // null when the property holds another type, which the next line catches.
        m_editor = m_navigator->top()->item()->property("state").value<TripSurfaceEditorState *>();
        QVERIFY(m_editor);
    }
    void cleanup() {
        // The pages are closed first, while everything they use still exists. The window goes
        // next, then the task, the navigator, and last the api and outbox that the services point
        // to.
        if (m_navigator) m_navigator->closeAll();
        m_harness.reset();
        m_shown.reset();
        m_navigator.reset();
        m_api.reset();
        m_outbox.reset();
        m_platform.reset();
    }

    void theKeyboardPicksADayAndATime() {
        openPicker();
        QVERIFY(cursorOn(QStringLiteral("2024-06-10")));
        // Right is one day on and Down is one week on: the 10th becomes the 11th, then the 18th.
        m_harness->press(Qt::Key_Right);
        m_harness->press(Qt::Key_Down);
        QVERIFY(cursorOn(QStringLiteral("2024-06-18")));
        // PageUp goes back a month and keeps the day number, from 18 June to 18 May.
        m_harness->press(Qt::Key_PageUp);
        QVERIFY(cursorOn(QStringLiteral("2024-05-18")));
        m_harness->press(Qt::Key_Return);
        // The time step starts at the moment's own hour and minute, the hour in focus.
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-hour")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-hour")), QStringLiteral("09"));
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-surface-when-hour"));
        // Up adds an hour, 09 to 10, and Tab then moves on to the minute.
        m_harness->press(Qt::Key_Up);
        m_harness->press(Qt::Key_Tab);
        // Thirty steps bring the minute from 30 down to 00, and the remaining five go round to 59
        // and on to 55.
        for (int i = 0; i < 35; ++i) m_harness->press(Qt::Key_Down);
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-minute")), QStringLiteral("55"));
        m_harness->press(Qt::Key_Return);
        QVERIFY(pickerClosed());
        // Going round past 00 leaves the hour alone, so the result is 10:55 and not 09:55.
        QCOMPARE(m_editor->when(), QDateTime(QDate(2024, 5, 18), QTime(10, 55)));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when")), m_editor->whenText());
    }

    void aTypedDayIsCheckedAndEscapeChangesNothing() {
        openPicker();
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), QStringLiteral("x")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-date-error")), l10n::t("gearDateUnreadable"));
        // A wrong day does not lead on to the time.
        m_harness->press(Qt::Key_Return);
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-surface-when-hour")));
        selectAllIn(QStringLiteral("trip-surface-when-date"));
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), QStringLiteral("1989-12-31")));
        // The day before the first one allowed can be read but not chosen, so its message must
        // differ from the unreadable one. The exact wording is compared in
        // theRangeRunsFrom1990ToTwoWeeksAhead().
        const QString outside = m_harness->text(QStringLiteral("trip-surface-when-date-error"));
        QVERIFY(!outside.isEmpty() && outside != l10n::t("gearDateUnreadable"));
        selectAllIn(QStringLiteral("trip-surface-when-date"));
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), QStringLiteral("2023-02-03")));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-surface-when-date-error")));
        // A readable typed day also moves the calendar, here from June 2024 to February 2023.
        QVERIFY(cursorOn(QStringLiteral("2023-02-03")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(pickerClosed());
        // The cursor stood on 3 February 2023, yet the moment keeps its old day: a typed day
        // counts only once it is confirmed.
        QCOMPARE(m_editor->when(), QDateTime(QDate(2024, 6, 10), QTime(9, 30)));
        // The page stays: Escape closed the picker only.
        QVERIFY(m_harness->isShown(QStringLiteral("trip-surface-editor")));
    }

    void leavingTheTimeKeepsTheOldHourOnTheChosenDay() {
        openPicker();
        m_harness->press(Qt::Key_Left);
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-hour")));
        selectAllIn(QStringLiteral("trip-surface-when-hour"));
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-hour"), QStringLiteral("25")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-time-error")), l10n::t("timeUnreadable"));
        m_harness->press(Qt::Key_Return);
        // Return does not get past an hour of 25; the step stays open with its error.
        QVERIFY(m_harness->isShown(QStringLiteral("trip-surface-when-hour")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(pickerClosed());
        // Escape means something else here than in the day step. The day was already taken with
        // Return, so 9 June stays, and the unreadable hour gives way to the old 09:30.
        QCOMPARE(m_editor->when(), QDateTime(QDate(2024, 6, 9), QTime(9, 30)));
    }

    // The days on offer run from 1 January 1990 to two weeks from today, whatever the
    // moment's own day.
    void theRangeRunsFrom1990ToTwoWeeksAhead() {
        const QDate last = QDate::currentDate().addDays(14);
        openPicker();
        const QString outside = l10n::t("gearDateOutOfRange", {{QStringLiteral("first"), formatDate(QDateTime(QDate(1990, 1, 1), QTime(12, 0)))},
                                                              {QStringLiteral("last"), formatDate(QDateTime(last, QTime(12, 0)))}});
        selectAllIn(QStringLiteral("trip-surface-when-date"));
        // One day past the end. If today were 10 June, the 24th would be the last day on offer and
        // the 25th, typed here, would be refused.
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), last.addDays(1).toString(Qt::ISODate)));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-date-error")), outside);
        QVERIFY(!m_harness->find(QStringLiteral("trip-surface-when-save"))->isEnabled());
        selectAllIn(QStringLiteral("trip-surface-when-date"));
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), last.toString(Qt::ISODate)));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-surface-when-date-error")));
        QVERIFY(cursorOn(last.toString(Qt::ISODate)));
        // The arrows stop at the last day, and no later day can be tapped.
        m_harness->find(QStringLiteral("trip-surface-when-days"))->forceActiveFocus();
        m_harness->press(Qt::Key_Right);
        // A month further would leave the range, so the cursor stays where it is.
        m_harness->press(Qt::Key_PageDown);
        QVERIFY(cursorOn(last.toString(Qt::ISODate)));
        QVERIFY(!m_harness->find(QStringLiteral("trip-surface-when-next"))->isEnabled());
        const QString later = QStringLiteral("trip-surface-when-day-") + last.addDays(1).toString(Qt::ISODate);
        // Whether the following day is on the screen depends on where today falls in its month, so
        // it is clicked only if it is there. The click must not lead on to the time.
        if (m_harness->isShown(later)) {
            QVERIFY(m_harness->click(later));
            QVERIFY(!m_harness->isShown(QStringLiteral("trip-surface-when-hour")));
        }
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-hour")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-chosen-day")), formatDate(QDateTime(last, QTime(12, 0))));
        m_harness->press(Qt::Key_Return);
        QVERIFY(pickerClosed());
        QCOMPARE(m_editor->when(), QDateTime(last, QTime(9, 30)));
    }

private:
    void openPicker() {
        QVERIFY(m_harness->click(QStringLiteral("trip-surface-when")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-days")));
        // With the focus on the days from the start, a slot can send arrow keys straight after
        // opening.
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-surface-when-days"));
    }
    bool pickerClosed() {
        return m_harness->waitFor([&] {
            // The days and the hour belong to two steps. Looking for just one of them would take a
            // change of step for a closed picker.
            return !m_harness->isShown(QStringLiteral("trip-surface-when-days")) &&
                   !m_harness->isShown(QStringLiteral("trip-surface-when-hour"));
        });
    }
    bool cursorOn(const QString &iso) const {
        // Each day has its own key ending in its ISO date, such as
        // trip-surface-when-day-2024-06-18, and the cursor is read from that item.
        return m_harness->property(QStringLiteral("trip-surface-when-day-") + iso, "cursor").toBool();
    }
    void selectAllIn(const QString &key) {
        // Typing then replaces the old text instead of adding to it. The field has to be on the
        // page already, as the result of find() is used unchecked.
        m_harness->find(key)->forceActiveFocus();
        m_harness->press(Qt::Key_A, Qt::ControlModifier);
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<testing::QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<std::optional<TripMoment>>> m_shown;
    TripSurfaceEditorState *m_editor = nullptr;
};

PELARVINDE_TEST(TripWhenPickerTest)
#include "tst_tripwhenpicker.moc"
