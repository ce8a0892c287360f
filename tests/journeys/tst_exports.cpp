// A diver asks, from the more sheet, for an export of every photo and video: the sheet
// follows the job until it is ready, offers its part for the browser and then shows from
// when the next one may start. Asked again together with the data archive, the archive is
// saved and the refused start shows the same limit without an error.
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

const QString partKey = QStringLiteral("media-export-part-pelarvinde-media-1.zip");

QByteArray jpegBytes() {
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return jpeg;
}

// The limit line a day after an export started now, as an English reader sees it.
QString limitLine() {
    const QDate day = QDateTime::currentDateTimeUtc().addDays(1).date();
    return UiCopy::t(QStringLiteral("mediaExportNextFree"),
                     {{QStringLiteral("date"), QLocale(QLocale::English).toString(day, QStringLiteral("MMMM d, yyyy"))}});
}

bool openChooser(Journey &j) {
    if (!j.openMore(Journey::By::Mouse)) return false;
    if (!j.waitShown(QStringLiteral("more-export-open"))) return false;
    if (!j.press(QStringLiteral("more-export-open"))) return false;
    return j.waitSteady(QStringLiteral("more-export-media"));
}

bool exportControlOn(Journey &j, const QString &key) {
    QQuickItem *item = j.find(key);
    return item && item->isEnabled();
}

} // namespace

class ExportsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaExportFromTheMoreSheet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("export.diver@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QByteArray jpeg = jpegBytes();
        const LogbookMedia photo = testing::await(
            j.api().uploadLibraryMedia(token, jpeg, QStringLiteral("image/jpeg"), QStringLiteral("reef.jpg")));
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(openChooser(j), j.why());
        QVERIFY2(j.press(QStringLiteral("more-export-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-export-none")), j.why());
        QCOMPARE(j.text(QStringLiteral("media-export-none")), UiCopy::t(QStringLiteral("mediaExportNone")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-loading")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-retry")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-limit")));
        QVERIFY(exportControlOn(j, QStringLiteral("media-export-start")));
        j.shoot(QStringLiteral("media-export-none"));

        // Started: the job shows with its small spinner, and the start waits for it.
        QVERIFY2(j.press(QStringLiteral("media-export-start")), j.why());
        QVERIFY2(j.waitFor([&] {
                     return j.isShown(QStringLiteral("media-export-status-queued")) ||
                            j.isShown(QStringLiteral("media-export-status-running"));
                 }),
                 j.why());
        QVERIFY(j.isShown(QStringLiteral("media-export-spinner")));
        QVERIFY(!exportControlOn(j, QStringLiteral("media-export-start")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-none")));
        j.shoot(QStringLiteral("media-export-running"));

        // Listed again until ready: the part with its count and size, the spinner gone, and
        // the next start a day away.
        QVERIFY2(j.waitShown(partKey, 30'000), j.why());
        QCOMPARE(j.text(QStringLiteral("media-export-status-ready")), UiCopy::t(QStringLiteral("mediaExportReady")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-spinner")));
        QCOMPARE(j.text(QStringLiteral("media-export-part-sub-pelarvinde-media-1.zip")),
                 QStringLiteral("1 · %1 MB").arg(QString::number(jpeg.size() / 1e6, 'f', 1)));
        QVERIFY2(j.waitShown(QStringLiteral("media-export-limit")), j.why());
        QCOMPARE(j.text(QStringLiteral("media-export-limit")), limitLine());
        QVERIFY(!exportControlOn(j, QStringLiteral("media-export-start")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-error")));
        j.shoot(QStringLiteral("media-export-ready"));

        // The part opens in the browser, which fetches it without the account's token.
        QVERIFY2(j.press(partKey), j.why());
        QVERIFY2(j.waitFor([&] { return j.platform.urlOpener.opened.size() == 1; }), "the part did not open");
        QNetworkAccessManager browser;
        std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(j.platform.urlOpener.opened.first())));
        QVERIFY2(j.waitFor([&] { return reply->isFinished(); }), "the part did not download");
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray zip = reply->readAll();
        QVERIFY(zip.startsWith("PK\x03\x04"));
        QVERIFY(zip.contains(jpeg));
        QVERIFY(zip.contains((photo.id + QStringLiteral(".jpg")).toUtf8()));

        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("media-export-panel")), j.why());
    }

    // The archive with the media box ticked: saved where the diver chose, then the media
    // export sheet starts one at once; the service's limit refuses it, which the sheet shows
    // as the date of the next start, without an error. The box is clear at the next opening.
    void archiveThenMediaExport() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("export.both@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        (void)testing::await(j.api().startMediaExport(token));
        // Past the moment the service calls it busy, within the day it calls the limit.
        QVERIFY2(j.waitFor([&] {
                     const MediaExportState state = testing::await(j.api().listMediaExports(token));
                     return state.latest() && !state.latest()->active();
                 }),
                 "the export behind the window did not end");
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("mine.zip"));
        j.platform.fileDialogs.nextSave << chosen;
        QVERIFY2(openChooser(j), j.why());
        QVERIFY(!j.find(QStringLiteral("more-export-include-media"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("more-export-include-media")), j.why());
        QVERIFY(j.find(QStringLiteral("more-export-include-media"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("more-export")), j.why());

        QVERIFY2(j.waitShown(QStringLiteral("media-export-limit"), 30'000), j.why());
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("PK\x03\x04"));
        QCOMPARE(j.text(QStringLiteral("media-export-limit")), limitLine());
        QVERIFY2(j.waitFor([&] { return !j.find(QStringLiteral("media-export-start"))->property("busy").toBool(); }),
                 j.why());
        QVERIFY(!exportControlOn(j, QStringLiteral("media-export-start")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-error")));
        QVERIFY(!j.isShown(QStringLiteral("media-export-retry")));
        QVERIFY(j.isShown(QStringLiteral("media-export-status-ready")));
        j.shoot(QStringLiteral("media-export-limited"));
        QCOMPARE(testing::await(j.api().listMediaExports(token)).items.size(), 1);

        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("media-export-panel")), j.why());
        QVERIFY2(openChooser(j), j.why());
        QVERIFY(!j.find(QStringLiteral("more-export-include-media"))->property("checked").toBool());
    }
};

PELARVINDE_TEST(ExportsJourney)
#include "tst_exports.moc"
