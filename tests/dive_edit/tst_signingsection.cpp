/*
 * Checks what happens when a signature is asked for from a row of the dive editor: a message that
 * stops it, a request posted to the service, or a sheet opened for the person. Each test puts
 * people into the buddy and party sections, calls requestSign with a row's index, and reads the
 * outcome from the signing section's signals, its rows and the requests the fake service recorded.
 * The signing section holds pointers to the other two, so what is set there decides whom a row
 * asks.
 */
#include "api/json/jsonfull.h"
#include "features/dive_edit/buddysection.h"
#include "features/dive_edit/partysection.h"
#include "features/dive_edit/partyslot.h"
#include "features/dive_edit/signingsection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// The buddy, party and signing sections of one editor on a stored dive "d1".
struct SigningEditor {
    // The party section takes the buddy section's address and the signing section takes both, so
    // they are built in that order. The fixture must outlive the editor.
    explicit SigningEditor(SheetFixture &f)
        : buddy(f.editorServices())
        , party(f.editorServices(), &buddy)
        , signing(f.editorServices(), &buddy, &party) {
        // Turned on here for all tests; one that needs it off has to clear it after building the
        // editor.
        f.session.diveValidation = true;
        DiveEditorContext context;
        context.stored = true;
        context.isNew = false;
        context.diveId = QStringLiteral("d1");
        signing.setContext(context);
        // The same instant as started_at in the dive replies below.
        signing.setDiveStart(Instant::fromMsecs(1'767'261'600'000)); // 2026-01-01 10:00 UTC
    }
    // Members are built in the order declared here, whatever the initializer list says, and
    // destroyed in reverse. Keep buddy before party and party before signing, so that the pointers
    // stay valid.
    DiveBuddySection buddy;
    DivePartySection party;
    DiveSigningSection signing;
};

// The name is just the id, so a test that expects "Bo" or "Dan" shows that the name did not come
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

// Every test makes its own fixture and editor, so routes, queued changes and recorded requests do
// not carry over.
class SigningSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected messages are looked up with UiCopy::t in the bound language, so it is fixed before
    // the first test.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void unsentChangesStopTheRequest_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("message");
        QTest::newRow("online") << false << "signNeedsSync";
        QTest::newRow("offline") << true << "signOffline";
    }
    // A change to the dive still waits in the outbox, so the request must end in one message, and
    // the connection state picks which one.
    void unsentChangesStopTheRequest() {
        QFETCH(bool, offline);
        QFETCH(QString, message);
        SheetFixture f;
        SigningEditor editor(f);
        await(editor.buddy.selectBuddyHit(
            namedEntity(QStringLiteral("b1"), QStringLiteral("Bo"), QStringLiteral("buddy"))));
        editor.party.setPartyMembers({signingMember(QStringLiteral("b1"), QStringLiteral("buddy"))});
        // This queued patch to d1 is the unsent change; it stays in the outbox for the whole test.
        await(f.outbox.queuePatch(QStringLiteral("d1"), JsonBox(Json::parse(R"({"notes":"x"})"))));
        if (offline)
            f.outbox.markWaiting();
        else
            f.outbox.markOnline();
        QSignalSpy messages(&editor.signing, &DiveSigningSection::message);
        await(editor.signing.requestSign(0));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), UiCopy::t(message));
        // Counts requests of every kind since the fixture was made, so neither the patch nor a
        // validation may have gone out.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void eachRowAsksThePersonOfItsOwnRow() {
        SheetFixture f;
        SigningEditor editor(f);
        int saves = 0;
        // Counts calls, and would hand back a dive id if asked. The count must stay 0, because a
        // row without a person stops before anything is saved.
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
        // Row 1 is the second buddy and row 2 the divemaster, as the button keys show; requestSign
        // takes these same indices.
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
        // Answers the dive being read again after the post. The member starts at "none" and this
        // reply says "requested".
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z",
            "party":[{"buddy_id":"b1","role":"buddy","name":"Bo","linked_user_id":"u9","validation_status":"requested"}]})"));
        SigningEditor editor(f);
        await(editor.buddy.selectBuddyHit(
            namedEntity(QStringLiteral("b1"), QStringLiteral("Bo"), QStringLiteral("buddy"))));
        PartyMember member = signingMember(QStringLiteral("b1"), QStringLiteral("buddy"));
        // The linked account is what leads to an in-app request here; the person in the next test
        // has none and gets the sheet.
        member.linkedUserId = QStringLiteral("u9");
        editor.party.setPartyMembers({member});
        QSignalSpy snacks(&editor.signing, &DiveSigningSection::snack);
        await(editor.signing.requestSign(0));
        QCOMPARE(f.fake.count("POST", "/dives/d1/validations"), 1);
        const Json sent =
            Json::parse(f.fake.requests("POST", "/dives/d1/validations").first().body.toStdString());
        QCOMPARE(sent.value("buddy_id", ""), "b1");
        QCOMPARE(sent.value("role", ""), "buddy");
        // Compares the whole array, so a second channel such as e-mail would fail the test.
        QVERIFY(sent["channels"] == Json::parse(R"(["in_app"])"));
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.first().first().toString(), UiCopy::t("validationRequested", {{"who", "Bo"}}));
        // The chip shows the state the service reports now.
        QVERIFY(!editor.signing.rows().first().toMap().value("chip").toString().isEmpty());
    }

    void anUnlinkedPersonGetsTheRequestSheetWithTheirAddress() {
        SheetFixture f;
        // The only source of Dan's name and address in this test; both must reach the sheet's
        // inputs.
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b3","name":"Dan","email":"dan@x.nl"}]})"));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z"})"));
        SigningEditor editor(f);
        // The empty search comes first so that the people are known when "Da" is typed. The slot
        // then has a hit to pick, and first() on an empty list would not be valid.
        await(editor.buddy.searchBuddies(QString()));
        editor.party.onSlotText(1, QStringLiteral("Da"));
        await(editor.party.selectPartyHit(1, editor.party.partySlots().at(1)->hits.first()));
        editor.party.setPartyMembers({signingMember(QStringLiteral("b3"), QStringLiteral("divemaster"))});
        // Stays empty unless the hook runs, so has_value() tells that the sheet was asked for.
        std::optional<ValidateDiveSheetState::Inputs> opened;
        DiveSigningSection::Hooks hooks;
        // Stands in for the real sheet: it keeps the inputs and finishes at once, so awaiting
        // requestSign does not wait for a person.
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
        // Opening the sheet posts nothing by itself.
        QCOMPARE(f.fake.count("POST", "/dives/d1/validations"), 0);
    }

    void withTheSwitchOffNothingIsShown() {
        SheetFixture f;
        SigningEditor editor(f);
        // Must follow the editor, whose constructor turns the switch on. The sections already
        // exist by then, so shown() and rows() have to go by the session's current value.
        f.session.diveValidation = false;
        QVERIFY(!editor.signing.shown());
        QVERIFY(editor.signing.rows().isEmpty());
    }
};

PELARVINDE_TEST(SigningSectionTest)
#include "tst_signingsection.moc"
