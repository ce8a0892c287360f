/*
 * Checks the functions that turn waits, byte counts and failures into texts for the user, and the
 * one that reads a retry delay from an HTTP answer. Apart from one direct check, each function has
 * a table of inputs with the expected result, and expected texts are mostly built from the same
 * translation keys, so the tables pin the choice of text and number, not the wording. The API base
 * and the default locale are shared by the whole process and affect some results; the tests set
 * them first and cleanup() puts them back.
 */
#include "api/apibase.h"
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httptransport.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "localescope.h"
#include "testregistry.h"

#include <QLocale>
#include <limits>
#include <stdexcept>

namespace {

using l10n::t;
// Expected text for a number of units. The caller passes the number that should be shown, after
// rounding, not the seconds it came from.
QString counted(const char *key, qint64 n) {
    return t(key, {{QStringLiteral("count"), QString::number(n)}});
}
// Expected text for hours plus minutes; both parts must already be complete texts such as those
// from counted().
QString joined(const QString &hours, const QString &minutes) {
    return t("waitJoin", {{QStringLiteral("hours"), hours}, {QStringLiteral("minutes"), minutes}});
}

// Names the kinds of error the table can ask for, since a data row cannot conveniently hold a
// thrown object. make() builds the object for a name.
enum class Failure { ApiTimeout, Refused, TimedOut, SystemReset, Dutch, Decoding, Mfa, NotAnException };

// Wraps the error in an exception_ptr without throwing it, which lets failureTexts() examine it
// first and rethrow it later.
std::exception_ptr make(Failure failure) {
    switch (failure) {
    case Failure::ApiTimeout:
        return std::make_exception_ptr(ApiException(QStringLiteral("Request timeout, try later")));
    case Failure::Refused:
        return std::make_exception_ptr(TransportError(TransportError::Kind::Refused, 1));
    case Failure::TimedOut:
        return std::make_exception_ptr(TransportError(TransportError::Kind::TimedOut, 5));
    // A general exception type, so only the message can reveal that the network is at fault.
    case Failure::SystemReset:
        return std::make_exception_ptr(std::runtime_error("SocketException: Connection reset by peer"));
    case Failure::Dutch:
        return std::make_exception_ptr(std::runtime_error("Verbinding geweigerd"));
    case Failure::Decoding:
        return std::make_exception_ptr(JsonReadError("Session: \"id\" must be text"));
    case Failure::Mfa:
        return std::make_exception_ptr(MfaRequiredException());
    // An int is a legal thing to throw but is not a std::exception, so nothing can be read from
    // it.
    case Failure::NotAnException:
        return std::make_exception_ptr(42);
    }
    // Reached only by a value outside the enum. The empty pointer must not go to
    // std::rethrow_exception, which requires one that holds an exception.
    return {};
}

// Marks "no delay found" in the table. It has to be a number that is never a real result there; a
// small negative one would be risky, as -3 is an expected value.
constexpr qint64 none = std::numeric_limits<qint64>::min();

} // namespace

class ErrorTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // failureTexts() changes the API base for each row. Resetting it and the default locale after
    // every row keeps later tests independent of the order they run in.
    void cleanup() {
        setApiBaseInUse(resolveCompiledApiBase());
        QLocale::setDefault(QLocale::c());
    }

    // The rows sit on both sides of each change of unit. Up to 59 the text counts seconds; above
    // that, started minutes are rounded up, so a user is not told to come back too early.
    void formatWait_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Zero and negative waits are shown as one second, never as "0 seconds".
        QTest::newRow("negative") << qint64(-5) << t("waitSecondOne");
        QTest::newRow("0") << qint64(0) << t("waitSecondOne");
        QTest::newRow("1") << qint64(1) << t("waitSecondOne");
        QTest::newRow("2") << qint64(2) << counted("waitSeconds", 2);
        QTest::newRow("59") << qint64(59) << counted("waitSeconds", 59);
        QTest::newRow("60") << qint64(60) << t("waitMinuteOne");
        QTest::newRow("61") << qint64(61) << counted("waitMinutes", 2);
        // 3599 seconds are 59 minutes and 59 seconds, rounded up to 60 minutes. Below a full hour
        // this stays in minutes and does not become one hour.
        QTest::newRow("3599") << qint64(3599) << counted("waitMinutes", 60);
        QTest::newRow("3600") << qint64(3600) << t("waitHourOne");
        // One second past the hour already counts as a started minute, giving one hour and one
        // minute.
        QTest::newRow("3601") << qint64(3601) << joined(t("waitHourOne"), t("waitMinuteOne"));
        QTest::newRow("5400") << qint64(5400) << joined(t("waitHourOne"), counted("waitMinutes", 30));
        // 7170 seconds are one hour and 59.5 minutes. The minutes round up to 60, which must
        // become a second hour and not "1 hour and 60 minutes".
        QTest::newRow("7170 carries into the hours") << qint64(7170) << counted("waitHours", 2);
        QTest::newRow("9000") << qint64(9000) << joined(counted("waitHours", 2), counted("waitMinutes", 30));
        // There is no unit above hours: 90000 / 3600 gives 25 hours, not a day and an hour.
        QTest::newRow("90000") << qint64(90000) << counted("waitHours", 25);
    }
    void formatWait() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The leading :: is needed because the test slot has the same name and would otherwise
        // hide the function under test.
        QCOMPARE(::formatWait(seconds), text);
    }

    void rateLimitWait() {
        QCOMPARE(rateLimitWaitMessage(90), t("rateLimited", {{QStringLiteral("wait"), ::formatWait(90)}}));
    }

    // Covers the order of sources: a usable retry_after_s in the body comes first, then the
    // Retry-After header, then no result.
    void retryAfterSeconds_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headerName");
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("real rounds half up")
            << QByteArray(R"({"retry_after_s":12.5})") << QByteArray() << QByteArray() << qint64(13);
        // Halves round away from zero, so -2.5 becomes -3. The sign is kept here; formatWait() is
        // what turns negative waits into one second.
        QTest::newRow("negative real rounds away from zero")
            << QByteArray(R"({"retry_after_s":-2.5})") << QByteArray() << QByteArray() << qint64(-3);
        QTest::newRow("zero stays") << QByteArray(R"({"retry_after_s":0})") << QByteArray() << QByteArray()
                                    << qint64(0);
        QTest::newRow("text of digits")
            << QByteArray(R"({"retry_after_s":"30"})") << QByteArray() << QByteArray() << qint64(30);
        // Text that is not a number counts as no value, so the header is used. Its spelling
        // differs from the lower-case rows, which pins that the name is matched without regard to
        // case.
        QTest::newRow("other text, header") << QByteArray(R"({"retry_after_s":"soon"})")
                                            << QByteArray("Retry-After") << QByteArray("45") << qint64(45);
        QTest::newRow("null, header") << QByteArray(R"({"retry_after_s":null})") << QByteArray("retry-after")
                                      << QByteArray("7") << qint64(7);
        // 1e300 is far beyond the largest qint64, about 9.2e18, so it must be dropped before
        // rounding and the header takes over.
        QTest::newRow("too large to round, header")
            << QByteArray(R"({"retry_after_s":1e300})") << QByteArray("retry-after") << QByteArray("5")
            << qint64(5);
        QTest::newRow("body wins over header") << QByteArray(R"({"retry_after_s":3})")
                                               << QByteArray("retry-after") << QByteArray("99") << qint64(3);
        QTest::newRow("not JSON, header")
            << QByteArray("busy") << QByteArray("retry-after") << QByteArray("20") << qint64(20);
        QTest::newRow("not JSON, no header") << QByteArray("busy") << QByteArray() << QByteArray() << none;
        // Neither source helps: the body is JSON but not an object, and a date in the header is
        // not converted to seconds.
        QTest::newRow("list, date header") << QByteArray("[]") << QByteArray("retry-after")
                                           << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << none;
    }
    void retryAfterSeconds() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headerName);
        QFETCH(QByteArray, headerValue);
        QFETCH(qint64, seconds);
        HttpResponse r;
        r.status = 429;
        r.body = body;
        // An unrelated header comes first, so a lookup that ignored the name would fail.
        r.headers << qMakePair(QByteArray("content-type"), QByteArray("application/json"));
        if (!headerName.isEmpty()) r.headers << qMakePair(headerName, headerValue);
        QCOMPARE(::retryAfterSeconds(r).value_or(none), seconds);
    }

    // Units step by 1024, while the number is written in the style of the locale with at most one
    // decimal.
    void formatStorageBytes_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << "en_US" << qint64(0) << "0 B";
        QTest::newRow("1023") << "en_US" << qint64(1023) << "1023 B";
        QTest::newRow("1024") << "en_US" << qint64(1024) << "1 kB";
        QTest::newRow("1536") << "en_US" << qint64(1536) << "1.5 kB";
        QTest::newRow("10240") << "en_US" << qint64(10240) << "10 kB";
        // 10200 / 1024 is about 9.96, which rounds to 10.0 and is shown without the empty decimal.
        QTest::newRow("just under 10 kB") << "en_US" << qint64(10200) << "10 kB";
        QTest::newRow("5,347,737") << "en_US" << qint64(5'347'737) << "5.1 MB";
        // 1000 is still below 1024, so it stays in MB and gets a grouping mark; the next unit
        // starts at 1024 MB.
        QTest::newRow("1000 MB grouped") << "en_US" << qint64(1'048'576'000) << "1,000 MB";
        QTest::newRow("1 GB") << "en_US" << qint64(1'073'741'824) << "1 GB";
        QTest::newRow("German decimal") << "de_DE" << qint64(1536) << "1,5 kB";
        QTest::newRow("German grouping") << "de_DE" << qint64(1'048'576'000) << "1.000 MB";
    }
    void formatStorageBytes() {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The scope object needs a name: a temporary would be destroyed at the end of the
        // statement, before the text is formatted.
        testing::LocaleScope scope(locale);
        QCOMPARE(::formatStorageBytes(bytes), text);
    }

    // Each row gives a failure, the API base in use, whether the failure counts as passing, and
    // the text for the user. The Failure travels as an int and is cast back in failureTexts().
    void failureTexts_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<QString>("text");
        const QString hosted = QStringLiteral("https://api.pelarvinde.app");
        // The type decides before the words do: a refusal by the service keeps its own text and is
        // not transient, even though it mentions a timeout.
        QTest::newRow("service refusal mentioning a timeout")
            << int(Failure::ApiTimeout) << hosted << false << "Request timeout, try later";
        QTest::newRow("refused, hosted") << int(Failure::Refused) << hosted << true << t("errorServer");
        // With localhost, and with the loopback address in the next row, a network failure gets
        // the text for a local server.
        QTest::newRow("refused, localhost")
            << int(Failure::Refused) << "http://localhost:8000" << true << t("errorServerLocal");
        QTest::newRow("timed out, loopback")
            << int(Failure::TimedOut) << "http://127.0.0.1:8000" << true << t("errorServerLocal");
        QTest::newRow("system socket text")
            << int(Failure::SystemReset) << hosted << true << t("errorServer");
        // The message is Dutch for "connection refused", so recognising network trouble by its
        // words is not limited to English.
        QTest::newRow("Dutch system text") << int(Failure::Dutch) << hosted << true << t("errorServer");
        // A malformed answer is no network trouble, and its technical message must not be shown;
        // the general login text replaces it.
        QTest::newRow("malformed answer")
            << int(Failure::Decoding) << hosted << false << t("errorLoginFailed");
        QTest::newRow("second factor") << int(Failure::Mfa) << hosted << false << t("errorLoginFailed");
        QTest::newRow("not an exception")
            << int(Failure::NotAnException) << hosted << false << t("errorLoginFailed");
    }
    void failureTexts() {
        QFETCH(int, failure);
        QFETCH(QString, base);
        QFETCH(bool, transient);
        QFETCH(QString, text);
        // Must come before describeFailure(), which picks the hosted or the local text by the base
        // in use.
        setApiBaseInUse(base);
        const std::exception_ptr error = make(Failure(failure));
        QCOMPARE(isTransientNetworkError(error), transient);
        QCOMPARE(describeFailure(error), text);
        // Both functions also accept a std::exception directly. Rethrowing the same error checks
        // that this form agrees with the exception_ptr form; the int 42 ends in the empty handler,
        // as the second form cannot take it.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            QCOMPARE(isTransientNetworkError(e), transient);
            QCOMPARE(describeFailure(e), text);
        } catch (...) {
        }
    }
};

PELARVINDE_TEST(ErrorTextsTest)
#include "tst_errortexts.moc"
