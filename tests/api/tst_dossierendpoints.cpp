/*
 * Checks the personal-file calls of the HTTP client against a fake server. Each row names an
 * operation; runDossier() turns that name into one client call with fixed arguments, while the row
 * tells the fake which method and path to answer and with what. requests() pins the exact request
 * of a successful call, refusals() pins the outcome of a given status and body. The remaining
 * tests call the client directly, for thumbnails, an empty credential list and ids refused before
 * sending. Row paths and bodies repeat the ids and values fixed in runDossier(), so the two must
 * change together.
 */
#include "accesstoken.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Fills four of the eleven fields that the patchPersonal row expects in the body. The other seven
// stay unset on purpose, because the row also pins how unset fields are sent.
PersonalDetails someDetails() {
    PersonalDetails d;
    d.city = QStringLiteral("Gent");
    d.heightCm = 181.5;
    d.sex = QStringLiteral("f");
    d.finSize = QStringLiteral("L");
    return d;
}

// Turns the operation name of a row into a client call and waits for it, so that an error surfaces
// here and reaches the outcomeOf() around it. Results are dropped, since callers look at the
// recorded request or at the outcome. A name without a branch fails the row through QFAIL, so a
// mistyped row cannot pass unnoticed.
void runDossier(HttpPelarvindeApi &api, const QString &op) {
    // Stands for an optional argument that the caller leaves out. What becomes of it depends on
    // the call: createCertification drops the key, while patchCertification sends "level":null.
    const std::optional<QString> none;
    if (op == "getPersonal")
        (void)await(api.getPersonal(tok));
    else if (op == "patchPersonal") {
        const PersonalDetails details = someDetails();
        (void)await(api.patchPersonal(tok, details));
    } else if (op == "getMedical")
        (void)await(api.getMedical(tok));
    else if (op == "putMedical") {
        MedicalDetails m;
        m.bloodType = QStringLiteral("A");
        (void)await(api.putMedical(tok, m));
    } else if (op == "listCertifications")
        (void)await(api.listCertifications(tok));
    else if (op == "createCertification")
        (void)await(api.createCertification(tok, "PADI", QStringLiteral("AOWD"), none));
    else if (op == "patchCertification")
        (void)await(api.patchCertification(tok, QStringLiteral("SSI"), "c 1", none, QStringLiteral("N-7")));
    else if (op == "deleteCertification")
        await(api.deleteCertification(tok, "c1"));
    else if (op == "listProfessionalCredentials")
        (void)await(api.listProfessionalCredentials(tok));
    else if (op == "putProfessionalCredentials") {
        ProfessionalCredential c;
        // The id is set only to show that it is not sent: the expected body of
        // putProfessionalCredentials holds role, agency and member_id and no id.
        c.id = QStringLiteral("new");
        c.role = QStringLiteral("instructor");
        c.agency = QStringLiteral("CMAS");
        c.memberId = QStringLiteral("77");
        const QList<ProfessionalCredential> list{c};
        (void)await(api.putProfessionalCredentials(tok, list));
    } else if (op == "listInsurance")
        (void)await(api.listInsurance(tok));
    else if (op == "createInsurance")
        (void)await(api.createInsurance(tok, QStringLiteral("DAN"), none, QStringLiteral("+31 1")));
    else if (op == "deleteInsurance")
        await(api.deleteInsurance(tok, "i1"));
    else if (op == "listEmergencyContacts")
        (void)await(api.listEmergencyContacts(tok));
    else if (op == "createEmergencyContact")
        (void)await(api.createEmergencyContact(tok, none, "Bo", QStringLiteral("0612")));
    else if (op == "deleteEmergencyContact")
        await(api.deleteEmergencyContact(tok, "e1"));
    else if (op == "listOutgoingDisclosures")
        (void)await(api.listOutgoingDisclosures(tok));
    else if (op == "listIncomingDisclosures")
        (void)await(api.listIncomingDisclosures(tok));
    else if (op == "createDisclosure") {
        const QStringList ids{"c1", "c2"};
        (void)await(api.createDisclosure(tok, "instructor", 7, "i@example.org", ids));
    } else if (op == "createMedicalDisclosure") {
        // The medical call also gets a certification id, yet its expected body has no
        // certification_ids key. This pins that the ids are dropped for the medical kind.
        const QStringList ids{"c1"};
        (void)await(api.createDisclosure(tok, "doctor", 3, "d@example.org", ids, "medical"));
    } else if (op == "revokeDisclosure")
        await(api.revokeDisclosure(tok, "s1"));
    else if (op == "markDisclosureSeen")
        await(api.markDisclosureSeen(tok, "s1"));
    else
        QFAIL("unknown operation");
}

// These four constants are the success answers for calls that create or change one record. They
// hold no media, so reading them gives no cause for a thumbnail request, which would break the
// count of one request in requests().
const char *certification = R"({"id":"c1","agency":"PADI"})";
const char *insurance = R"({"id":"i1"})";
const char *contact = R"({"id":"e1","name":"Bo"})";
const char *disclosure = R"({"id":"s1","kind":"certification","audience":"instructor"})";

} // namespace

class DossierEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, so a language bound
    // during one of them does not carry over into the next.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // Gives each operation one row with the request it must cause. The operation name doubles as
    // the row name, so an operation can appear here only once without making the test output
    // ambiguous.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("sent"); // "" for no body
        // Builds a row from plain literals in the order of the columns above. The stream order
        // must match the column order, because QTest checks the types but cannot tell two swapped
        // columns of the same type apart.
        const auto row = [](const char *op, const char *method, const char *path, const char *answer,
                            const char *sent) {
            QTest::newRow(op) << QString::fromLatin1(op) << QByteArray(method) << QString::fromLatin1(path)
                              << QByteArray(answer) << QByteArray(sent);
        };
        row("getPersonal", "GET", "/me/personal", "{}", "");
        // Unmarked keys go as null, marked ones are left out.
        row("patchPersonal", "PATCH", "/me/personal", "{}",
            R"({"address":null,"city":"Gent","region":null,"country":null,"phone":null,"mobile":null,)"
            R"("height_cm":181.5,"sex":"f","lenses":null,"fin_size":"L","remarks":null})");
        row("getMedical", "GET", "/me/medical", "{}", "");
        // Only the blood type is set, so the other three medical fields must be present as null
        // and not be missing.
        row("putMedical", "PUT", "/me/medical", "{}",
            R"({"blood_type":"A","rhesus":null,"allergies":null,"medication":null})");
        row("listCertifications", "GET", "/me/certifications", "[]", "");
        // The client adds "is_primary":false although runDossier() passes nothing for it, and the
        // optional argument given as none leaves no key behind.
        row("createCertification", "POST", "/me/certifications", certification,
            R"({"agency":"PADI","level":"AOWD","is_primary":false})");
        // The id contains a space, which cannot stand unescaped in a request line. The row expects
        // the fake to see the id with its space intact, as the last part of the path.
        row("patchCertification", "PATCH", "/me/certifications/c 1", certification,
            R"({"agency":"SSI","level":null,"number":"N-7"})");
        row("deleteCertification", "DELETE", "/me/certifications/c1", "", "");
        row("listProfessionalCredentials", "GET", "/me/professional-credentials", "[]", "");
        row("putProfessionalCredentials", "PUT", "/me/professional-credentials", "[]",
            R"([{"role":"instructor","agency":"CMAS","member_id":"77"}])");
        row("listInsurance", "GET", "/me/insurance", "[]", "");
        // The call passes none between the company and the phone number, and the body shows no key
        // for it.
        row("createInsurance", "POST", "/me/insurance", insurance, R"({"company":"DAN","phone":"+31 1"})");
        row("deleteInsurance", "DELETE", "/me/insurance/i1", "", "");
        row("listEmergencyContacts", "GET", "/me/emergency-contacts", "[]", "");
        row("createEmergencyContact", "POST", "/me/emergency-contacts", contact,
            R"({"name":"Bo","phone":"0612"})");
        row("deleteEmergencyContact", "DELETE", "/me/emergency-contacts/e1", "", "");
        row("listOutgoingDisclosures", "GET", "/me/personal/disclosures", "[]", "");
        row("listIncomingDisclosures", "GET", "/me/personal/disclosures/incoming", "[]", "");
        // Without a last argument the kind is "certification". The two ids are sent in the order
        // given, and the number 7 passed by runDossier() arrives as expires_in_days.
        row("createDisclosure", "POST", "/me/personal/disclosures", disclosure,
            R"({"kind":"certification","audience":"instructor","grantee_email":"i@example.org",)"
            R"("certification_ids":["c1","c2"],"expires_in_days":7})");
        // Same route as the row above; the explicit "medical" argument changes the kind in the
        // body.
        row("createMedicalDisclosure", "POST", "/me/personal/disclosures", disclosure,
            R"({"kind":"medical","audience":"doctor","grantee_email":"d@example.org","expires_in_days":3})");
        // Revoking, and marking as seen below, are POST calls without a body, so requests() also
        // expects them to carry no Content-Type header.
        row("revokeDisclosure", "POST", "/me/personal/disclosures/s1/revoke", "", "");
        row("markDisclosureSeen", "POST", "/me/personal/disclosures/s1/seen", "", "");
    }
    // Runs one successful operation and compares what the fake recorded with the row. The fixture
    // is new for each row, so requests of earlier rows cannot be counted.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, sent);
        ApiFixture f;
        // The route must exist before the call runs. An empty answer is sent as 204, as for the
        // deletes; anything else, even "{}", goes out as 200.
        f.fake.route(method, path, FakeReply::json(answer.isEmpty() ? 204 : 200, answer));
        // Checked first, because an operation that failed could have sent nothing, and the lines
        // below take the first recorded request.
        QCOMPARE(outcomeOf([&] { runDossier(*f.api, op); }), QStringLiteral("ok"));
        // Exactly one request means that the client neither repeats the call nor fetches anything
        // extra for these answers.
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeRequest &r = f.fake.requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        // The header must be there exactly when the row expects a body: present for
        // createInsurance, absent for getPersonal.
        QCOMPARE(r.hasHeader("Content-Type"), !sent.isEmpty());
        // A byte comparison, so key order, spacing and number format count too. A body with the
        // same meaning but reordered keys fails here.
        QCOMPARE(r.body, sent);
    }

    // Lists answers that need special handling, with the outcome each must give: a message for the
    // user, "decoding" for an answer of the wrong shape, or "ok". Rows have their own names here
    // because one operation appears with several answers.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char *name, const char *op, const char *method, const char *path,
                            int status, const char *body, const QString &outcome) {
            QTest::newRow(name) << QString::fromLatin1(op) << QByteArray(method) << QString::fromLatin1(path)
                                << status << QByteArray(body) << outcome;
        };
        // The server's own detail text must not reach the user: the rows that send it expect a
        // fixed message instead.
        const char *detail = R"({"detail":"kapot"})";
        row("personal 500", "getPersonal", "GET", "/me/personal", 500, detail,
            "Personal details could not be loaded");
        // Shows that loading personal details accepts 201 as well as 200. Saving credentials is
        // stricter, see the 201 row further down.
        row("personal 201 counts", "getPersonal", "GET", "/me/personal", 201, "{}", "ok");
        row("personal save 422", "patchPersonal", "PATCH", "/me/personal", 422, detail,
            "Personal details could not be saved");
        row("medical 404", "getMedical", "GET", "/me/medical", 404, "{}",
            "Medical details could not be loaded");
        row("medical save 500", "putMedical", "PUT", "/me/medical", 500, "{}",
            "Medical details could not be saved");
        row("certifications 500", "listCertifications", "GET", "/me/certifications", 500, "{}",
            "Certifications could not be loaded");
        // The status is fine but the body is an object where a list is needed. That must end as
        // "decoding" and not as an empty list.
        row("certifications object", "listCertifications", "GET", "/me/certifications", 200, "{}",
            "decoding");
        // Here the outer list is right but its element is not an object. One such element fails
        // the whole call.
        row("certifications number", "listCertifications", "GET", "/me/certifications", 200, "[1]",
            "decoding");
        row("certification create 400", "createCertification", "POST", "/me/certifications", 400, "{}",
            "Certification could not be saved");
        row("certification patch 500", "patchCertification", "PATCH", "/me/certifications/c 1", 500, "{}",
            "Certification could not be saved");
        // Texts given through t() are looked up while the rows are built, before the first row
        // runs, so the language bound then must be the one in use when the call fails.
        row("certification delete 404", "deleteCertification", "DELETE", "/me/certifications/c1", 404, "{}",
            t("errCertDelete"));
        // Unlike the certifications, credentials tolerate an object in place of the list and the
        // call still succeeds.
        row("credentials object", "listProfessionalCredentials", "GET", "/me/professional-credentials", 200,
            R"({"role":"instructor"})", "ok");
        // The credential calls choose a text by status: 404 and 409 each have their own, and 500
        // falls back to the general one.
        row("credentials 404", "listProfessionalCredentials", "GET", "/me/professional-credentials", 404,
            "{}", t("errValidation404"));
        row("credentials 409", "listProfessionalCredentials", "GET", "/me/professional-credentials", 409,
            "{}", t("errValidationConflict"));
        // The code in the body goes before the status. The same 404 without this code gives
        // errValidation404, as two rows above.
        row("credentials facts changed", "listProfessionalCredentials", "GET", "/me/professional-credentials",
            404, R"({"detail":{"code":"facts_changed"}})", t("errFactsChanged"));
        row("credentials 500", "listProfessionalCredentials", "GET", "/me/professional-credentials", 500,
            "{}", "Professional details could not be loaded.");
        // The code may also be the detail itself, as plain text and not as an object with a code
        // key.
        row("credentials save live token", "putProfessionalCredentials", "PUT",
            "/me/professional-credentials", 400, R"({"detail":"live_token_unavailable"})", t("errLiveToken"));
        // Saving credentials does not take 201 as success, even with a well-formed list in the
        // body.
        row("credentials save 201", "putProfessionalCredentials", "PUT", "/me/professional-credentials", 201,
            "[]", "Professional details could not be saved.");
        row("insurance 500", "listInsurance", "GET", "/me/insurance", 500, "{}",
            "Insurance could not be loaded");
        row("insurance create 500", "createInsurance", "POST", "/me/insurance", 500, "{}",
            "Insurance could not be saved");
        row("insurance delete 404", "deleteInsurance", "DELETE", "/me/insurance/i1", 404, "{}",
            t("errInsDelete"));
        row("contacts 500", "listEmergencyContacts", "GET", "/me/emergency-contacts", 500, "{}",
            "Emergency contacts could not be loaded");
        row("contact create 500", "createEmergencyContact", "POST", "/me/emergency-contacts", 500, "{}",
            "Emergency contact could not be saved");
        row("contact delete 500", "deleteEmergencyContact", "DELETE", "/me/emergency-contacts/e1", 500, "{}",
            t("errIceDelete"));
        row("outgoing 500", "listOutgoingDisclosures", "GET", "/me/personal/disclosures", 500, "{}",
            "Shared certifications could not be loaded");
        row("incoming 500", "listIncomingDisclosures", "GET", "/me/personal/disclosures/incoming", 500, "{}",
            "Received certifications could not be loaded");
        row("incoming object", "listIncomingDisclosures", "GET", "/me/personal/disclosures/incoming", 200,
            "{}", "decoding");
        // This row and the next share route and status; only the kind of disclosure decides which
        // message appears.
        row("share certification 500", "createDisclosure", "POST", "/me/personal/disclosures", 500, "{}",
            "Certification could not be shared");
        row("share medical 500", "createMedicalDisclosure", "POST", "/me/personal/disclosures", 500, "{}",
            "Medical details could not be shared");
        row("revoke 404", "revokeDisclosure", "POST", "/me/personal/disclosures/s1/revoke", 404, "{}",
            t("errShareRevoke"));
        row("seen 500", "markDisclosureSeen", "POST", "/me/personal/disclosures/s1/seen", 500, "{}",
            t("errShareSeen"));
    }
    // Replays one answer and compares the outcome. Rows expecting "ok" run through the same
    // comparison, so accepted answers are pinned here as well.
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route(method, path, FakeReply::json(status, body));
        QCOMPARE(outcomeOf([&] { runDossier(*f.api, op); }), outcome);
    }

    // Listing certifications also loads a small picture for each image. Of the three media of c1,
    // f1 gets its bytes, v1 is a video and is never asked for, and the missing picture stays
    // without bytes while the list as a whole still succeeds.
    void certificationsGetTheirThumbnailsButVideosDoNot() {
        ApiFixture f;
        f.fake.route("GET", "/me/certifications",
                     FakeReply::json(200, R"([{"id":"c1","agency":"PADI","media":[)"
                                          R"({"id":"f1","content_type":"image/jpeg","role":"front"},)"
                                          R"({"id":"v1","content_type":"video/mp4"},)"
                                          R"({"id":"gone","content_type":"image/png"}]},)"
                                          R"({"id":"c2","agency":"SSI"}])"));
        f.fake.route("GET", "/media/f1/content", FakeReply::text(200, "front-thumb", "image/jpeg"));
        // A thumbnail answered with 404 must cost only its own bytes, not the list.
        f.fake.route("GET", "/media/gone/content", FakeReply::empty(404));
        const QList<CertificationItem> list = await(f.api->listCertifications(tok));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].id, QStringLiteral("c2"));
        const auto &media = list[0].media;
        QCOMPARE(media.size(), 3);
        QCOMPARE(media[0].bytes, QByteArray("front-thumb"));
        QCOMPARE(media[1].bytes, std::nullopt);
        QCOMPARE(media[2].bytes, std::nullopt);
        // Checking for empty bytes is not enough for the video, since a failed request would leave
        // them empty too. The count proves that no request was made.
        QCOMPARE(f.fake.count("GET", "/media/v1/content"), 0);
        // value(0) gives a default request when nothing was recorded, so a missing fetch shows up
        // as a failed comparison and not as an out-of-range access.
        QCOMPARE(f.fake.requests("GET", "/media/f1/content").value(0).rawQuery, QByteArray("variant=thumb"));
    }

    // Received shares hold certifications one level deeper, and their media must be filled as in
    // the plain list: from share s1 through certification c1 to picture f1.
    void incomingSharesGetThumbnailsOfTheirCertifications() {
        ApiFixture f;
        f.fake.route(
            "GET", "/me/personal/disclosures/incoming",
            FakeReply::json(
                200, R"([{"id":"s1","owner_name":"Ana","certifications":[)"
                     R"({"id":"c1","agency":"PADI","media":[{"id":"f1","content_type":"image/jpeg"}]}]}])"));
        f.fake.route("GET", "/media/f1/content", FakeReply::text(200, "t", "image/jpeg"));
        const QList<PersonalDisclosure> list = await(f.api->listIncomingDisclosures(tok));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].ownerName, QStringLiteral("Ana"));
        QCOMPARE(list[0].certifications.value(0).media.value(0).bytes, QByteArray("t"));
    }

    // Covers both directions of a save: an empty list must go out as "[]" and not as a missing
    // body, and the result comes from the server's answer, not from what was sent.
    void credentialsReadTheStoredSetAndAnEmptySetIsSentAsAnEmptyList() {
        ApiFixture f;
        f.fake.route(
            "PUT", "/me/professional-credentials",
            FakeReply::json(200, R"([{"id":"p1","role":"instructor","agency":"CMAS","member_id":"7"},"x"])"));
        const QList<ProfessionalCredential> none;
        const QList<ProfessionalCredential> stored = await(f.api->putProfessionalCredentials(tok, none));
        QCOMPARE(f.fake.requests().first().body, QByteArray("[]"));
        // The answer holds one object and the text "x". The text is skipped without an error, so
        // one of two elements remains.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].memberId, QStringLiteral("7"));
    }

    // Ids that cannot form a proper path are turned down in the client, with the same message that
    // a refusal by the server gives.
    void anEmptyIdIsRefusedWithoutARequest() {
        ApiFixture f;
        QCOMPARE(outcomeOf([&] { await(f.api->deleteInsurance(tok, QString())); }), t("errInsDelete"));
        // As a path segment, ".." means one level up, so this id would turn
        // /me/personal/disclosures/../revoke into a different address.
        QCOMPARE(outcomeOf([&] { await(f.api->revokeDisclosure(tok, QStringLiteral(".."))); }),
                 t("errShareRevoke"));
        QVERIFY(f.fake.requests().isEmpty());
    }
};

// The class is declared in a .cpp file, so the moc file has to be included below it; without that
// the code Q_OBJECT needs is missing at link time.
PELARVINDE_TEST(DossierEndpointsTest)
#include "tst_dossierendpoints.moc"
