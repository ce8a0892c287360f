#include "platform/detached.h"
#include "testregistry.h"

#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace {

QCoro::Task<> failLater(bool *ran) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *ran = true;
    throw std::runtime_error("disk full");
}

QCoro::Task<int> succeed(bool *ran) {
    *ran = true;
    co_return 1;
}

} // namespace

class DetachedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFailureIsLoggedWithWhatFailed() {
        bool ran = false;
        QTest::ignoreMessage(QtWarningMsg, "storing a row failed: disk full");
        runDetached(failLater(&ran), "storing a row");
        QTRY_VERIFY(ran);
    }

    void aSuccessLogsNothing() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        bool ran = false;
        runDetached(succeed(&ran), "counting");
        QVERIFY(ran);
    }
};

PELARVINDE_TEST(DetachedTest)
#include "tst_detached.moc"
