/*
 * Tests how the signing section of a stored dive treats the row a user picks: it stops with a
 * message, asks the person in the app, or opens the request sheet. SigningEditor builds the buddy,
 * party and signing sections over one SheetFixture, whose scripted replies act as the service and
 * whose recorded requests the tests count. HostedNavigator adds a window for the test that needs
 * the real sheet, and the last tests load QML to see what the editor shows. Replies must be routed
 * before the call that needs them, and the fixture must outlive what is built on it.
 */
#include "../shellsheets/sheettask.h"
#include "api/json/jsonfull.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// The buddy, party and signing sections of one editor on a stored dive "d1".
struct SigningEditor {
    explicit SigningEditor(SheetFixture &f)
        : buddy(f.editorServices())
        , party(f.editorServices(), &buddy)
        , signing(withSnackBars(f.editorServices(), &snackBars), &buddy, &party) {
        // The constructor turns the validation switch on in the fixture's own session. A test that
        // wants it off must do so after building the editor, or this line undoes it.
        f.session.diveValidation = true;
        DiveEditorContext context;
        context.stored = true;
        context.isNew = false;
        context.diveId = QStringLiteral("d1");
        // The signing section gets the context while its log level is still the default; the
        // advanced level set below goes to the party section.
        signing.setContext(context);
        // The party and its rows are there above the basic level.
        context.logLevel = QStringLiteral("advanced");
        party.setContext(context);
        signing.setDiveStart(Instant::fromMsecs(1'767'261'600'000)); // 2026-01-01 10:00 UTC
    }
    // Takes the services by value, so the snack bars are set in a copy and the fixture's services
    // keep their own. Being static, it touches no member and can run in the initialiser list.
    static DiveEditorServices withSnackBars(DiveEditorServices services, SnackBars *bars) {
        services.snackBars = bars;
        return services;
    }
    // Members are built in this order and destroyed in reverse. The signing section takes pointers
    // to the other three, so it has to stay last; placed earlier, it would outlive what it points
    // to.
    SnackBars snackBars;
    DiveBuddySection buddy;
    DivePartySection party;
    DiveSigningSection signing;
};

// A navigator hosted in a window, current while it lives.
struct HostedNavigator {
    // Makes the navigator current before it is hosted. A failed hosting is only recorded, because
    // a QtTest check in a constructor would leave the constructor and not the test; the test has
    // to check hosted itself.
    HostedNavigator()
        : previous(AppNavigator::current()) {
        AppNavigator::setCurrent(&navigator);
        hosted = harness.hostNavigator(&navigator) != nullptr;
    }
    // The body runs before the members are destroyed, so the current pointer is put back while the
    // navigator still exists.
    ~HostedNavigator() { AppNavigator::setCurrent(previous); }
    AppNavigator navigator;
    AppNavigator *previous;
    // Declared after the navigator, so the window and its QML are gone before the navigator they
    // show is destroyed.
    QmlHarness harness{QSize(900, 900)};
    bool hosted = false;
};

// The buddy id doubles as the name. A test that then sees a readable name knows it did not come
// from this member.
PartyMember signingMember(const QString &buddyId, const QString &role,
                          const QString &status = QStringLiteral("none")) {
    PartyMember member;
    member.buddyId = buddyId;
    member.role = role;
    member.name = buddyId;
    member.validationStatus = status;
    return member;
}

} // namespace

class SigningSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. Expected texts, such as the written-out note about the copied
    // live code, depend on the English copy being bound.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Both rows queue the same change and differ in the outbox state alone, which picks the
    // message the user gets.
    void unsentChangesStopTheRequest_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("message");
        QTest::newRow("online") << false << "signNeedsSync";
        QTest::newRow("offline") << true << "signOffline";
    }
    void unsentChangesStopTheRequest() {
        QFETCH(bool, offline);
        QFETCH(QString, message);
        SheetFixture f;
        SigningEditor editor(f);
        // The same person is chosen as main buddy and set as party member, so row 0 has someone to
        // ask and the request gets as far as the check for unsent changes.
        await(editor.buddy.selectBuddyHit(
            namedEntity(QStringLiteral("b1"), QStringLiteral("Bo"), QStringLiteral("buddy"))));
        editor.party.setPartyMembers({signingMember(QStringLiteral("b1"), QStringLiteral("buddy"))});
        await(f.outbox.queuePatch(QStringLiteral("d1"), JsonBox(Json::parse(R"({"notes":"x"})"))));
        if (offline)
            f.outbox.markWaiting();
        else
            f.outbox.markOnline();
        QSignalSpy messages(&editor.signing, &DiveSigningSection::message);
        await(editor.signing.requestSign(0));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), UiCopy::t(message));
        // Counts requests to any route, so it covers the validation as well as the queued patch:
        // the attempt sends neither.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void eachRowAsksThePersonOfItsOwnRow() {
        SheetFixture f;
        SigningEditor editor(f);
        int saves = 0;
        // Acts as the editor's save and would return the dive's id. The counter staying at 0 shows
        // that the missing person stops the request before anything is saved.
        editor.signing.setSaveKeepOpen([&saves]() -> QCoro::Task<std::optional<QString>> {
            ++saves;
            co_return QStringLiteral("d1");
        });
        editor.buddy.onBuddyText(QStringLiteral("Bo")); // typed, not chosen
        QSignalSpy messages(&editor.signing, &DiveSigningSection::message);
        // The second buddy's slot without a person never stands for the main buddy.
        await(editor.signing.requestSign(1));
        QCOMPARE(saves, 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), UiCopy::t("pickBuddyFirst"));
        const QVariantList rows = editor.signing.rows();
        // Row 0 belongs to the main buddy, row 1 to the second buddy's slot and row 2 to the
        // divemaster. A key ends in "none" when its row has no person, and requestSign takes these
        // same indexes.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).toMap().value("buttonKey").toString(),
                 QStringLiteral("party-validate-buddy-none"));
        QCOMPARE(rows.at(2).toMap().value("buttonKey").toString(),
                 QStringLiteral("party-validate-divemaster-none"));
    }

    void aLinkedBuddyIsAskedInTheApp() {
        SheetFixture f;
        f.fake.route("POST", "/dives/{id}/validations",
                     FakeReply::json(201, R"({"id":"v1","status":"pending"})"));
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z",
            "party":[{"buddy_id":"b1","role":"buddy","name":"Bo","linked_user_id":"u9","validation_status":"requested"}]})"));
        SigningEditor editor(f);
        await(editor.buddy.selectBuddyHit(
            namedEntity(QStringLiteral("b1"), QStringLiteral("Bo"), QStringLiteral("buddy"))));
        PartyMember member = signingMember(QStringLiteral("b1"), QStringLiteral("buddy"));
        // The linked user id decides the way of asking. With it the request is posted at once for
        // the in_app channel; the person without one in the next test gets the sheet and no POST.
        member.linkedUserId = QStringLiteral("u9");
        editor.party.setPartyMembers({member});
        await(editor.signing.requestSign(0));
        QCOMPARE(f.fake.count("POST", "/dives/d1/validations"), 1);
        const Json sent =
            Json::parse(f.fake.requests("POST", "/dives/d1/validations").first().body.toStdString());
        QCOMPARE(sent.value("buddy_id", ""), "b1");
        QCOMPARE(sent.value("role", ""), "buddy");
        QVERIFY(sent["channels"] == Json::parse(R"(["in_app"])"));
        QVERIFY(editor.snackBars.shown());
        QCOMPARE(editor.snackBars.text(), UiCopy::t("validationRequested", {{"who", "Bo"}}));
        // The chip shows the state the service reports now.
        QVERIFY(!editor.signing.rows().first().toMap().value("chip").toString().isEmpty());
    }

    void anUnlinkedPersonGetsTheRequestSheetWithTheirAddress() {
        SheetFixture f;
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b3","name":"Dan","email":"dan@x.nl"}]})"));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z"})"));
        SigningEditor editor(f);
        // Loads the buddy list, the one reply here that holds an e-mail address. After it, typing
        // "Da" in slot 1 gives b3 as the first hit to select.
        await(editor.buddy.searchBuddies(QString()));
        editor.party.onSlotText(1, QStringLiteral("Da"));
        await(editor.party.selectPartyHit(1, editor.party.partySlots().at(1)->hits.first()));
        // This member is named just "b3" and has no address, so the name and address expected
        // below must come from the person found in the search.
        editor.party.setPartyMembers({signingMember(QStringLiteral("b3"), QStringLiteral("divemaster"))});
        std::optional<ValidateDiveSheetState::Inputs> opened;
        DiveSigningSection::Hooks hooks;
        // Takes the place of the real sheet: it keeps the inputs and ends at once, so requestSign
        // returns without a window. It writes through a reference, so the variable must outlive
        // the hook.
        hooks.showRequestSheet = [&opened](ValidateDiveSheetState::Inputs inputs) -> QCoro::Task<> {
            opened = inputs;
            co_return;
        };
        editor.signing.setHooks(hooks);
        await(editor.signing.requestSign(2));
        QVERIFY(opened.has_value());
        QCOMPARE(opened->buddyId, QStringLiteral("b3"));
        QCOMPARE(opened->role, QStringLiteral("divemaster"));
        QCOMPARE(opened->email, QStringLiteral("dan@x.nl"));
        QCOMPARE(opened->personName, QStringLiteral("Dan"));
        QCOMPARE(f.fake.count("POST", "/dives/d1/validations"), 0);
    }

    // The request sheet's notes (the live code copied, an e-mail sent) reach the snack bar
    // of the window it is shown in.
    void theRequestSheetsNotesReachTheSnackBar() {
        SheetFixture f;
        HostedNavigator w;
        QVERIFY2(w.hosted, qPrintable(w.harness.error()));
        // The listed request is already for b3 in the role of buddy, so the sheet can load its
        // code without a POST, and no reply for one is routed.
        f.fake.route(
            "GET", "/dives/d1/validations",
            FakeReply::json(200, R"([{"id":"v1","buddy_id":"b3","role":"buddy","status":"requested"}])"));
        f.fake.route("GET", "/dives/d1/validations/v1/qr",
                     FakeReply::json(200,
                                     "{\"url\":\"https://pelarvinde.example/v/LIVE42\",\"pin\":\"123456\","
                                     "\"live_expires_at\":\"2026-01-01T00:10:00Z\"}"));
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z"})"));
        SigningEditor editor(f);
        // The task ends when the sheet closes. It is started and not awaited, since waiting here
        // would keep the test from ever clicking in the sheet.
        auto shown = testing::startViewTask(editor.signing.openValidate(
            QStringLiteral("b3"), QStringLiteral("d1"), QStringLiteral("Dan"), QStringLiteral("buddy")));
        QVERIFY(w.harness.waitForShown(QStringLiteral("validation-copy-token")));
        QVERIFY(w.harness.click(QStringLiteral("validation-copy-token")));
        QCOMPARE(f.platform.clipboard.text(), QStringLiteral("LIVE42"));
        // Looks at the navigator's snack bars and not at editor.snackBars, the ones the signing
        // section was given, since the sheet lives in the navigator's window.
        QVERIFY(w.navigator.snackBars()->shown());
        QCOMPARE(w.navigator.snackBars()->text(), QStringLiteral("Live code copied."));
        w.harness.press(Qt::Key_Escape);
        QVERIFY(w.harness.waitFor([&] { return *shown.done; }));
    }

    // Why a request stopped shows in the editor's footer.
    void aStoppedRequestSaysWhyInTheFooter() {
        SheetFixture f;
        f.session.diveValidation = true;
        // Declared before the harness, so the page holding a pointer to this state is destroyed
        // first.
        NewDivePageState state(f.editorServices(), NewDivePageOptions{});
        QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"),
                              {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("party-validate-buddy-none")));
        QVERIFY(!harness.isShown(QStringLiteral("dive-save-error")));
        // The key press goes to the item with the focus, so the button must have it before Return
        // can start the request. The new dive has no buddy yet, which is why the request stops.
        harness.find(QStringLiteral("party-validate-buddy-none"))->forceActiveFocus();
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitForShown(QStringLiteral("dive-save-error")));
        QCOMPARE(harness.text(QStringLiteral("dive-save-error")), UiCopy::t("pickBuddyFirst"));
    }

    // The party's signing rows come and go with the party's fields; the main buddy's row
    // and the hint stand at every level.
    void thePartyRowsComeWithThePartyFields() {
        SheetFixture f;
        f.session.diveValidation = true;
        NewDivePageState state(f.editorServices(), NewDivePageOptions{});
        QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"),
                              {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("party-validate-buddy-none")));
        // Fixes the starting level. Without it, the missing party rows below would not prove that
        // the level hides them.
        QCOMPARE(state.logLevel(), QStringLiteral("basic"));
        QVERIFY(harness.isShown(QStringLiteral("dive-validation-hint")));
        QCOMPARE(harness.text(QStringLiteral("dive-validation-hint")), UiCopy::t("tapAskSign"));
        QVERIFY(!harness.isShown(QStringLiteral("party-divemaster")));
        QVERIFY(!harness.isShown(QStringLiteral("party-validate-divemaster-none")));
        QVERIFY(!harness.isShown(QStringLiteral("party-validate-instructor-none")));

        state.chooseLogLevel(QStringLiteral("advanced"));
        QVERIFY(harness.waitForShown(QStringLiteral("party-validate-divemaster-none")));
        QVERIFY(harness.isShown(QStringLiteral("party-validate-instructor-none")));
        QVERIFY(harness.isShown(QStringLiteral("party-divemaster")));
        QVERIFY(harness.isShown(QStringLiteral("dive-validation-hint")));

        state.chooseLogLevel(QStringLiteral("basic"));
        QVERIFY(harness.waitFor(
            [&] { return !harness.isShown(QStringLiteral("party-validate-divemaster-none")); }));
        QVERIFY(harness.isShown(QStringLiteral("party-validate-buddy-none")));
    }

    void withTheSwitchOffNothingIsShown() {
        SheetFixture f;
        SigningEditor editor(f);
        // Switched off after the editor was built, so this also checks that the section follows
        // the session as it is now and not as it was at construction.
        f.session.diveValidation = false;
        QVERIFY(!editor.signing.shown());
        QVERIFY(editor.signing.rows().isEmpty());
        QmlHarness harness(QSize(900, 600));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem { property var b\n property var s\n"
                                  "  DiveBuddyPanel { width: 800; buddy: b; signing: s } }\n",
                                  {{QStringLiteral("b"), QVariant::fromValue(&editor.buddy)},
                                   {QStringLiteral("s"), QVariant::fromValue(&editor.signing)}}),
                 qPrintable(harness.error()));
        // Finding the hint proves that the panel was loaded and the item exists, so the next check
        // means hidden and not missing.
        QVERIFY(harness.find(QStringLiteral("dive-validation-hint")));
        QVERIFY(!harness.isShown(QStringLiteral("dive-validation-hint")));
        QVERIFY(!harness.isShown(QStringLiteral("party-validate-buddy-none")));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
PELARVINDE_TEST(SigningSectionTest)
#include "tst_signingsection.moc"
