/*
 * Checks the account calls of the API client against a fake service: what each sends, and what it
 * makes of the answer. Two data-driven tests push operation names through one dispatcher, the
 * first comparing the request on the wire and the second the way the call ended, written as a
 * string. The remaining tests call the client directly where the returned value, a chain of
 * requests or session state matters. Each test builds its own fixture, so routes and recorded
 * requests do not carry over, while the language and the celebration slot are shared and reset
 * after every run.
 */
#include "accesstoken.h"
#include "api/errortexts.h"
#include "api/milestoneunlocks.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "platform/buildinfo.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// The explicit length covers the byte 0x89 and the nine characters after it. The bytes need not be
// a real image, since the tests only compare them.
const QByteArray png = QByteArray("\x89PNG-bytes", 10);

// Runs one operation by name with fixed arguments.
void runAccount(HttpPelarvindeApi &api, const QString &op) {
    // The arguments are fixed, so the bodies and queries expected in the tables have to match the
    // literals here: changing "de" below, for example, breaks the "lang=de" row. An unknown name
    // is recorded as a test failure, but QFAIL leaves only this helper, not the test that called
    // it.
    if (op == "meEmailState")
        (void)await(api.meEmailState(tok));
    else if (op == "changeEmail")
        (void)await(api.changeEmail(tok, "old-pw", "new@example.org"));
    else if (op == "changePassword")
        await(api.changePassword(tok, "old-pw", "new-password"));
    else if (op == "uploadAvatar")
        (void)await(api.uploadAvatar(tok, png, "image/png", "me.png"));
    else if (op == "removeAvatar")
        (void)await(api.removeAvatar(tok));
    else if (op == "getProductAnalytics")
        (void)await(api.getProductAnalytics(tok));
    else if (op == "putProductAnalytics")
        (void)await(api.putProductAnalytics(tok, true));
    else if (op == "pushConfigured")
        (void)await(api.pushConfigured(tok));
    else if (op == "mintHelpAccess")
        (void)await(api.mintHelpAccess(tok, "de"));
    else if (op == "exportMe")
        (void)await(api.exportMe(tok));
    else if (op == "startMediaExport")
        (void)await(api.startMediaExport(tok));
    else if (op == "listMediaExports")
        (void)await(api.listMediaExports(tok));
    else if (op == "requestDeleteCode")
        (void)await(api.requestDeleteCode(tok));
    else if (op == "deleteAccount")
        await(api.deleteAccount(tok, QStringLiteral(" 1234 "), QStringLiteral("654321"), "pw"));
    else if (op == "acceptTerms")
        (void)await(api.acceptTerms(tok, 3));
    else if (op == "pingActivity")
        await(api.pingActivity(tok));
    else if (op == "listMilestones")
        (void)await(api.listMilestones(tok));
    else
        QFAIL("unknown operation");
}

// The answer to linking an avatar. Its media id equals the id the upload reply gives and the one
// in the thumbnail route, so the three steps of an upload fit together.
const char *profileBody = R"({"first_name":"Ana","avatar_media_id":"m9"})";

} // namespace

class AccountEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also when one fails. Without
    // it, a callback put in the celebration slot would outlive the local variables it refers to.
    void cleanup() {
        UiCopy::bind(QStringLiteral("en"));
        CelebrationSlot::empty(this);
    }

    // One row per operation that succeeds with a single request. The avatar upload is left to its
    // own tests because it takes several requests.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("sent"); // the JSON body, "" for none
        // Converts plain literals to the exact column types, because QFETCH needs the type a
        // column was declared with.
        const auto row = [](const char *op, const char *method, const char *path, const char *query,
                            const char *answer, const char *sent) {
            QTest::newRow(op) << QString::fromLatin1(op) << QByteArray(method) << QString::fromLatin1(path)
                              << QByteArray(query) << QByteArray(answer) << QByteArray(sent);
        };
        row("meEmailState", "GET", "/me", "", "{}", "");
        row("changeEmail", "POST", "/me/email", "", "{}",
            R"({"email":"new@example.org","current_password":"old-pw"})");
        row("changePassword", "POST", "/me/password", "", "{}",
            R"({"current_password":"old-pw","new_password":"new-password"})");
        row("removeAvatar", "DELETE", "/me/profile/avatar", "", "{}", "");
        row("getProductAnalytics", "GET", "/me/privacy", "", "{}", "");
        row("putProductAnalytics", "PUT", "/me/privacy", "", "{}", R"({"product_analytics":true})");
        row("pushConfigured", "GET", "/me/push-status", "", "{}", "");
        // The language goes into the query and the body stays empty, although this is a POST.
        row("mintHelpAccess", "POST", "/me/help-access", "lang=de", "{\"url\":\"https://help.example/x\"}",
            "");
        // The answer is deliberately not JSON: the export is handed on as raw bytes, so it must
        // succeed without being parsed.
        row("exportMe", "GET", "/me/export", "", "PK", "");
        // This call sends an empty JSON object, whereas the delete code request below sends no
        // body at all. The two count as different, since a body also brings a Content-Type header.
        row("startMediaExport", "POST", "/me/exports/media", "", "{}", "{}");
        row("listMediaExports", "GET", "/me/exports/media", "", "{}", "");
        row("requestDeleteCode", "POST", "/me/delete-code", "", "{}", "");
        // The dispatcher passes the email code as " 1234 " with spaces, and "1234" is expected
        // here, so this row also checks trimming.
        row("deleteAccount", "DELETE", "/me", "", "{}",
            R"({"password":"pw","confirm":"DELETE","mfa_code":"654321","email_code":"1234"})");
        row("acceptTerms", "POST", "/me/terms", "", R"({"id":"u1"})", R"({"version":3})");
        // The platform this build names itself by, "linux" here.
        QTest::newRow("pingActivity") << QStringLiteral("pingActivity") << QByteArray("POST")
                                      << QStringLiteral("/me/activity/heartbeat") << QByteArray("")
                                      << QByteArray("")
                                      << (R"({"area":"globe","platform":")" + platform::platformId().toUtf8() +
                                          R"("})");
        row("listMilestones", "GET", "/me/milestones", "", "{}", "");
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, sent);
        ApiFixture f;
        // The route must be in place before the call runs. It matches on method and path, so the
        // query is compared separately further down.
        f.fake.route(method, path, FakeReply::json(200, answer));
        QCOMPARE(outcomeOf([&] { runAccount(*f.api, op); }), QStringLiteral("ok"));
        // Exactly one request rules out a hidden retry or a follow-up call.
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeRequest &r = f.fake.requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.rawQuery, query);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        // Content-Type has to be present with a body and absent without one.
        QCOMPARE(r.hasHeader("Content-Type"), !r.body.isEmpty());
        // The body is compared byte for byte, so the order of the JSON keys and the lack of spaces
        // are part of the expectation.
        if (sent.isEmpty())
            QVERIFY(r.body.isEmpty());
        else
            QCOMPARE(r.body, sent);
    }

    // Pairs a status and body with the way the call must end: "ok", "decoding", "limit" or the
    // error text. A text followed by "|" and a number means that the exception also carries the
    // status, so "|404" and a bare text are different results.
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
        row("email in use", "changeEmail", "POST", "/me/email", 400, R"({"detail":"Address already in use"})",
            t("errEmailInUse"));
        // The detail is tested before the wait.
        row("email 429 wrong password", "changeEmail", "POST", "/me/email", 429,
            R"({"detail":"Current password is wrong"})", t("errCurrentPassword"));
        row("email 429", "changeEmail", "POST", "/me/email", 429, "{}", t("errEmailWait"));
        // A 204 is a success for a password change, but the same status is a failure for removing
        // an avatar below, because each operation has its own list of accepted statuses.
        row("password 204", "changePassword", "POST", "/me/password", 204, "", "ok");
        row("password short", "changePassword", "POST", "/me/password", 400,
            R"({"detail":"at least 10 characters"})", t("errPasswordShort"));
        row("password 500", "changePassword", "POST", "/me/password", 500, "{}", t("errPasswordChange"));
        row("remove avatar 404", "removeAvatar", "DELETE", "/me/profile/avatar", 404, "{}",
            t("errAvatar") + "|404");
        // Removing an avatar does not accept an empty success: the 204 ends with the avatar error
        // and carries its status.
        row("remove avatar 204", "removeAvatar", "DELETE", "/me/profile/avatar", 204, "",
            t("errAvatar") + "|204");
        // A refused read of the privacy setting is not an error to the caller. Only a 200 whose
        // body cannot be parsed fails, as the next row shows.
        row("analytics 500", "getProductAnalytics", "GET", "/me/privacy", 500, "{}", "ok");
        row("analytics 200 not JSON", "getProductAnalytics", "GET", "/me/privacy", 200, "<html>", "decoding");
        row("analytics put 500", "putProductAnalytics", "PUT", "/me/privacy", 500, "{}",
            t("productAnalyticsFailed"));
        row("push 503", "pushConfigured", "GET", "/me/push-status", 503, "{}", "ok");
        row("help 500", "mintHelpAccess", "POST", "/me/help-access", 500, "{}", t("errorServer"));
        // A 200 is not enough here. The address must have a scheme, so "help/x" ends with the same
        // server error as a missing url.
        row("help without scheme", "mintHelpAccess", "POST", "/me/help-access", 200, R"({"url":"help/x"})",
            t("errorServer"));
        row("help without url", "mintHelpAccess", "POST", "/me/help-access", 200, "{}", t("errorServer"));
        row("export 500", "exportMe", "GET", "/me/export", 500, "{}", t("errExportDl"));
        // A 202 with a queued export counts as started, just like a 200.
        row("media export 202", "startMediaExport", "POST", "/me/exports/media", 202,
            R"({"status":"queued"})", "ok");
        row("media export busy", "startMediaExport", "POST", "/me/exports/media", 409, "{}",
            t("mediaExportBusy") + "|409");
        // A 429 on this call ends with an exception type of its own, shown as "limit", which holds
        // the next free time. The conflict above gives an ordinary message with a status.
        row("media export limit", "startMediaExport", "POST", "/me/exports/media", 429,
            R"({"next_free_at":"2026-02-01T00:00:00Z"})", "limit");
        // The body of a 429 is read for its time, so a list in place of an object fails as a
        // decoding error and not as a limit.
        row("media export limit not an object", "startMediaExport", "POST", "/me/exports/media", 429, "[]",
            "decoding");
        row("media export 500", "startMediaExport", "POST", "/me/exports/media", 500, "{}",
            t("mediaExportFailed") + "|500");
        row("media exports 500", "listMediaExports", "GET", "/me/exports/media", 500, "{}",
            t("mediaExportFailed") + "|500");
        row("delete code 429", "requestDeleteCode", "POST", "/me/delete-code", 429, "{}",
            t("errAccountDeleteBusy"));
        row("delete code 500", "requestDeleteCode", "POST", "/me/delete-code", 500, "{}",
            t("errDeleteCodeSend"));
        row("delete 204", "deleteAccount", "DELETE", "/me", 204, "", "ok");
        // Here the status wins over the detail: the text about the current password is ignored on
        // a 429. Changing the email works the other way round, so the two checks cannot share one
        // order.
        row("delete 429", "deleteAccount", "DELETE", "/me", 429, R"({"detail":"current password"})",
            t("errAccountDeleteBusy"));
        row("delete wrong code", "deleteAccount", "DELETE", "/me", 400, R"({"detail":"Wrong delete code"})",
            t("errDeleteCodeWrong"));
        // With no detail to show, the placeholder in the message is filled with the status, giving
        // "HTTP 400" as the reason.
        row("delete 400 without reason", "deleteAccount", "DELETE", "/me", 400, "{}",
            t("errAccountDeleteReason", {{QStringLiteral("reason"), QStringLiteral("HTTP 400")}}));
        row("delete 503", "deleteAccount", "DELETE", "/me", 503, "{}", t("errAccountDelete"));
        row("terms updated", "acceptTerms", "POST", "/me/terms", 409, "{}", t("errTermsUpdated"));
        row("terms 500", "acceptTerms", "POST", "/me/terms", 500, "{}", t("errTermsSave"));
        // The heartbeat reports nothing to its caller, so even a server error ends as "ok".
        row("heartbeat 500", "pingActivity", "POST", "/me/activity/heartbeat", 500, "{}", "ok");
        // A 404 stands for having no milestones, while a 200 with a list at the top level is a
        // decoding failure.
        row("milestones 404", "listMilestones", "GET", "/me/milestones", 404, "{}", "ok");
        row("milestones 200 list", "listMilestones", "GET", "/me/milestones", 200, "[]", "decoding");
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route(method, path, FakeReply::json(status, body));
        // The whole ending is compared as one string, so a right message with a wrong or missing
        // status still fails.
        QCOMPARE(outcomeOf([&] { runAccount(*f.api, op); }), outcome);
    }

    // Covers reads that fall back to a neutral value when the answer is a failure or has the wrong
    // shape. Routing the same method and path again replaces the earlier answer, which lets one
    // fixture go through several cases.
    void neutralAnswersReadTheirFlags() {
        ApiFixture f;
        f.fake.route("GET", "/me",
                     FakeReply::json(200, R"({"email":"ana@example.org","email_verified":true})"));
        QCOMPARE(await(f.api->meEmailState(tok)), (EmailState{QStringLiteral("ana@example.org"), true}));
        // The body does hold an email, which shows that a failed status alone discards it and
        // gives the default state.
        f.fake.route("GET", "/me", FakeReply::json(500, R"({"email":"ana@example.org"})"));
        QCOMPARE(await(f.api->meEmailState(tok)), EmailState{});
        f.fake.route("GET", "/me", FakeReply::json(200, "[1]"));
        QCOMPARE(await(f.api->meEmailState(tok)), EmailState{});

        f.fake.route("GET", "/me/privacy", FakeReply::json(200, R"({"product_analytics":false})"));
        // The result has three states: an explicit false must stay distinct from nothing known,
        // which is what the string "no" gives below.
        QCOMPARE(await(f.api->getProductAnalytics(tok)), std::optional<bool>(false));
        f.fake.route("GET", "/me/privacy", FakeReply::json(200, R"({"product_analytics":"no"})"));
        QCOMPARE(await(f.api->getProductAnalytics(tok)), std::nullopt);

        f.fake.route("PUT", "/me/privacy", FakeReply::json(200, "{}"));
        // An answer without the flag counts as agreement, so the value sent comes back.
        QCOMPARE(await(f.api->putProductAnalytics(tok, true)), true);
        f.fake.route("PUT", "/me/privacy", FakeReply::json(200, R"({"product_analytics":false})"));
        // When the answer does hold the flag it wins: true was sent, false is returned.
        QCOMPARE(await(f.api->putProductAnalytics(tok, true)), false);

        f.fake.route("GET", "/me/push-status", FakeReply::json(200, R"({"configured":true})"));
        QVERIFY(await(f.api->pushConfigured(tok)));
        f.fake.route("GET", "/me/push-status", FakeReply::json(200, R"({"configured":"yes"})"));
        // Only a JSON boolean counts. The string "yes" is not converted and reads as not
        // configured.
        QVERIFY(!await(f.api->pushConfigured(tok)));
    }

    // The answer may or may not contain a user object, and each missing field has its own
    // fallback.
    void anEmailChangeReadsTheUserOrTheAnswer() {
        ApiFixture f;
        f.fake.route("POST", "/me/email", FakeReply::json(200, R"({"pending_email":"x@example.org"})"));
        EmailChange c = await(f.api->changeEmail(tok, "pw", "new@example.org"));
        // Without a user object, the address asked for is returned as the email and stays
        // unverified, while the pending address comes from the answer.
        QCOMPARE(c.email, QStringLiteral("new@example.org"));
        QVERIFY(!c.emailVerified);
        QCOMPARE(c.pendingEmail, QStringLiteral("x@example.org"));
        QCOMPARE(c.verificationToken, std::nullopt);

        f.fake.route("POST", "/me/email",
                     FakeReply::json(200, R"({"user":{"email":"now@example.org","email_verified":true},)"
                                          R"("verification_token":"vt"})"));
        c = await(f.api->changeEmail(tok, "pw", "new@example.org"));
        QCOMPARE(c.email, QStringLiteral("now@example.org"));
        QVERIFY(c.emailVerified);
        // Now the roles are swapped: the email comes from the user object, and the pending
        // address, absent from the answer, falls back to the one asked for.
        QCOMPARE(c.pendingEmail, QStringLiteral("new@example.org"));
        QCOMPARE(c.verificationToken, QStringLiteral("vt"));
    }

    // Follows the upload from end to end: the file goes up and yields id m9, the profile is linked
    // to m9, and the thumbnail of m9 is fetched to fill avatarBytes.
    void anAvatarIsUploadedThenLinked() {
        ApiFixture f;
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m9"})"));
        f.fake.route("POST", "/me/profile/avatar", FakeReply::json(200, profileBody));
        f.fake.route("GET", "/media/m9/content", FakeReply::text(200, "thumb!", "image/jpeg"));
        const ProfileMe p = await(f.api->uploadAvatar(tok, png, "image/png", "me.png"));
        QCOMPARE(p.firstName, QStringLiteral("Ana"));
        QCOMPARE(p.avatarBytes, QByteArray("thumb!"));

        const FakeRequest upload = f.fake.requests("POST", "/media/upload").value(0);
        // The upload must go out without an idempotency key.
        QVERIFY(!upload.hasHeader("Idempotency-Key"));
        const QList<FormPart> parts = formParts(upload);
        // One part only: the form holds the file with its name and type and no further fields.
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].fileName, QByteArray("me.png"));
        QCOMPARE(parts[0].contentType, QByteArray("image/png"));
        QCOMPARE(parts[0].value, png);
        QCOMPARE(f.fake.requests("POST", "/me/profile/avatar").value(0).body,
                 QByteArray(R"({"media_id":"m9"})"));
        QCOMPARE(f.fake.requests("GET", "/media/m9/content").value(0).rawQuery, QByteArray("variant=thumb"));
    }

    // A missing thumbnail does not fail the upload. Both earlier steps succeeded, so the bytes
    // just sent stand in for it.
    void anAvatarWithoutAThumbnailShowsTheBytesSent() {
        ApiFixture f;
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m9"})"));
        f.fake.route("POST", "/me/profile/avatar", FakeReply::json(200, profileBody));
        f.fake.route("GET", "/media/m9/content", FakeReply::empty(404));
        QCOMPARE(await(f.api->uploadAvatar(tok, png, "image/png", "me.png")).avatarBytes, png);
    }

    // The last column tells whether the link request may be sent. In rows where the upload is
    // refused it must not be, and the link status of 200 there is only a filler.
    void avatarRefusals_data() {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QByteArray>("uploadBody");
        QTest::addColumn<int>("linkStatus");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("linked");
        // The general upload error is a literal text here and not a lookup through t().
        const QString fallback = QStringLiteral("Profile photo could not be uploaded");
        QTest::newRow("too large") << "image/png" << 413 << QByteArray("{}") << 200
                                   << t("errMediaTooLarge") + "|413" << false;
        QTest::newRow("too large by code")
            << "image/png" << 400 << QByteArray(R"({"detail":{"code":"media_too_large"}})") << 200
            << t("errMediaTooLarge") + "|400" << false;
        QTest::newRow("storage full")
            << "image/png" << 403 << QByteArray(R"({"detail":"storage_quota_exceeded"})") << 200
            << t("errQuota") + "|403|storage_quota_exceeded" << false;
        // The answer names no waiting time, and the expected message is the one for 3600 seconds.
        QTest::newRow("wait") << "image/png" << 429 << QByteArray("{}") << 200
                              << rateLimitWaitMessage(3600) + "|429" << false;
        // The upload accepts 201 only. A 200 is refused even though its body has a usable id.
        QTest::newRow("200 is refused")
            << "image/png" << 200 << QByteArray(R"({"id":"m9"})") << 200 << fallback + "|200" << false;
        // The failed link gives a message without a status, unlike the upload failures above, and
        // is the one row where the link request is sent.
        QTest::newRow("link refused")
            << "image/png" << 201 << QByteArray(R"({"id":"m9"})") << 500 << t("errAvatar") << true;
        // "png" has no slash and is turned down before anything is sent, so the good replies in
        // this row are never used.
        QTest::newRow("not a media type")
            << "png" << 201 << QByteArray(R"({"id":"m9"})") << 200 << QStringLiteral("invalid") << false;
    }
    void avatarRefusals() {
        QFETCH(QString, contentType);
        QFETCH(int, uploadStatus);
        QFETCH(QByteArray, uploadBody);
        QFETCH(int, linkStatus);
        QFETCH(QString, outcome);
        QFETCH(bool, linked);
        ApiFixture f;
        f.fake.route("POST", "/media/upload", FakeReply::json(uploadStatus, uploadBody));
        f.fake.route("POST", "/me/profile/avatar", FakeReply::json(linkStatus, profileBody));
        QCOMPARE(outcomeOf([&] { (void)await(f.api->uploadAvatar(tok, png, contentType, "me.png")); }),
                 outcome);
        QCOMPARE(f.fake.count("POST", "/me/profile/avatar"), linked ? 1 : 0);
        // The count above covers only the link request. This also proves that the upload itself
        // was not attempted.
        if (contentType == "png") QVERIFY(f.fake.requests().isEmpty());
    }

    // The address comes with a space on either side and must be trimmed. An empty language leaves
    // out the query altogether instead of sending "lang=".
    void helpAccessGivesTheAddressAndSendsNoEmptyLanguage() {
        ApiFixture f;
        f.fake.route("POST", "/me/help-access",
                     FakeReply::json(200, "{\"url\":\" https://help.example/a?s=1 \"}"));
        QCOMPARE(await(f.api->mintHelpAccess(tok, QString())), QUrl("https://help.example/a?s=1"));
        QCOMPARE(f.fake.requests().first().rawQuery, QByteArray());
    }

    void aMediaExportLimitNamesTheNextFreeTime() {
        ApiFixture f;
        f.fake.route("POST", "/me/exports/media",
                     FakeReply::json(429, R"({"next_free_at":"2026-02-01T00:00:00Z"})"));
        // The exception is caught here, not turned into a string, because its time field is what
        // matters. If nothing is thrown, QFAIL ends the test.
        try {
            (void)await(f.api->startMediaExport(tok));
            QFAIL("no failure");
        } catch (const MediaExportLimitException &e) {
            QCOMPARE(e.nextFreeAt, *Instant::parseIso(QStringView(u"2026-02-01T00:00:00Z")));
        }
        // An unreadable time stands for now.
        f.fake.route("POST", "/me/exports/media", FakeReply::json(429, R"({"next_free_at":"soon"})"));
        try {
            (void)await(f.api->startMediaExport(tok));
            QFAIL("no failure");
        } catch (const MediaExportLimitException &e) {
            // Now is taken from the fixture's clock and not the system clock, so the two values
            // can be compared exactly.
            QCOMPARE(e.nextFreeAt.msecs(), f.platform.clock.nowMs());
        }
    }

    void theDataExportIsPassedThroughAndTheDeleteCodeNamesTheAddress() {
        ApiFixture f;
        // The length is needed because of the zero byte: without it the array would stop after
        // four bytes, and the test would miss a loss of binary data.
        const QByteArray zip("PK\x03\x04\x00\xff", 6);
        f.fake.route("GET", "/me/export", FakeReply::text(200, zip, "application/zip"));
        QCOMPARE(await(f.api->exportMe(tok)), zip);
        f.fake.route("POST", "/me/delete-code", FakeReply::json(200, R"({"email":"a***@example.org"})"));
        QCOMPARE(await(f.api->requestDeleteCode(tok)), QStringLiteral("a***@example.org"));
        f.fake.route("POST", "/me/delete-code", FakeReply::json(200, "{}"));
        // A success without an address still counts as sent and gives an empty string.
        QCOMPARE(await(f.api->requestDeleteCode(tok)), QString());
    }

    // A code of spaces and an empty code are both treated as absent. Their keys are left out of
    // the body, not sent as empty strings, while the password and the confirmation remain.
    void aDeleteLeavesOutBlankCodes() {
        ApiFixture f;
        f.fake.route("DELETE", "/me", FakeReply::empty(204));
        await(f.api->deleteAccount(tok, QStringLiteral("   "), QStringLiteral(""), "pw"));
        QCOMPARE(f.fake.requests().first().body, QByteArray(R"({"password":"pw","confirm":"DELETE"})"));
    }

    // The call is given "stale" while the client holds "held". The held token must win both in the
    // request and in the returned session.
    void acceptedTermsGiveASessionWithoutTakingItOn() {
        ApiFixture f;
        signIn(f, QStringLiteral("held"));
        int changes = 0;
        // Attached after signing in, so the counter sees only what accepting the terms reports.
        f.api->onSessionChanged = [&](const Session &) { ++changes; };
        f.fake.route("POST", "/me/terms",
                     FakeReply::json(200, R"({"id":"u1","email":"ana@example.org","terms_ok":true,)"
                                          R"("terms_current_version":4})"));
        const Session s = await(f.api->acceptTerms(QStringLiteral("stale"), 4));
        QCOMPARE(f.fake.requests().first().header("Authorization"), QByteArray("Bearer held"));
        QCOMPARE(s.accessToken, QStringLiteral("held"));
        // The answer contains no tokens, so the returned session takes both from the one already
        // held and only the user and terms fields from the reply.
        QCOMPARE(s.refreshToken, QStringLiteral("r1"));
        QCOMPARE(s.userId, QStringLiteral("u1"));
        QCOMPARE(s.termsCurrentVersion, qint64(4));
        // The new session is only returned. The client neither announces it nor changes what it
        // holds, which leaves adopting it to the caller.
        QCOMPARE(changes, 0);
        QCOMPARE(f.api->heldAccessToken(), QStringLiteral("held"));
    }

    // Complements the 500 row in the refusals: here no answer arrives at all, and the failed
    // connection must be swallowed too.
    void theHeartbeatSwallowsAnUnreachableService() {
        ApiFixture f;
        f.fake.setReachable(false);
        QCOMPARE(outcomeOf([&] { await(f.api->pingActivity(tok)); }), QStringLiteral("ok"));
    }

    void milestonesOfferTheirUnlocksFirst() {
        ApiFixture f;
        QList<MilestoneUnlock> offered;
        // The callback appends, so unlocks offered twice would show up as a list of two. It refers
        // to a local variable and is removed again in cleanup.
        CelebrationSlot::fill(this, [&](const QList<MilestoneUnlock> &u) { offered += u; });
        f.fake.route("GET", "/me/milestones",
                     FakeReply::json(200, R"({"newly_unlocked":[{"code":"first_dive"}],)"
                                          R"("items":[{"code":"first_dive","unlocked":true},7,)"
                                          R"({"code":"ten_dives"}]})"));
        const QList<MilestoneShelfItem> items = await(f.api->listMilestones(tok));
        // The list had three elements. The bare 7 is skipped without failing the call, and the
        // entry without an unlocked flag is kept.
        QCOMPARE(items.size(), 2);
        QVERIFY(items[0].unlocked);
        QCOMPARE(items[1].code, QStringLiteral("ten_dives"));
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0].code, QStringLiteral("first_dive"));

        offered.clear();
        // The 404 carries an unlock on purpose: the body of a refused answer must not be read, so
        // nothing may be offered.
        f.fake.route("GET", "/me/milestones", FakeReply::json(404, R"({"newly_unlocked":[{"code":"x"}]})"));
        QVERIFY(await(f.api->listMilestones(tok)).isEmpty());
        QVERIFY(offered.isEmpty());
    }
};

PELARVINDE_TEST(AccountEndpointsTest)
#include "tst_accountendpoints.moc"
