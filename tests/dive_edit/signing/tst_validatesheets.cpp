/*
 * Tests both sides of signing a dive: the owner's request sheet, which shows a live code or sends
 * an e-mail, and the signer's sheets, which look up a code and then confirm or decline. The answer
 * to a scan becomes the input of the confirm sheet, and its facts hash goes back with the
 * decision. Some tests drive the sheets in a window; others call a state object directly and
 * compare the requests recorded by the fake service. Replies must be routed before a state is
 * opened, and the countdown reads the fixture's clock, so expiry is tested without real waiting.
 */
#include "../shellsheets/sheettask.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/pastevalidationstate.h"
#include "features/dive_edit/signing/validaterequeststate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// Lets a FakeReply be a column of the codeEntry table, which stores its values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(testing::FakeReply)

using testing::FakeReply;
using testing::SheetFixture;

namespace {

// The ids and the role match what validationJson builds, so a listed request for a buddy counts as
// one for this same person. The date is midnight UTC on 2026-01-01, and without an argument there
// is no typed address.
ValidateDiveSheetState::Inputs requestInputs(QString email = QString()) {
    ValidateDiveSheetState::Inputs in;
    in.diveId = QStringLiteral("d1");
    in.buddyId = QStringLiteral("b1");
    in.role = QStringLiteral("buddy");
    in.personName = QStringLiteral("Bo");
    in.diveDate = Instant::fromMsecs(1'767'225'600'000);
    in.email = std::move(email);
    return in;
}

// The extra text goes in just before the closing brace, so it must start with its own comma; left
// out, the JSON is still valid. The three values are filled in by one arg call, so a percent sign
// in one of them is not taken for a placeholder.
QByteArray validationJson(const QString &role, const QString &status, const QString &extra = QString()) {
    return QStringLiteral("{\"id\":\"v1\",\"buddy_id\":\"b1\",\"role\":\"%1\",\"status\":\"%2\"%3}")
        .arg(role, status, extra)
        .toUtf8();
}

// The code of the fake clock's start (2026-01-01T00:00:00Z) plus `seconds`.
QByteArray qrJson(int liveSeconds, const QString &pin = QStringLiteral("123456")) {
    // The expiry is counted from the fake clock's start: 2 seconds gives 2026-01-01T00:00:02Z. The
    // 1000LL makes the product 64 bits wide before it is added to the milliseconds.
    const QString expiry = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + liveSeconds * 1000LL, Qt::UTC)
                               .toString(Qt::ISODate);
    return QStringLiteral(
               "{\"url\":\"https://pelarvinde.example/v/LIVE42\",\"pin\":\"%1\",\"live_expires_at\":\"%2\"}")
        .arg(pin, expiry)
        .toUtf8();
}

// Duration, operator, owner and agency are left unset, so a test can add just the one it is about.
// factRows relies on this for its dash, and credentialPick sets its own agency.
DiveValidation confirmInput(const QString &role, std::optional<QString> memberId = std::nullopt) {
    DiveValidation v;
    v.id = QStringLiteral("v1");
    v.role = role;
    v.status = QStringLiteral("requested");
    v.factsHash = QStringLiteral("h1");
    v.memberId = std::move(memberId);
    v.startedOn = QStringLiteral("2026-01-01");
    v.siteName = QStringLiteral("Blue Hole");
    v.maxDepthM = QStringLiteral("18.2");
    return v;
}

QString bodyText(const testing::FakeRequest &r) {
    return QString::fromUtf8(r.body);
}

// The sheets on a navigator in a window, as the signer meets them.
struct SignerWindow {
    // Tests must check hosted before using the window, as a constructor cannot end a test. The
    // navigator has to be current before a sheet is shown, because showPasteValidationSheet is
    // given the api and the session but no navigator.
    SignerWindow()
        : previous(AppNavigator::current()) {
        AppNavigator::setCurrent(&navigator);
        hosted = harness.hostNavigator(&navigator) != nullptr;
    }
    // Puts the former navigator back while this one still exists, so no later test finds a pointer
    // to a destroyed object.
    ~SignerWindow() { AppNavigator::setCurrent(previous); }
    AppNavigator navigator;
    AppNavigator *previous;
    testing::QmlHarness harness{QSize(900, 900)};
    bool hosted = false;
};

// What the service answers for a code it knows.
FakeReply scannedReply() {
    // The id and hash differ from those of the other helpers. Seeing v7 in a path and h7 in a body
    // therefore proves that the confirm sheet works with what the scan returned.
    return FakeReply::json(
        200, R"({"id":"v7","role":"buddy","facts_hash":"h7","started_on":"2024-07-09","site_name":"Blue Hole",
                 "max_depth_m":24.5,"duration_min":45,"owner_name":"Ana"})");
}

} // namespace

class ValidateSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A code the service knows closes the code entry and opens the confirm sheet with the
    // dive it names; confirming there signs it and ends both.
    void aRecognisedCodeLeadsToTheConfirmSheetWhichSigns() {
        SheetFixture f;
        SignerWindow w;
        QVERIFY2(w.hosted, qPrintable(w.harness.error()));
        f.fake.route("POST", "/validations/scan", scannedReply());
        f.fake.route("POST", "/validations/v7/confirm",
                     FakeReply::json(200, R"({"id":"v7","role":"buddy","status":"confirmed"})"));
        // One task covers both sheets and ends when the signer is through, so it is started here
        // and checked through its done flag after the clicks.
        auto shown = testing::startViewTask(showPasteValidationSheet(f.api.get(), f.session));
        QVERIFY(w.harness.waitForShown(QStringLiteral("paste-validation-token")));
        QVERIFY(w.harness.type(QStringLiteral("paste-validation-token"),
                               QStringLiteral("https://pelarvinde.example/v/LIVE42")));
        QVERIFY(w.harness.type(QStringLiteral("paste-validation-pin"), QStringLiteral("123456")));
        QVERIFY(w.harness.click(QStringLiteral("paste-validation-submit")));
        QVERIFY(w.harness.waitForShown(QStringLiteral("confirm-validation-sheet")));
        // The code entry may still be leaving when the confirm sheet appears, so its removal is
        // waited for and not checked at once.
        QVERIFY(w.harness.waitFor([&] { return !w.harness.find(QStringLiteral("paste-validation-sheet")); }));
        QCOMPARE(w.harness.text(QStringLiteral("confirm-validation-fact-site")), QStringLiteral("Blue Hole"));
        QCOMPARE(w.harness.text(QStringLiteral("confirm-validation-fact-duration")),
                 QStringLiteral("45 min"));
        QVERIFY(w.harness.type(QStringLiteral("validation-remark"), QStringLiteral("Nice")));
        QVERIFY(w.harness.click(QStringLiteral("validation-confirm")));
        QVERIFY(w.harness.waitFor([&] { return *shown.done; }));
        QVERIFY(!w.harness.find(QStringLiteral("confirm-validation-sheet")));
        const auto sent = f.fake.requests("POST", "/validations/v7/confirm");
        QCOMPARE(sent.size(), 1);
        // Compares the whole body, so an extra field would fail too: a buddy sends the hash and
        // the remark, and no agency or member id.
        QCOMPARE(bodyText(sent.first()), QStringLiteral("{\"facts_hash\":\"h7\",\"remark\":\"Nice\"}"));
    }

    // Leaving either sheet signs nothing: an unknown code keeps the entry open, Escape
    // ends it without a confirm sheet; a confirm sheet left with Escape sends nothing.
    void leavingTheSheetsSignsNothing() {
        SheetFixture f;
        SignerWindow w;
        QVERIFY2(w.hosted, qPrintable(w.harness.error()));
        // Replies are used in order: the first scan, with NOPE, gets the 404, and the second,
        // after the sheet is reopened, gets the known dive. Another scan in between would shift
        // them.
        f.fake.routeSequence("POST", "/validations/scan",
                             {FakeReply::json(404, R"({"detail":"Not found"})"), scannedReply()});
        auto shown = testing::startViewTask(showPasteValidationSheet(f.api.get(), f.session));
        QVERIFY(w.harness.waitForShown(QStringLiteral("paste-validation-token")));
        QVERIFY(w.harness.type(QStringLiteral("paste-validation-token"), QStringLiteral("NOPE")));
        QVERIFY(w.harness.click(QStringLiteral("paste-validation-submit")));
        QVERIFY(w.harness.waitForShown(QStringLiteral("paste-validation-error")));
        QCOMPARE(w.harness.text(QStringLiteral("paste-validation-error")), l10n::t("errScanUnknown"));
        QVERIFY(!w.harness.find(QStringLiteral("confirm-validation-sheet")));
        // With no code recognised, Escape has to end the whole task and not just hide the sheet;
        // otherwise done would stay false and the wait would fail.
        w.harness.press(Qt::Key_Escape);
        QVERIFY(w.harness.waitFor([&] { return *shown.done; }));
        QVERIFY(!w.harness.find(QStringLiteral("paste-validation-sheet")));

        // Reuses the variable, which is fine because the first task has been seen to finish.
        shown = testing::startViewTask(showPasteValidationSheet(f.api.get(), f.session));
        QVERIFY(w.harness.waitForShown(QStringLiteral("paste-validation-token")));
        QVERIFY(w.harness.type(QStringLiteral("paste-validation-token"), QStringLiteral("LIVE42")));
        QVERIFY(w.harness.type(QStringLiteral("paste-validation-pin"), QStringLiteral("123456")));
        // Return in the PIN field submits the entry, the keyboard's counterpart of the click in
        // the test above.
        w.harness.press(Qt::Key_Return);
        QVERIFY(w.harness.waitForShown(QStringLiteral("validation-confirm")));
        w.harness.press(Qt::Key_Escape);
        QVERIFY(w.harness.waitFor([&] { return *shown.done; }));
        QVERIFY(!w.harness.find(QStringLiteral("confirm-validation-sheet")));
        QCOMPARE(f.fake.count("POST", "/validations/v7/confirm"), 0);
    }

    // A pending request for the same person and role is reused; anything else gets a new
    // request by QR.
    void requestIsReusedOrPosted_data() {
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<int>("posts");
        // Only a request that is still open and has the same role saves the POST. The rows after
        // it each change one thing: the role, the status, or whether the list can be read at all.
        QTest::newRow("pending for the same person and role")
            << QByteArray("[" + validationJson("buddy", "requested") + "]") << 0;
        QTest::newRow("another role")
            << QByteArray("[" + validationJson("instructor", "requested") + "]") << 1;
        QTest::newRow("confirmed") << QByteArray("[" + validationJson("buddy", "confirmed") + "]") << 1;
        QTest::newRow("expired") << QByteArray("[" + validationJson("buddy", "expired") + "]") << 1;
        // An empty list text is turned into a 500 reply by the test. Failing to read the list must
        // not block the owner, so a new request is posted.
        QTest::newRow("listing fails") << QByteArray() << 1;
    }
    void requestIsReusedOrPosted() {
        QFETCH(QByteArray, listed);
        QFETCH(int, posts);
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     listed.isEmpty() ? FakeReply::json(500, "{}") : FakeReply::json(200, listed));
        f.fake.route("POST", "/dives/d1/validations",
                     FakeReply::json(201, validationJson("buddy", "requested")));
        // Listed and newly posted requests both have the id v1, so one code route serves either
        // path and the checks after it hold for every row.
        f.fake.route("GET", "/dives/d1/validations/v1/qr", FakeReply::json(200, qrJson(600)));
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs());
        testing::await(state.open());
        QCOMPARE(f.fake.count("POST", "/dives/d1/validations"), posts);
        // The body exists just for rows that post. Taking the first request of an empty list would
        // be an error, so the checks are skipped when the listed request was reused.
        if (posts) {
            const QString body = bodyText(f.fake.requests("POST", "/dives/d1/validations").first());
            QVERIFY2(body.contains(QStringLiteral("\"channels\":[\"qr\"]")), qPrintable(body));
            QVERIFY(body.contains(QStringLiteral("\"buddy_id\":\"b1\"")));
        }
        QVERIFY(state.codeShown());
        // The token is the last part of the url in the reply, not the url itself.
        QCOMPARE(state.liveToken(), QStringLiteral("LIVE42"));
        // The QR image is made as a data url, so the view can show it without fetching anything.
        QVERIFY(state.qrSource().startsWith(QStringLiteral("data:image/png;base64,")));
        QVERIFY(!state.busy());
        QCOMPARE(state.errorText(), QString());
        QCOMPARE(state.title(), QStringLiteral("Validate ") + f.session.givenName() + QStringLiteral("’s dive"));
        state.closeSheet();
    }

    // The countdown runs on the clock alone and turns to the expired text past zero;
    // at zero it still counts.
    void countdownExpiresWithoutARequest() {
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     FakeReply::json(200, "[" + validationJson("buddy", "requested") + "]"));
        // Two seconds is enough to see the three steps: 2 left at the start, 0 left after
        // advancing two seconds, expired one second later.
        f.fake.route("GET", "/dives/d1/validations/v1/qr", FakeReply::json(200, qrJson(2)));
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs());
        testing::await(state.open());
        // Taken after open has finished, so the list and code requests are already in it and any
        // later request makes the counts differ.
        const int requests = int(f.fake.requests().size());
        QCOMPARE(state.liveCountdownText(),
                 l10n::t("liveCodeSeconds", {{QStringLiteral("seconds"), QStringLiteral("2")}}));
        f.platform.clock.advanceSecs(2);
        QCOMPARE(state.liveCountdownText(),
                 l10n::t("liveCodeSeconds", {{QStringLiteral("seconds"), QStringLiteral("0")}}));
        f.platform.clock.advanceSecs(1);
        QCOMPARE(state.liveCountdownText(), l10n::t("liveCodeExpired"));
        // Lets the event loop run for a moment, so a request started by the expiry would have been
        // recorded before the count is compared.
        QTest::qWait(20);
        QCOMPARE(int(f.fake.requests().size()), requests);
        state.closeSheet();
    }

    // Whether the e-mail button shows: never for a person who signs in the application.
    void emailButton_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("masked");
        // The spaces around the typed address are dropped, and the mask keeps the first letter and
        // the domain.
        QTest::newRow("typed address")
            << QStringLiteral(" bo@example.org ") << QString() << true << QStringLiteral("b***@example.org");
        // The user id wins over a valid typed address: this person can sign in the app, so no
        // e-mail is offered.
        QTest::newRow("validator user id")
            << QStringLiteral("bo@example.org") << QStringLiteral(",\"validator_user_id\":\"u9\"") << false
            << QString();
        // Nothing was typed here, so the mask sent by the service is enough to offer the button.
        QTest::newRow("masked by the service")
            << QString() << QStringLiteral(",\"email_masked\":\"x***@y.z\"") << true
            << QStringLiteral("x***@y.z");
        // Text without an at sign does not count as an address.
        QTest::newRow("no address") << QStringLiteral("bo.example.org") << QString() << false << QString();
    }
    void emailButton() {
        QFETCH(QString, typed);
        QFETCH(QString, extra);
        QFETCH(bool, shown);
        QFETCH(QString, masked);
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     FakeReply::json(200, "[" + validationJson("buddy", "requested", extra) + "]"));
        f.fake.route("GET", "/dives/d1/validations/v1/qr", FakeReply::json(200, qrJson(600)));
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs(typed));
        testing::await(state.open());
        QCOMPARE(state.emailButtonShown(), shown);
        // The mask is compared only when the button shows, so the empty mask in the other rows is
        // not a demand on maskedEmail.
        if (shown) QCOMPARE(state.maskedEmail().value_or(QString()), masked);
        state.closeSheet();
    }

    void emailIsRequestedByItsOwnChannel() {
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     FakeReply::json(200, "[" + validationJson("buddy", "requested") + "]"));
        f.fake.route("GET", "/dives/d1/validations/v1/qr", FakeReply::json(200, qrJson(600)));
        // Opening the sheet reuses the listed request and posts nothing, so the single POST
        // counted below is the one from sendEmail.
        f.fake.route("POST", "/dives/d1/validations",
                     FakeReply::json(201, validationJson("buddy", "requested",
                                                         ",\"email_masked\":\"b***@example.org\"")));
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs(QStringLiteral("bo@example.org")));
        testing::await(state.open());
        // The spy is set after open, so it counts just the note that sendEmail gives.
        QSignalSpy snacks(&state, &ValidateDiveSheetState::snack);
        testing::await(state.sendEmail());
        const auto posts = f.fake.requests("POST", "/dives/d1/validations");
        QCOMPARE(posts.size(), 1);
        QVERIFY(bodyText(posts.first()).contains(QStringLiteral("\"channels\":[\"email\"]")));
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks.first().first().toString().contains(QStringLiteral("b***@example.org")));
        QCOMPARE(f.fake.count("GET", "/dives/d1/validations/v1/qr"), 1); // the code is not reloaded
        state.closeSheet();
    }

    // A failing code load shows its error and a retry, which loads the code.
    void failedCodeLoadOffersARetry() {
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     FakeReply::json(200, "[" + validationJson("buddy", "requested") + "]"));
        // The first load fails and the second works. The list is read once more only if the sheet
        // asks for it; the retry itself needs no new request to be posted.
        f.fake.routeSequence(
            "GET", "/dives/d1/validations/v1/qr",
            {FakeReply::json(500, "{\"error\":\"boom\"}"), FakeReply::json(200, qrJson(600))});
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs());
        testing::await(state.open());
        // A failed load must leave the sheet usable: it is no longer busy, shows no code and has
        // an error text. After the retry these all turn round, and the old error is gone.
        QVERIFY(state.codeFailed());
        QVERIFY(!state.codeShown());
        QVERIFY(!state.errorText().isEmpty());
        QVERIFY(!state.busy());
        testing::await(state.retryCode());
        QVERIFY(!state.codeFailed());
        QVERIFY(state.codeShown());
        QCOMPARE(state.errorText(), QString());
        state.closeSheet();
    }

    void renewingHidesThePin() {
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/validations",
                     FakeReply::json(200, "[" + validationJson("buddy", "requested") + "]"));
        f.fake.route("GET", "/dives/d1/validations/v1/qr", FakeReply::json(200, qrJson(600)));
        // The renewed code has another PIN than the first, 654321 in place of 123456, so the check
        // below can tell a fresh PIN from a kept one.
        f.fake.route("POST", "/dives/d1/validations/v1/refresh", FakeReply::json(200, qrJson(900, "654321")));
        ValidateDiveSheetState state(f.api.get(), f.session, requestInputs());
        testing::await(state.open());
        // The PIN must be visible first, or finding it hidden after the renewal would prove
        // nothing.
        state.togglePin();
        QVERIFY(state.pinShown());
        testing::await(state.renew());
        QVERIFY(!state.pinShown());
        QCOMPARE(state.pin(), QStringLiteral("654321"));
        state.copyLiveCode();
        QCOMPARE(f.platform.clipboard.text(), QStringLiteral("LIVE42"));
        state.closeSheet();
    }

    void withoutATokenNothingIsAsked() {
        SheetFixture f;
        // Works on a copy, so the fixture's session keeps its token and just this state is signed
        // out.
        Session signedOut = f.session;
        signedOut.accessToken.reset();
        ValidateDiveSheetState state(f.api.get(), signedOut, requestInputs());
        testing::await(state.open());
        // Gives a request started in the background time to show up before the count is taken. The
        // loading flag must be down as well, or the sheet would wait for a code that never comes.
        QTest::qWait(20);
        QCOMPARE(f.fake.requests().size(), 0);
        QVERIFY(!state.loadingCode());
        state.closeSheet();
    }

    // What the code entry sends and what it shows for the service's answers.
    void codeEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("sentBody"); // empty: nothing sent
        QTest::addColumn<QString>("error");    // empty: recognised
        const FakeReply known =
            FakeReply::json(200, "{\"id\":\"v7\",\"role\":\"divemaster\",\"facts_hash\":\"h\"}");
        // Query and fragment are cut off and the last part of the path is kept, so "/v/AB12?x=1#f"
        // gives AB12. With an empty PIN field the body has no pin at all.
        QTest::newRow("link with query") << QStringLiteral("https://x.example/v/AB12?x=1#f") << QString()
                                         << known << QStringLiteral("{\"token\":\"AB12\"}") << QString();
        // A bare code goes the same way: the spaces and the closing slash are dropped and AB12 is
        // left.
        QTest::newRow("bare code with pin")
            << QStringLiteral("  AB12/  ") << QStringLiteral("123456") << known
            << QStringLiteral("{\"token\":\"AB12\",\"pin\":\"123456\"}") << QString();
        // Cutting at the question mark leaves no code, so the hint is shown and the service is not
        // asked.
        QTest::newRow("only a query")
            << QStringLiteral("?AB12") << QString() << known << QString() << l10n::t("pasteCodeHint");
        QTest::newRow("unknown code")
            << QStringLiteral("AB12") << QString() << FakeReply::json(404, "{\"error\":\"not found\"}")
            << QStringLiteral("{\"token\":\"AB12\"}") << l10n::t("errScanUnknown");
        // A 200 without an id is handled like an unknown code, since there would be no validation
        // to confirm.
        QTest::newRow("answer without id")
            << QStringLiteral("AB12") << QString() << FakeReply::json(200, "{}")
            << QStringLiteral("{\"token\":\"AB12\"}") << l10n::t("errScanUnknown");
    }
    void codeEntry() {
        QFETCH(QString, typed);
        QFETCH(QString, pin);
        QFETCH(FakeReply, reply);
        QFETCH(QString, sentBody);
        QFETCH(QString, error);
        SheetFixture f;
        f.fake.route("POST", "/validations/scan", reply);
        PasteValidationSheetState state(f.api.get(), f.session);
        state.setCodeText(typed);
        state.setPinText(pin);
        QSignalSpy recognised(&state, &PasteValidationSheetState::recognised);
        testing::await(state.check());
        const auto sent = f.fake.requests("POST", "/validations/scan");
        // An expected body that is empty means no request at all, so both sides must agree before
        // the first request is read.
        QCOMPARE(sent.isEmpty(), sentBody.isEmpty());
        if (!sent.isEmpty()) QCOMPARE(bodyText(sent.first()), sentBody);
        QCOMPARE(state.errorText(), error);
        QCOMPARE(recognised.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(state.codeText(), typed); // kept for a correction
        if (error.isEmpty()) {
            QCOMPARE(state.result()->id, QStringLiteral("v7"));
            // The scan reply names no status, yet the result must read as requested, the state of
            // a validation that still waits for an answer.
            QCOMPARE(state.result()->status, QStringLiteral("requested"));
        } else {
            QVERIFY(!state.busy());
        }
    }

    void pinKeepsSixDigits() {
        SheetFixture f;
        PasteValidationSheetState state(f.api.get(), f.session);
        // Everything but digits is dropped first and the rest is cut to six: "12a3 4567" becomes
        // 1234567 and then 123456.
        state.setPinText(QStringLiteral("12a3 4567"));
        QCOMPARE(state.pinText(), QStringLiteral("123456"));
        // A lone question mark holds no code, so check sets an error without needing a reply from
        // the service.
        state.setCodeText(QStringLiteral("?"));
        testing::await(state.check());
        QVERIFY(!state.errorText().isEmpty());
        state.setCodeText(QStringLiteral("A"));
        QCOMPARE(state.errorText(), QString()); // typing clears the error
    }

    // Which stored credential the confirm sheet applies.
    void credentialPick_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("memberId");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("choices");
        QTest::addColumn<QString>("organisation");
        // The index counts within the credentials of the role, not within the whole reply. DM-2 is
        // the second of the two divemaster ones, so it is index 1.
        QTest::newRow("prefill matches the second")
            << QStringLiteral("divemaster") << QStringLiteral("DM-2") << 1 << 2 << QStringLiteral("SSI");
        // DM-9 is not among the stored ones, so nothing is chosen (-1) and the validation's own
        // agency stays, with its spaces removed.
        QTest::newRow("prefill matches none")
            << QStringLiteral("divemaster") << QStringLiteral("DM-9") << -1 << 2 << QStringLiteral("CMAS");
        // Without a member id to match, a single credential for the role is taken by itself, and
        // its agency replaces the one the validation came with.
        QTest::newRow("the one instructor credential")
            << QStringLiteral("instructor") << QString() << 0 << 1 << QStringLiteral("NAUI");
    }
    void credentialPick() {
        QFETCH(QString, role);
        QFETCH(QString, memberId);
        QFETCH(int, chosen);
        QFETCH(int, choices);
        QFETCH(QString, organisation);
        SheetFixture f;
        // Two divemaster credentials and one instructor credential, so the expected number of
        // choices also shows that other roles are left out.
        f.fake.route(
            "GET", "/me/professional-credentials",
            FakeReply::json(
                200, "[{\"id\":\"c1\",\"role\":\"divemaster\",\"agency\":\"PADI\",\"member_id\":\"DM-1\"},"
                     "{\"id\":\"c2\",\"role\":\"divemaster\",\"agency\":\"SSI\",\"member_id\":\"DM-2\"},"
                     "{\"id\":\"c3\",\"role\":\"instructor\",\"agency\":\"NAUI\",\"member_id\":\"IN-1\"}]"));
        // An empty column stands for no member id, which is passed as an absent value and not as
        // an empty one.
        DiveValidation v = confirmInput(role, memberId.isEmpty() ? std::nullopt : std::optional(memberId));
        v.agency = QStringLiteral(" CMAS ");
        ConfirmValidationSheetState state(f.api.get(), f.session, v);
        testing::await(state.loadCredentials());
        QCOMPARE(state.credentialChoices().size(), choices);
        QCOMPARE(state.chosenCredential(), chosen);
        QCOMPARE(state.organisation(), organisation);
    }

    // The agency chips follow the organisation field; a keystroke that keeps a chip keeps
    // its delegate.
    void agencyHitsKeepTheirRowsWhileTheSignerTypes() {
        SheetFixture f;
        f.fake.route("GET", "/me/professional-credentials", FakeReply::json(200, "[]"));
        ConfirmValidationSheetState state(f.api.get(), f.session, confirmInput(QStringLiteral("instructor")));
        // Watches the model for the whole test and reports a broken rule, such as wrong row
        // signals, as a test failure.
        QAbstractItemModelTester tester(state.agencyHitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        testing::QmlHarness h(QSize(900, 900));
        QVERIFY2(h.load(QStringLiteral("ConfirmValidationSheet"),
                        {{QStringLiteral("confirmState"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("validation-agency"), QStringLiteral("Di")));
        QVERIFY(h.waitForShown(QStringLiteral("validation-agency-hit-PADI")));
        QVERIFY(state.agencyHitRows()->count() <= 8);
        // Keeps the address of the delegate to compare after more typing. If the model were reset
        // or the row removed and added again, the view would be expected to build another item.
        QQuickItem *padi = h.find(QStringLiteral("validation-agency-hit-PADI"));
        // Typing goes on from the text already in the field, so "Di" and "ving" make "Diving",
        // which the state's organisation confirms.
        QVERIFY(h.type(QStringLiteral("validation-agency"), QStringLiteral("ving")));
        QCOMPARE(state.organisation(), QStringLiteral("Diving"));
        QVERIFY(!h.find(QStringLiteral("validation-agency-hit-ANDI")));
        QCOMPARE(h.find(QStringLiteral("validation-agency-hit-PADI")), padi);
    }

    // Confirming needs organisation and member id only from a professional; declining
    // never; a blank remark is not sent.
    void confirmAndDecline_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("path"); // empty: nothing sent
        QTest::addColumn<QString>("body");
        // The remark loses its outer spaces, and a buddy needs neither organisation nor member id.
        QTest::newRow("buddy confirms with a remark")
            << QStringLiteral("buddy") << true << QStringLiteral(" nice ")
            << QStringLiteral("/validations/v1/confirm")
            << QStringLiteral("{\"facts_hash\":\"h1\",\"remark\":\"nice\"}");
        // Stopped before anything is sent: the test expects no request, the message about the
        // missing fields and no finished signal.
        QTest::newRow("instructor without credentials cannot confirm")
            << QStringLiteral("instructor") << true << QString() << QString() << QString();
        // Declining skips the check that stops the row above. A remark of spaces alone is left out
        // of the body and not sent as an empty text.
        QTest::newRow("instructor declines without credentials")
            << QStringLiteral("instructor") << false << QStringLiteral("   ")
            << QStringLiteral("/validations/v1/decline") << QStringLiteral("{\"facts_hash\":\"h1\"}");
    }
    void confirmAndDecline() {
        QFETCH(QString, role);
        QFETCH(bool, confirm);
        QFETCH(QString, remark);
        QFETCH(QString, path);
        QFETCH(QString, body);
        SheetFixture f;
        // One reply serves both routes, and says confirmed even for a decline, so what this test
        // proves lies in the path and the body sent.
        const FakeReply ok = FakeReply::json(200, validationJson(role, "confirmed"));
        f.fake.route("POST", "/validations/v1/confirm", ok);
        f.fake.route("POST", "/validations/v1/decline", ok);
        ConfirmValidationSheetState state(f.api.get(), f.session, confirmInput(role));
        state.setRemark(remark);
        QSignalSpy finished(&state, &ConfirmValidationSheetState::finished);
        testing::await(state.submit(confirm));
        // The signal is what tells that the decision went through, so it must come exactly once
        // after a sent answer and not at all when the input was refused.
        QCOMPARE(finished.size(), path.isEmpty() ? 0 : 1);
        if (path.isEmpty()) {
            QCOMPARE(f.fake.requests().size(), 0);
            QCOMPARE(state.errorText(), l10n::t("orgMemberRequired"));
        } else {
            const auto sent = f.fake.requests("POST", path);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(bodyText(sent.first()), body);
        }
    }

    // A refusal of the service is shown and the input kept.
    void refusalIsShown() {
        SheetFixture f;
        f.fake.route("POST", "/validations/v1/confirm", FakeReply::json(409, "{\"error\":\"conflict\"}"));
        ConfirmValidationSheetState state(f.api.get(), f.session, confirmInput(QStringLiteral("divemaster")));
        // A professional needs both fields before confirming; without them the state would stop by
        // itself and the conflict from the service would never be reached.
        state.setOrganisation(QStringLiteral("PADI"));
        state.setMemberId(QStringLiteral("DM-1"));
        testing::await(state.submit(true));
        QCOMPARE(state.errorText(), l10n::t("errValidationConflict"));
        // The sheet has to be free for another try, with the typed values still there, so the
        // signer need not enter them again.
        QVERIFY(!state.busy());
        QCOMPARE(state.memberId(), QStringLiteral("DM-1"));
        const QString sent = bodyText(f.fake.requests("POST", "/validations/v1/confirm").first());
        QVERIFY(sent.contains(QStringLiteral("\"agency\":\"PADI\"")));
        QVERIFY(sent.contains(QStringLiteral("\"member_id\":\"DM-1\"")));
    }

    void factRows() {
        SheetFixture f;
        DiveValidation v = confirmInput(QStringLiteral("buddy"));
        ConfirmValidationSheetState state(f.api.get(), f.session, v);
        QStringList values;
        for (const auto &row : state.factRows())
            values << row.toMap().value(QStringLiteral("value")).toString();
        // The order of the rows is checked too. Depth gets its unit, a missing duration shows a
        // dash and does not drop its row, and the role comes last.
        QCOMPARE(values,
                 (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("Blue Hole"),
                              QStringLiteral("18.2 m"), QStringLiteral("—"), l10n::t("validationBuddy")}));
        // The operator adds a sixth row, where the first state had five because a missing operator
        // has no row. These changes are made after the first state was built and must not reach
        // it.
        v.operatorName = QStringLiteral("Reef Divers");
        v.ownerDisplayName = QStringLiteral("Ana");
        ConfirmValidationSheetState withOperator(f.api.get(), f.session, v);
        QCOMPARE(withOperator.factRows().size(), 6);
        QCOMPARE(withOperator.title(), QStringLiteral("Confirm Ana’s dive"));
        // Without an owner's name the title falls back to a general word. This also shows that the
        // first state kept its own values when v was changed.
        QCOMPARE(state.title(), QStringLiteral("Confirm Diver’s dive"));
    }
};

// The moc code for the class above has to be included in this file, after the class, because no
// header declares it.
PELARVINDE_TEST(ValidateSheetsTest)
#include "tst_validatesheets.moc"
