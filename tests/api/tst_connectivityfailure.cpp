/*
 * Checks how isConnectivityFailure sorts failures into lost-connection trouble and ordinary
 * refusals. The table builds an ApiException from a status, a code and a message, each of which
 * can settle the answer on its own. A second test covers transport errors, plain exceptions and a
 * null pointer.
 */
#include "api/connectivityfailure.h"
#include "api/httptransport.h"
#include "api/records/apiexception.h"
#include "testregistry.h"

#include <stdexcept>

class ConnectivityFailureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classification_data() {
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connectivity");
        // "Upload failed" says nothing about the network and there is no status, so the code alone
        // must give true.
        QTest::newRow("offline code") << 0 << "offline"
                                      << "Upload failed" << true;
        QTest::newRow("408") << 408 << ""
                             << "x" << true;
        QTest::newRow("429") << 429 << ""
                             << "x" << true;
        QTest::newRow("500") << 500 << ""
                             << "x" << true;
        // The server-error range is probed at both ends: 500 and 599 count, 600 already does not.
        QTest::newRow("599") << 599 << ""
                             << "x" << true;
        QTest::newRow("600") << 600 << ""
                             << "x" << false;
        QTest::newRow("404") << 404 << ""
                             << "x" << false;
        QTest::newRow("refused, any case") << 0 << ""
                                           << "Connection REFUSED by peer" << true;
        QTest::newRow("Dutch refusal") << 0 << ""
                                       << "Verbinding geweigerd" << true;
        QTest::newRow("handshake") << 0 << ""
                                   << "TLS handshake failed" << true;
        QTest::newRow("a plain refusal") << 422 << ""
                                         << "Dive could not be saved." << false;
    }
    void classification() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, connectivity);
        // A 0 status and an empty code become nullopt, so those rows test an exception that lacks
        // the field, not one holding a blank value.
        const ApiException e(message, status ? std::optional<int>(status) : std::nullopt,
                             code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        QCOMPARE(isConnectivityFailure(e), connectivity);
        QCOMPARE(isConnectivityFailure(std::make_exception_ptr(e)), connectivity);
    }

    void otherFailuresByTheirText() {
        QVERIFY(isConnectivityFailure(TransportError(TransportError::Kind::Closed, 2)));
        QVERIFY(isConnectivityFailure(TransportError(TransportError::Kind::Other, 99)));
        QVERIFY(isConnectivityFailure(std::runtime_error("socket closed")));
        QVERIFY(!isConnectivityFailure(std::runtime_error("DiveListItem: id must be a text")));
        // A null pointer holds no failure and must be caught before any rethrow, as
        // std::rethrow_exception requires a non-null one.
        QVERIFY(!isConnectivityFailure(std::exception_ptr()));
    }
};

PELARVINDE_TEST(ConnectivityFailureTest)
#include "tst_connectivityfailure.moc"
