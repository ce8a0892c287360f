#include "platform/detached.h"
#include "platform/signalwait.h"
#include "testregistry.h"

#include <QPointer>
#include <QThread>

namespace {

class Sender : public QObject {
    Q_OBJECT
public:
    void fire(int value, const QString &text) { Q_EMIT fired(value, text); }
Q_SIGNALS:
    void fired(int value, const QString &text);
};

struct Outcome {
    bool resumed = false;
    int resumes = 0;
    bool emitted = false;
    int value = 0;
    QString text;
};

QCoro::Task<> waitFired(Sender *sender, std::shared_ptr<Outcome> outcome) {
    const auto got = co_await platform::nextSignal(sender, &Sender::fired);
    outcome->resumed = true;
    if (!got) co_return;
    outcome->emitted = true;
    outcome->value = std::get<0>(*got);
    outcome->text = std::get<1>(*got);
}

QCoro::Task<> waitFiredFor(Sender *sender, std::chrono::milliseconds timeout, std::shared_ptr<Outcome> outcome) {
    const auto got = co_await platform::nextSignal(sender, &Sender::fired, timeout);
    outcome->resumed = true;
    ++outcome->resumes;
    outcome->emitted = got.has_value();
    if (got) outcome->value = std::get<0>(*got);
}

QCoro::Task<> waitGone(QObject *object, std::shared_ptr<Outcome> outcome) {
    const auto got = co_await platform::nextSignal(object, &QObject::destroyed);
    outcome->resumed = true;
    outcome->emitted = got.has_value();
}

} // namespace

class SignalWaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The resumption comes from the event loop with the arguments, also when the sender is
    // deleted right after it emits, and with deferred deletes run ahead of it.
    void resumesWithTheArguments_data() {
        QTest::addColumn<int>("afterEmit"); // 0 kept, 1 deleted later, 2 deleted later and flushed, 3 deleted
        QTest::newRow("kept") << 0;
        QTest::newRow("deleted later") << 1;
        QTest::newRow("deleted later, deletes flushed first") << 2;
        QTest::newRow("deleted at once") << 3;
    }
    void resumesWithTheArguments() {
        QFETCH(int, afterEmit);
        auto *sender = new Sender;
        auto outcome = std::make_shared<Outcome>();
        runDetached(waitFired(sender, outcome), "waiting");
        sender->fire(7, QStringLiteral("seven"));
        QVERIFY(!outcome->resumed); // never inside the emission
        if (afterEmit == 1 || afterEmit == 2) sender->deleteLater();
        if (afterEmit == 2) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (afterEmit == 3) delete sender;
        QTRY_VERIFY(outcome->resumed);
        QVERIFY(outcome->emitted);
        QCOMPARE(outcome->value, 7);
        QCOMPARE(outcome->text, QStringLiteral("seven"));
        if (afterEmit == 0) delete sender;
    }

    void aWaitForDestroyedResumes() {
        auto *object = new QObject;
        auto outcome = std::make_shared<Outcome>();
        runDetached(waitGone(object, outcome), "waiting");
        delete object;
        QTRY_VERIFY(outcome->resumed);
        QVERIFY(outcome->emitted);
    }

    // Only the next emission counts, and a sender already gone resumes at once with nothing.
    void onlyTheNextEmissionAndNoSender() {
        Sender sender;
        auto outcome = std::make_shared<Outcome>();
        runDetached(waitFired(&sender, outcome), "waiting");
        sender.fire(1, QStringLiteral("one"));
        sender.fire(2, QStringLiteral("two"));
        QTRY_VERIFY(outcome->resumed);
        QCOMPARE(outcome->value, 1);

        auto none = std::make_shared<Outcome>();
        runDetached(waitFired(nullptr, none), "waiting");
        QVERIFY(none->resumed);
        QVERIFY(!none->emitted);
    }

    // A timed wait resumes once: with the emission, or with nothing when the time passes;
    // an emission queued just before the time-out never reaches the ended wait (the
    // coroutine's frame is gone by then).
    void aTimedWaitResumesOnce_data() {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("fire");
        QTest::addColumn<int>("sleepMs"); // after the emission, before the loop runs
        QTest::newRow("emitted in time") << 10000 << true << 0;
        QTest::newRow("time passed") << 1 << false << 0;
        QTest::newRow("emitted, then the time passed") << 1 << true << 30;
    }
    void aTimedWaitResumesOnce() {
        QFETCH(int, timeoutMs);
        QFETCH(bool, fire);
        QFETCH(int, sleepMs);
        Sender sender;
        auto outcome = std::make_shared<Outcome>();
        runDetached(waitFiredFor(&sender, std::chrono::milliseconds(timeoutMs), outcome), "waiting");
        if (fire) sender.fire(5, QStringLiteral("five"));
        QThread::msleep(static_cast<unsigned long>(sleepMs));
        QTRY_VERIFY(outcome->resumed);
        if (timeoutMs > 1000) QVERIFY(outcome->emitted);
        if (!fire) QVERIFY(!outcome->emitted);
        sender.fire(6, QStringLiteral("six"));
        QTest::qWait(50);
        QCOMPARE(outcome->resumes, 1);
        if (outcome->emitted) QCOMPARE(outcome->value, 5);
    }
};

PELARVINDE_TEST(SignalWaitTest)
#include "tst_signalwait.moc"
