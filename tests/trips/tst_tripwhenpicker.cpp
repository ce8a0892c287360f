// The surface editor's day and time picker: moved by the keyboard on the screen, typed days
// and times checked, leaving each step as its rules say, and the range it keeps to.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "features/trips/tripsurfaceeditorstate.h"
#include "features/trips/tripwhenpicker.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/navigatorroute.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

class TripWhenPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_outbox = std::make_unique<OfflineEngine>();
        HttpPelarvindeApi::Options options;
        options.baseUrl = QStringLiteral("http://127.0.0.1:9");
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        TripServices services;
        services.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        services.session = [session] { return session; };
        TripSurfaceOpening opening;
        opening.trip.id = QStringLiteral("t1");
        opening.initialWhen = QDateTime(QDate(2024, 6, 10), QTime(9, 30));
        m_editor = std::make_unique<TripSurfaceEditorState>(services, opening, TripSurfaceHooks());
        m_editor->start();
        m_harness = std::make_unique<testing::QmlHarness>();
        QVERIFY2(m_harness->load(QStringLiteral("TripSurfaceEditorPage"),
                                 {{QStringLiteral("state"), QVariant::fromValue(m_editor.get())}}),
                 qPrintable(m_harness->error()));
    }
    void cleanup() {
        m_harness.reset();
        m_editor.reset();
        m_api.reset();
        m_outbox.reset();
        m_platform.reset();
    }

    void theKeyboardPicksADayAndATime() {
        openPicker();
        QVERIFY(cursorOn(QStringLiteral("2024-06-10")));
        m_harness->press(Qt::Key_Right);
        m_harness->press(Qt::Key_Down);
        QVERIFY(cursorOn(QStringLiteral("2024-06-18")));
        m_harness->press(Qt::Key_PageUp);
        QVERIFY(cursorOn(QStringLiteral("2024-05-18")));
        m_harness->press(Qt::Key_Return);
        // The time step starts at the moment's own hour and minute, the hour in focus.
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-hour")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-hour")), QStringLiteral("09"));
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-surface-when-hour"));
        m_harness->press(Qt::Key_Up);
        m_harness->press(Qt::Key_Tab);
        for (int i = 0; i < 35; ++i) m_harness->press(Qt::Key_Down);
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-minute")), QStringLiteral("55"));
        m_harness->press(Qt::Key_Return);
        QVERIFY(pickerClosed());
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
        const QString outside = m_harness->text(QStringLiteral("trip-surface-when-date-error"));
        QVERIFY(!outside.isEmpty() && outside != l10n::t("gearDateUnreadable"));
        selectAllIn(QStringLiteral("trip-surface-when-date"));
        QVERIFY(m_harness->type(QStringLiteral("trip-surface-when-date"), QStringLiteral("2023-02-03")));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-surface-when-date-error")));
        QVERIFY(cursorOn(QStringLiteral("2023-02-03")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(pickerClosed());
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
        QCOMPARE(m_harness->text(QStringLiteral("trip-surface-when-time-error")), l10n::t("tripTimeUnreadable"));
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->isShown(QStringLiteral("trip-surface-when-hour")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(pickerClosed());
        QCOMPARE(m_editor->when(), QDateTime(QDate(2024, 6, 9), QTime(9, 30)));
    }

    void theRangeRunsFrom1990ToTwoWeeksAhead_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("cursor");
        QTest::newRow("older than 1990 opens at its first day") << QDate(1985, 3, 1) << 0 << QDate(1990, 1, 1);
        QTest::newRow("far ahead opens at the last day") << QDate(2030, 1, 1) << 0 << QDate(2024, 6, 15);
        QTest::newRow("no step past the last day") << QDate(2024, 6, 10) << 30 << QDate(2024, 6, 15);
        QTest::newRow("no step before the first day") << QDate(1990, 1, 3) << -7 << QDate(1990, 1, 1);
    }
    void theRangeRunsFrom1990ToTwoWeeksAhead() {
        QFETCH(QDate, start);
        QFETCH(int, days);
        QFETCH(QDate, cursor);
        TripWhenPicker picker([] { return QDate(2024, 6, 1); });
        picker.openAt(QDateTime(start, QTime(8, 0)));
        picker.moveDays(days);
        QCOMPARE(picker.cursor(), cursor);
        QCOMPARE(picker.canNextMonth(), picker.cursor() < QDate(2024, 6, 1));
        QCOMPARE(picker.canPreviousMonth(), picker.cursor() >= QDate(1990, 2, 1));
        // A day outside the range cannot be tapped either.
        picker.typeDate(QStringLiteral("2024-06-16"));
        QVERIFY(!picker.dateError().isEmpty());
        picker.chooseDate();
        QVERIFY(!picker.choosingTime());
    }

private:
    void openPicker() {
        QVERIFY(m_harness->click(QStringLiteral("trip-surface-when")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-surface-when-days")));
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-surface-when-days"));
    }
    bool pickerClosed() {
        return m_harness->waitFor([&] {
            return !m_harness->isShown(QStringLiteral("trip-surface-when-days")) &&
                   !m_harness->isShown(QStringLiteral("trip-surface-when-hour"));
        });
    }
    bool cursorOn(const QString &iso) const {
        return m_harness->property(QStringLiteral("trip-surface-when-day-") + iso, "cursor").toBool();
    }
    void selectAllIn(const QString &key) {
        m_harness->find(key)->forceActiveFocus();
        m_harness->press(Qt::Key_A, Qt::ControlModifier);
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<TripSurfaceEditorState> m_editor;
    std::unique_ptr<testing::QmlHarness> m_harness;
};

PELARVINDE_TEST(TripWhenPickerTest)
#include "tst_tripwhenpicker.moc"
