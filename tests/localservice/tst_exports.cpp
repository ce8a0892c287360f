#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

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
        const qsizetype end = zip.lastIndexOf("PK\x05\x06");
        QVERIFY(end > 0);
        QCOMPARE(zip.size() - end, 22);
    }

    // A new export is queued, then ready with its part; a second start the same day is
    // refused with the time from which one may start.
    void mediaExportRunsOnceADay() {
        MediaExportState none = await(m_api->listMediaExports(m_token));
        QVERIFY(none.items.isEmpty());
        QVERIFY(!none.nextFreeAt);
        const MediaExportJobView started = await(m_api->startMediaExport(m_token));
        QVERIFY(started.active());
        try {
            await(m_api->startMediaExport(m_token));
            QFAIL("a second export started while the first runs");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode, std::optional<int>(409));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            await(m_api->listMediaExports(m_token)).latest()->status == QLatin1String("ready"), 10000);
        const MediaExportState ready = await(m_api->listMediaExports(m_token));
        QCOMPARE(ready.latest()->parts.size(), 1);
        QVERIFY(ready.nextFreeAt.has_value());
        try {
            await(m_api->startMediaExport(m_token));
            QFAIL("a second export started the same day");
        } catch (const MediaExportLimitException &limit) {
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
