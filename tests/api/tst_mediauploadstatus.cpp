/*
 * Runs the client's uploads with a MediaUploadBoard as the installed tracker and checks the row
 * that results: its name, state, error and percent. The board has to be installed before the
 * upload starts, because the client reports to whatever tracker is installed then. Each test makes
 * its own board and reads the outcome from both the client's result and the board's list.
 */
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "offline/mediauploadboard.h"
#include "testregistry.h"

using namespace testing;

namespace {

// Meant for uploads that should fail: the ApiException comes back as a value, while the board
// keeps its own record of the same failure.
std::optional<ApiException> uploadPhoto(ApiFixture &f) {
    MediaUploadOptions options;
    return apiFailure(f.api->uploadEntityMedia(QStringLiteral("tok"), QByteArray("jpeg"),
                                               QStringLiteral("image/jpeg"), QStringLiteral("d1"),
                                               QStringLiteral("dive"), QStringLiteral("reef.jpg"), options));
}

} // namespace

// The client's uploads as the upload status list sees them.
class MediaUploadStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offlineUploadsSendNothing() {
        ApiFixture f;
        signIn(f);
        MediaUploadBoard board;
        MediaUploadTracker::install(&board);
        // The board learns of the missing network from this source, which follows the fixture's
        // platform. The upload can then be refused with the code "offline" before a request is
        // made.
        board.setConnectivity(platformUploadConnectivity());
        f.platform.connectivity.up = false;
        const auto failure = uploadPhoto(f);
        QVERIFY(failure);
        QCOMPARE(failure->code, QStringLiteral("offline"));
        QCOMPARE(f.fake.requests().size(), 0);
        // The refused upload still gets a row, in the failed state, so the user can see which file
        // was not sent.
        QCOMPARE(board.fileUploads().size(), 1);
        QCOMPARE(board.fileUploads().first().name, QStringLiteral("reef.jpg"));
        QCOMPARE(board.fileUploads().first().state, MediaFileUploadState::failed);
    }

    void refusalsBecomeTheirMessages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offline");
        QTest::newRow("503") << 503 << UiCopy::t(QStringLiteral("serverBusy")) << false;
        // A status of 0 stands for a dropped connection, which is reported with the offline
        // message.
        QTest::newRow("unreachable") << 0 << UiCopy::t(QStringLiteral("uploadOffline")) << true;
    }
    void refusalsBecomeTheirMessages() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, offline);
        ApiFixture f;
        signIn(f);
        MediaUploadBoard board;
        MediaUploadTracker::install(&board);
        if (status == 0)
            f.fake.route("POST", "/media/upload", FakeReply::drop());
        else
            f.fake.route("POST", "/media/upload", FakeReply::json(status, R"({"detail":"busy"})"));
        const auto failure = uploadPhoto(f);
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        // Read from the error stored in the row, not from the thrown exception. A 503 is an answer
        // from the server and so does not count as offline.
        QCOMPARE(isUploadOffline(board.fileUploads().first().error), offline);
        if (status) QCOMPARE(failure->statusCode, std::optional<int>(status));
    }

    void videoProgressReachesTheRowAndDoneSetsAHundred() {
        ApiFixture f;
        signIn(f);
        MediaUploadBoard board;
        MediaUploadTracker::install(&board);
        const QByteArray intent = "{\"id\":\"v1\",\"scan_status\":\"pending\",\"upload_url\":\"" +
                                  f.fake.baseUrl().toString().toUtf8() + "/upload/v1\"}";
        f.fake.route("POST", "/media/intents", FakeReply::json(201, intent));
        f.fake.route("PUT", "/upload/v1", FakeReply::empty(200));
        f.fake.route("POST", "/media/v1/complete", FakeReply::json(200, "{}"));
        f.fake.route("POST", "/media/v1/attach", FakeReply::json(200, "{}"));
        QList<std::optional<int>> percents;
        // Copies the last row's percent at every change signal, because the row itself keeps only
        // its latest value. Connecting before the upload lets the list include the row's first
        // appearance.
        connect(&board, &MediaUploadBoard::fileUploadsChanged, this,
                [&] { percents << board.fileUploads().last().percent; });
        MediaUploadOptions options;
        QCOMPARE(await(f.api->uploadEntityMedia(QStringLiteral("tok"), QByteArray(2'621'440, 'v'),
                                                QStringLiteral("video/mp4"), QStringLiteral("d1"),
                                                QStringLiteral("dive"), QStringLiteral("dive.mp4"), options)),
                 QStringLiteral("v1"));
        // The row starts without a percent and then follows the sent bytes: 1,048,576 of 2,621,440
        // is 40. Sending stops at 99, and the 100 appears only when the upload is done.
        QCOMPARE(percents, (QList<std::optional<int>>{std::nullopt, 40, 80, 99, 100}));
        QCOMPARE(board.fileUploads().last().state, MediaFileUploadState::done);
        QVERIFY(!board.status());
    }
};

PELARVINDE_TEST(MediaUploadStatusTest)
#include "tst_mediauploadstatus.moc"
