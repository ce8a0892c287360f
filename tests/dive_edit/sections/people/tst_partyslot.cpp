/*
 * Checks how a party slot turns the typed details of a person into a buddy id. A case fills the
 * slot field by field, awaits ensureCreated against a fake server, and compares the returned id
 * and the posted body with what it expects. An id already in buddyId is returned without another
 * request, so saving again adds nobody twice, whether the id was chosen, given by the server or
 * made locally. Each case that awaits the slot builds its own signed-in fixture, so its request
 * counts start at zero.
 */
#include "../api/apifixture.h"
#include "api/json/jsonfull.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

Json body(const FakeRequest &request) {
    return Json::parse(request.body.toStdString());
}

} // namespace

class PartySlotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // The order matters: index 0 is the second buddy, 1 the divemaster and 2 the instructor, and
    // the view tests address the slots by these numbers.
    void editorSlots() {
        QObject owner;
        const QList<PartySlot *> party = PartySlot::editorSlots(&owner);
        QCOMPARE(party.size(), 3);
        QCOMPARE(party[0]->role, QStringLiteral("buddy"));
        QCOMPARE(party[0]->label, UiCopy::t("diveSecondBuddy"));
        QCOMPARE(party[0]->newLabel, UiCopy::t("diveNewBuddy"));
        QCOMPARE(party[1]->role, QStringLiteral("divemaster"));
        QCOMPARE(party[1]->label, UiCopy::t("validationDmLabel"));
        QCOMPARE(party[1]->newLabel, UiCopy::t("diveNewDm"));
        QCOMPARE(party[2]->role, QStringLiteral("instructor"));
        QCOMPARE(party[2]->label, UiCopy::t("validationInstructorLabel"));
        QCOMPARE(party[2]->newLabel, UiCopy::t("diveNewInstructor"));
        // The parent deletes the slot along with itself, which is why nothing is freed here.
        QCOMPARE(party[2]->parent(), &owner);
        QCOMPARE(party[2]->photoName, QStringLiteral("avatar.jpg"));
        QCOMPARE(party[2]->photoMime, QStringLiteral("image/jpeg"));
    }

    void nothingToCreate() {
        ApiFixture f;
        signIn(f);
        PartySlot chosen("buddy", "l", "n");
        chosen.buddyId = QStringLiteral("b7");
        // The fixture has no /buddies route here: an id that is already set must come back without
        // a request.
        QCOMPARE(await(chosen.ensureCreated(*f.api, "tok")), QStringLiteral("b7"));
        QCOMPARE(chosen.buddyId, QStringLiteral("b7")); // asking again keeps the chosen id
        QCOMPARE(await(chosen.ensureCreated(*f.api, "tok")), QStringLiteral("b7"));

        PartySlot blank("divemaster", "l", "n");
        // Three spaces count as no name, and a filled display name and e-mail do not make up for
        // it: the result is no id at all.
        blank.nameField = QStringLiteral("   ");
        blank.displayNameField = QStringLiteral("Full Name");
        blank.emailField = QStringLiteral("a@b.cd");
        QCOMPARE(await(blank.ensureCreated(*f.api, "tok")), std::nullopt);
        // Both slots share the fixture, so this covers the chosen one as well as the blank one.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void createsANewPersonOnce() {
        ApiFixture f;
        signIn(f);
        // The route would answer a second post with the same b1, so only the request count below
        // can show a double creation.
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b1","name":"Bo de Vries"})"));
        PartySlot slot("instructor", "l", "n");
        // Both names are padded and differ on purpose: the body must carry the trimmed display
        // name, "Bo de Vries", and not "Bo".
        slot.nameField = QStringLiteral(" Bo ");
        slot.displayNameField = QStringLiteral(" Bo de Vries ");
        slot.emailField = QStringLiteral("bo@localhost");
        slot.cityField = QStringLiteral(" Urk ");
        // Padded and in lower case, yet it must still be recognised and sent as the code NL.
        slot.countryField = QStringLiteral(" nederland ");
        slot.certificationField = QStringLiteral("Instructor ");
        slot.certNumberField = QStringLiteral(" 4711");
        slot.agencyField = QStringLiteral(" PADI ");

        QCOMPARE(await(slot.ensureCreated(*f.api, "tok")), QStringLiteral("b1"));
        QCOMPARE(slot.buddyId, QStringLiteral("b1"));
        // The editor saves again (say, after a refused dive write): the person exists now.
        QCOMPARE(await(slot.ensureCreated(*f.api, "tok")), QStringLiteral("b1"));
        QCOMPARE(f.fake.count("POST", "/buddies"), 1);

        const Json sent = body(f.fake.requests("POST", "/buddies").first());
        QCOMPARE(sent.value("name", ""), "Bo de Vries");
        QVERIFY(!sent.contains("email")); // no dot after the @
        QCOMPARE(sent.value("city", ""), "Urk");
        QCOMPARE(sent.value("country", ""), "NL");
        QCOMPARE(sent.value("certification", ""), "Instructor");
        QCOMPARE(sent.value("cert_number", ""), "4711");
        QCOMPARE(sent.value("professional_agency", ""), "PADI");
    }

    // Each row holds a picked code, the typed text and the country expected in the body. A picked
    // code goes before the text; without one, the text is matched to a country name, and if that
    // fails it is sent trimmed.
    void countryOfANewPerson_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: none
        // The text alone would give NL, so BE can only come from the picked code.
        QTest::newRow("a picked code wins") << "BE"
                                            << "Nederland"
                                            << "BE";
        QTest::newRow("a name in another language") << ""
                                                    << "Pays-Bas"
                                                    << "NL";
        QTest::newRow("accents folded") << ""
                                        << "Curacao"
                                        << "CW";
        QTest::newRow("no match is sent as typed") << ""
                                                   << " Atlantis "
                                                   << "Atlantis";
        QTest::newRow("nothing typed") << ""
                                       << "  "
                                       << "";
    }
    void countryOfANewPerson() {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b1"})"));
        PartySlot slot("buddy", "l", "n");
        slot.nameField = QStringLiteral("Bo");
        slot.emailField = QStringLiteral(" bo@x.nl ");
        // An empty column leaves countryCode unset, which is how a slot looks when nothing was
        // picked.
        if (!code.isEmpty()) slot.countryCode = code;
        slot.countryField = typed;
        await(slot.ensureCreated(*f.api, "tok"));
        const Json json = body(f.fake.requests("POST", "/buddies").first());
        // Unlike bo@localhost above, this address has a dot after the @, so it is sent, without
        // its padding.
        QCOMPARE(json.value("email", ""), "bo@x.nl");
        // Reading with a default of "" would hide a country sent as empty text, so a missing key
        // is tested with contains.
        if (sent.isEmpty())
            QVERIFY(!json.contains("country"));
        else
            QCOMPARE(QString::fromStdString(json.value("country", "")), sent);
    }

    // A 503 is not treated as a refusal: the slot gets an id that the api knows as local, and the
    // creation waits in the outbox. The second call returns that same id, so one entry is pending,
    // not two.
    void offlineCreationIsRememberedToo() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/buddies", FakeReply::json(503, "{}"));
        PartySlot slot("buddy", "l", "n");
        slot.nameField = QStringLiteral("Bo");
        const auto local = await(slot.ensureCreated(*f.api, "tok"));
        QVERIFY(local && f.api->isLocalBuddy(*local));
        QCOMPARE(await(slot.ensureCreated(*f.api, "tok")), local);
        QCOMPARE(f.outbox.pendingCount(), 1);
    }

    // A 400 reaches the caller as a failure, and buddyId stays unset, so no later step can use the
    // id of a person who was never created.
    void aRefusalPassesOn() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/buddies", FakeReply::json(400, "{}"));
        PartySlot slot("buddy", "l", "n");
        slot.nameField = QStringLiteral("Bo");
        QVERIFY(apiFailure(slot.ensureCreated(*f.api, "tok")));
        QVERIFY(!slot.buddyId);
    }

    // Everything is first given a value that differs from the default, so a field that is not
    // reset shows up. Name, id, hits and the syncing flag must survive; the details of a new
    // person must go.
    void clearingTheExtras() {
        PartySlot slot("divemaster", "l", "n");
        slot.nameField = QStringLiteral("Bo");
        slot.buddyId = QStringLiteral("b1");
        NamedEntity hit;
        hit.id = QStringLiteral("b1");
        slot.hits = {hit};
        slot.syncingName = true;
        slot.displayNameField = slot.emailField = slot.cityField = slot.countryField = QStringLiteral("x");
        slot.certificationField = slot.certNumberField = slot.agencyField = QStringLiteral("x");
        slot.countryCode = QStringLiteral("NL");
        slot.countryChoices = slot.hits;
        slot.showExtras = true;
        slot.photoBytes = QByteArray("jpg");
        slot.photoName = QStringLiteral("me.png");
        slot.photoMime = QStringLiteral("image/png");
        slot.clearExtras();
        QCOMPARE(slot.nameField, QStringLiteral("Bo"));
        QCOMPARE(slot.buddyId, QStringLiteral("b1"));
        QCOMPARE(slot.hits.size(), 1);
        QVERIFY(slot.syncingName);
        for (const QString *field :
             {&slot.displayNameField, &slot.emailField, &slot.cityField, &slot.countryField,
              &slot.certificationField, &slot.certNumberField, &slot.agencyField})
            QVERIFY(field->isEmpty());
        QVERIFY(!slot.countryCode);
        QVERIFY(slot.countryChoices.isEmpty());
        QVERIFY(!slot.showExtras);
        QVERIFY(!slot.photoBytes);
        // The photo's name and type return to the values of a fresh slot, not to empty text.
        QCOMPARE(slot.photoName, QStringLiteral("avatar.jpg"));
        QCOMPARE(slot.photoMime, QStringLiteral("image/jpeg"));
    }
};

PELARVINDE_TEST(PartySlotTest)
#include "tst_partyslot.moc"
