/*
 * Drives the buddy and party sections of the dive editor against a fake server, from choosing or
 * typing a person to the ids in the draft. The usual path is to fill a field, await prepareWrite,
 * which creates people that do not exist yet, and then call writeDraft, which only has ids to
 * copy. Most cases guard against doing work twice: a second save must not create a person or send
 * a photo again. In each test the fixture is declared before the sections that use its services,
 * so it outlives them.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

// The link's own id, "l-u9" for peer "u9", differs from the peer id on purpose of the checks: a
// hit built from the wrong one would not read "link:u9".
BuddyLinkItem buddyLinkTo(const QString &peer, const QString &name) {
    BuddyLinkItem link;
    link.id = QStringLiteral("l-") + peer;
    link.status = QStringLiteral("accepted");
    link.peerUserId = peer;
    link.peerDisplayName = name;
    return link;
}

} // namespace

class BuddySectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The refusal text is compared with UiCopy, so a language has to be bound before the first
    // test runs.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void aLinkedAccountBecomesOneBuddyAcrossTwoSaves() {
        SheetFixture f;
        int created = 0;
        f.fake.route("POST", "/buddies", [&created](const FakeRequest &) {
            ++created;
            return FakeReply::json(201, R"({"id":"b7","name":"Mia"})");
        });
        // The first reply has no card for Mia, so the search has to offer the linked account. The
        // second lists b7 too, which is what a server would answer once the card exists.
        f.fake.routeSequence(
            "GET", "/buddies",
            {FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"}]})"),
             FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"},{"id":"b7","name":"Mia"}]})")});
        DiveBuddySection buddy(f.editorServices());
        buddy.setBuddyLinks({buddyLinkTo(QStringLiteral("u9"), QStringLiteral("Mia"))});
        // "mi" leaves out Bo, and Mia has no card yet, so the single hit is the account itself.
        await(buddy.searchBuddies(QStringLiteral("mi")));
        QCOMPARE(buddy.hits().size(), 1);
        QCOMPARE(buddy.hits().first().id, QStringLiteral("link:u9"));

        // Choosing the account already gives it a card: the buddy id is b7, not "link:u9", before
        // any save. The two prepareWrite calls that follow find that id and must leave the counter
        // at one.
        await(buddy.selectBuddyHit(buddy.hits().first()));
        QCOMPARE(buddy.buddyId(), QStringLiteral("b7"));
        QCOMPARE(buddy.buddyQuery(), QStringLiteral("Mia"));
        DiveEditorContext context;
        await(buddy.prepareWrite(context));
        await(buddy.prepareWrite(context));
        QCOMPARE(created, 1);
        // Picking the same account again takes the card made for it.
        const auto again = await(buddy.resolveBuddyHit(
            namedEntity(QStringLiteral("link:u9"), QStringLiteral("Mia"), QStringLiteral("linked"))));
        QCOMPARE(again->id, QStringLiteral("b7"));
        QCOMPARE(created, 1);
        // The draft starts with another buddy to show the order: the section puts its own buddy in
        // front, giving b7 and then x2, instead of replacing the list.
        DiveDraft draft;
        draft.buddyIds = {QStringLiteral("x2")};
        buddy.writeDraft(draft, context);
        QCOMPARE(draft.buddyIds, (QStringList{"b7", "x2"}));
    }

    // When the card cannot be created, the choice is not taken halfway: the id stays unset, the
    // name is not filled in, and the user gets exactly one message.
    void aFailedLinkResolutionKeepsTheFieldAndSaysWhy() {
        SheetFixture f;
        f.fake.route("POST", "/buddies", FakeReply::json(400, R"({"detail":"no"})"));
        DiveBuddySection buddy(f.editorServices());
        // The spy has to be connected before the selection, since a signal sent earlier would not
        // be counted.
        QSignalSpy messages(&buddy, &DiveBuddySection::message);
        await(buddy.selectBuddyHit(
            namedEntity(QStringLiteral("link:u9"), QStringLiteral("Mia"), QStringLiteral("linked"))));
        QCOMPARE(buddy.buddyId(), std::nullopt);
        QCOMPARE(buddy.buddyQuery(), QString());
        QCOMPARE(messages.count(), 1);
    }

    void optionalEmailOfNewPeople_data() {
        QTest::addColumn<QString>("buddyEmail");
        QTest::addColumn<QString>("slotEmail");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("refused");
        // An at sign alone is not enough; the part after it needs a dot.
        QTest::newRow("no dot after the at sign") << "bo@localhost"
                                                  << ""
                                                  << "basic" << true;
        QTest::newRow("a real address") << "bo@x.nl"
                                        << ""
                                        << "basic" << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "basic" << false;
        // This row and the next differ only in the level: the same address is refused at
        // "advanced" and ignored at "basic", where the party slots take no part in the dive.
        QTest::newRow("bad slot address above basic") << ""
                                                      << "dm@nowhere"
                                                      << "advanced" << true;
        QTest::newRow("slot ignored at basic") << ""
                                               << "dm@nowhere"
                                               << "basic" << false;
    }
    void optionalEmailOfNewPeople() {
        QFETCH(QString, buddyEmail);
        QFETCH(QString, slotEmail);
        QFETCH(QString, level);
        QFETCH(bool, refused);
        SheetFixture f;
        DiveBuddySection buddy(f.editorServices());
        DivePartySection party(f.editorServices(), &buddy);
        // The name comes first and confirmNewBuddy then turns it into a new person, whose e-mail
        // can be set. The party slot takes the same two steps through onSlotText and
        // createSlotPerson.
        buddy.onBuddyText(QStringLiteral("Bo"));
        buddy.confirmNewBuddy();
        buddy.setBuddyEmail(buddyEmail);
        party.onSlotText(1, QStringLiteral("Dan"));
        party.createSlotPerson(1);
        party.setSlotField(1, QStringLiteral("email"), slotEmail);
        DiveEditorContext context;
        context.logLevel = level;
        // The buddy is asked first and the party only when the buddy has no objection, so one
        // refusal reaches the check whichever section raised it. Both use the same text.
        auto refusal = buddy.refusal(context);
        if (!refusal) refusal = party.refusal(context);
        QCOMPARE(refusal.has_value(), refused);
        if (refused) QCOMPARE(*refusal, UiCopy::t("contactEmailInvalid"));
    }

    void typingDropsTheChoiceAndSearchesOnceAfterTheLastKeystroke() {
        SheetFixture f;
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"},{"id":"b2","name":"Bob"}]})"));
        DiveBuddySection buddy(f.editorServices());
        await(buddy.selectBuddyHit(
            namedEntity(QStringLiteral("b1"), QStringLiteral("Bo"), QStringLiteral("buddy"))));
        QCOMPARE(buddy.buddyId(), QStringLiteral("b1"));
        buddy.onBuddyText(QStringLiteral("Bo ")); // any typing drops the buddy
        QCOMPARE(buddy.buddyId(), std::nullopt);
        // The first keystroke's wait is cut short here, at 100 ms, by the next one. The clock then
        // moves another 220 ms, enough for the search on "Bob", which matches only b2; a search on
        // "Bo" would have given two hits.
        f.platform.clock.advanceMs(100);
        buddy.onBuddyText(QStringLiteral("Bob"));
        f.platform.clock.advanceMs(220);
        QTRY_COMPARE(buddy.hits().size(), 1);
        // "B" fits both names, so the hits grow from one to two. They have to come from the cards
        // already held, as the request count below shows.
        buddy.onBuddyText(QStringLiteral("B"));
        f.platform.clock.advanceMs(220);
        QTRY_COMPARE(buddy.hits().size(), 2);
        QCOMPARE(f.fake.count("GET", "/buddies"), 1); // the cards are fetched once
    }

    // Follows a new buddy's details to the request: the name and e-mail are trimmed, and the typed
    // country "nederland" is sent as the code "NL". The photo can only be attached after the buddy
    // has an id, so it goes out within the same prepareWrite.
    void aTypedBuddyIsCreatedWithItsDetailsAndPhoto() {
        SheetFixture f;
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b5","name":"Bo"})"));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(200, R"({"id":"m1"})"));
        f.fake.route("PATCH", "/media/{id}", FakeReply::json(200, R"({"id":"m1"})"));
        DiveBuddySection buddy(f.editorServices());
        buddy.onBuddyText(QStringLiteral(" Bo "));
        buddy.confirmNewBuddy();
        buddy.setBuddyEmail(QStringLiteral(" bo@x.nl "));
        buddy.setBuddyCountryText(QStringLiteral("nederland"));
        buddy.setPhoto(
            PartyPhoto{QByteArray("jpeg"), QStringLiteral("bo.jpg"), QStringLiteral("image/jpeg")});
        await(buddy.prepareWrite(DiveEditorContext{}));
        QCOMPARE(buddy.buddyId(), QStringLiteral("b5"));
        // Leaving the creating state matters for the second save below, which must find a buddy
        // that exists and not a new one to post.
        QVERIFY(!buddy.creatingBuddy());
        const Json sent = Json::parse(f.fake.requests("POST", "/buddies").first().body.toStdString());
        QCOMPARE(sent.value("name", ""), "Bo");
        QCOMPARE(sent.value("email", ""), "bo@x.nl");
        QCOMPARE(sent.value("country", ""), "NL");
        QCOMPARE(f.fake.count("POST", "/media/upload"), 1);
        // The path holds m1, the id from the upload reply, so this also shows that the attach used
        // the result of the upload.
        QCOMPARE(f.fake.count("POST", "/media/m1/attach"), 1);
        await(buddy.prepareWrite(DiveEditorContext{}));
        QCOMPARE(f.fake.count("POST", "/media/upload"), 1); // not sent twice
    }

    // The import is offered only when the services have a reader for contact cards. What it reads
    // fills the same fields as typing a new buddy, and the ordinary prepareWrite creates the
    // person from them.
    void aContactCardBecomesTheNewBuddy() {
        SheetFixture f;
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b6","name":"Zoë"})"));
        DiveBuddySection unoffered(f.editorServices());
        QVERIFY(!unoffered.offersContactCard());

        DiveEditorServices services = f.editorServices();
        int reads = 0;
        // The lambda is a coroutine that reaches the counter through its closure, so both the
        // stored function and the counter must live until the read is done. That is why they are
        // declared before the section.
        services.readContactCard = [&reads]() -> QCoro::Task<std::optional<ContactCardPerson>> {
            ++reads;
            co_return ContactCardPerson{QStringLiteral("Zoë Łukasik"), QStringLiteral("zoe@x.pl"),
                                        QStringLiteral("Kraków"), QStringLiteral("PL"), QStringLiteral("AOWD")};
        };
        DiveBuddySection buddy(services);
        QVERIFY(buddy.offersContactCard());
        // This call is not awaited; the test waits for the creating state instead, and checks
        // afterwards that the picking flag has been cleared.
        buddy.importContactCard();
        QTRY_VERIFY(buddy.creatingBuddy());
        QCOMPARE(reads, 1);
        QVERIFY(!buddy.picking());
        // The name goes to two places, the search field and the new person's name, and they have
        // to agree.
        QCOMPARE(buddy.buddyQuery(), QStringLiteral("Zoë Łukasik"));
        QCOMPARE(buddy.buddyName(), QStringLiteral("Zoë Łukasik"));
        QCOMPARE(buddy.buddyEmail(), QStringLiteral("zoe@x.pl"));
        QCOMPARE(buddy.buddyCity(), QStringLiteral("Kraków"));
        QCOMPARE(buddy.buddyCert(), QStringLiteral("AOWD"));
        await(buddy.prepareWrite(DiveEditorContext{}));
        QCOMPARE(buddy.buddyId(), QStringLiteral("b6"));
        const Json sent = Json::parse(f.fake.requests("POST", "/buddies").first().body.toStdString());
        QCOMPARE(sent.value("name", ""), "Zoë Łukasik");
        QCOMPARE(sent.value("country", ""), "PL");
    }

    // A reader that returns no value means the user cancelled. The typed "Bo" must survive, the
    // picking flag must clear, and no new person may be started.
    void aCancelledContactCardLeavesTheFieldAsItWas() {
        SheetFixture f;
        DiveEditorServices services = f.editorServices();
        services.readContactCard = []() -> QCoro::Task<std::optional<ContactCardPerson>> { co_return std::nullopt; };
        DiveBuddySection buddy(services);
        buddy.onBuddyText(QStringLiteral("Bo"));
        buddy.importContactCard();
        QTRY_VERIFY(!buddy.picking());
        QCOMPARE(buddy.buddyQuery(), QStringLiteral("Bo"));
        QVERIFY(!buddy.creatingBuddy());
    }

    // With the server out of reach the buddy gets a local id, which the media calls could not use.
    // The photo therefore waits until the outbox reports the real id.
    void aPhotoOfABuddyCreatedOfflineWaitsForTheBuddy() {
        SheetFixture f;
        f.fake.route("POST", "/buddies", FakeReply::json(503, "{}"));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(200, R"({"id":"m1"})"));
        f.fake.route("PATCH", "/media/{id}", FakeReply::json(200, R"({"id":"m1"})"));
        DiveBuddySection buddy(f.editorServices());
        // confirmNewBuddy is not called here: a typed name without a chosen hit is enough for
        // prepareWrite to create the buddy.
        buddy.onBuddyText(QStringLiteral("Bo"));
        buddy.setPhoto(
            PartyPhoto{QByteArray("jpeg"), QStringLiteral("bo.jpg"), QStringLiteral("image/jpeg")});
        await(buddy.prepareWrite(DiveEditorContext{}));
        const QString local = buddy.buddyId().value_or(QString());
        QVERIFY(f.api->isLocalBuddy(local));
        // Nothing is uploaded yet, although the upload route would answer; the local id is what
        // holds the photo back.
        QCOMPARE(f.fake.count("POST", "/media/upload"), 0);

        // Stands for the outbox having sent the buddy later, with b9 taking the place of the local
        // id. The upload and attach then start on their own, without another save, so the next
        // check has to wait for them.
        Q_EMIT f.outbox.buddyReplaced(local, QStringLiteral("b9"));
        QTRY_COMPARE(f.fake.count("POST", "/media/b9/attach") + f.fake.count("POST", "/media/m1/attach"), 1);
        const Json attach =
            Json::parse(f.fake.requests("POST", "/media/m1/attach").first().body.toStdString());
        // The attach path names the medium and its body names the buddy. Finding b9 there shows
        // that the photo went to the real id and not to the local one.
        QCOMPARE(QString::fromStdString(attach.dump()).contains("b9"), true);
    }

    // The slots are told apart by index: 0 is an extra buddy, 1 the divemaster and 2 the
    // instructor.
    void partySlotsResolveHitsAndGoIntoTheDraftByRole() {
        SheetFixture f;
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"},{"id":"b2","name":"Dan"}]})"));
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b8","name":"Eve"})"));
        DiveBuddySection buddy(f.editorServices());
        DivePartySection party(f.editorServices(), &buddy);
        // An empty search loads the cards first. The slot finds its people among the buddy
        // section's cards, so its hits can be checked right after the text is set, without
        // waiting.
        await(buddy.searchBuddies(QString()));
        party.onSlotText(0, QStringLiteral("Da"));
        QCOMPARE(party.partySlots().at(0)->hits.size(), 1);
        await(party.selectPartyHit(0, party.partySlots().at(0)->hits.first()));
        // Eve is not picked from the hits but made as a new person, so prepareWrite has to create
        // her. The second call below must reuse b8, which keeps the count at one.
        party.onSlotText(2, QStringLiteral("Eve"));
        party.createSlotPerson(2);
        party.setSlotField(2, QStringLiteral("agency"), QStringLiteral("PADI"));

        DiveEditorContext context;
        context.logLevel = QStringLiteral("advanced");
        await(party.prepareWrite(context));
        await(party.prepareWrite(context));
        QCOMPARE(f.fake.count("POST", "/buddies"), 1);
        DiveDraft draft;
        // b1 stands for what the buddy section has already written. The party adds b2 behind it,
        // so the main buddy stays first.
        draft.buddyIds = {QStringLiteral("b1")};
        party.writeDraft(draft, context);
        QCOMPARE(draft.buddyIds, (QStringList{"b1", "b2"}));
        QCOMPARE(draft.instructorId, QStringLiteral("b8"));
        // Slot 1 was never filled, and an empty slot leaves its role unset in the draft.
        QCOMPARE(draft.divemasterId, std::nullopt);

        // A new dive at "basic" names nobody of the party.
        DiveDraft basic;
        context.logLevel = QStringLiteral("basic");
        party.writeDraft(basic, context);
        QVERIFY(basic.buddyIds.isEmpty());
        QCOMPARE(basic.instructorId, std::nullopt);
    }

    // The first id in buddy_ids belongs to the buddy section and the next goes to slot 0, with
    // names taken from the same position in buddy_names. The divemaster's name is not in that list
    // and comes from the party entry with the same buddy_id.
    void storedPartyFillsTheSlots() {
        SheetFixture f;
        DiveBuddySection buddy(f.editorServices());
        DivePartySection party(f.editorServices(), &buddy);
        const Json dive =
            Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","buddy_ids":["b1","b2"],
            "buddy_names":["Bo","Dan"],"divemaster_id":"b3",
            "party":[{"buddy_id":"b3","role":"divemaster","name":"Eve","validation_status":"requested"}]})");
        DiveEditorContext context;
        context.stored = true;
        buddy.applyStored(dive, context);
        party.applyStored(dive, context);
        QCOMPARE(buddy.buddyId(), QStringLiteral("b1"));
        QCOMPARE(buddy.buddyQuery(), QStringLiteral("Bo"));
        QCOMPARE(party.partySlots().at(0)->buddyId, QStringLiteral("b2"));
        QCOMPARE(party.partySlots().at(0)->nameField, QStringLiteral("Dan"));
        QCOMPARE(party.partySlots().at(1)->nameField, QStringLiteral("Eve"));
        // The set holds the main buddy b1 as well, not only the people in the slots.
        QCOMPARE(party.storedPartyIds(), (QSet<QString>{"b1", "b2", "b3"}));
        QMap<QString, QString> snapshot;
        party.addSnapshot(snapshot);
        // The parts are role, id and name, joined in slot order. The empty instructor slot is
        // written out too, so filling it later changes the text.
        QCOMPARE(snapshot.value("party"),
                 QStringLiteral("buddy:b2:Dan:null|divemaster:b3:Eve:null|instructor:::null"));
    }
};

PELARVINDE_TEST(BuddySectionTest)
#include "tst_buddysection.moc"
