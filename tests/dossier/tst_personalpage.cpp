/*
 * Tests the personal page, the certification editor and the share sheets, from the state objects
 * up to the loaded QML. A typical test routes the fake service's answers, loads a state, acts on
 * it, and then checks the logged requests, the toasts or the items on screen. Small coroutines
 * stand in for the sheets, pickers and save callbacks, so each outcome can be chosen. The fixture
 * comes first in a test and a state comes before the harness showing it, because destruction runs
 * the other way round and each refers to the one before.
 */
#include "api/records/apiexception.h"
#include "dossierfixture.h"
#include "features/dossier/certificationeditorstate.h"
#include "features/dossier/personalpagestate.h"
#include "features/dossier/sharesheetstates.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

using testing::DossierFixture;
using testing::FakeReply;
using testing::FakeRequest;
using testing::shownTextUnder;

namespace {

// A free coroutine copies its parameter into its own frame. A lambda that was itself a coroutine
// would keep its captures in the lambda object, which may be gone when the coroutine resumes.
QCoro::Task<std::optional<MedicalShareDraft>> giveMedical(std::optional<MedicalShareDraft> d) {
    co_return d;
}
// Passing std::nullopt gives the answer of a sheet that was left without a result.
QCoro::Task<std::optional<DisclosureDraft>> giveDisclosure(std::optional<DisclosureDraft> d) {
    co_return d;
}

// The page after its load, with the given answers.
std::unique_ptr<PersonalPageState> loadedPage(DossierFixture &f) {
    // The load is awaited here through reload(), so the caller gets a page with its answers in
    // place. The page keeps pointers into `f` and must not outlive it.
    auto page = std::make_unique<PersonalPageState>(f.services(), PersonalPageState::Options{});
    testing::await(page->reload(false));
    return page;
}

// Keeps the order in which Json yields the keys, so comparing with a list checks the order of the
// fields as well as their presence.
QStringList keysOf(const Json &object) {
    QStringList out;
    for (const auto &[key, value] : object.items())
        out << QString::fromStdString(key);
    return out;
}

// Finishes without suspending, for tests in which the save itself is not the subject.
QCoro::Task<> storedFine(CertificationDraft) {
    co_return;
}

// A save that takes a while.
QCoro::Task<> slowSave(CertificationDraft) {
    // The timer lives in the coroutine's frame and so survives the suspension. Its 300 ms give a
    // test time to see the form in its busy state.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(300);
    co_await timer;
}

// A save the service refuses after a while, with its text or without one.
QCoro::Task<> refusedSave(QString message, CertificationDraft) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(300);
    co_await timer;
    // Thrown after the wait, so the failure reaches the editor through the awaited task when it
    // already shows itself as busy. An empty message stands for a refusal without text.
    throw ApiException(message, 422);
}

// Counts the call before finishing; the counter must outlive the task, as only its address is
// kept.
QCoro::Task<> countSave(int *saves, CertificationDraft) {
    ++*saves;
    co_return;
}

// The library picker as a diver who takes the last photo offered; what it was given is noted.
QCoro::Task<std::optional<LogbookMedia>> takeLast(QStringList *offered, QSet<QString> *markedSeen,
                                                  QList<LogbookMedia> photos, QSet<QString> marked) {
    // Notes the ids in the order offered, so a test can check both the filtering and the order.
    for (const LogbookMedia &m : photos)
        *offered << m.id;
    *markedSeen = marked;
    // Needs at least one photo: last() may not be called on an empty list.
    co_return photos.last();
}

// The bytes are just the name's text, no real image; the type is what marks the file as a picture.
PickedImageFile png(const QString &name) {
    PickedImageFile f;
    f.name = name;
    f.contentType = QStringLiteral("image/png");
    f.bytes = name.toUtf8();
    return f;
}

// One certification with a single front and two backs, so a test can tell detaching the first back
// from detaching all of them.
const QByteArray twoSided = R"([{"id":"c1","agency":"PADI","level":"AOWD","media":[
    {"id":"f1","role":"front","content_type":"image/png"},{"id":"b1","role":"back","content_type":"image/png"},
    {"id":"b2","role":"back","content_type":"image/png"}]}])";

} // namespace

class PersonalPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A finished prefetch shows at once without a request; a running one is joined.
    void prefetchIsShownOrJoined() {
        DossierFixture f;
        f.routeDossier(R"({"address":"Kade 1"})");
        // Started outside any page and waited for until it has its result, so the page below is
        // given a load that is already over.
        auto done = PersonalDossierLoad::start(f.api.get(), f.session);
        QTRY_VERIFY(done->result.has_value());
        // Six and not seven: this session does not validate dives, so the professional credentials
        // are not asked for.
        QCOMPARE(f.dossierRequests(), 6);
        PersonalPageState fromDone(f.services(), {done, std::nullopt});
        fromDone.start();
        // There is no wait between start() and this check, so the finished answers must be taken
        // over within the call.
        QVERIFY(!fromDone.loading());
        QVERIFY(fromDone.canSave());
        QCOMPARE(fromDone.property("address").toString(), QStringLiteral("Kade 1"));
        // Still the six requests of the prefetch: the page sent none of its own.
        QCOMPARE(f.dossierRequests(), 6);

        // Empties the log, so the count of 6 further down belongs to the second prefetch alone.
        f.fake.clearLog();
        auto running = PersonalDossierLoad::start(f.api.get(), f.session);
        PersonalPageState joining(f.services(), {running, std::nullopt});
        joining.start();
        // The event loop has not run since the prefetch began, so its answers cannot have arrived
        // yet.
        QVERIFY(joining.loading());
        QTRY_VERIFY(!joining.loading());
        // A page that loaded for itself next to the running prefetch would bring this to 12.
        QCOMPARE(f.dossierRequests(), 6);
        QVERIFY(f.said.isEmpty());
    }

    // A failed prefetch gives exactly one fresh load; when that fails too the message
    // shows, and the saves stay disabled so no empty form overwrites what is stored.
    void failedLoadsKeepSavingDisabled() {
        DossierFixture f;
        f.routeDossier();
        // Set after routeDossier(), so that this failure takes the place of the empty medical
        // answer.
        f.fake.route("GET", "/me/medical", FakeReply::json(500, R"({"detail":"down"})"));
        auto failed = PersonalDossierLoad::start(f.api.get(), f.session);
        // Waits on the future rather than on a result, since this load ends in failure.
        QTRY_VERIFY(failed->future.isDone());
        QCOMPARE(f.fake.count("GET", "/me/medical"), 1);
        // Made before the window, so that it outlives the view bound to it.
        auto owned = std::make_unique<PersonalPageState>(f.services(),
                                                         PersonalPageState::Options{failed, std::nullopt});
        PersonalPageState *page = owned.get();
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("PersonalPage"),
                              {{QStringLiteral("state"), QVariant::fromValue(page)}}),
                 qPrintable(harness.error()));
        page->start();
        QVERIFY(harness.waitFor([&] { return !page->loading(); }));
        // One request came from the prefetch and one from the page's fresh load; a third would
        // mean that it keeps trying.
        QCOMPARE(f.fake.count("GET", "/me/medical"), 2);
        // The prefetch's failure is not announced by itself: the two failed loads give a single
        // message.
        QCOMPARE(f.said.size(), 1);
        QVERIFY(!harness.isShown(QStringLiteral("personal-loading")));
        QVERIFY(!harness.find(QStringLiteral("personal-save"))->isEnabled());
        QVERIFY(!harness.find(QStringLiteral("personal-medical-save"))->isEnabled());
        // The failed load blocks the two form saves but leaves adding a certification available.
        QVERIFY(harness.find(QStringLiteral("personal-cert-add"))->isEnabled());
        // Calls the save directly, past the disabled button, to show that the state itself refuses
        // to send the form.
        testing::await(page->savePersonalNow());
        QCOMPARE(f.fake.count("PATCH", "/me/personal"), 0);
    }

    // The shares as rows: a withdrawn one without its revoke button, an ended one with it;
    // the certification share waits for a certification, the medical one does not.
    void sharesAndButtonsOnThePage() {
        DossierFixture f;
        f.routeDossier();
        // "gone" has an end date far ahead, so only revoked_at can make it withdrawn. "ended" is
        // past its date but was not revoked, which is why it keeps its button.
        f.fake.route("GET", "/me/personal/disclosures", FakeReply::json(200, R"([
            {"id":"gone","kind":"certification","audience":"school","grantee_email_masked":"s***@x.org",
             "expires_at":"2099-01-01T00:00:00Z","revoked_at":"2025-01-01T00:00:00Z"},
            {"id":"ended","kind":"medical","audience":"doctor","grantee_email_masked":"d***@x.org",
             "expires_at":"2020-01-01T00:00:00Z"}])"));
        // The refusal of the revoke is prepared here, for the last step of the test.
        f.fake.route("POST", "/me/personal/disclosures/ended/revoke",
                     FakeReply::json(404, R"({"detail":"Not found"})"));
        auto owned = std::make_unique<PersonalPageState>(f.services(), PersonalPageState::Options{});
        PersonalPageState *page = owned.get();
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("PersonalPage"),
                              {{QStringLiteral("state"), QVariant::fromValue(page)}}),
                 qPrintable(harness.error()));
        testing::await(page->reload(false));
        harness.settle();
        QVERIFY(harness.isShown(QStringLiteral("personal-disclosure-out-gone")));
        QVERIFY(!harness.isShown(QStringLiteral("personal-disclosure-revoke-gone")));
        QVERIFY(harness.isShown(QStringLiteral("personal-disclosure-revoke-ended")));
        // The session does not validate dives, so the section for credentials is absent
        // altogether.
        QVERIFY(!harness.isShown(QStringLiteral("personal-section-credentials")));
        // routeDossier() without arguments gives an empty certification list, so there is nothing
        // to share yet.
        QVERIFY(!harness.find(QStringLiteral("personal-cert-share"))->isEnabled());
        QVERIFY(harness.find(QStringLiteral("personal-medical-share"))->isEnabled());
        QVERIFY(testing::checkAccessibleNames(harness.root()));
        // A failed revoke keeps the row and says why.
        page->revokeShare(QStringLiteral("ended"));
        // Waits for the message and for the end of the action together. Looking at the row while
        // the revoke still runs would not show that it survived the failure.
        QVERIFY(harness.waitFor([&] { return !f.said.isEmpty() && !page->acting(); }));
        QVERIFY(harness.isShown(QStringLiteral("personal-disclosure-out-ended")));
    }

    // The card sides and the shares' states read as the same Dutch texts in every language.
    void rowsReadTheirFixedTexts() {
        DossierFixture f;
        // c1 has a level, a number and both sides, while c2 has only an agency and a back.
        // Together they show how a line is joined when parts are missing.
        f.routeDossier("{}", "{}", R"([{"id":"c1","agency":"PADI","level":"AOWD","number":"77","media":[
            {"id":"f1","role":"front","content_type":"image/png"},{"id":"b1","role":"back","content_type":"image/png"}]},
            {"id":"c2","agency":"SSI","media":[{"id":"b2","role":"back","content_type":"image/png"}]}])");
        f.fake.route("GET", "/me/personal/disclosures", FakeReply::json(200, R"([
            {"id":"old","kind":"certification","audience":"school","grantee_email_masked":"s***@x.org",
             "expires_at":"2020-01-01T00:00:00Z"},
            {"id":"med","kind":"medical","audience":"doctor","grantee_email_masked":"d***@x.org",
             "expires_at":"2099-03-01T12:00:00Z"}])"));
        auto owned = std::make_unique<PersonalPageState>(f.services(), PersonalPageState::Options{});
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("PersonalPage"),
                              {{QStringLiteral("state"), QVariant::fromValue(owned.get())}}),
                 qPrintable(harness.error()));
        testing::await(owned->reload(false));
        harness.settle();
        QCOMPARE(shownTextUnder(harness.find(QStringLiteral("personal-cert-c1"))),
                 QStringLiteral("PADI · AOWD\n77 · voorkant · achterkant"));
        // The missing level and number leave no separator behind on either line.
        QCOMPARE(shownTextUnder(harness.find(QStringLiteral("personal-cert-c2"))), QStringLiteral("SSI\nachterkant"));
        // The audience is looked up in the translations, while "Expired" is compared as fixed
        // text.
        QCOMPARE(shownTextUnder(harness.find(QStringLiteral("personal-disclosure-out-old"))),
                 l10n::t("school") + QStringLiteral(" · s***@x.org\nExpired"));
        const QString medical = shownTextUnder(harness.find(QStringLiteral("personal-disclosure-out-med")));
        // The date's format is left open and only the year is checked. Noon on 1 March lies far
        // enough from New Year that no time zone can change it.
        QVERIFY2(medical.startsWith(l10n::t("doctor") + QStringLiteral(" · d***@x.org\nUntil ")) &&
                     medical.contains(QStringLiteral("2099")) && medical.endsWith(QStringLiteral(" · medical")),
                 qPrintable(medical));
    }

    // Credentials load only for divers who sign dives; their failure alone blanks nothing
    // else and keeps them from being written over.
    void credentialsAreASideList() {
        DossierFixture f;
        f.routeDossier(R"({"city":"Goes"})");
        auto page = loadedPage(f);
        // Without the right to validate dives the seventh list is not requested, and the section
        // stays hidden.
        QCOMPARE(f.dossierRequests(), 6);
        QVERIFY(!page->credentialsShown());

        f.fake.clearLog();
        // Must be set before the next page loads, as the page reads the session through services()
        // to decide whether to ask for credentials.
        f.session.diveValidation = true;
        f.fake.route("GET", "/me/professional-credentials", FakeReply::json(403, R"({"detail":"nope"})"));
        auto signer = loadedPage(f);
        // The six usual lists and the credentials, whose refusal does not stop the others from
        // being shown.
        QCOMPARE(f.dossierRequests(), 7);
        QVERIFY(signer->credentialsShown());
        QVERIFY(signer->canSave());
        QCOMPARE(signer->property("city").toString(), QStringLiteral("Goes"));
        QVERIFY(!signer->credentialsError().isEmpty());
        QVERIFY(!signer->canAddCredential());
        // Tried in spite of canAddCredential(). The PUT sends the whole list, so adding to a list
        // that was never loaded would overwrite the stored entries.
        signer->addCredential(QStringLiteral("instructor"), QStringLiteral("123"));
        // Lets the event loop run for a moment: a request started by mistake would otherwise not
        // have reached the fake when it is counted.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("PUT", "/me/professional-credentials"), 0);
    }

    // The nine texts always, height, weight and sex only when set; an untouched height is
    // written back exactly as stored; the country goes as its code.
    void savingThePersonalDetails() {
        DossierFixture f;
        // Each stored value has a twist: the height has more decimals than the page shows, the sex
        // is a Dutch word with a trailing blank, and the country is a code.
        f.routeDossier(
            R"({"address":"Kade 1","country":"NL","height_cm":182.55,"weight_kg":80,"sex":"Vrouw "})");
        f.fake.route("PATCH", "/me/personal", FakeReply::json(200, "{}"));
        auto page = loadedPage(f);
        QCOMPARE(page->property("height").toString(), QStringLiteral("182.6"));
        QCOMPARE(page->sex(), QStringLiteral("female"));
        // Both fields are emptied but end differently: the address is a text and goes out as "",
        // while the weight is left out of the body.
        page->setProperty("address", QString());
        page->setProperty("weight", QString());
        // A country typed by its French name must be recognised and sent as its code, DE.
        page->countryField()->edited(QStringLiteral("Allemagne"));
        testing::await(page->savePersonalNow());
        QCOMPARE(f.fake.count("PATCH", "/me/personal"), 1);
        const Json body = DossierFixture::bodyOf(f.fake.requests("PATCH", "/me/personal").first());
        // Nine texts plus height_cm and sex make eleven keys; weight_kg is missing because its
        // field was emptied.
        QCOMPARE(keysOf(body), QStringList({"address", "city", "region", "country", "phone", "mobile",
                                            "height_cm", "sex", "lenses", "fin_size", "remarks"}));
        QVERIFY(body["address"] == Json(""));
        QVERIFY(body["country"] == Json("DE"));
        // The page shows 182.6, but the field was not touched. Sending the shown text would change
        // the stored 182.55 a little with a mere save.
        QCOMPARE(body["height_cm"].get<double>(), 182.55);
        // The stored "Vrouw " goes back in its normalised form, unlike the height, which goes back
        // as it was.
        QVERIFY(body["sex"] == Json("female"));
        QCOMPARE(f.said.last(), l10n::t("savedOnlyYou"));

        // Now the height is edited, so the typed text counts; a decimal comma must be read as
        // 175.5.
        page->setProperty("height", QStringLiteral("175,5"));
        // No choice of sex drops the key from the body instead of sending an empty value.
        page->setSex(QString());
        // A name that matches no country is sent as typed, not refused or dropped.
        page->countryField()->edited(QStringLiteral("Atlantis"));
        testing::await(page->savePersonalNow());
        const Json again = DossierFixture::bodyOf(f.fake.requests("PATCH", "/me/personal").last());
        QCOMPARE(again["height_cm"].get<double>(), 175.5);
        QVERIFY(!again.contains("sex"));
        QVERIFY(again["country"] == Json("Atlantis"));
    }

    // Punctuation and blanks around the digits are accepted. An empty number is allowed too, since
    // the phone is not required.
    void phoneChecks_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("sent");
        QTest::newRow("plus, brackets, spaces") << "+31 (6) 12 34" << true;
        QTest::newRow("letters only") << "call me" << false;
        QTest::newRow("empty") << "" << true;
    }
    void phoneChecks() {
        QFETCH(QString, phone);
        QFETCH(bool, sent);
        DossierFixture f;
        f.routeDossier();
        f.fake.route("PATCH", "/me/personal", FakeReply::json(200, "{}"));
        auto page = loadedPage(f);
        // Only the mobile number is set, so the outcome rests on that field alone.
        page->setProperty("mobile", phone);
        testing::await(page->savePersonalNow());
        // A refused number must stop the whole save, not just leave the field out.
        QCOMPARE(f.fake.count("PATCH", "/me/personal"), sent ? 1 : 0);
        if (!sent) QCOMPARE(f.said, QStringList{l10n::t("contactPhoneInvalid")});
    }

    // A stored blood type outside the choices goes back as stored; "not specified" is null.
    void savingTheMedicalDetails() {
        DossierFixture f;
        // "A2" is the stored type outside the choices, and rhesus is set so that the test has
        // something to clear.
        f.routeDossier("{}", R"({"blood_type":"A2","rhesus":"+","allergies":"Latex"})");
        f.fake.route("PUT", "/me/medical", FakeReply::json(200, "{}"));
        auto page = loadedPage(f);
        // The empty string is the "not specified" choice; it must arrive as null with its key
        // present, not as "" and not left out.
        page->setRhesus(QString());
        testing::await(page->saveMedicalNow());
        const Json body = DossierFixture::bodyOf(f.fake.requests("PUT", "/me/medical").first());
        // The four keys are sent even when there is no value: medication was not in the stored
        // answer and is here all the same.
        QCOMPARE(keysOf(body), QStringList({"blood_type", "rhesus", "allergies", "medication"}));
        QVERIFY(body["blood_type"] == Json("A2"));
        QVERIFY(body["rhesus"].is_null());
        QVERIFY(body["allergies"] == Json("Latex"));
        QCOMPARE(f.said.last(), l10n::t("medicalSavedOnlyYou"));
    }

    // A kept front sends nothing for the front; a cleared back detaches every back photo.
    // A new front detaches the old one first and uploads under the role "front".
    void certificationPhotosFollowTheDraft() {
        DossierFixture f;
        f.routeDossier("{}", "{}", twoSided);
        // The PATCH answers with one object and not a list, so the outer brackets are cut off:
        // mid() starts at 1 and takes size minus 2 characters.
        f.fake.route("PATCH", "/me/certifications/c1",
                     FakeReply::json(200, twoSided.mid(1, twoSided.size() - 2)));
        f.fake.route("DELETE", "/media/{id}/attach", FakeReply::empty(204));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"n1"})"));
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(201, "{}"));
        auto page = loadedPage(f);
        // Carries what is known of the stored certification through a save. With `existing` set,
        // the save patches c1 instead of creating another one.
        auto write = std::make_shared<PersonalPageState::CertWrite>();
        write->existing = page->certList().first();
        CertificationDraft keepFront;
        keepFront.agency = QStringLiteral("PADI");
        // Names the photo that is already the stored front, which means keep it. The back is left
        // unset, which means remove it.
        keepFront.frontMediaId = QStringLiteral("f1");
        testing::await(page->persistCert(keepFront, write));
        QStringList detached;
        // Looks through the whole log, so a DELETE to an unexpected path would show up as well.
        for (const FakeRequest &r : f.fake.requests())
            if (r.method == "DELETE") detached << r.path;
        QCOMPARE(detached, QStringList({"/media/b1/attach", "/media/b2/attach"}));
        // Neither an upload nor a new attach may happen for the front that was kept.
        QCOMPARE(f.fake.count("POST", "/media/upload"), 0);
        QCOMPARE(f.fake.count("POST", "/media/f1/attach"), 0);

        // Without this the order compared below would begin with the requests of the first save.
        f.fake.clearLog();
        CertificationDraft newFront;
        newFront.agency = QStringLiteral("PADI");
        newFront.frontUpload = png(QStringLiteral("front.png"));
        // A copy of the record as the first save left it, so this save too patches c1 and knows
        // which photos it has.
        testing::await(page->persistCert(newFront, std::make_shared<PersonalPageState::CertWrite>(*write)));
        QStringList order;
        // GETs are left out, so that a read between the writes cannot disturb the order.
        for (const FakeRequest &r : f.fake.requests())
            if (r.method != "GET") order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // Only the first three writes are fixed; what follows the upload is left open here.
        QCOMPARE(order.mid(0, 3), QStringList({"PATCH /me/certifications/c1", "DELETE /media/f1/attach",
                                               "POST /media/upload"}));
        QVERIFY(f.fake.requests("POST", "/media/upload").first().body.contains("front"));
    }

    // A library photo kept without bytes is attached; a photo upload that fails after the
    // create leaves one certification, which the next save patches.
    void oneCertificationPerSave() {
        DossierFixture f;
        f.routeDossier();
        f.fake.route("POST", "/me/certifications",
                     FakeReply::json(201, R"({"id":"c9","agency":"SSI","media":[]})"));
        f.fake.route("PATCH", "/me/certifications/c9",
                     FakeReply::json(200, R"({"id":"c9","agency":"SSI","media":[]})"));
        // Both photos draw from this one sequence, as the path has a placeholder. In the first
        // save lib1 gets the 201 and lib2 the 500, and the last two answers are there for the
        // second save.
        f.fake.routeSequence("POST", "/media/{id}/attach",
                             {FakeReply::json(201, "{}"), FakeReply::json(500, R"({"detail":"x"})"),
                              FakeReply::json(201, "{}"), FakeReply::json(201, "{}")});
        auto page = loadedPage(f);
        // Shared by both saves below: the first stores the created certification in it, and the
        // second learns from it that c9 exists. A fresh record for the second save would create a
        // duplicate.
        auto write = std::make_shared<PersonalPageState::CertWrite>();
        CertificationDraft draft;
        draft.agency = QStringLiteral("SSI");
        // An id without upload bytes, not yet attached to any certification, has to be attached to
        // the new one.
        draft.frontMediaId = QStringLiteral("lib1");
        draft.backMediaId = QStringLiteral("lib2");
        bool failed = false;
        // The failed attach must come out of the task as an exception; its type does not matter
        // here, so anything is caught.
        try {
            testing::await(page->persistCert(draft, write));
        } catch (...) {
            failed = true;
        }
        QVERIFY(failed);
        // The create had already succeeded when the photo failed, so one POST is in the log.
        QCOMPARE(f.fake.count("POST", "/me/certifications"), 1);
        const QByteArray attachedFront = f.fake.requests("POST", "/media/lib1/attach").first().body;
        // The quotes are part of the search, so the role must appear as a JSON string of its own.
        QVERIFY2(attachedFront.contains("\"front\""), attachedFront.constData());
        // The same draft and the same record again, as when the diver presses save once more after
        // the error.
        testing::await(page->persistCert(draft, write));
        QCOMPARE(f.fake.count("POST", "/me/certifications"), 1);
        QCOMPARE(f.fake.count("PATCH", "/me/certifications/c9"), 1);
    }

    // Deletes ask first; cancelling sends nothing.
    void deletesAskFirst() {
        DossierFixture f;
        f.routeDossier();
        // Replaces the empty list from routeDossier() with a single contact, whose name the
        // question must show.
        f.fake.route("GET", "/me/emergency-contacts",
                     FakeReply::json(200, R"([{"id":"e1","name":"Mam","phone":"06"}])"));
        f.fake.route("DELETE", "/me/emergency-contacts/e1", FakeReply::empty(204));
        auto page = loadedPage(f);
        page->askDelete(QStringLiteral("ice"), QStringLiteral("e1"));
        QCOMPARE(page->pendingDeleteName(), QStringLiteral("Mam"));
        page->cancelDelete();
        // Gives a request sent in spite of the cancel the time to arrive before it is counted.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("DELETE", "/me/emergency-contacts/e1"), 0);
        page->askDelete(QStringLiteral("ice"), QStringLiteral("e1"));
        page->confirmDelete();
        // The GET route still lists e1, so the row must go because the page drops it after the
        // DELETE, not through a new load.
        QTRY_COMPARE(page->ice()->rowCount(), 0);
        QCOMPARE(f.fake.count("DELETE", "/me/emergency-contacts/e1"), 1);
    }

    // Goes through the three kinds of additions on one page. Contacts and insurance each post one
    // record with only the filled fields, while credentials are written back as a whole list.
    void contactsInsuranceAndCredentials() {
        DossierFixture f;
        // Set before the page loads: without it the credentials are not loaded, and then none can
        // be added.
        f.session.diveValidation = true;
        f.routeDossier();
        f.fake.route(
            "GET", "/me/professional-credentials",
            FakeReply::json(200, R"([{"id":"p1","role":"instructor","agency":"SSI","member_id":"7"}])"));
        f.fake.route("POST", "/me/emergency-contacts", FakeReply::json(201, R"({"id":"e2","name":"Bo"})"));
        f.fake.route("POST", "/me/insurance", FakeReply::json(201, R"({"id":"i1","company":"DAN"})"));
        f.fake.route("PUT", "/me/professional-credentials", FakeReply::json(200, "[]"));
        auto page = loadedPage(f);
        // The address is checked before the phone.
        page->addIce(QStringLiteral("Bo"), QStringLiteral("abc"), QStringLiteral("bo@example"));
        // Both the phone and the address are malformed, yet there is one message, so the check
        // stops at the first fault.
        QCOMPARE(f.said, QStringList{l10n::t("contactEmailInvalid")});
        // A name of blanks counts as no name and sends nothing, so the first POST read below is
        // the one for Bo.
        page->addIce(QStringLiteral("  "), QString(), QString());
        page->addIce(QStringLiteral(" Bo "), QString(), QString());
        QTRY_COMPARE(page->ice()->rowCount(), 1);
        const Json ice = DossierFixture::bodyOf(f.fake.requests("POST", "/me/emergency-contacts").first());
        // The empty phone and address are left out, not sent as empty strings; the name arrives
        // trimmed.
        QCOMPARE(keysOf(ice), QStringList{"name"});
        QVERIFY(ice["name"] == Json("Bo"));
        // The new row can show before the action has ended, so this waits until the page is free
        // for the next addition.
        QTRY_VERIFY(!page->acting());
        page->addInsurance(QStringLiteral("DAN"), QString(), QString());
        QTRY_COMPARE(page->insurance()->rowCount(), 1);
        QCOMPARE(keysOf(DossierFixture::bodyOf(f.fake.requests("POST", "/me/insurance").first())),
                 QStringList{"company"});
        QTRY_VERIFY(!page->acting());
        // The agency comes from its own field on the page and is not an argument of
        // addCredential().
        page->credentialAgencyField()->edited(QStringLiteral("NAUI"));
        page->addCredential(QStringLiteral("divemaster"), QStringLiteral(" 88 "));
        QTRY_COMPARE(f.fake.count("PUT", "/me/professional-credentials"), 1);
        const Json list =
            DossierFixture::bodyOf(f.fake.requests("PUT", "/me/professional-credentials").first());
        // The PUT replaces the list, so the stored SSI entry must go along, ahead of the new one.
        // Leaving it out would delete it.
        QCOMPARE(list.size(), std::size_t(2));
        QVERIFY(list[0]["agency"] == Json("SSI"));
        QVERIFY(list[1]["agency"] == Json("NAUI"));
        QVERIFY(list[1]["member_id"] == Json("88"));
        // The new entry carries no id, as the service has not given it one yet.
        QVERIFY(!list[1].contains("id"));
    }

    // A medical share refuses a malformed address, shows the address to confirm, and the
    // page then creates a "medical" share and lists it first.
    void medicalShareChecksAndConfirms() {
        DossierFixture f;
        // The sheet is first tested by itself, without a page; send() checks the address and
        // confirm() then delivers the result.
        MedicalShareSheetState sheet(f.services());
        sheet.setEmail(QStringLiteral("bob@"));
        sheet.send();
        QCOMPARE(f.said, QStringList{l10n::t("contactEmailInvalid")});
        QVERIFY(sheet.confirmEmail().isEmpty());
        // Blanks alone count as no address, which gives a different message from a malformed one.
        sheet.setEmail(QStringLiteral("   "));
        sheet.send();
        QCOMPARE(f.said.last(), l10n::t("enterEmail"));
        sheet.setEmail(QStringLiteral(" doc@example.org "));
        sheet.send();
        // The address to confirm is the trimmed one, the same that ends up in the draft.
        QCOMPARE(sheet.confirmEmail(), QStringLiteral("doc@example.org"));
        sheet.confirm();
        // confirm() only fills the result slot and creates nothing at the service; the page does
        // that further down with this draft.
        const std::optional<MedicalShareDraft> draft = *sheet.resultSlot();
        QVERIFY(draft.has_value());
        QCOMPARE(draft->audience, QStringLiteral("doctor"));
        // The test sets neither the audience nor the days, so doctor and 14 are the sheet's
        // defaults.
        QCOMPARE(draft->days, 14);
        QCOMPARE(draft->email, QStringLiteral("doc@example.org"));

        f.routeDossier();
        // One share exists beforehand, of the other kind, so the test can see both the position of
        // the new one and the filter on medical shares.
        f.fake.route(
            "GET", "/me/personal/disclosures",
            FakeReply::json(
                200,
                R"([{"id":"old","kind":"certification","audience":"school","expires_at":"2099-01-01T00:00:00Z"}])"));
        f.fake.route(
            "POST", "/me/personal/disclosures",
            FakeReply::json(
                201,
                R"({"id":"d1","kind":"medical","audience":"doctor","expires_at":"2099-01-01T00:00:00Z"})"));
        auto page = loadedPage(f);
        PersonalPageState::Sheets sheets;
        // The page calls this in place of opening the sheet; the draft is captured by value and
        // handed over on each call.
        sheets.medical = [draft] { return giveMedical(draft); };
        sheets.disclosure = [](QList<CertificationItem>) { return giveDisclosure(std::nullopt); };
        page->setSheets(sheets);
        testing::await(page->shareMedicalNow());
        const Json body = DossierFixture::bodyOf(f.fake.requests("POST", "/me/personal/disclosures").first());
        QVERIFY(body["kind"] == Json("medical"));
        QVERIFY(body["grantee_email"] == Json("doc@example.org"));
        // A medical share is tied to no certifications, so the key must be absent and not an empty
        // list.
        QVERIFY(!body.contains("certification_ids"));
        QCOMPARE(page->outgoing().first().id, QStringLiteral("d1"));
        // Two shares are now outgoing, but the older one is for certifications and must not appear
        // in this list.
        QCOMPARE(page->medicalShares()->rowCount(), 1);
        QCOMPARE(f.said.last(), l10n::t("medicalSharedMail"));
    }

    // A lone certification is ticked at once; the picks come from every page of the
    // logbook; a pick fills the address and, for a school, the audience.
    void disclosureSheetPicksAndSelection() {
        DossierFixture f;
        const QList<CertificationItem> two = {
            CertificationItem::fromJson(Json::parse(R"({"id":"a","agency":"PADI"})")),
            CertificationItem::fromJson(Json::parse(R"({"id":"b","agency":"SSI"})"))};
        // With two certifications the diver has to choose, so nothing is ticked in advance.
        QVERIFY(DisclosureSheetState(f.services(), two).selected().isEmpty());
        QCOMPARE(DisclosureSheetState(f.services(), two.mid(0, 1)).selected(), QStringList{"a"});

        f.fake.route(
            "GET", "/buddies",
            FakeReply::json(200, R"({"items":[{"id":"b1","name":"Ann","email":"ann@example.org"}]})"));

        f.fake.route(
            "GET", "/operators",
            FakeReply::json(200, R"({"items":[{"id":"s1","name":"Reef","email":"reef@example.org"}]})"));
        // A full page of 200 dives out of a total of 201, which leaves exactly one dive for a
        // second request. None of the 200 names an instructor.
        QByteArray page1 = "{\"total\":201,\"items\":[";
        for (int i = 0; i < 200; ++i)
            page1 += (i ? "," : "") + QByteArray(R"({"started_at":"2025-01-01T10:00:00Z","id":"d)") +
                     QByteArray::number(i) + "\"}";
        page1 += "]}";
        // Answers in turn: the first request gets the full page, the second the remaining dive.
        f.fake.routeSequence(
            "GET", "/dives",
            {FakeReply::json(200, page1),
             FakeReply::json(
                 200,
                 R"({"total":201,"items":[{"id":"last","started_at":"2025-01-02T10:00:00Z","instructor_id":"b1"}]})")});
        DisclosureSheetState sheet(f.services(), two);
        testing::await(sheet.loadPicks());
        QCOMPARE(f.fake.count("GET", "/dives"), 2);
        // The second request starts at 200, where the first page ended.
        QCOMPARE(f.fake.requests("GET", "/dives").last().query.queryItemValue(QStringLiteral("offset")),
                 QStringLiteral("200"));
        // The instructor appears only in the last dive, so this row exists only if the second page
        // was read. Reef has an address too but is not among the rows at this point.
        QCOMPARE(sheet.pickRows().size(), 1);
        sheet.pick(QStringLiteral("b1"));
        QCOMPARE(sheet.email(), QStringLiteral("ann@example.org"));
        QCOMPARE(sheet.audience(), QStringLiteral("instructor"));
        // Switches to schools first, so that Reef is among the picks on offer.
        sheet.setAudience(QStringLiteral("school"));
        sheet.pick(QStringLiteral("s1"));
        QCOMPARE(sheet.audience(), QStringLiteral("school"));
        QCOMPARE(sheet.email(), QStringLiteral("reef@example.org"));
        // The address is filled in but no certification is ticked, so the sheet must refuse and
        // say that both are needed.
        sheet.send();
        QCOMPARE(f.said, QStringList{l10n::t("pickEmailAndCert")});
        // Ticked in the order b, a; the result below keeps that order rather than the order of the
        // list.
        sheet.toggle(QStringLiteral("b"));
        sheet.toggle(QStringLiteral("a"));
        sheet.send();
        sheet.confirm();
        QCOMPARE(sheet.resultSlot()->value().certificationIds, QStringList({"b", "a"}));
    }

    // Follows the draft through the editor: what it takes from the stored record, what clearing a
    // side does, and what a photo from the library becomes.
    void certificationEditorDraft() {
        DossierFixture f;
        // The level holds only blanks and the single extra photo is a gallery one. Neither may
        // show up in the draft or as a card side.
        const auto cert =
            CertificationItem::fromJson(Json::parse(R"({"id":"c1","agency":"PADI","level":"  ","media":[
            {"id":"f1","role":"front","content_type":"image/png"},{"id":"g1","role":"gallery","content_type":"image/png"}]})"));
        CertificationEditorState editor(f.services(), cert, storedFine);
        QVERIFY(editor.front()->shows());
        QVERIFY(!editor.back()->shows());
        CertificationDraft d = editor.draft();
        QCOMPARE(d.frontMediaId, std::optional<QString>(QStringLiteral("f1")));
        // Blank and missing texts become unset values, and a kept photo is given by its id alone,
        // without an upload.
        QVERIFY(!d.backMediaId && !d.level && !d.number && !d.frontUpload);
        // Puts a new file over the stored front, so that the clearing has two things to remove. If
        // it dropped only the upload, the old photo would come back.
        editor.front()->setUpload(png(QStringLiteral("n.png")));
        editor.clearSide(QStringLiteral("front"));
        d = editor.draft();
        QVERIFY(!d.frontMediaId && !d.frontUpload);

        // The library for the back marks the front's stored photo; one chosen without bytes
        // becomes the kept photo.
        CertificationEditorState other(f.services(), cert, storedFine);
        // The library gets the same three items on either of the two paths, so the test does not
        // depend on which one the editor asks.
        f.fake.route("GET", "/media",
                     FakeReply::json(200, R"({"items":[{"id":"f1","content_type":"image/png"},
            {"id":"l2","content_type":"image/jpeg","title":"Card"},{"id":"v1","content_type":"video/mp4"}]})"));
        f.fake.route("GET", "/me/media",
                     FakeReply::json(200, R"({"items":[{"id":"f1","content_type":"image/png"},
            {"id":"l2","content_type":"image/jpeg","title":"Card"},{"id":"v1","content_type":"video/mp4"}]})"));
        QStringList offered;
        QSet<QString> markedSeen;
        CertificationEditorState::Pickers pickers;
        QStringList *offeredTo = &offered;
        QSet<QString> *seen = &markedSeen;
        // The lambda captures plain pointers and hands its arguments on by move to the free
        // coroutine, whose frame then owns them. The two collections outlive the awaited call.
        pickers.library = [offeredTo, seen](QList<LogbookMedia> photos, QSet<QString> marked) {
            return takeLast(offeredTo, seen, std::move(photos), std::move(marked));
        };
        other.setPickers(pickers);
        testing::await(other.pickLibraryNow(QStringLiteral("back")));
        // The video v1 is not offered, since a card side has to be a picture.
        QCOMPARE(offered, QStringList({"f1", "l2"}));
        // f1 stays on offer but is marked, so the diver can see that it already serves as the
        // front.
        QCOMPARE(markedSeen, QSet<QString>{"f1"});
        QCOMPARE(other.draft().backMediaId, std::optional<QString>(QStringLiteral("l2")));
        // The chosen photo is already in the library, so it is kept by its id and nothing needs
        // uploading.
        QVERIFY(!other.draft().backUpload);
    }

    // Typing the address keeps the picks' and the certifications' rows; a tick changes its
    // box in place.
    void disclosureRowsKeepTheirDelegatesWhileTheDiverTypes() {
        DossierFixture f;
        const QList<CertificationItem> two = {
            CertificationItem::fromJson(Json::parse(R"({"id":"a","agency":"PADI"})")),
            CertificationItem::fromJson(Json::parse(R"({"id":"b","agency":"SSI"})"))};
        f.fake.route(
            "GET", "/buddies",
            FakeReply::json(200, R"({"items":[{"id":"b1","name":"Ann","email":"ann@example.org"}]})"));
        f.fake.route("GET", "/operators", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/dives",
                     FakeReply::json(200, R"({"total":1,"items":[{"id":"d1","started_at":"2025-01-02T10:00:00Z",
                         "instructor_id":"b1"}]})"));
        DisclosureSheetState sheet(f.services(), two);
        // The testers watch the models from before the load and report inconsistent signals or
        // indexes as test failures, also for the changes made later through the sheet.
        QAbstractItemModelTester certTester(sheet.certModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester pickTester(sheet.pickModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        testing::await(sheet.loadPicks());
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("DisclosureSheet"), {{QStringLiteral("state"), QVariant::fromValue(&sheet)}}),
                 qPrintable(harness.error()));
        harness.settle();
        // The item pointers are kept to compare identity: a rebuilt row would have the same name
        // but be another object.
        QQuickItem *ann = harness.find(QStringLiteral("personal-disclosure-pick-b1"));
        QQuickItem *padi = harness.find(QStringLiteral("personal-disclosure-cert-a"));
        QVERIFY(ann && padi);
        QVERIFY(harness.type(QStringLiteral("personal-disclosure-email"), QStringLiteral("doc@")));
        QCOMPARE(sheet.email(), QStringLiteral("doc@"));
        // A model reset on each letter would recreate the rows, and with them lose focus or scroll
        // position.
        QCOMPARE(harness.find(QStringLiteral("personal-disclosure-pick-b1")), ann);
        QCOMPARE(harness.find(QStringLiteral("personal-disclosure-cert-a")), padi);
        QVERIFY(harness.click(QStringLiteral("personal-disclosure-cert-a")));
        QCOMPARE(sheet.selected(), QStringList{"a"});
        // The box must follow the model, and the next check shows that this happened in the same
        // item, by a data change and not a new row.
        QVERIFY(harness.property(QStringLiteral("personal-disclosure-cert-a"), "checked").toBool());
        QCOMPARE(harness.find(QStringLiteral("personal-disclosure-cert-a")), padi);
    }

    // In a window too low for the whole form, every control that Tab reaches scrolls into view.
    void tabbingKeepsTheFocusInView() {
        DossierFixture f;
        f.routeDossier();
        auto page = loadedPage(f);
        const QList<CertificationItem> certs = {
            CertificationItem::fromJson(Json::parse(R"({"id":"a","agency":"PADI"})"))};
        CertificationEditorState editor(f.services(), std::nullopt, storedFine);
        DisclosureSheetState disclosure(f.services(), certs);
        // The states are plain QObject pointers; the objects are declared above the loop and so
        // outlive each harness.
        struct Form {
            QString type;
            QObject *state;
            QString first, last;
        };
        const QList<Form> forms = {
            {QStringLiteral("PersonalPage"), page.get(), QStringLiteral("personal-address"),
             QStringLiteral("personal-medical-save")},
            {QStringLiteral("CertificationEditorSheet"), &editor, QStringLiteral("personal-cert-agency"),
             QStringLiteral("personal-cert-save")},
            {QStringLiteral("DisclosureSheet"), &disclosure, QStringLiteral("personal-disclosure-email"),
             QStringLiteral("personal-disclosure-send")}};
        for (const Form &form : forms) {
            // A window of only 340 pixels high, so that the forms have to scroll.
            testing::QmlHarness harness(QSize(900, 340));
            QVERIFY2(harness.load(form.type, {{QStringLiteral("state"), QVariant::fromValue(form.state)}}),
                     qPrintable(harness.error()));
            harness.settle();
            // Types nothing into the first field; this is where the tabbing starts.
            QVERIFY2(harness.type(form.first, QString()), qPrintable(form.first));
            bool reached = false;
            // The limit of 60 steps ends the loop if the focus goes round without reaching the
            // last control.
            for (int step = 0; step < 60 && !reached; ++step) {
                harness.press(Qt::Key_Tab);
                harness.settle();
                QQuickItem *focused = harness.window()->activeFocusItem();
                // Tab must not leave the window without a focused item, and the next line needs
                // one.
                QVERIFY(focused);
                // Maps the item's whole rectangle to scene coordinates, which include the
                // scrolling, so it can be held against the window's height.
                const QRectF inWindow = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
                // One pixel of slack at either edge allows for rounding. The message names the
                // form and the control that was out of view.
                QVERIFY2(inWindow.top() >= -1 && inWindow.bottom() <= harness.window()->height() + 1,
                         qPrintable(form.type + QStringLiteral(": ") + harness.focusedKey()));
                reached = harness.focusedKey() == form.last;
            }
            QVERIFY2(reached, qPrintable(form.type + QStringLiteral(" never reached ") + form.last));
        }
    }

    // Every control of the editor and the share sheets has a name a screen reader says.
    void sheetsNameTheirControls() {
        DossierFixture f;
        const QList<CertificationItem> certs = {
            CertificationItem::fromJson(Json::parse(R"({"id":"a","agency":"PADI"})"))};
        CertificationEditorState editor(f.services(), certs.first(), storedFine);
        DisclosureSheetState disclosure(f.services(), certs);
        MedicalShareSheetState medical(f.services());
        // Each sheet type is paired with the state it binds to; all three states outlive the
        // harness made for them in the loop.
        const QList<QPair<QString, QObject *>> sheets = {
            {QStringLiteral("CertificationEditorSheet"), &editor},
            {QStringLiteral("DisclosureSheet"), &disclosure},
            {QStringLiteral("MedicalShareSheet"), &medical}};
        for (const auto &[type, state] : sheets) {
            testing::QmlHarness harness;
            QVERIFY2(harness.load(type, {{QStringLiteral("state"), QVariant::fromValue(state)}}),
                     qPrintable(harness.error()));
            harness.settle();
            QVERIFY2(testing::checkAccessibleNames(harness.root()), qPrintable(type));
        }
        // A lone certification is ticked in advance, and the row shown to the diver has to say so
        // too.
        QVERIFY(disclosure.certRows().first().toMap().value(QStringLiteral("ticked")).toBool());
    }

    // While the save runs the form takes no input and the button says so.
    void certificationEditorWhileSaving() {
        DossierFixture f;
        CertificationEditorState editor(f.services(), std::nullopt, slowSave);
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("CertificationEditorSheet"),
                              {{QStringLiteral("state"), QVariant::fromValue(&editor)}}),
                 qPrintable(harness.error()));
        // An organisation is required, so without this text the save would be refused before it
        // began.
        QVERIFY(harness.type(QStringLiteral("personal-cert-agency"), QStringLiteral("PADI")));
        QVERIFY(!harness.isShown(QStringLiteral("personal-cert-busy")));
        // save() returns while the save is still running, which lets the test look at the form in
        // between.
        editor.save();
        QVERIFY(harness.waitFor([&] { return harness.isShown(QStringLiteral("personal-cert-busy")); }));
        QCOMPARE(harness.text(QStringLiteral("personal-cert-save")), l10n::t("busy"));
        QVERIFY(!harness.find(QStringLiteral("personal-cert-save"))->isEnabled());
        // The number field stands for the rest of the form: editing during the save would show
        // values that were not the ones sent.
        QVERIFY(!harness.find(QStringLiteral("personal-cert-number"))->isEnabled());
        // The result appears once the slow save has finished, and by then the busy sign must be
        // gone.
        QVERIFY(harness.waitFor([&] { return editor.resultSlot()->has_value(); }));
        QVERIFY(!harness.isShown(QStringLiteral("personal-cert-busy")));
    }

    // A refusal with text is shown word for word, while one without text falls back to a general
    // message, so the snack bar is not left empty.
    void certificationEditorSaveThatFails_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("said");
        QTest::newRow("the service's text") << QStringLiteral("Nummer bestaat al") << QStringLiteral("Nummer bestaat al");
        QTest::newRow("none of its own") << QString() << l10n::t("errorLoginFailed");
    }

    // A failed save says why in the snack bar and leaves the sheet open, its save button back.
    void certificationEditorSaveThatFails() {
        QFETCH(QString, message);
        QFETCH(QString, said);
        DossierFixture f;
        // The message is captured by value and copied again into the coroutine's frame, as it is
        // needed after the wait.
        CertificationEditorState editor(f.services(), std::nullopt, [message](CertificationDraft d) {
            return refusedSave(message, std::move(d));
        });
        bool closed = false;
        // Records a request to close, which must not come: the diver would lose what was typed.
        connect(&editor, &CertificationEditorState::closeRequested, this, [&closed] { closed = true; });
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("CertificationEditorSheet"),
                              {{QStringLiteral("state"), QVariant::fromValue(&editor)}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.type(QStringLiteral("personal-cert-agency"), QStringLiteral("PADI")));
        editor.save();
        // Seen busy first, so that the later checks show the form coming back and not one that was
        // never locked.
        QVERIFY(harness.waitFor([&] { return harness.isShown(QStringLiteral("personal-cert-busy")); }));
        QVERIFY(harness.waitFor([&] { return !f.said.isEmpty(); }));
        // Exactly one message, with nothing added to the service's text.
        QCOMPARE(f.said, QStringList{said});
        QVERIFY(!harness.isShown(QStringLiteral("personal-cert-busy")));
        QCOMPARE(harness.text(QStringLiteral("personal-cert-save")), l10n::t("save"));
        QVERIFY(harness.find(QStringLiteral("personal-cert-save"))->isEnabled());
        QVERIFY(!closed);
        // An empty slot means that whoever opened the sheet does not take the failed save for a
        // result.
        QVERIFY(!editor.resultSlot()->has_value());
    }

    // Uses the awaited saveNow(), so the counter can be read right after each attempt. A refused
    // attempt must not reach the save callback at all.
    void certificationEditorRefusesAnEmptyOrganisation() {
        DossierFixture f;
        int saves = 0;
        int *counted = &saves;
        CertificationEditorState editor(f.services(), std::nullopt, [counted](CertificationDraft d) {
            return countSave(counted, std::move(d));
        });
        // Blanks count as no organisation, so a check for an empty string alone would let this
        // through.
        editor.agencyField()->edited(QStringLiteral("   "));
        testing::await(editor.saveNow());
        QCOMPARE(saves, 0);
        QCOMPARE(f.said, QStringList{l10n::t("pickOrg")});
        editor.agencyField()->edited(QStringLiteral(" CMAS "));
        testing::await(editor.saveNow());
        QCOMPARE(saves, 1);
        // The result holds the trimmed name, not the text as typed.
        QCOMPARE(editor.resultSlot()->value().agency, QStringLiteral("CMAS"));
    }
};

PELARVINDE_TEST(PersonalPageTest)
#include "tst_personalpage.moc"
