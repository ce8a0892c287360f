/*
 * Takes an account's two exports through the real client against a running service: the data
 * archive, fetched in one call, and the media export, which is queued and then polled until ready.
 * Both tests use the client and token that initTestCase leaves behind. The zip files are not
 * unpacked but judged by their signatures and by the names and bytes found in them. The media test
 * is one sequence in which each step needs the one before: upload, start, poll, download, altered
 * links, second start.
 */
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using testing::await;
using testing::LocalService;

class ExportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        QVERIFY(!testing::signUp(m_svc, QStringLiteral("ex@example.org")).isEmpty());
        // The password must be the one signUp registers the account with.
        const Session s =
            await(m_api->login(QStringLiteral("ex@example.org"), QStringLiteral("coral-reef-2024!")));
        m_token = *s.accessToken;
    }

    // The archive is a zip file whose one central directory names the account's files.
    void dataArchiveIsAZip() {
        const QByteArray zip = await(m_api->exportMe(m_token));
        QVERIFY(zip.startsWith("PK\x03\x04"));
        QVERIFY(zip.contains("account.json"));
        QVERIFY(zip.contains("ex@example.org"));
        // The last signature found is that of the zip's end record, which is 22 bytes long when no
        // comment follows. Exactly 22 bytes from there to the end mean that nothing comes after
        // it.
        const qsizetype end = zip.lastIndexOf("PK\x05\x06");
        QVERIFY(end > 0);
        QCOMPARE(zip.size() - end, 22);
    }

    // A new export is queued, then ready with its part, which a browser fetches without a
    // token; a second start the same day is refused with the time from which one may start.
    void mediaExportRunsOnceADay() {
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG"));
        const LogbookMedia photo = await(
            m_api->uploadLibraryMedia(m_token, jpeg, QStringLiteral("image/jpeg"), QStringLiteral("reef.jpg")));
        MediaExportState none = await(m_api->listMediaExports(m_token));
        QVERIFY(none.items.isEmpty());
        QVERIFY(!none.nextFreeAt);
        const MediaExportJobView started = await(m_api->startMediaExport(m_token));
        QVERIFY(started.active());
        try {
            await(m_api->startMediaExport(m_token));
            // QFAIL records the failure and leaves the test; the catch below is reached only
            // through a refusal by the service.
            QFAIL("a second export started while the first runs");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode, std::optional<int>(409));
        }
        // The list is fetched again at every try, for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            await(m_api->listMediaExports(m_token)).latest()->status == QLatin1String("ready"), 10000);
        const MediaExportState ready = await(m_api->listMediaExports(m_token));
        QCOMPARE(ready.latest()->parts.size(), 1);
        const MediaExportPart part = ready.latest()->parts.first();
        QCOMPARE(part.files, qint64(1));
        QCOMPARE(part.bytes, qint64(jpeg.size()));
        QVERIFY(ready.nextFreeAt.has_value());

        QNetworkAccessManager browser;
        const auto fetch = [&browser](const QUrl &url) {
            std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(url)));
            // The spy is made before the event loop runs again, so it cannot miss the signal;
            // wait() runs that loop.
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            done.wait(10000);
            return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                  reply->readAll());
        };
        const auto [status, zip] = fetch(QUrl(part.url));
        QCOMPARE(status, 200);
        QVERIFY(zip.startsWith("PK\x03\x04"));
        QVERIFY(zip.contains((photo.id + QStringLiteral(".jpg")).toUtf8()));
        // The picture's bytes must appear unbroken, so the export has to store them uncompressed.
        QVERIFY(zip.contains(jpeg));
        // Another account's name or a changed signature opens nothing.
        for (const char *key : {"u", "sig"}) {
            QUrl forged(part.url);
            QUrlQuery query(forged);
            const QString value = query.queryItemValue(QLatin1String(key));
            query.removeQueryItem(QLatin1String(key));
            // The first character becomes 0, or 1 if it was 0 already, so the value really
            // changes: "0ab" gives "1ab" and "9ab" gives "0ab".
            query.addQueryItem(QLatin1String(key), QString(value).replace(0, 1, value.startsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0")));
            forged.setQuery(query);
            QCOMPARE(fetch(forged).first, 404);
        }
        try {
            await(m_api->startMediaExport(m_token));
            QFAIL("a second export started the same day");
        } catch (const MediaExportLimitException &limit) {
            // The refusal must name the very time the list gave once the export was ready.
            QCOMPARE(limit.nextFreeAt.msecs(), ready.nextFreeAt->msecs());
        }
    }

private:
    testing::FakePlatform m_platform;
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(ExportsTest)
#include "tst_exports.moc"
