/*
 * Checks which text describeFailure gives the user for a caught exception. Messages from the
 * service and from a dive computer are shown, an unreachable service gets its own translated line,
 * and other failures get the translated fallback. Each row holds an exception pointer, an optional
 * fallback key and the expected Dutch text.
 */
#include "api/apibase.h"
#include "api/describefailure.h"
#include "api/httptransport.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "data/divecomputers.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <stdexcept>

class DescribeFailureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setApiBaseInUse(QStringLiteral("https://api.example.org")); }

    void showsTheUsersTextNeverTheFailuresOwn_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("fallbackKey"); // empty: the default
        QTest::addColumn<QString>("expected");
        // Looks the copy up by explicit language, because the rows are built before the test body
        // binds Dutch.
        const auto nl = [](const char *key) {
            return UiCopy::translate(QStringLiteral("nl"), QString::fromLatin1(key));
        };
        QTest::newRow("the service's message")
            << std::make_exception_ptr(ApiException(QStringLiteral("Duik niet gevonden"), 404)) << QString()
            << "Duik niet gevonden";
        // Two spaces count as no message, so the fallback applies although the service did answer.
        QTest::newRow("a blank message takes the fallback")
            << std::make_exception_ptr(ApiException(QStringLiteral("  "), 500)) << "errDiveSave"
            << nl("errDiveSave");
        QTest::newRow("a dive computer's text")
            << std::make_exception_ptr(DiveComputerError(QStringLiteral("Bestand onleesbaar"))) << QString()
            << "Bestand onleesbaar";
        QTest::newRow("a dive computer's text without the reader's prefix")
            << std::make_exception_ptr(DiveComputerError(QStringLiteral("Exception: Onbekend model")))
            << QString() << "Onbekend model";
        // Once "Exception: " is cut off nothing remains, and an empty text must not reach the
        // user.
        QTest::newRow("a dive computer's prefix alone takes the fallback")
            << std::make_exception_ptr(DiveComputerError(QStringLiteral("Exception: "))) << "errDiveSave"
            << nl("errDiveSave");
        // The connectivity text wins over the caller's key: errDiveSave is passed, yet errorServer
        // is expected.
        QTest::newRow("the service cannot be reached")
            << std::make_exception_ptr(TransportError(TransportError::Kind::Refused, 1)) << "errDiveSave"
            << nl("errorServer");
        QTest::newRow("a file error's English stays out")
            << std::make_exception_ptr(std::runtime_error("Permission denied: state.json")) << "errDiveSave"
            << nl("errDiveSave");
        // No key is given here, so the expected errorLoginFailed also pins the default fallback.
        QTest::newRow("a record that does not read")
            << std::make_exception_ptr(JsonReadError("DiveListItem: id must be a text")) << QString()
            << nl("errorLoginFailed");
        QTest::newRow("a sign-in signal is no message")
            << std::make_exception_ptr(MfaRequiredException()) << QString() << nl("errorLoginFailed");
        // A thrown int gets past a handler for std::exception, so describeFailure needs a
        // catch-all to reach the fallback.
        QTest::newRow("not even a std::exception")
            << std::make_exception_ptr(42) << "errDiveSave" << nl("errDiveSave");
    }
    void showsTheUsersTextNeverTheFailuresOwn() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, fallbackKey);
        QFETCH(QString, expected);
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("nl"));
        // The bytes need a named owner, since describeFailure receives only a pointer into them.
        const QByteArray key = fallbackKey.toLatin1();
        QCOMPARE(fallbackKey.isEmpty() ? describeFailure(error) : describeFailure(error, key.constData()),
                 expected);
    }

    void noFailureNoText() { QCOMPARE(describeFailure(std::exception_ptr()), QString()); }
};

PELARVINDE_TEST(DescribeFailureTest)
#include "tst_describefailure.moc"
