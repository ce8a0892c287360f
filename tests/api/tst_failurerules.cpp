/*
 * Checks the functions that turn a refused HTTP request, given as a status and a body, into the
 * message to show or into a yes or no on one special case. Each slot ending in _data fills a
 * table, and Qt runs the slot of the same name once per row, with QFETCH reading the columns by
 * name and type. Expected texts come from the same l10n lookup by key, so rewording a text breaks
 * nothing here, while picking another key does. No network is involved.
 */
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/httptransport.h"
#include "api/records/apiexception.h"
#include "data/instant.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

using l10n::t;
// Expected text of an account deletion refused for a stated reason. The reason fills the
// placeholder, so ruleReason("HTTP 400") matches only a message that carries exactly that string.
QString ruleReason(const QString &why) {
    return t("errAccountDeleteReason", {{QStringLiteral("reason"), why}});
}

// Wraps the text in a JSON object, so detail("common") gives {"detail":"common"}. The text goes in
// unescaped: a quote or backslash in it would change or break the JSON.
QByteArray detail(const char *text) {
    return QByteArray(R"({"detail":")") + text + "\"}";
}

} // namespace

class FailureRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outboxRejections_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // Must be the same key that outboxRejections passes as its fallback, or the rows that end
        // in a bare HTTP status no longer match.
        const QString fallback = t("errDiveSave");
        const auto refused = [](const char *why, int status) {
            return t("outboxRejectedReason", {{QStringLiteral("reason"), QString::fromLatin1(why)},
                                              {QStringLiteral("status"), QString::number(status)}});
        };
        QTest::newRow("storage full") << 413 << detail("storage_quota_exceeded") << t("errQuota");
        // The mixed-case code and the 500 are deliberate: the code is matched without regard to
        // case, and no particular status is required.
        QTest::newRow("a gone buddy, whatever the status")
            << 500 << QByteArray(R"({"detail":{"code":"Unknown_BUDDY_IDS"}})") << t("outboxBuddyGone");
        QTest::newRow("the service's reason, trimmed")
            << 422 << detail(" depth too large ") << refused("depth too large", 422);
        // With both a code and a message in the object, the code is the reason given and "m" is
        // dropped.
        QTest::newRow("a code of a detail object")
            << 409 << QByteArray(R"({"detail":{"code":"overlap","message":"m"}})") << refused("overlap", 409);
        // Stock phrases tell the user nothing, so they count as no reason: the caller's fallback
        // is used with the status after it, here " (HTTP 422)".
        QTest::newRow("\"Not found\" is no reason") << 422 << detail("Not found") << fallback + " (HTTP 422)";
        QTest::newRow("\"Internal Server Error\" is no reason")
            << 500 << detail("Internal Server Error") << fallback + " (HTTP 500)";
        QTest::newRow("not JSON") << 502 << QByteArray("<html>") << fallback + " (HTTP 502)";
    }
    void outboxRejections() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(outboxRejectMessage(status, body, t("errDiveSave")), text);
    }

    // The mapper column names the function to run. Rows whose body and status point to different
    // messages pin the order of the checks, so reordering the conditions in a mapper shows up
    // here.
    void detailMappers_data() {
        QTest::addColumn<QString>("mapper");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, const char *mapper, int status, const QByteArray &body,
                            const QString &text) {
            QTest::newRow(name) << QString::fromLatin1(mapper) << status << body << text;
        };
        // Upper-case "AT LEAST 10" has to match just as the lower-case form does in the reset and
        // change rows.
        row("register: short password", "register", 400, detail("Password must be AT LEAST 10 characters"),
            t("errPasswordShort"));
        // A 409 on its own means a conflict, as the "{}" row shows, but the password hint in the
        // body is looked at first and wins.
        row("register: common before the status", "register", 409, detail("too common"),
            t("errPasswordCommon"));
        row("register: terms", "register", 400, detail("Accept the terms"), t("errTerms"));
        row("register: 409", "register", 409, "{}", t("errRegisterConflict"));
        row("register: could not create", "register", 400, detail("Could not create account"),
            t("errRegisterConflict"));
        row("register: 422", "register", 422, "not json", t("errRegister422"));
        row("register: anything else", "register", 500, detail("boom"), t("errRegister"));
        row("reset: short", "reset", 400, detail("at least 10"), t("errPasswordShort"));
        row("reset: common", "reset", 400, detail("common"), t("errPasswordCommon"));
        // A detail that is an object offers no text to search, so the general reset message is the
        // result.
        row("reset: anything else", "reset", 400, R"({"detail":{"code":"x"}})", t("errResetInvalid"));
        // The body holds both phrases. If the length were tested first, the user would be told the
        // new password is too short when the current one was wrong.
        row("change: current password first", "change", 400, detail("Current password wrong, at least 10"),
            t("errCurrentPassword"));
        row("change: short", "change", 400, detail("at least 10"), t("errPasswordShort"));
        row("change: common", "change", 400, detail("common"), t("errPasswordCommon"));
        row("change: anything else", "change", 400, "[]", t("errPasswordChange"));
        row("e-mail: current password", "email", 400, detail("current password"), t("errCurrentPassword"));
        row("e-mail: in use", "email", 409, detail("Already in use"), t("errEmailInUse"));
        row("e-mail: unchanged", "email", 400, detail("That is already your email"),
            t("snackEmailUnchanged"));
        row("e-mail: invalid", "email", 422, detail("Enter a valid email"), t("errValidEmail"));
        row("e-mail: 429", "email", 429, "{}", t("errEmailWait"));
        // The opposite order to account deletion: here a known detail beats the 429, while
        // deletion decides on 429 before it looks at the body.
        row("e-mail: details before the status", "email", 429, detail("valid email"), t("errValidEmail"));
        row("e-mail: anything else", "email", 500, "{}", t("errEmailChange"));
        row("delete: busy whatever the body", "delete", 429, detail("current password"),
            t("errAccountDeleteBusy"));
        row("delete: current password", "delete", 400, detail("Current password wrong"),
            t("errCurrentPassword"));
        row("delete: type delete", "delete", 400, detail("Please type DELETE"), t("snackTypeDelete"));
        row("delete: code required", "delete", 400, detail("Enter the code from the email"),
            t("errDeleteCodeRequired"));
        row("delete: wrong code", "delete", 400, detail("Wrong delete code"), t("errDeleteCodeWrong"));
        row("delete: second factor", "delete", 403, detail("MFA code invalid"), t("errMfaCode"));
        // With no detail a 400 still names its status as the reason, whereas a 503 gets the plain
        // message.
        row("delete: 400 without detail", "delete", 400, "{}", ruleReason(QStringLiteral("HTTP 400")));
        row("delete: 503 without detail", "delete", 503, "{}", t("errAccountDelete"));
        row("delete: blank detail", "delete", 503, detail("  "), t("errAccountDelete"));
        // Trimmed, but with its capitals kept: lower-casing done for matching must not reach the
        // text that is shown.
        row("delete: other detail as written", "delete", 500, detail("  Account Locked  "),
            ruleReason(QStringLiteral("Account Locked")));
    }
    void detailMappers() {
        QFETCH(QString, mapper);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QString got;
        // The delete rows land in the final else, as would any other name, so a new mapper needs
        // its own branch. passwordChangeError takes only the body, so the status in the change
        // rows has no effect.
        if (mapper == "register")
            got = registerErrorMessage(status, body);
        else if (mapper == "reset")
            got = passwordResetError(status, body);
        else if (mapper == "change")
            got = passwordChangeError(body);
        else if (mapper == "email")
            got = emailChangeError(status, body);
        else
            got = accountDeleteErrorMessage(status, body);
        QCOMPARE(got, text);
    }

    // Runs two readers on the same body. jsonDetailText gives trimmed text or nothing, while
    // validationCode gives the raw string, so " Not found " comes out with its spaces from the
    // second only.
    void detailReaders_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detailText"); // "-": none
        QTest::addColumn<QString>("code");
        QTest::newRow("text detail") << QByteArray(R"({"detail":" Not found "})") << "Not found"
                                     << " Not found ";
        QTest::newRow("blank detail") << QByteArray(R"({"detail":"   "})") << "-"
                                      << "   ";
        QTest::newRow("object with code")
            << QByteArray(R"({"detail":{"code":"storage_quota_exceeded","message":"m"}})") << "-"
            << "storage_quota_exceeded";
        // An empty code is passed over and the message takes its place.
        QTest::newRow("object with message only")
            << QByteArray(R"({"detail":{"code":"","message":"m"}})") << "-"
            << "m";
        QTest::newRow("list detail") << QByteArray(R"({"detail":["a"]})") << "-"
                                     << "";
        QTest::newRow("no detail") << QByteArray("{}") << "-"
                                   << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << "-"
                                  << "";
        QTest::newRow("a list") << QByteArray(R"(["detail"])") << "-"
                                << "";
    }
    void detailReaders() {
        QFETCH(QByteArray, body);
        QFETCH(QString, detailText);
        QFETCH(QString, code);
        QCOMPARE(jsonDetailText(body).value_or(QStringLiteral("-")), detailText);
        QCOMPARE(validationCode(body), code);
    }

    void quotaRule() {
        const QByteArray full = R"({"detail":{"code":"storage_quota_exceeded"}})";
        QCOMPARE(quotaRuleMessage(full, QStringLiteral("fallback")), t("errQuota"));
        QCOMPARE(quotaRuleMessage(R"({"detail":"other"})", QStringLiteral("fallback")),
                 QStringLiteral("fallback"));

        // The code decides, not the status: the same 413 without a code is no quota error. An
        // exception pointer is accepted as well, and a null one simply yields false.
        const ApiException quota(QStringLiteral("m"), 413, QStringLiteral("storage_quota_exceeded"));
        QVERIFY(isStorageQuotaError(quota));
        QVERIFY(isStorageQuotaError(std::make_exception_ptr(quota)));
        QVERIFY(!isStorageQuotaError(ApiException(QStringLiteral("m"), 413)));
        QVERIFY(!isStorageQuotaError(TransportError(TransportError::Kind::Refused, 1)));
        QVERIFY(!isStorageQuotaError(std::exception_ptr()));
    }

    void humanCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // "-": none
        QTest::newRow("400 required") << 400 << detail("Turnstile required") << t("errTurnstileRequired");
        QTest::newRow("403 failed") << 403 << detail("Turnstile verification failed")
                                    << t("errTurnstileFailed");
        // Unlike the mappers above, this match is case-sensitive: a small "t" is enough to get no
        // message.
        QTest::newRow("only exact details") << 400 << detail("turnstile required") << "-";
        QTest::newRow("only 400 and 403") << 401 << detail("Turnstile required") << "-";
    }
    void humanCheck() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(turnstileErrorMessage(status, body).value_or(QStringLiteral("-")), text);
    }

    // A retry_after_s in the body replaces the default of 3600 seconds, so the second answer
    // speaks of 5. Both sides use rateLimitWaitMessage, so the number is tested and not the
    // wording.
    void waitRuleTakesTheHintOrTheDefault() {
        HttpResponse r;
        r.status = 429;
        r.body = "{}";
        QCOMPARE(waitRuleMessage(r, 3600), rateLimitWaitMessage(3600));
        r.body = R"({"retry_after_s":5})";
        QCOMPARE(waitRuleMessage(r, 3600), rateLimitWaitMessage(5));
    }

    // Late evening exposes a conversion to UTC: five hours behind UTC, 23:30 on 31 December is
    // already 04:30 on 1 January 2026. The day has to be taken from the local time.
    void dayOfALocalTimeStaysThatDay() {
        const QDateTime lateEvening(QDate(2025, 12, 31), QTime(23, 30), Qt::LocalTime);
        QCOMPARE(Instant::fromDateTime(lateEvening).toIsoDay(), QStringLiteral("2025-12-31"));
    }
};

// The moc output is included after the class because a Q_OBJECT class declared in a .cpp file
// needs its generated code in the same translation unit.
PELARVINDE_TEST(FailureRulesTest)
#include "tst_failurerules.moc"
