#include "api/json/jsonfull.h"
#include "features/dive_edit/aftersave/adoptinvitestate.h"
#include "features/dive_edit/aftersave/aftersavesection.h"
#include "features/dive_edit/aftersave/asksenddivestore.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"
#include "widgets/pickers/buddysharepicker.h"

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

BuddyLinkItem promptLink(const QString &peer, const QString &buddyId) {
    BuddyLinkItem link;
    link.id = QStringLiteral("l-") + peer;
    link.status = QStringLiteral("accepted");
    link.peerUserId = peer;
    link.peerDisplayName = peer;
    link.buddyId = buddyId;
    return link;
}

// One editor's people sections with the three questions answered by the test, which
// records what was asked in order.
struct PromptEditor {
    explicit PromptEditor(SheetFixture &f)
        : buddy(f.editorServices())
        , party(f.editorServices(), &buddy)
        , signing(f.editorServices(), &buddy, &party)
        , prompts(f.editorServices(), &buddy, &party, &signing) {
        f.session.diveValidation = true;
        buddy.setBuddyLinks({promptLink("u1", "b1"), promptLink("u2", "b2"), promptLink("u3", "b9")});
        DiveAfterSaveSection::Hooks hooks;
        hooks.showAdoptDialog = [this](AdoptInviteDialogState *dialog) -> QCoro::Task<bool> {
            asked << QStringLiteral("adopt:") + dialog->invitableIds().join(',');
            if (escapeInvite) co_return false;
            if (sendInvites) co_await dialog->sendNow();
            co_return true;
        };
        hooks.askSign = [this](QString name, std::optional<QString>) -> QCoro::Task<std::optional<bool>> {
            asked << QStringLiteral("sign:") + name;
            co_return escapeSign ? std::nullopt : std::optional<bool>(false);
        };
        hooks.pickShareTargets =
            [this](QList<BuddyLinkItem> links,
                   BuddyShareOptions options) -> QCoro::Task<std::optional<QStringList>> {
            QStringList peers;
            for (const BuddyLinkItem &link : links) peers << link.peerUserId;
            asked << QStringLiteral("share:") + peers.join(',');
            if (switchOffAsking && options.onAskAfterSaveChanged) options.onAskAfterSaveChanged(false);
            co_return std::nullopt;
        };
        prompts.setHooks(hooks);
    }

    // Requests the prompts started without waiting end before the client goes.
    ~PromptEditor() { QTest::qWait(100); }

    DiveEditorContext saved(bool existedBefore) {
        DiveEditorContext context;
        context.isNew = !existedBefore;
        context.stored = existedBefore;
        context.logLevel = QStringLiteral("advanced");
        await(prompts.prepareWrite(context));
        context.stored = true;
        context.diveId = QStringLiteral("d1");
        await(prompts.afterWrite(context));
        return context;
    }

    DiveBuddySection buddy;
    DivePartySection party;
    DiveSigningSection signing;
    DiveAfterSaveSection prompts;
    QStringList asked;
    bool sendInvites = true;
    bool switchOffAsking = false;
    bool escapeInvite = false;
    bool escapeSign = false;
};

void routePromptService(FakeService &fake) {
    fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[
        {"id":"b1","name":"Bo","linked_user_id":"u1"},
        {"id":"b2","name":"Dan","linked_user_id":"u2"},
        {"id":"b3","name":"Eve"}]})"));
    fake.route("GET", "/dives/{id}/adopts", FakeReply::json(200, "[]"));
    fake.route("POST", "/dives/{id}/adopts", FakeReply::json(201, "{}"));
    fake.route("GET", "/dives/{id}",
               FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","party":[
        {"buddy_id":"b1","role":"buddy","name":"Bo","linked_user_id":"u1"},
        {"buddy_id":"b2","role":"buddy","name":"Dan","linked_user_id":"u2"}]})"));
}

} // namespace

class AfterSavePromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void aNewDiveWithNewLinkedBuddiesAsksTheThreeQuestionsInOrder() {
        SheetFixture f;
        routePromptService(f.fake);
        PromptEditor editor(f);
        await(editor.buddy.searchBuddies(QString()));
        await(editor.buddy.selectBuddyHit(namedEntity("b1", "Bo", "buddy")));
        editor.party.onSlotText(0, QStringLiteral("Dan"));
        await(editor.party.selectPartyHit(0, namedEntity("b2", "Dan", "buddy")));
        editor.party.onSlotText(2, QStringLiteral("Eve"));
        await(editor.party.selectPartyHit(2, namedEntity("b3", "Eve", "buddy")));

        editor.saved(false);
        // Bo and Dan were just offered the copy: the dive is offered only to the other buddy.
        QCOMPARE(editor.asked, (QStringList{"adopt:b1,b2", "sign:Bo", "share:u3"}));
        QCOMPARE(f.fake.count("POST", "/dives/d1/adopts"), 1);
        const Json sent = Json::parse(f.fake.requests("POST", "/dives/d1/adopts").first().body.toStdString());
        QVERIFY(sent["buddy_ids"] == Json::parse(R"(["b1","b2"])"));
        QCOMPARE(sent.value("allow_media", true), false);

        // Saving the same dive again offers no invitation and no sharing, and does not ask
        // Bo again, who was put off: the next linked person is asked.
        editor.asked.clear();
        editor.saved(true);
        QCOMPARE(editor.asked, (QStringList{"sign:Dan"}));
        // Nor does another editor of the dive ask either of them again.
        PromptEditor again(f);
        again.sendInvites = false;
        await(again.buddy.selectBuddyHit(namedEntity("b1", "Bo", "buddy")));
        await(again.party.selectPartyHit(0, namedEntity("b2", "Dan", "buddy")));
        again.saved(true);
        again.asked.removeIf([](const QString &q) { return q.startsWith(QLatin1String("adopt:")); });
        QCOMPARE(again.asked, QStringList());
    }

    // One Escape ends the questions: on the invitation none follows, on the signing
    // question the sharing one does not come.
    void escapeEndsTheQuestions_data() {
        QTest::addColumn<bool>("onInvite");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("on the invitation") << true << QStringList{"adopt:b1"};
        QTest::newRow("on the signing question") << false << QStringList{"adopt:b1", "sign:Bo"};
    }
    void escapeEndsTheQuestions() {
        QFETCH(bool, onInvite);
        QFETCH(QStringList, expected);
        SheetFixture f;
        routePromptService(f.fake);
        PromptEditor editor(f);
        editor.escapeInvite = onInvite;
        editor.escapeSign = !onInvite;
        editor.sendInvites = false;
        await(editor.buddy.selectBuddyHit(namedEntity("b1", "Bo", "buddy")));
        editor.saved(false);
        QCOMPARE(editor.asked, expected);
    }

    void whoIsAskedToSign_data() {
        QTest::addColumn<bool>("validation");
        QTest::addColumn<QString>("firstStatus");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the first linked person") << true << "none"
                                                 << "sign:Bo";
        QTest::newRow("the first already asked") << true << "requested"
                                                 << "sign:Dan";
        QTest::newRow("the first already signed") << true << "confirmed"
                                                  << "sign:Dan";
        QTest::newRow("validation switched off") << false << "none"
                                                 << "";
    }
    void whoIsAskedToSign() {
        QFETCH(bool, validation);
        QFETCH(QString, firstStatus);
        QFETCH(QString, expected);
        SheetFixture f;
        routePromptService(f.fake);
        const QByteArray party =
            "{\"id\":\"d1\",\"started_at\":\"2026-01-01T10:00:00Z\",\"party\":["
            "{\"buddy_id\":\"b1\",\"role\":\"buddy\",\"name\":\"Bo\",\"validation_status\":\"" +
            firstStatus.toUtf8() + "\"},{\"buddy_id\":\"b2\",\"role\":\"buddy\",\"name\":\"Dan\"}]}";
        f.fake.route("GET", "/dives/{id}", FakeReply::json(200, party));
        PromptEditor editor(f);
        f.session.diveValidation = validation;
        editor.sendInvites = false;
        await(editor.buddy.selectBuddyHit(namedEntity("b1", "Bo", "buddy")));
        await(editor.party.selectPartyHit(0, namedEntity("b2", "Dan", "buddy")));
        editor.saved(true);
        editor.asked.removeIf([](const QString &q) { return q.startsWith("adopt:"); });
        QCOMPARE(editor.asked.join(','), expected);
    }

    void switchingOffAskAfterSavingAndCancellingStoresOff() {
        SheetFixture f;
        routePromptService(f.fake);
        PromptEditor editor(f);
        f.session.diveValidation = false;
        editor.switchOffAsking = true;
        editor.saved(false);
        QCOMPARE(editor.asked, QStringList{"share:u1,u2,u3"});
        QCOMPARE(AskSendDiveStore(f.session.userId).load(), false);
        // Off: the next new dive, in another editor, does not ask.
        PromptEditor next(f);
        next.saved(false);
        QCOMPARE(next.asked, QStringList());
    }

    void buddiesAlreadyOnTheStoredDiveOrWithoutAccountAreNotInvited() {
        SheetFixture f;
        routePromptService(f.fake);
        PromptEditor editor(f);
        f.session.diveValidation = false;
        const Json dive =
            Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","buddy_ids":["b1"]})");
        DiveEditorContext context;
        context.stored = true;
        context.isNew = false;
        editor.buddy.applyStored(dive, context);
        editor.party.applyStored(dive, context);
        await(editor.party.selectPartyHit(0, namedEntity("b3", "Eve", "buddy")));
        editor.saved(true);
        QCOMPARE(editor.asked, QStringList());
    }

    void theInvitationByHandWithoutPartySaysSo() {
        SheetFixture f;
        routePromptService(f.fake);
        f.fake.route("GET", "/dives/{id}",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T10:00:00Z"})"));
        PromptEditor editor(f);
        DiveEditorContext context;
        context.diveId = QStringLiteral("d1");
        editor.prompts.setContext(context);
        QSignalSpy snacks(&editor.prompts, &DiveAfterSaveSection::snack);
        await(editor.prompts.shareToAdoptNow());
        QCOMPARE(snacks.count(), 1);
        QCOMPARE(snacks.first().first().toString(), UiCopy::t("shareToAdoptNoBuddy"));
        QCOMPARE(f.fake.count("GET", "/buddies"), 0);
        QVERIFY(editor.asked.isEmpty());
    }

    void sentInvitationsAreKeptOnlyForTheEditorsDive() {
        SheetFixture f;
        routePromptService(f.fake);
        f.fake.route("GET", "/dives/{id}/adopts", [](const FakeRequest &request) {
            if (request.path == QLatin1String("/dives/d1/adopts"))
                return FakeReply::json(200, R"([{"id":"a1","buddy_id":"b1","status":"pending"}])");
            return FakeReply::json(500, "{}");
        });
        PromptEditor editor(f);
        DiveEditorContext context;
        context.diveId = QStringLiteral("d1");
        editor.prompts.setContext(context);
        QCOMPARE(await(editor.prompts.refreshSentAdopts("d1")).size(), 1);
        QCOMPARE(editor.prompts.openAdoptCount(), 1);
        QCOMPARE(await(editor.prompts.refreshSentAdopts("d2")).size(), 0);
        QCOMPARE(editor.prompts.sentAdopts().size(), 1);
    }
};

PELARVINDE_TEST(AfterSavePromptsTest)
#include "tst_aftersaveprompts.moc"
