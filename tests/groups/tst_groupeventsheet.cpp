// The event sheet's state against a scripted service: the place look-up waits for the
// typing to pause, pasted positions fill both fields, old events open, chosen positions
// can be taken away again, and the device's position is offered only where there is one.
#include "../api/apifixture.h"
#include "../widgets/viewtask.h"
#include "features/groups/events/groupeventsheetstate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QTest>

using namespace testing;

namespace {

// The sheet's state is given the session itself, whereas the group page's state in the other tests
// takes the function that returns it.
Session eventSheetSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

// Two hits, so that choosing the second one shows that the index is respected and not simply the
// first row taken.
const QByteArray eventSheetHits = R"({"items":[{"label":"Zeeland","latitude":51.5,"longitude":3.8},
  {"label":"Zeeland, Noord-Brabant","latitude":51.69,"longitude":5.67}]})";

} // namespace

class GroupEventSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Two edits within the pause send one look-up, for the later text; clearing the field
    // retires what is under way and hides the hits at once.
    void placeLookUpWaitsForAPause() {
        // The fixture's clock moves only when the test advances it, so the pause can be measured
        // to the millisecond; the qWait calls just let requests and answers through.
        ApiFixture f;
        f.fake.route("GET", "/meteo/geocode", FakeReply::json(200, eventSheetHits));
        GroupEventSheetState state(f.api.get(), eventSheetSession(), std::nullopt, {});
        state.setPlace(QStringLiteral("Zee"));
        f.platform.clock.advanceMs(100);
        state.setPlace(QStringLiteral("Zeeland"));
        // The state counts as looking up from the edit on, before any request has been sent.
        QVERIFY(state.geocoding());
        // One millisecond short of the pause, counted from the second edit. Had the first edit's
        // pause not been restarted, 100 ms more would have passed for it and a request would
        // already be in the log.
        f.platform.clock.advanceMs(GroupEventSheetState::geocodeDelayMs - 1);
        QTest::qWait(50);
        QCOMPARE(f.fake.count("GET", "/meteo/geocode"), 0);
        f.platform.clock.advanceMs(1);
        QTRY_COMPARE(f.fake.count("GET", "/meteo/geocode"), 1);
        QTRY_COMPARE(state.hits()->rows().size(), 2);
        // The request carries the text as it stands when the pause ends, not the "Zee" it began
        // with.
        QCOMPARE(f.fake.requests("GET", "/meteo/geocode").first().query.queryItemValue(QStringLiteral("q")),
                 QStringLiteral("Zeeland"));
        QVERIFY(!state.geocoding());

        // The sequence must rise by at least two over the next two calls, one for the edit and one
        // for the clearing. Clearing therefore counts as a step of its own and leaves the edit
        // before it out of date.
        const int before = state.geocodeSequence();
        state.setPlace(QStringLiteral("Zeeland, NL"));
        state.setPlace(QString());
        QVERIFY(state.geocodeSequence() > before + 1);
        QVERIFY(!state.geocoding());
        QVERIFY(state.hits()->rows().isEmpty());
        // Runs past the whole pause, so a look-up still pending from before the clearing would be
        // sent now. The count stays at the one request from the start.
        f.platform.clock.advanceMs(GroupEventSheetState::geocodeDelayMs + 10);
        QTest::qWait(100);
        QCOMPARE(f.fake.count("GET", "/meteo/geocode"), 1);
        QVERIFY(state.hits()->rows().isEmpty());

        // A hit chosen marks its row and fills the fields; it can be cleared again.
        state.setPlace(QStringLiteral("Zeeland"));
        f.platform.clock.advanceMs(GroupEventSheetState::geocodeDelayMs);
        QTRY_COMPARE(state.hits()->rows().size(), 2);
        // Rows count from 0, so this is the hit in Noord-Brabant, and its latitude 51.69 appears
        // in the field as 51.69000.
        state.chooseHit(1);
        QVERIFY(state.hits()->rows().at(1).value(QStringLiteral("marked")).toBool());
        QCOMPARE(state.latText(), QStringLiteral("51.69000"));
        QVERIFY(state.coordsText().contains(l10n::t("coordSourceGeocode")));
        // draftValue() gives an optional that is read directly below, and an event without a title
        // cannot be saved, so the title comes first.
        state.setTitle(QStringLiteral("Night dive"));
        QVERIFY(state.draftValue()->latitude.has_value());
        // Takes away the position, the field's text and the mark on the row, while the hits
        // themselves stay listed and can be chosen again.
        state.clearCoords();
        QVERIFY(!state.hasCoords());
        QVERIFY(state.latText().isEmpty());
        QVERIFY(!state.draftValue()->latitude.has_value());
        QVERIFY(!state.hits()->rows().at(1).value(QStringLiteral("marked")).toBool());
    }

    // A pair pasted into one field sets both and rewrites both to five decimals; numbers
    // typed into the two fields are kept as typed until each field is left.
    void typedAndPastedPositions() {
        // There is no service behind this state: reading typed positions has to work without one.
        GroupEventSheetState state(nullptr, eventSheetSession(), std::nullopt, {});
        state.editLat(QStringLiteral("52.1, 4.3"));
        QVERIFY(state.hasCoords());
        QCOMPARE(state.latText(), QStringLiteral("52.10000"));
        QCOMPARE(state.lonText(), QStringLiteral("4.30000"));
        QVERIFY(state.coordsText().contains(l10n::t("coordSourceManual")));
        state.clearCoords();
        state.editLat(QStringLiteral("52.1"));
        state.editLon(QStringLiteral("4.3"));
        QVERIFY(state.hasCoords());
        // Both numbers already count as a position although the text has not been rewritten, so
        // the cursor's field does not change under the typing.
        QCOMPARE(state.latText(), QStringLiteral("52.1"));
        // Leaving the field is what rewrites it: 52.1 becomes 52.10000.
        state.leaveLat();
        QCOMPARE(state.latText(), QStringLiteral("52.10000"));
        state.clearCoords();
        // A latitude ends at 90, so 95 gives no position. The text is left as typed, not turned
        // into 95.00000, and can still be corrected.
        state.editLat(QStringLiteral("95"));
        state.leaveLat();
        QCOMPARE(state.latText(), QStringLiteral("95"));
        QVERIFY(!state.hasCoords());
    }

    // A new event starts a week on; an event of 1970 opens. The start's day picker runs
    // from 2020 to 2100; a dismissed time keeps the hour and minute, and the seconds go.
    void startsAndOldEvents() {
        // A fixed time with seconds that are not zero, so that the checks show whether they are
        // kept or dropped.
        const QDateTime opened(QDate(2026, 3, 20), QTime(9, 41, 17), Qt::LocalTime);
        GroupEventSheetState::Screens screens;
        screens.now = [opened] { return opened; };
        {
            GroupEventSheetState fresh(nullptr, eventSheetSession(), std::nullopt, screens);
            // Seven days are 604800 seconds, which leads from 20 to 27 March. The seconds are
            // still there at this point; they go when a time is picked.
            QCOMPARE(fresh.starts(), opened.addSecs(7 * 24 * 3600));
            QVERIFY(!fresh.canSave());
            fresh.setTitle(QStringLiteral("  Wreck  "));
            // The spaces around the title are taken off in the draft.
            QCOMPARE(fresh.draftValue()->title, QStringLiteral("Wreck"));
        }
        GroupEvent old;
        // No start is set on this event, so the state has to open with whatever an unset start
        // reads as.
        old.id = QStringLiteral("e1");
        old.title = QStringLiteral("Old");
        old.latitude = 52.37;
        old.longitude = 4.89;
        QList<DatePickRequest> asked;
        // The answers of the time picker in turn: dismissed first, then half past six. There are
        // two because pickWhen() is called twice; a third call would take from an empty list.
        QList<std::optional<QTime>> times{std::nullopt, QTime(18, 30)};
        screens.pickers.date = [&asked](DatePickRequest request) -> QCoro::Task<std::optional<QDate>> {
            asked << request;
            co_return QDate(2027, 6, 1);
        };
        screens.pickers.time = [&times](TimePickRequest) -> QCoro::Task<std::optional<QTime>> {
            co_return times.takeFirst();
        };
        GroupEventSheetState state(nullptr, eventSheetSession(), old, screens);
        // The start of 1970 in UTC is still 1969 on a clock west of it, so the year may be either.
        QCOMPARE(state.starts().date().year() <= 1970, true);
        QVERIFY(!state.whenText().isEmpty());
        QCOMPARE(state.latText(), QStringLiteral("52.37000"));
        // The line under the fields has four decimals and the fields have five: 52.37 is 52.3700
        // here and 52.37000 above.
        QCOMPARE(state.coordsText(), l10n::t("chosenCoords", {{QStringLiteral("lat"), QStringLiteral("52.3700")},
                                                               {QStringLiteral("lon"), QStringLiteral("4.8900")}}));
        // The hour depends on the local time zone, so it is read from the state and not written
        // out.
        const QTime hour = state.starts().time();
        state.pickWhen();
        // The new day is taken although the time picker was dismissed after it.
        QTRY_COMPARE(state.starts().date(), QDate(2027, 6, 1));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first, QDate(2020, 1, 1));
        QCOMPARE(asked.first().last, QDate(2100, 1, 1));
        // The expected time is built from the hour and the minute alone, so seconds left over from
        // the old start would fail here.
        QCOMPARE(state.starts().time(), QTime(hour.hour(), hour.minute()));
        // The day picker answers with the same day again, so this round changes just the time.
        state.pickWhen();
        QTRY_COMPARE(state.starts().time(), QTime(18, 30));
        QCOMPARE(state.draftValue()->starts, QDateTime(QDate(2027, 6, 1), QTime(18, 30)));
    }

    // On screen: an event of 1970 opens the day picker on its first day, which goes no
    // further back; Escape there changes nothing, and Escape at the time keeps the hour.
    void anOldEventOpensThePickerOnItsFirstDay() {
        ApiFixture f;
        QmlHarness h(QSize(900, 700));
        // The sheet is opened through a real navigator in the window, so that Escape and closing
        // take the same path as in use.
        AppNavigator navigator;
        QVERIFY2(h.hostNavigator(&navigator), qPrintable(h.error()));
        GroupEvent old;
        old.id = QStringLiteral("e1");
        old.title = QStringLiteral("Old");
        old.startsAt = Instant::fromDateTime(QDateTime(QDate(1970, 5, 2), QTime(10, 15), Qt::LocalTime));
        // Starts the sheet without waiting for its result, because the test has to work in it
        // first; shown.done turns true when it ends.
        auto shown = testing::startViewTask(showGroupEventSheet(f.api.get(), eventSheetSession(), old, std::nullopt));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-when")));
        // The sheet makes its own state, so the test gets at it through the property of the item
        // on top.
        auto *state = navigator.top()->item()->property("state").value<GroupEventSheetState *>();
        QVERIFY(state);
        const QString before = h.text(QStringLiteral("group-event-when-value"));
        QCOMPARE(before, state->whenText());
        QVERIFY(h.click(QStringLiteral("group-event-when")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-when-days")));
        // The event's day, 2 May 1970, lies before the first day on offer, so the cursor starts on
        // that first day instead.
        QVERIFY(h.property(QStringLiteral("group-event-when-day-2020-01-01"), "cursor").toBool());
        QVERIFY(!h.find(QStringLiteral("group-event-when-previous"))->isEnabled());
        // One day back would be 31 December 2019, outside the range, so the cursor has to stay
        // where it is.
        h.press(Qt::Key_Left);
        QVERIFY(h.property(QStringLiteral("group-event-when-day-2020-01-01"), "cursor").toBool());
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("group-event-when-days")); }));
        // Escape closes the picker alone: the sheet stays open and the start is unchanged, though
        // the cursor had stood on another day.
        QVERIFY(h.isShown(QStringLiteral("group-event-sheet")));
        QCOMPARE(h.text(QStringLiteral("group-event-when-value")), before);

        QVERIFY(h.click(QStringLiteral("group-event-when")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-when-days")));
        // Return accepts the day under the cursor, 1 January 2020, and leads on to the time, which
        // opens on the event's own 10:15.
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("group-event-when-hour")));
        QCOMPARE(h.text(QStringLiteral("group-event-when-hour")), QStringLiteral("10"));
        QCOMPARE(h.text(QStringLiteral("group-event-when-minute")), QStringLiteral("15"));
        h.press(Qt::Key_Escape);
        // Dismissing the time does not undo the day: the start is now 1 January 2020 at 10:15.
        QVERIFY(h.waitFor([&] { return state->starts().date() == QDate(2020, 1, 1); }));
        QCOMPARE(state->starts().time(), QTime(10, 15));
        QCOMPARE(h.text(QStringLiteral("group-event-when-value")), state->whenText());
        navigator.closeAll();
        // The sheet's task must have ended before the test returns, as the navigator and the
        // window it uses are locals.
        QVERIFY(h.waitFor([&] { return *shown.done; }));
    }

    // The position button shows only where the device can give a position; a position
    // becomes the event's with its fixed label, and none changes nothing and says nothing.
    void theDevicePosition_data() {
        // The status travels as an int and is cast back to the enum when the answer is filled in.
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("status");
        QTest::newRow("no location service") << false << int(platform::Location::Status::Ok);
        QTest::newRow("a position") << true << int(platform::Location::Status::Ok);
        QTest::newRow("refused") << true << int(platform::Location::Status::Denied);
    }
    void theDevicePosition() {
        QFETCH(bool, available);
        QFETCH(int, status);
        // Set up in full before the state and the page are made, so both find the device as the
        // row describes it.
        FakePlatform fakes;
        fakes.location.available = available;
        fakes.location.answer.status = platform::Location::Status(status);
        fakes.location.answer.latitude = 52.1;
        fakes.location.answer.longitude = 4.3;
        GroupEventSheetState state(nullptr, eventSheetSession(), std::nullopt, {});
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupEventSheet"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        if (!available) {
            // A button that is merely slow to appear would also be hidden at first, so the test
            // waits before it checks. That find() succeeds shows the element exists and is hidden,
            // so a misspelt name cannot pass.
            QTest::qWait(50);
            h.settle();
            QVERIFY(h.find(QStringLiteral("group-event-gps")));
            QVERIFY(!h.isShown(QStringLiteral("group-event-gps")));
            return;
        }
        QVERIFY(h.waitForShown(QStringLiteral("group-event-gps")));
        QCOMPARE(h.text(QStringLiteral("group-event-gps")), l10n::t("diveUseGps"));
        QVERIFY(h.click(QStringLiteral("group-event-gps")));
        // One click asks the device once.
        QTRY_COMPARE(fakes.location.requests, 1);
        if (status == int(platform::Location::Status::Ok)) {
            QVERIFY(h.waitForShown(QStringLiteral("group-event-coords")));
            const QString coords = h.text(QStringLiteral("group-event-coords"));
            QVERIFY2(coords.contains(QStringLiteral("Current GPS position")) && coords.contains(l10n::t("gps")),
                     qPrintable(coords));
            // The position fills the fields in the same five decimals as a typed one.
            QCOMPARE(h.text(QStringLiteral("group-event-lat")), QStringLiteral("52.10000"));
        } else {
            // The scripted answer holds 52.1 and 4.3 here too, so the status alone must keep them
            // out of the fields.
            QTest::qWait(50);
            QVERIFY(!h.isShown(QStringLiteral("group-event-coords")));
            QVERIFY(h.text(QStringLiteral("group-event-lat")).isEmpty());
        }
        // After a position as well as after a refusal the button can be used again.
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("group-event-gps"), "enabled").toBool(); }));
    }
};

PELARVINDE_TEST(GroupEventSheetTest)
#include "tst_groupeventsheet.moc"
