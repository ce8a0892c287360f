/*
 * Checks how uploads are tracked and shown: a row per file, an overall status, a batch position
 * and the error each failure ends in. ScriptedUpload stands in for the real transfer and is passed
 * to trackUpload() as a function; a gate holds it open while the test inspects the board. The fake
 * platform supplies the network state and a clock moved by hand, so time limits are tested one
 * millisecond before and exactly at their end. Other tests cover running a batch, waiting for the
 * network to return and the application's own board.
 */
#include "api/httptransport.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "l10n/uicopy.h"
#include "offline/mediauploadboard.h"
#include "taskwait.h"
#include "testregistry.h"

#include <chrono>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace testing;

namespace {

// Durations in milliseconds. Tests that depend on them use the field names, such as quick.slowMs,
// so the numbers can change without touching the tests.
constexpr MediaUploadBoard::Timings quick{30, 40, 80};

// An upload that takes its time, or waits until its gate opens, and then succeeds or
// throws.
struct ScriptedUpload {
    int delayMs = 0;
    // Null means the upload does not wait. Copies of the struct share one gate.
    std::shared_ptr<ReplyGate> gate;
    // Null means success.
    std::exception_ptr failure;
    // Counts the calls of run(), which tells an upload refused beforehand from one that started
    // and then failed.
    int started = 0;
    // Set once the waits are over and before failure is thrown, so it says the upload ran to its
    // end, not that it succeeded.
    bool ended = false;

    static ScriptedUpload held() {
        ScriptedUpload upload;
        upload.gate = std::make_shared<ReplyGate>();
        return upload;
    }
    // The coroutine works on this object's members after each wait, so the object has to live
    // until the run has ended, even when the board has already given up on it.
    QCoro::Task<> run() {
        ++started;
        // Waiting for a signal that was emitted earlier would never finish, so an open gate is
        // passed without waiting.
        if (gate && !gate->isOpen()) co_await qCoro(gate.get(), &ReplyGate::opened);
        if (delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        ended = true;
        if (failure) std::rethrow_exception(failure);
    }
    // The function holds a plain pointer to this object. Moving or destroying the object before
    // the upload ends would leave it dangling.
    std::function<QCoro::Task<>()> fn() {
        return [this] { return run(); };
    }
};

// Waits for the tracked upload and returns the ApiException it ended in, or nothing on success. An
// exception of another type passes through and fails the test.
std::optional<ApiException> trackFailure(MediaUploadBoard &board, ScriptedUpload &upload,
                                         const QString &name) {
    try {
        await(board.trackUpload(upload.fn(), name));
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}

// Turns each row into text such as "1 a.jpg failed", so that id, name, state and order are
// compared together.
QStringList rowStates(const QList<MediaFileUpload> &rows) {
    QStringList out;
    for (const MediaFileUpload &row : rows) {
        const char *state = row.state == MediaFileUploadState::uploading ? "uploading"
                            : row.state == MediaFileUploadState::done    ? "done"
                                                                         : "failed";
        // Name and state go in through one arg() call, which replaces both in a single pass; a
        // name containing %3 would not be taken for a placeholder.
        out << QStringLiteral("%1 %2 %3").arg(row.id).arg(row.name, QLatin1String(state));
    }
    return out;
}

QString batchText(const std::optional<MediaUploadBatch> &batch) {
    return batch ? QStringLiteral("%1/%2").arg(batch->n).arg(batch->total) : QStringLiteral("-");
}

} // namespace

class MediaUploadBoardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The network is already down when the upload is asked for. The upload function must not be
    // called, yet the file still gets a failed row carrying the offline error, so the user can see
    // what was refused.
    void noNetworkRefusesWithoutStarting() {
        FakePlatform platform;
        platform.connectivity.up = false;
        MediaUploadBoard board(quick);
        board.setConnectivity(platformUploadConnectivity());
        ScriptedUpload upload;
        const auto failure = trackFailure(board, upload, QStringLiteral("a.jpg"));
        QVERIFY(failure);
        QCOMPARE(failure->code, QStringLiteral("offline"));
        QCOMPARE(failure->message, UiCopy::t(QStringLiteral("uploadOffline")));
        QVERIFY(!failure->statusCode);
        QCOMPARE(upload.started, 0);
        QCOMPARE(rowStates(board.fileUploads()), QStringList{"1 a.jpg failed"});
        QVERIFY(isUploadOffline(board.fileUploads().first().error));
        QVERIFY(!board.status());
        QCOMPARE(board.activeUploads(), 0);
    }

    void aNetworkDropFailsTheUploadAtOnce() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        board.setConnectivity(platformUploadConnectivity());
        // Held until after the network went: the failure cannot have waited for it.
        ScriptedUpload upload = ScriptedUpload::held();
        // Runs only when the event loop turns inside trackFailure(), so the network drops after
        // the upload was started.
        QTimer::singleShot(0, [&] { platform.connectivity.setUp(false); });
        const auto failure = trackFailure(board, upload, QStringLiteral("a.jpg"));
        QVERIFY(failure);
        QCOMPARE(failure->code, QStringLiteral("offline"));
        QVERIFY(!upload.ended);
        QCOMPARE(rowStates(board.fileUploads()), QStringList{"1 a.jpg failed"});
        // The upload itself goes on; its late success changes nothing.
        upload.gate->open();
        // Waits for the abandoned run to finish, because it still uses the local upload object.
        QTRY_VERIFY(upload.ended);
        QCOMPARE(board.activeUploads(), 0);
        // The board must have ended its subscription to network changes when the upload failed.
        QVERIFY(platform.connectivity.changed.empty());
    }

    // The rules the rows pin down: the code "offline" decides even without a status; with a
    // status, 429 and 503 mean busy and the other statuses tried mean other; without one, the kind
    // of transport error or the words of the message decide.
    void classifiesFailures_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("kind");
        const auto api = [](std::optional<int> status, const char *message = "refused",
                            std::optional<QString> code = std::nullopt) {
            return std::make_exception_ptr(ApiException(QString::fromLatin1(message), status, code));
        };
        QTest::newRow("offline code")
            << api(std::nullopt, "x", QStringLiteral("offline")) << int(UploadFailureKind::offline);
        QTest::newRow("429") << api(429) << int(UploadFailureKind::busy);
        QTest::newRow("503") << api(503) << int(UploadFailureKind::busy);
        // A status shows that the service did answer, so the words "connection reset" do not make
        // this an offline failure.
        QTest::newRow("500") << api(500, "connection reset") << int(UploadFailureKind::other);
        QTest::newRow("quota") << api(413, "full", QStringLiteral("storage_quota_exceeded"))
                               << int(UploadFailureKind::other);
        QTest::newRow("no status, connection reset")
            << api(std::nullopt, "Connection reset by peer") << int(UploadFailureKind::offline);
        QTest::newRow("no status, other") << api(std::nullopt) << int(UploadFailureKind::other);
        QTest::newRow("no answer") << std::make_exception_ptr(
                                          TransportError(TransportError::Kind::Refused, 1))
                                   << int(UploadFailureKind::offline);
        QTest::newRow("time-out") << std::make_exception_ptr(
                                         TransportError(TransportError::Kind::TimedOut, 5))
                                  << int(UploadFailureKind::offline);
        QTest::newRow("socket text") << std::make_exception_ptr(std::runtime_error("socket closed"))
                                     << int(UploadFailureKind::offline);
        QTest::newRow("other text") << std::make_exception_ptr(std::runtime_error("bad image"))
                                    << int(UploadFailureKind::other);
        // The words of a failure to reach the service, as the error texts read them.
        QTest::newRow("no status, connection closed")
            << api(std::nullopt, "Connection closed before full header was received")
            << int(UploadFailureKind::offline);
        QTest::newRow("no status, connection aborted")
            << api(std::nullopt, "Software caused connection abort") << int(UploadFailureKind::offline);
        QTest::newRow("connection closed text")
            << std::make_exception_ptr(std::runtime_error("Connection closed while receiving data"))
            << int(UploadFailureKind::offline);
        // A failed handshake is kept apart from the connection errors, both with an ApiException
        // and with a plain exception text.
        QTest::newRow("no status, handshake")
            << api(std::nullopt, "Handshake failed: certificate rejected") << int(UploadFailureKind::other);
        QTest::newRow("handshake text") << std::make_exception_ptr(std::runtime_error("TLS handshake failed"))
                                        << int(UploadFailureKind::other);
    }
    void classifiesFailures() {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, kind);
        QCOMPARE(int(classifyUploadFailure(error)), kind);
    }

    // Lists the error thrown by the upload, whether the network is still there afterwards, and the
    // message, status and code the caller should receive.
    void failuresAreReplacedByTheMessageThatFits_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("onlineAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<std::optional<QString>>("code");
        const QString offline = UiCopy::t(QStringLiteral("uploadOffline"));
        // Only the text is replaced; the status 503 and the code "busy" are kept for the caller.
        QTest::newRow("503") << std::make_exception_ptr(ApiException("x", 503, QStringLiteral("busy")))
                             << true << UiCopy::t(QStringLiteral("serverBusy")) << std::optional<int>(503)
                             << std::optional<QString>("busy");
        // Also classed as busy, but here the service's own message is kept.
        QTest::newRow("429 kept") << std::make_exception_ptr(ApiException("Slow down", 429)) << true
                                  << QStringLiteral("Slow down") << std::optional<int>(429)
                                  << std::optional<QString>();
        QTest::newRow("500 kept") << std::make_exception_ptr(ApiException("Broke", 500)) << true
                                  << QStringLiteral("Broke") << std::optional<int>(500)
                                  << std::optional<QString>();
        // An offline failure gets the offline text and also the code "offline", although the
        // original error had no code.
        QTest::newRow("reset") << std::make_exception_ptr(ApiException("connection reset")) << true << offline
                               << std::optional<int>() << std::optional<QString>("offline");
        QTest::newRow("no answer") << std::make_exception_ptr(TransportError(TransportError::Kind::Closed, 2))
                                   << true << offline << std::optional<int>()
                                   << std::optional<QString>("offline");
        QTest::newRow("statusless, online")
            << std::make_exception_ptr(ApiException("Nope")) << true << QStringLiteral("Nope")
            << std::optional<int>() << std::optional<QString>();
        // The message gives no hint of a network problem, so the check made after the failure
        // decides: the network is gone and the error becomes an offline one.
        QTest::newRow("statusless, network gone")
            << std::make_exception_ptr(ApiException("Nope")) << false << offline << std::optional<int>()
            << std::optional<QString>("offline");
        // With a status the error stands as it is, even when the network has gone by then.
        QTest::newRow("with status, network gone")
            << std::make_exception_ptr(ApiException("Too big", 413)) << false << QStringLiteral("Too big")
            << std::optional<int>(413) << std::optional<QString>();
    }
    void failuresAreReplacedByTheMessageThatFits() {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, onlineAfter);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, status);
        QFETCH(std::optional<QString>, code);
        MediaUploadBoard board(quick);
        auto checks = std::make_shared<int>(0);
        UploadConnectivity hooks;
        hooks.onlineCheck = [checks, onlineAfter]() -> QCoro::Task<bool> {
            // The first check comes before the upload and has to say online, or the upload would
            // be refused. Later checks give the row's value: with onlineAfter false the answers
            // are true, then false.
            co_return (*checks)++ == 0 || onlineAfter;
        };
        board.setConnectivity(hooks);
        ScriptedUpload upload;
        upload.failure = error;
        const auto failure = trackFailure(board, upload, QStringLiteral("a.jpg"));
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        QCOMPARE(failure->statusCode, status);
        QCOMPARE(failure->code, code);
        // The row has to hold the replaced error, not the one the upload threw, so that the list
        // and the caller show the same message.
        try {
            std::rethrow_exception(board.fileUploads().first().error);
        } catch (const ApiException &e) {
            QCOMPARE(e.message, message);
        }
    }

    // Not knowing the network state must not block an upload: both hooks throw, and the upload
    // still runs once and succeeds.
    void aFailingOnlineCheckLetsTheUploadRun() {
        MediaUploadBoard board(quick);
        UploadConnectivity hooks;
        hooks.onlineCheck = []() -> QCoro::Task<bool> {
            throw std::runtime_error("no monitor");
            // Never reached, but a co_return makes the lambda a coroutine, so the exception arises
            // in the awaited task and not in the call itself.
            co_return false;
        };
        hooks.changes = [](std::function<void(bool)>) -> UploadConnectivity::Cancel {
            throw std::runtime_error("no stream");
        };
        board.setConnectivity(hooks);
        ScriptedUpload upload;
        QVERIFY(!trackFailure(board, upload, QStringLiteral("a.jpg")));
        QCOMPARE(upload.started, 1);
    }

    void progressAndSlowness() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        ScriptedUpload first = ScriptedUpload::held(), second = ScriptedUpload::held();
        auto a = board.trackUpload(first.fn(), QStringLiteral("a.mov"));
        // The upload runs up to its gate inside trackUpload(), so the status exists before
        // anything is awaited. It starts without a percentage and not slow.
        QCOMPARE(board.status(), std::optional(MediaUploadStatus{}));
        auto b = board.trackUpload(second.fn(), QStringLiteral("b.mov"));
        // Reported values are clamped to 0 to 100: 140 becomes 100, and the -5 below becomes 0.
        board.reportPercent(140);
        QCOMPARE(board.status(), std::optional(MediaUploadStatus{100, false}));
        board.reportPercent(-5);
        QCOMPARE(board.fileUploads().at(1).percent, std::optional(0));
        QVERIFY(!board.fileUploads().at(0).percent); // only the newest uploading row
        // One millisecond short of the limit the status is not slow yet; the next millisecond
        // makes it so, and the percentage is kept.
        platform.clock.advanceMs(quick.slowMs - 1);
        QVERIFY(!board.status()->slow);
        platform.clock.advanceMs(1);
        QVERIFY(board.status() && board.status()->slow);
        QCOMPARE(board.status()->percent, std::optional(0));
        second.gate->open();
        await(std::move(b));
        board.reportPercent(42); // b is done: a is the newest still uploading
        QCOMPARE(board.fileUploads().at(0).percent, std::optional(42));
        // Finishing sets the row to 100, although the last value reported for it was 0.
        QCOMPARE(board.fileUploads().at(1).percent, std::optional(100));
        QVERIFY(board.status());
        first.gate->open();
        await(std::move(a));
        // The status goes away only with the last running upload; after b ended it was still there
        // for a.
        QVERIFY(!board.status());
        QCOMPARE(board.activeUploads(), 0);
    }

    // Rows leave in two steps after the last upload has ended: finished ones after lingerMs,
    // failed ones a further clearMs later. Both limits are checked one millisecond early and on
    // time.
    void rowsLingerThenFailedOnesStayLonger() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        ScriptedUpload good, bad;
        bad.failure = std::make_exception_ptr(ApiException("Too big", 413));
        await(board.trackUpload(good.fn(), QStringLiteral("a.jpg")));
        QVERIFY(trackFailure(board, bad, QStringLiteral("b.jpg")));
        QCOMPARE(rowStates(board.fileUploads()), (QStringList{"1 a.jpg done", "2 b.jpg failed"}));
        platform.clock.advanceMs(quick.lingerMs - 1);
        QCOMPARE(board.fileUploads().size(), 2);
        platform.clock.advanceMs(1);
        QCOMPARE(rowStates(board.fileUploads()), QStringList{"2 b.jpg failed"});
        platform.clock.advanceMs(quick.clearMs - 1);
        QCOMPARE(board.fileUploads().size(), 1);
        platform.clock.advanceMs(1);
        QCOMPARE(board.fileUploads().size(), 0);
    }

    void aNewUploadOfTheSameFileReplacesItsFailedRow() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        ScriptedUpload bad;
        bad.failure = std::make_exception_ptr(ApiException("Nope", 400));
        QVERIFY(trackFailure(board, bad, QStringLiteral("a.jpg")));
        QVERIFY(trackFailure(board, bad, QStringLiteral("b.jpg")));
        // The second a.jpg removes the failed row 1 and adds row 3 at the end; b.jpg keeps row 2.
        // Ids are not reused.
        QVERIFY(trackFailure(board, bad, QStringLiteral("a.jpg")));
        QCOMPARE(rowStates(board.fileUploads()), (QStringList{"2 b.jpg failed", "3 a.jpg failed"}));
        // A running upload holds the rows: the linger of an earlier end empties nothing.
        ScriptedUpload slow = ScriptedUpload::held();
        auto running = board.trackUpload(slow.fn(), QStringLiteral("c.jpg"));
        // Long enough for both removal steps, yet the two failed rows and the running one all
        // remain.
        platform.clock.advanceMs(quick.lingerMs + quick.clearMs);
        QCOMPARE(board.fileUploads().size(), 3);
        slow.gate->open();
        // The upload has to finish here, because its coroutine still refers to the local slow
        // object.
        await(std::move(running));
    }

    // The position moves on when an upload ends and stops at the total. With two of three, the
    // list shows 1/3, the first end gives 2/3 and the second 3/3, and the end of the batch gives
    // "-". With three of three, the third end adds no new position.
    void batchPosition_data() {
        QTest::addColumn<int>("announced");
        QTest::addColumn<int>("started");
        QTest::addColumn<QStringList>("positions");
        QTest::newRow("three of three") << 3 << 3 << QStringList{"1/3", "2/3", "3/3", "-"};
        QTest::newRow("two of three") << 3 << 2 << QStringList{"1/3", "2/3", "3/3", "-"};
        // An announced size of 0 opens no batch, so the upload counts as a run of its own, 1/1.
        QTest::newRow("outside a batch") << 0 << 1 << QStringList{"1/1", "-"};
    }
    void batchPosition() {
        QFETCH(int, announced);
        QFETCH(int, started);
        QFETCH(QStringList, positions);
        MediaUploadBoard board(quick);
        QStringList seen;
        connect(&board, &MediaUploadBoard::batchChanged, this, [&] { seen << batchText(board.batch()); });
        // The list gets its full size here and is not changed afterwards, since each fn() keeps
        // the address of its element.
        auto uploads = std::make_shared<QList<ScriptedUpload>>(started);
        // A lambda coroutine keeps its captures in the closure and not in its own frame, so the
        // closure has to live until the loop is done.
        const std::function<QCoro::Task<>()> body = [&board, uploads]() -> QCoro::Task<> {
            for (qsizetype i = 0; i < uploads->size(); ++i)
                co_await board.trackUpload((*uploads)[i].fn(), QStringLiteral("f%1.jpg").arg(i));
        };
        await(board.runBatch(announced, body));
        QCOMPARE(seen, positions);
        QVERIFY(!board.batch());

        // Counters start again for the next run.
        seen.clear();
        ScriptedUpload single;
        await(board.trackUpload(single.fn(), QStringLiteral("g.jpg")));
        QCOMPARE(seen, (QStringList{"1/1", "-"}));
    }

    // The body's exception must reach the caller of runBatch(), and the batch has to be cleared on
    // that path too; otherwise the old position would stay on show.
    void aFailingBatchBodyStillEndsTheBatch() {
        MediaUploadBoard board(quick);
        const std::function<QCoro::Task<>()> body = []() -> QCoro::Task<> {
            throw std::runtime_error("picker closed");
            co_return;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(board.runBatch(2, body)));
        QVERIFY(!board.batch());
    }

    void backOnlineCallsOnceOnTheFirstUp() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        int calls = 0;
        // Without connectivity hooks there is nothing to listen to, so no cancel function is
        // returned.
        QVERIFY(!board.whenBackOnline([&] { ++calls; }));

        board.setConnectivity(platformUploadConnectivity());
        platform.connectivity.up = false;
        const auto cancel = board.whenBackOnline([&] { ++calls; });
        QVERIFY(cancel);
        // A change that reports the network as still down does not use up the callback.
        platform.connectivity.setUp(false);
        QCOMPARE(calls, 0);
        platform.connectivity.setUp(true);
        platform.connectivity.setUp(false);
        platform.connectivity.setUp(true);
        QCOMPARE(calls, 1);
        // The first report of a working network calls back and also ends the subscription, which
        // is why the second one leaves the count at 1.
        QVERIFY(platform.connectivity.changed.empty());

        int cancelled = 0;
        // Here the returned function is called before the network comes back: the callback must
        // not run and the subscription must be gone.
        const auto never = board.whenBackOnline([&] { ++cancelled; });
        platform.connectivity.setUp(false);
        (*never)();
        platform.connectivity.setUp(true);
        QCOMPARE(cancelled, 0);
        QVERIFY(platform.connectivity.changed.empty());
    }

    void bannerListsFailedFilesOnlyBesideOthers() {
        FakePlatform platform;
        MediaUploadBoard board(quick);
        ScriptedUpload good, bad;
        bad.failure = std::make_exception_ptr(ApiException("Nope", 400));
        QVERIFY(trackFailure(board, bad, QStringLiteral("only.jpg")));
        // A failed file that is the only row is not listed. Once fine.jpg stands beside it, the
        // same row appears, so the user can tell which file failed.
        QVERIFY(board.bannerFailedRows().isEmpty());
        await(board.trackUpload(good.fn(), QStringLiteral("fine.jpg")));
        QCOMPARE(rowStates(board.bannerFailedRows()), QStringList{"1 only.jpg failed"});
        QCOMPARE(uploadFileFailedText(board.bannerFailedRows().first()),
                 UiCopy::t(QStringLiteral("uploadFileFailed"),
                           {{QStringLiteral("name"), QStringLiteral("only.jpg")}}));
        QCOMPARE(uploadFailedText(QStringLiteral("Nope")),
                 UiCopy::t(QStringLiteral("uploadFailed")) + " Nope");
    }

    // Uses the application-wide board instead of a local one. It has to be the installed tracker,
    // and both ways in, track() and trackMediaUpload(), hand back the upload's own result, here
    // "m7".
    void theApplicationBoardTracksTheClientsUploads() {
        FakePlatform platform;
        MediaUploadBoard &board = mediaUploadBoard();
        // The cast gives both sides the same pointer type, the interface's, so that they can be
        // compared.
        QCOMPARE(MediaUploadTracker::installed(), static_cast<MediaUploadTracker *>(&board));
        installUploadConnectivity();
        const std::function<QCoro::Task<QString>()> upload = []() -> QCoro::Task<QString> {
            co_return QStringLiteral("m7");
        };
        QCOMPARE(await(MediaUploadTracker::installed()->track(upload, QStringLiteral("a.jpg"))),
                 QStringLiteral("m7"));
        QCOMPARE(await(trackMediaUpload(upload, QStringLiteral("b.jpg"))), QStringLiteral("m7"));
        platform.connectivity.up = false;
        QVERIFY_THROWS_EXCEPTION(ApiException, await(trackMediaUpload(upload, QStringLiteral("c.jpg"))));
        // This board outlives the test, so the hooks are taken out again and later users do not
        // start with this test's connectivity.
        board.setConnectivity({});
    }
};

PELARVINDE_TEST(MediaUploadBoardTest)
#include "tst_mediauploadboard.moc"
