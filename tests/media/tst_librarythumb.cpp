/*
 * Drives the state of a library thumbnail through fetches that the test itself answers, fails or
 * leaves open. The state asks for a picture through a fetch function; scripted() notes the request
 * in Answers and then suspends until answer() or fail() emits the signal. A test sets the token
 * and the item and then reports a position, which is what starts a fetch. Answers is declared
 * before the thumbnail state and so outlives it, as the fetch function holds a plain pointer to
 * it.
 */
#include "media/librarythumbstate.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

// Answers each fetch when the test says so, or fails it.
class Answers : public QObject {
    Q_OBJECT
public:
    // A fetch the test left unanswered fails here, so that its coroutine ends and no
    // frame outlives the test.
    ~Answers() override {
        // Each turn fails whatever is waiting and lets posted events run, in case a coroutine
        // needs them to finish. The limit of 100 turns keeps the destructor from hanging if one
        // does not end.
        for (int turn = 0; waiting > 0 && turn < 100; ++turn) {
            fail();
            QCoreApplication::processEvents();
        }
    }
    QStringList asked;
    int waiting = 0; // fetches not yet answered
    // The signal names no request, so one answer reaches every fetch that is waiting, and an
    // answer with none waiting is lost.
    void answer(std::optional<QByteArray> bytes) { Q_EMIT answered(bytes, false); }
    void fail() { Q_EMIT answered(std::nullopt, true); }
Q_SIGNALS:
    void answered(std::optional<QByteArray> bytes, bool failed);
};

QCoro::Task<std::optional<QByteArray>> waitForAnswer(Answers *answers) {
    // A QCoro task runs at once up to its first suspension, so the fetch is counted before the
    // caller gets the task back. It is counted out before the throw, or failed fetches would keep
    // the destructor looping.
    ++answers->waiting;
    const auto [bytes, failed] = co_await qCoro(answers, &Answers::answered);
    --answers->waiting;
    if (failed) throw std::runtime_error("fetch failed");
    co_return bytes;
}

LibraryThumbState::Fetch scripted(Answers *answers) {
    return [answers](QString id, QString variant) {
        answers->asked << id + QLatin1Char('/') + variant;
        return waitForAnswer(answers);
    };
}

LibraryThumbState::Item photo(const QString &id) {
    return {id, QStringLiteral("image/jpeg"), {}};
}

} // namespace

class LibraryThumbTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesOnlyWithin300PixelsOfTheViewport() {
        Answers answers;
        LibraryThumbState thumb(scripted(&answers));
        thumb.setHasAccessToken(true);
        thumb.setItem(photo(QStringLiteral("m1")), QStringLiteral("thumb"));
        // 350 px below a 600 px list: not yet.
        thumb.updatePosition(true, true, 600 + 350, 72, 600);
        QVERIFY(answers.asked.isEmpty());
        // Scrolled up by 100 px: 250 px below, near enough.
        thumb.updatePosition(true, true, 600 + 250, 72, 600);
        QCOMPARE(answers.asked, QStringList({QStringLiteral("m1/thumb")}));
        QVERIFY(thumb.loading());
        thumb.updatePosition(true, true, 600, 72, 600);
        QCOMPARE(answers.asked.size(), 1); // one fetch at a time
        answers.answer(QByteArray("pic"));
        QTRY_COMPARE(thumb.bytes(), QByteArray("pic"));
        QVERIFY(!thumb.loading());
    }

    void nearnessRule() {
        QVERIFY(LibraryThumbState::isNearViewport(false, true, 5000, 72, 600)); // not laid out
        QVERIFY(LibraryThumbState::isNearViewport(true, false, 5000, 72, 600)); // in no list
        // Above the list the thumbnail's bottom edge counts: -372 + 72 = -300 is still near, -301
        // is not. Below the list it is the top edge, 900 - 600 = 300.
        QVERIFY(LibraryThumbState::isNearViewport(true, true, -372, 72, 600));  // 300 above
        QVERIFY(!LibraryThumbState::isNearViewport(true, true, -373, 72, 600));
        QVERIFY(LibraryThumbState::isNearViewport(true, true, 900, 72, 600));
        QVERIFY(!LibraryThumbState::isNearViewport(true, true, 901, 72, 600));
    }

    void aLateAnswerForARecycledThumbnailIsDropped() {
        Answers answers;
        LibraryThumbState thumb(scripted(&answers));
        thumb.setHasAccessToken(true);
        thumb.setItem(photo(QStringLiteral("m1")), QStringLiteral("thumb"));
        thumb.updatePosition(true, false, 0, 0, 0);
        QCOMPARE(answers.asked.size(), 1);
        thumb.setItem(photo(QStringLiteral("m2")), QStringLiteral("thumb"));
        // Changing the item ends the loading state at once, although the m1 coroutine is still
        // suspended and will resume with the next answer.
        QVERIFY(!thumb.loading());
        answers.answer(QByteArray("m1 picture"));
        QTest::qWait(10);
        QVERIFY(thumb.bytes().isEmpty());
        thumb.updatePosition(true, false, 0, 0, 0);
        QCOMPARE(answers.asked.last(), QStringLiteral("m2/thumb"));
    }

    void oneRetryTwoSecondsAfterAFailureUnlessRecycled() {
        Answers answers;
        LibraryThumbState thumb(scripted(&answers));
        thumb.retryDelay = std::chrono::milliseconds(30);
        thumb.setHasAccessToken(true);
        thumb.setItem(photo(QStringLiteral("m1")), QStringLiteral("hero"));
        thumb.updatePosition(true, false, 0, 0, 0);
        answers.fail();
        QTRY_COMPARE(answers.asked.size(), 2);
        answers.fail();
        QTRY_VERIFY(!thumb.loading());
        thumb.updatePosition(true, false, 0, 0, 0);
        QCOMPARE(answers.asked.size(), 2); // the photo symbol stays until the fields change

        thumb.setItem(photo(QStringLiteral("m2")), QStringLiteral("hero"));
        thumb.updatePosition(true, false, 0, 0, 0);
        answers.fail();
        thumb.setItem(photo(QStringLiteral("m3")), QStringLiteral("hero")); // recycled within the wait
        // 80 ms outlasts the 30 ms retry delay, so a retry still due for m2 would show up as a
        // fourth request. Nor is m3 asked for, as no position was reported after it was set.
        QTest::qWait(80);
        QCOMPARE(answers.asked, QStringList({QStringLiteral("m1/hero"), QStringLiteral("m1/hero"),
                                             QStringLiteral("m2/hero")}));
    }

    void theTimeLimitCountsAsAFailure() {
        Answers answers;
        LibraryThumbState thumb(scripted(&answers));
        thumb.attemptTimeout = std::chrono::milliseconds(20);
        thumb.retryDelay = std::chrono::milliseconds(10);
        thumb.setHasAccessToken(true);
        thumb.setItem(photo(QStringLiteral("m1")), QStringLiteral("thumb"));
        thumb.updatePosition(true, false, 0, 0, 0);
        // No answer comes in this test, so the second request can only be the retry after the
        // first attempt ran out of time. The second attempt runs out as well, which ends the
        // loading.
        QTRY_COMPARE(answers.asked.size(), 2);
        QTRY_VERIFY(!thumb.loading());
    }

    void videosCarriedBytesAndNoTokenNeverFetch() {
        Answers answers;
        LibraryThumbState thumb(scripted(&answers));
        thumb.setItem(photo(QStringLiteral("m1")), QStringLiteral("thumb"));
        thumb.updatePosition(true, false, 0, 0, 0); // no token
        thumb.setHasAccessToken(true);
        thumb.setItem({QStringLiteral("v1"), QStringLiteral("video/mp4"), {}}, QStringLiteral("thumb"));
        QVERIFY(thumb.isVideo());
        thumb.updatePosition(true, false, 0, 0, 0);
        thumb.setItem({QStringLiteral("m2"), QStringLiteral("image/png"), QByteArray("own")},
                      QStringLiteral("thumb"));
        thumb.updatePosition(true, false, 0, 0, 0);
        // One check covers all three cases because asked only grows: m1 had no token, v1 is a
        // video, and m2 brought its bytes along.
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(thumb.bytes(), QByteArray("own"));
    }
};

PELARVINDE_TEST(LibraryThumbTest)
#include "tst_librarythumb.moc"
