/*
 * Drives the dive editor's page in a test window against a fake service and compares what is
 * shown, focused and announced with the state behind it and the requests sent. A test sets its
 * fake routes, builds a page state from pageServices(), loads the QML page with that state and,
 * where data from the service matters, calls scheduleHydration() and waits for loading to end.
 * Input then goes through clicks and keys or straight through the state's setters. Replies are
 * asynchronous, so their effects are polled for, while effects that must be immediate are compared
 * at once.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "savecheck.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <nlohmann/json.hpp>

using testing::QmlHarness;
using testing::FakeReply;
using testing::SheetFixture;

namespace {

// The services point into the fixture, so the fixture has to outlive the state built from them.
// The session is the exception: it is copied here, and a change to f.session after this call does
// not reach the editor.
DiveEditorServices pageServices(SheetFixture &f) {
    DiveEditorServices s;
    s.api = f.api.get();
    s.engine = &f.outbox;
    s.clock = &f.platform.clock;
    const Session session = f.session;
    s.session = [session] { return session; };
    return s;
}

} // namespace

// The editor's page as the user meets it: its layout by level and its keyboard use.
class TestNewDivePage : public QObject {
    Q_OBJECT
private slots:
    // No hydration is scheduled, so this is the page as it stands before any answer from the
    // service: the place is there at the starting level, the conditions come with "advanced".
    void newDiveShowsItsSlotsByLevel() {
        SheetFixture f;
        // State before harness, here and in the other tests: locals are destroyed in reverse
        // order, so the page goes before the state it is bound to.
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 700));
        QQuickItem *page = harness.load(QStringLiteral("NewDivePage"),
                                        {{QStringLiteral("state"), QVariant::fromValue(&state)}});
        QVERIFY2(page, qPrintable(harness.error()));
        QVERIFY(harness.find(QStringLiteral("new-dive-page")));
        const auto visible = [&](const char *key) {
            return harness.property(QString::fromLatin1(key), "visible").toBool();
        };
        QVERIFY(visible("dive-slot-place"));
        QVERIFY(!visible("dive-slot-conditions"));
        state.chooseLogLevel(QStringLiteral("advanced"));
        // Lets the page take over the new level before its items are asked; the name check below
        // then covers the fields of "advanced" as well.
        harness.settle();
        QVERIFY(visible("dive-slot-conditions"));
        // Every field and button of the form is named by its visible text.
        const QStringList unnamed = harness.inaccessibleItems();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // The account's default level comes late: a new dive takes it unless the diver picked
    // a level meanwhile, whichever level that was.
    void aPickedLevelOutlastsTheLateDefault_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("shown");
        // The service's "professional" is the level whose button is called explorer on the page.
        QTest::newRow("nothing picked") << QString() << QStringLiteral("dive-level-explorer");
        QTest::newRow("advanced picked") << QStringLiteral("dive-level-advanced") << QStringLiteral("dive-level-advanced");
        // Basic is already selected when it is clicked, so the pick changes nothing to be seen; it
        // must still count as the diver's choice and hold against the late default.
        QTest::newRow("basic kept") << QStringLiteral("dive-level-basic") << QStringLiteral("dive-level-basic");
    }
    void aPickedLevelOutlastsTheLateDefault() {
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        SheetFixture f;
        // The gate holds back the profile's answer until open() is called, which makes "late" a
        // matter of order and not of timing.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply late = FakeReply::json(200, "{\"default_log_level\":\"professional\"}");
        late.gate = gate;
        f.fake.route("GET", "/me/profile", late);
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, "{}"));
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(1400, 900));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        // The request has to be under way before the pick, otherwise the test would not show a
        // choice made between question and answer.
        QTRY_COMPARE(f.fake.count("GET", "/me/profile"), 1);
        const auto selected = [&](const QString &key) { return harness.property(key, "selected").toBool(); };
        QVERIFY(selected(QStringLiteral("dive-level-basic")));
        if (!picked.isEmpty()) QVERIFY(harness.click(picked));
        gate->open();
        // Without a pick the default has to arrive, so polling is enough. With a pick the right
        // level is selected from the start, and a poll would succeed before the late answer had
        // any chance to replace it.
        if (picked.isEmpty()) {
            QTRY_VERIFY(selected(shown));
            return;
        }
        // The default would have shown within this wait, as it does without a pick.
        QTest::qWait(1'000);
        QVERIFY(selected(shown));
        QVERIFY(!selected(QStringLiteral("dive-level-explorer")));
    }

    // The level and the privacy are heard as radio buttons, the chosen one checked; a choice
    // by keyboard moves the check, and a press on the chosen one keeps it.
    void levelAndPrivacyTellWhichIsChosen() {
        SheetFixture f;
        // An empty profile names no default level, so the page stays at basic, which the first
        // checks below rely on.
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{}"));
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(1400, 900));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        harness.settle();
        // Accessibility support is a switch for the whole process, so it is turned off again at
        // the end of the test.
        QAccessible::setActive(true);
        // Gives 1 for checked and 0 for unchecked, but -1 when the item has no accessible
        // interface, is no radio button or is not checkable. An item that is announced wrongly
        // therefore cannot pass for an unchecked one.
        const auto checked = [&](const char *key) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(harness.find(QLatin1String(key)));
            if (!face || face->role() != QAccessible::RadioButton || !face->state().checkable) return -1;
            return face->state().checked ? 1 : 0;
        };
        QCOMPARE(checked("dive-level-basic"), 1);
        QCOMPARE(checked("dive-level-advanced"), 0);
        QCOMPARE(checked("dive-level-explorer"), 0);
        harness.find(QStringLiteral("dive-level-advanced"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Space);
        harness.settle();
        QCOMPARE(checked("dive-level-advanced"), 1);
        QCOMPARE(checked("dive-level-basic"), 0);
        // The focus is still on "advanced", which is already chosen: the key must not switch it
        // off, as it would a plain toggle.
        harness.press(Qt::Key_Return);
        harness.settle();
        QCOMPARE(checked("dive-level-advanced"), 1);

        QVERIFY(harness.waitForShown(QStringLiteral("privacy-buddies")));
        // With one choice checked and the other two unchecked the sum is 1 + 0 + 0; which of them
        // is the preset one does not matter here.
        const int before = checked("privacy-private") + checked("privacy-buddies") + checked("privacy-community");
        QCOMPARE(before, 1);
        // Community is chosen because it opens no question, while buddies asks first when no buddy
        // is linked.
        harness.find(QStringLiteral("privacy-community"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Space);
        harness.settle();
        QCOMPARE(checked("privacy-community"), 1);
        QCOMPARE(checked("privacy-private") + checked("privacy-buddies"), 0);
        QAccessible::setActive(false);
    }

    // A listed dive whose detail the service does not give (out of reach, or failing): the
    // form shows the row's values and says so, the diver changes them, and the save keeps
    // only what was changed in the outbox, which the service gets once it answers. A refused
    // session is told as a load that failed, with nothing to save.
    void aListedDiveTheServiceDoesNotGiveIsChangedFromItsRow_data() {
        // Status 0 is no HTTP status; it stands for a service that cannot be reached at all, and
        // the test then sets no route for the dive.
        QTest::addColumn<int>("status"); // 0: out of reach
        QTest::addColumn<bool>("fromRow");
        QTest::newRow("out of reach") << 0 << true;
        QTest::newRow("failing") << 503 << true;
        // With 401 the row's values are not offered although they are at hand: the page shows the
        // failed load and its save button is disabled.
        QTest::newRow("session refused") << 401 << false;
    }
    void aListedDiveTheServiceDoesNotGiveIsChangedFromItsRow() {
        QFETCH(int, status);
        QFETCH(bool, fromRow);
        SheetFixture f;
        // The client holds the token, so that the outbox sends what the editor queues.
        f.fake.route("POST", "/auth/login",
                     FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                          "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(f.api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        // This comes after the login, which itself needs the service to answer.
        if (status == 0)
            f.fake.setReachable(false);
        else
            f.fake.route("GET", "/dives/d1", FakeReply::json(status, "{\"detail\":\"no\"}"));
        DiveListItem row;
        row.id = QStringLiteral("d1");
        // These milliseconds are 2024-07-03T09:46:40Z, and 38 * 60 is 2280 seconds; the PATCH
        // reply further down repeats both, so it describes the same dive.
        row.startedAt = Instant::fromMsecs(1'720'000'000'000);
        row.number = 3;
        row.maxDepthM = 16.0;
        row.durationS = 38 * 60;
        row.siteId = QStringLiteral("s1");
        row.siteName = QStringLiteral("Lighthouse Wall");
        row.notes = QStringLiteral("Calm");
        NewDivePageOptions options;
        // The id makes this an existing dive whose detail is asked for; the seed is the list's
        // row, from which the form is filled when that detail does not come.
        options.existingDiveId = row.id;
        options.seed = row;
        NewDivePageState state(pageServices(f), options);
        QmlHarness harness(QSize(1400, 900));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        // Loading ends for a failed read too, so this wait covers all three rows; what the page
        // then shows is told apart below.
        QVERIFY(harness.waitFor([&] { return !state.loading(); }, 30'000));
        harness.settle();
        QCOMPARE(harness.isShown(QStringLiteral("dive-offline-copy")), fromRow);
        QCOMPARE(harness.isShown(QStringLiteral("dive-load-failed")), !fromRow);
        QCOMPARE(harness.property(QStringLiteral("dive-save"), "enabled").toBool(), fromRow);
        // A refused session has no form to change, so the rest is for the two rows with a copy to
        // edit.
        if (!fromRow) return;
        QCOMPARE(harness.text(QStringLiteral("dive-depth")), QStringLiteral("16.0"));

        // The notice has two texts: this one while the row's values are untouched, and another,
        // checked below, once the diver has changed something.
        QVERIFY(testing::shownTextUnder(harness.find(QStringLiteral("dive-offline-copy")))
                    .contains(UiCopy::t(QStringLiteral("diveListCopyBody"))));
        harness.find(QStringLiteral("dive-depth"))->forceActiveFocus();
        // Selects the present "16.0", so that the typed depth replaces it instead of being added
        // to it.
        harness.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(harness.type(QStringLiteral("dive-depth"), QStringLiteral("17.5")));
        harness.settle();
        QCOMPARE(state.depth(), QStringLiteral("17.5"));
        QVERIFY(harness.isShown(QStringLiteral("dive-offline-copy")));
        QVERIFY(testing::shownTextUnder(harness.find(QStringLiteral("dive-offline-copy")))
                    .contains(UiCopy::t(QStringLiteral("diveListCopyEdited"))));
        // In the "failing" row the service could be reached until now. Cutting it off here puts
        // both rows in the same place: the save still returns an id, and the change waits as one
        // entry in the outbox.
        f.fake.setReachable(false);
        auto saving = state.save();
        QVERIFY(testing::await(std::move(saving)).has_value());
        QCOMPARE(f.outbox.pendingCount(), 1);

        // The route is set before the service can be reached again, so that the queued change
        // finds its answer as soon as it is sent.
        f.fake.route("PATCH", "/dives/d1",
                     FakeReply::json(200, "{\"id\":\"d1\",\"started_at\":\"2024-07-03T09:46:40Z\",\"number\":3,"
                                          "\"max_depth_m\":17.5,\"duration_s\":2280,\"log_level\":\"basic\","
                                          "\"visibility\":\"private\"}"));
        f.fake.setReachable(true);
        testing::await(f.api->flushOffline());
        const QList<testing::FakeRequest> sent = f.fake.requests("PATCH", "/dives/d1");
        QCOMPARE(sent.size(), 1);
        const nlohmann::ordered_json body = nlohmann::ordered_json::parse(sent.first().body.toStdString());
        // The whole body is compared, not just the depth. A start time, number, duration, site or
        // notes taken from the row would make it differ, and the list's possibly outdated values
        // would overwrite those of the service.
        QVERIFY2(body == nlohmann::ordered_json::parse(R"({"max_depth_m":17.5})"), body.dump().c_str());
    }

    // A heart shows at once on a shown dive; the service's answer settles it (and the
    // opener hears the count), a refusal takes it back.
    void heartShowsAtOnceAndFollowsTheService_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QVariantList>("told");
        // The service's count is 5 and not the 3 shown at first, so the row tells an adopted
        // answer from a count merely raised by one.
        QTest::newRow("accepted") << 200 << QStringLiteral("\u2665 5") << QVariantList{qint64(5), true};
        // After a refusal the old count of 2 and the open heart are back, and onHeart is not
        // called, so the list stays empty.
        QTest::newRow("refused") << 500 << QStringLiteral("\u2661 2") << QVariantList{};
    }
    void heartShowsAtOnceAndFollowsTheService() {
        QFETCH(int, status);
        QFETCH(QString, settled);
        QFETCH(QVariantList, told);
        SheetFixture f;
        f.fake.route("GET", "/dives/d1",
                     FakeReply::json(200, "{\"id\":\"d1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":3,"
                                          "\"log_level\":\"basic\",\"visibility\":\"community\","
                                          "\"heart_count\":2,\"hearted\":false}"));
        FakeReply answer = status == 200 ? FakeReply::json(200, "{\"heart_count\":5,\"hearted\":true}")
                                         : FakeReply::empty(status);
        // The delay of 300 ms leaves time to see the heart before the service has answered; with
        // an immediate reply the provisional count could be gone already.
        f.fake.route("PUT", "/dives/d1/heart", answer.after(300));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        options.readOnly = true;
        QVariantList heard;
        // Records the last call only. The variable is captured by reference and is declared before
        // the state, so it is still there whenever the state calls back.
        options.onHeart = [&heard](qint64 count, bool hearted) { heard = {count, hearted}; };
        NewDivePageState state(pageServices(f), options);
        QmlHarness harness(QSize(900, 700));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        const QString heart = QStringLiteral("view-dive-heart");
        QTRY_COMPARE(harness.text(heart), QStringLiteral("\u2661 2"));
        // The heart has to be enabled before it is clicked, or the click would have no effect.
        QTRY_VERIFY(harness.property(heart, "enabled").toBool());
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
        QVERIFY(harness.click(heart));
        // Compared without waiting, since the point is that 2 becomes 3 before any answer; the
        // next line then waits for the settled value.
        QCOMPARE(harness.text(heart), QStringLiteral("\u2665 3"));
        QTRY_COMPARE(harness.text(heart), settled);
        QCOMPARE(heard, told);
    }

    // Keyboard alone: Tab walks the fields in order, typing reaches the state, Enter in a
    // field saves (here the who-dived question opens, focused), Escape dismisses it.
    void keyboardReachesFieldsAndDialogs() {
        // With site, depth and duration filled in by keyboard the save has no missing field to
        // report, so the question about who dived is the one that opens.
        SheetFixture f;
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 700));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"),
                              {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading());
        QVERIFY(harness.type(QStringLiteral("dive-site"), QStringLiteral("Reef")));
        QVERIFY(harness.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QCOMPARE(state.depth(), QStringLiteral("18"));
        // The focus is still in the depth field after typing, so one Tab must lead to the
        // duration, and the digits that follow go to whatever has the focus.
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-duration"));
        harness.press(Qt::Key_4);
        harness.press(Qt::Key_0);
        QCOMPARE(state.minutes(), QStringLiteral("40"));
        harness.press(Qt::Key_Return);
        QTRY_COMPARE(openCheck(state), QStringLiteral("dive-who-check"));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-who-solo")));
        // The focus must have moved into the dialog; if it stayed in the form, keyboard users
        // could not answer.
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-who-solo"));
        const QStringList unnamed = harness.inaccessibleItems();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
        harness.press(Qt::Key_Escape);
        // Dismissing the question ends the save as well: no check is open, saving() is false and
        // no dive was posted.
        QTRY_COMPARE(openCheck(state), QString());
        QVERIFY(!state.saving());
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    // The tip to mark the dive repetitive follows a dive that ended an hour before; it is
    // for a dive being logged, and applying it fills the surface interval.
    void repetitiveTipOnlyForANewDive_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("new dive") << false;
        QTest::newRow("stored dive") << true;
    }
    void repetitiveTipOnlyForANewDive() {
        QFETCH(bool, stored);
        SheetFixture f;
        // The previous dive's end is worked out from the start time in the request, one hour
        // before it, so the interval stays 60 minutes whatever start the editor asks about. The LL
        // suffix matters: 3600 * 1000000 microseconds do not fit in 32 bits.
        f.fake.route("GET", "/dives/preview", [](const testing::FakeRequest &request) {
            const auto at = Instant::parseIso(
                request.query.queryItemValue(QStringLiteral("started_at"), QUrl::FullyDecoded));
            const QString ended = at ? at->addMicros(-3600LL * 1000000).toIsoUtc() : QString();
            return FakeReply::json(200, QStringLiteral("{\"number\":4,\"day_index\":2,\"day_total\":2,"
                                                       "\"previous_ended_at\":\"%1\"}")
                                            .arg(ended)
                                            .toUtf8());
        });
        f.fake.route("GET", "/dives/d1",
                     FakeReply::json(200, "{\"id\":\"d1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":3,"
                                          "\"log_level\":\"basic\",\"visibility\":\"private\"}"));
        NewDivePageOptions options;
        // Both rows get the same preview, so the stored dive has the same hour before it, and
        // being stored is what makes the difference.
        if (stored) options.existingDiveId = QStringLiteral("d1");
        NewDivePageState state(pageServices(f), options);
        QmlHarness harness(QSize(900, 1400));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        // The tip depends on the preview, so its absence for a stored dive means something only
        // once the preview has arrived.
        QTRY_VERIFY(!state.loading() && state.previewLoaded());
        QTRY_VERIFY(harness.property(QStringLiteral("dive-repetitive"), "enabled").toBool());
        harness.settle();
        if (stored) {
            QVERIFY(!harness.isShown(QStringLiteral("dive-repetitive-tip")));
            QVERIFY(!harness.property(QStringLiteral("dive-repetitive"), "checked").toBool());
            return;
        }
        QVERIFY(harness.isShown(QStringLiteral("dive-repetitive-tip")));
        QVERIFY(harness.click(QStringLiteral("dive-repetitive-tip-apply")));
        QTRY_VERIFY(!harness.isShown(QStringLiteral("dive-repetitive-tip")));
        QVERIFY(harness.property(QStringLiteral("dive-repetitive"), "checked").toBool());
        // The hour between the end in the preview and the start of this dive, in minutes.
        QCOMPARE(harness.text(QStringLiteral("dive-si")), QStringLiteral("60"));
    }

    // "Buddies" without a linked buddy asks first; the dive becomes visible to buddies
    // whatever the answer, and after the buddies sheet the links are asked for again.
    void buddiesVisibilityAsksWithoutLinkedBuddies_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<QString>("hint");
        // The hint tells whether the links were read again: after "later" the dive still has no
        // buddy to be shown to, after the sheet the newly accepted link counts.
        QTest::newRow("later") << "privacy-buddies-later" << 0 << l10n::t("noLinkHidden");
        QTest::newRow("open buddies, a link accepted meanwhile")
            << "privacy-buddies-open" << 1 << l10n::t("visibleLinkedBuddies");
    }
    void buddiesVisibilityAsksWithoutLinkedBuddies() {
        QFETCH(QString, answer);
        QFETCH(int, sheets);
        QFETCH(QString, hint);
        SheetFixture f;
        // The first request for links finds none, the second finds an accepted one, as if the
        // buddy had agreed while the sheet was open.
        f.fake.routeSequence("GET", "/buddy-links",
                             {FakeReply::json(200, "[]"),
                              FakeReply::json(200, "[{\"id\":\"l1\",\"status\":\"accepted\","
                                                   "\"peer_user_id\":\"u2\",\"peer_display_name\":\"Bo\"}]")});
        DiveEditorServices services = pageServices(f);
        int opened = 0;
        // Stands in for the buddies sheet: it counts the call and finishes at once, which to the
        // editor is a sheet that was opened and closed. The co_return is what makes the lambda a
        // coroutine.
        services.openBuddies = [&opened]() -> QCoro::Task<> {
            ++opened;
            co_return;
        };
        NewDivePageState state(services, NewDivePageOptions{});
        QmlHarness harness(QSize(900, 3000));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        // The lists are waited for too, so that the first, empty answer about links is in before
        // "buddies" is clicked.
        QTRY_VERIFY(!state.loading() && !state.listsLoading());
        QVERIFY(harness.click(QStringLiteral("privacy-buddies")));
        QVERIFY(harness.waitForShown(QStringLiteral("privacy-buddies-prompt")));
        QCOMPARE(harness.text(QStringLiteral("privacy-buddies-prompt-body")),
                 l10n::t("buddyVisAfterLink") + QLatin1Char(' ') + l10n::t("diveHiddenUntilAccept") +
                     QLatin1Char(' ') + l10n::t("inviteSomeoneNow"));
        // While the question is open the choice is not yet made; both answers make it, as the
        // lines below check.
        QVERIFY(!harness.property(QStringLiteral("privacy-buddies"), "selected").toBool());
        QVERIFY(harness.click(answer));
        QTRY_VERIFY(harness.property(QStringLiteral("privacy-buddies"), "selected").toBool());
        QVERIFY(!harness.isShown(QStringLiteral("privacy-buddies-prompt")));
        QTRY_COMPARE(harness.text(QStringLiteral("dive-save-hint")), hint);
        QCOMPARE(opened, sheets);
        // One request from loading the page and one more after each opened sheet: 1 + 0 for
        // "later", 1 + 1 for the other row.
        QCOMPARE(f.fake.count("GET", "/buddy-links"), 1 + sheets);

        // With a linked buddy, or back to another choice, nothing is asked.
        QVERIFY(harness.click(QStringLiteral("privacy-community")));
        QTRY_VERIFY(harness.property(QStringLiteral("privacy-community"), "selected").toBool());
        QVERIFY(!harness.isShown(QStringLiteral("privacy-buddies-prompt")));
    }

    // A catalogue site's notes fill empty notes (at most 800 characters) and are otherwise
    // offered by a chip that adds them after the diver's own words and a blank line.
    void catalogueNotesFillOrAreOffered_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("catalogue");
        // The reply puts a blank on each side of the notes. Trimmed first and cut to 800
        // afterwards they give 800 letters; cut first, the leading blank would take one place and
        // leave 799.
        QTest::newRow("empty notes, long catalogue notes") << QString() << QString(1000, QLatin1Char('x'));
        // The blanks around the diver's words are there to show when they are trimmed: not while
        // the chip is merely offered, only once it is applied.
        QTest::newRow("own words first") << QStringLiteral("  Own words  ") << QStringLiteral("Sandy slope.");
    }
    void catalogueNotesFillOrAreOffered() {
        QFETCH(QString, own);
        QFETCH(QString, catalogue);
        SheetFixture f;
        f.fake.route("GET", "/sites/s1",
                     FakeReply::json(200, QStringLiteral(R"({"id":"s1","name":"Salt Pier","source":"catalog",
                         "catalog":{"source":"marlofeen","notes":" %1 "}})")
                                              .arg(catalogue)
                                              .toUtf8()));
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 3000));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading());
        // The notes field is reached at level "advanced", so the level is raised before anything
        // is typed into it.
        QVERIFY(harness.click(QStringLiteral("dive-level-advanced")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-notes")));
        if (!own.isEmpty()) QVERIFY(harness.type(QStringLiteral("dive-notes"), own));
        NamedEntity site;
        site.id = QStringLiteral("s1");
        site.name = QStringLiteral("Salt Pier");
        site.source = QStringLiteral("catalog");
        // The site is chosen through the state and not through a search; the catalogue notes then
        // come with the site's detail, which is why the checks below wait.
        state.place()->chooseSite(site);
        const QString offered = catalogue.left(800);
        if (own.isEmpty()) {
            QTRY_COMPARE(harness.text(QStringLiteral("dive-notes")), offered);
            QVERIFY(!harness.isShown(QStringLiteral("dive-marlofeen-note")));
            return;
        }
        QVERIFY(harness.waitForShown(QStringLiteral("dive-marlofeen-note")));
        // An offer alone must leave the diver's text as typed, outer blanks included.
        QCOMPARE(harness.text(QStringLiteral("dive-notes")), own);
        QVERIFY(harness.click(QStringLiteral("dive-marlofeen-note")));
        // "  Own words  " becomes "Own words", followed by an empty line and "Sandy slope.".
        QTRY_COMPARE(harness.text(QStringLiteral("dive-notes")), own.trimmed() + QStringLiteral("\n\n") + offered);
        QVERIFY(!harness.isShown(QStringLiteral("dive-marlofeen-note")));
        // Cutting into the added notes offers them again.
        state.setNotes(state.notes().chopped(3));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-marlofeen-note")));
    }

    // At "basic" the operator is picked under the place, and only with the operators
    // directory; at the other levels it has its own group with the price.
    void operatorAtBasicOnlyWithTheDirectory_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("directory") << true;
        QTest::newRow("no directory") << false;
    }
    void operatorAtBasicOnlyWithTheDirectory() {
        QFETCH(bool, directory);
        SheetFixture f;
        // Has to be set before pageServices() copies the session; later the editor would not see
        // it.
        f.session.operatorsDirectory = directory;
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 3000));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading());
        harness.settle();
        QCOMPARE(harness.isShown(QStringLiteral("dive-operator")), directory);
        QCOMPARE(harness.isShown(QStringLiteral("dive-nearby-schools-hint")), directory);
        // The price belongs to the operator's own group, so it is hidden at basic with and without
        // the directory.
        QVERIFY(!harness.isShown(QStringLiteral("dive-price")));
        if (directory) {
            QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Reef")));
            QTRY_COMPARE(state.catalog()->operatorQuery(), QStringLiteral("Reef"));
        }
        QVERIFY(harness.click(QStringLiteral("dive-level-advanced")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-price")));
        QVERIFY(harness.isShown(QStringLiteral("dive-operator")));
        // The operator's field is in another place now, but the query typed at basic is kept;
        // without the directory nothing could be typed there, so it is empty.
        QCOMPARE(harness.text(QStringLiteral("dive-operator")), directory ? QStringLiteral("Reef") : QString());
    }

    // A new dive proposes the previous dive's computer, which is no edit of the diver's; a
    // level choice never replaces a computer the dive names already.
    void previousComputerIsProposed_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("shown"); // brand, model, serial
        QTest::newRow("new dive") << false << QStringList{"Shearwater", "Perdix", "P-77"};
        // The stored dive's reply has no serial, so that field has to stay empty; "P-77" there
        // would mean that the proposal was mixed into the dive's own computer.
        QTest::newRow("stored dive with its computer") << true << QStringList{"Suunto", "D5", ""};
    }
    void previousComputerIsProposed() {
        QFETCH(bool, stored);
        QFETCH(QStringList, shown);
        SheetFixture f;
        // Served in both rows, so the stored dive is also offered a previous computer and has to
        // keep its own.
        f.fake.route("GET", "/dives/preview",
                     FakeReply::json(200, "{\"number\":2,\"day_index\":1,\"day_total\":1,"
                                          "\"last_computer_source\":\"libdivecomputer\",\"last_computer_vendor\":"
                                          "\"Shearwater\",\"last_computer_model\":\"Perdix\","
                                          "\"last_computer_serial\":\"P-77\"}"));
        f.fake.route("GET", "/dives/d1",
                     FakeReply::json(200, "{\"id\":\"d1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":3,"
                                          "\"log_level\":\"basic\",\"visibility\":\"private\","
                                          "\"computers\":[{\"source\":\"manual\",\"vendor\":\"Suunto\","
                                          "\"model\":\"D5\"}]}"));
        NewDivePageOptions options;
        if (stored) options.existingDiveId = QStringLiteral("d1");
        NewDivePageState state(pageServices(f), options);
        QmlHarness harness(QSize(900, 3000));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading() && !state.listsLoading());
        // Checked before the click on a level, while what was loaded or proposed is the only thing
        // that could count as an edit.
        QVERIFY(!state.hasUnsavedEdits());
        QVERIFY(harness.click(QStringLiteral("dive-level-advanced")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-comp-model")));
        // The outer parentheses keep the preprocessor from taking the commas of the braced list
        // for further macro arguments.
        QCOMPARE((QStringList{harness.text(QStringLiteral("dive-comp-brand")),
                              harness.text(QStringLiteral("dive-comp-model")),
                              harness.text(QStringLiteral("dive-comp-serial"))}),
                 shown);
    }

    // The decompression model is Explorer's and closes the equipment, under the tanks.
    void tissueModelClosesTheEquipment() {
        SheetFixture f;
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 3000));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.chooseLogLevel(QStringLiteral("advanced"));
        harness.settle();
        QVERIFY(harness.isShown(QStringLiteral("dive-tanks")));
        // Looked at before the switch to Explorer, so the field is known to come with that level
        // and not with the equipment as such.
        QVERIFY(!harness.isShown(QStringLiteral("dive-tissue")));
        QVERIFY(harness.click(QStringLiteral("dive-level-explorer")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-tissue")));
        QQuickItem *tissue = harness.find(QStringLiteral("dive-tissue"));
        // Walks up the visual parents until the equipment group is met; outside that group the
        // walk ends at null and the check below fails.
        QQuickItem *group = tissue->parentItem();
        while (group && group->objectName() != QLatin1String("dive-equipment-group")) group = group->parentItem();
        QVERIFY(group);
        const QQuickItem *tanks = harness.find(QStringLiteral("dive-tanks"));
        // Compares the top edge of the model with the bottom edge of the tanks, both in scene
        // coordinates because the two items may have different parents.
        QVERIFY(tissue->mapToScene(QPointF()).y() > tanks->mapToScene(QPointF(0, tanks->height())).y());
        QVERIFY(!harness.find(QStringLiteral("dive-conditions"))->isAncestorOf(tissue));
        // No model was chosen in this test, so this is the one the editor starts with.
        QCOMPARE(harness.property(QStringLiteral("dive-tissue"), "currentText").toString(),
                 l10n::t("tissueZhL16A"));
    }

    // With PELARVINDE_SHOTS set to a folder, the whole editor at level "advanced" is saved
    // there, light and dark, in a large and a small window, to be looked at.
    void screenshots() {
        // Skipped in an ordinary run; apart from the folder, no picture is compared with anything.
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                // Fixture, state and page are new for each of the four combinations, so the
                // question left open by one does not show up in the next.
                SheetFixture f;
                NewDivePageState state(pageServices(f), NewDivePageOptions{});
                QmlHarness h(size, dark);
                QVERIFY2(h.load(QStringLiteral("NewDivePage"),
                                {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                state.scheduleHydration();
                // The pictures show the settled page: the lists' load bar is gone.
                QTRY_VERIFY(!state.loading() && !state.listsLoading());
                state.chooseLogLevel(QStringLiteral("advanced"));
                h.settle();
                QVERIFY(!h.isShown(QStringLiteral("dive-lists-loading-bar")));
                // The first arg() call fills folder, name and theme, the second the width, which
                // gives for example editor-dark-1600.png. With two names in four combinations that
                // makes eight pictures.
                const auto shoot = [&](const char *name) {
                    return h.grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                             .arg(folder, QString::fromLatin1(name),
                                                  dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                             .arg(size.width()));
                };
                QVERIFY(shoot("editor"));
                // The save check's question over the form.
                QVERIFY(h.click(QStringLiteral("dive-save")));
                QVERIFY(h.waitForShown(QStringLiteral("dive-missing-fields")));
                QVERIFY(shoot("editor-check"));
            }
        }
    }
};

// The .moc include that follows is needed because the class with Q_OBJECT is declared in this
// source file and not in a header.
PELARVINDE_TEST(TestNewDivePage)
#include "tst_newdivepage.moc"
