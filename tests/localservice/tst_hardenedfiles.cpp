// The data folder and what the service writes there or sends back: private files, only
// plain media types, a storage quota that holds, a clear word when another service holds
// the folder, commits that survive a power loss, and a mark by which the one that started
// it knows the service answering.
#include "filemodes.h"
#include "servicerunner.h"
#include "store.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

namespace {

QByteArray imageForm(const QByteArray &type) {
    QByteArray bytes = testing::pngBytes(20, 20, Qt::darkCyan);
    return "--f\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\nContent-Type: " + type +
           "\r\n\r\n" + bytes + "\r\n--f--\r\n";
}

} // namespace

class HardenedFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // As loose a mask as a desktop session may have: the service must not depend on it.
        UmaskScope loose(0);
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("files@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    void theDataFolderIsPrivate() {
        auto headers = bearer(m_token);
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=f")));
        const RawAnswer uploaded =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/upload")), imageForm("image/png"), headers);
        QCOMPARE(uploaded.status, 201);
        QCOMPARE(modeOf(m_svc.dataDir()), QStringLiteral("700"));
        QCOMPARE(modeOf(m_svc.dataDir() + QStringLiteral("/media")), QStringLiteral("700"));
        int files = 0;
        QDirIterator it(m_svc.dataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(modeOf(path) == QStringLiteral("600"), qPrintable(path + QLatin1Char(' ') + modeOf(path)));
            ++files;
        }
        // The database with its journal, the mailbox, the key and at least the one medium.
        QVERIFY(files >= 5);
        QVERIFY(QFile::exists(m_svc.dataDir() + QStringLiteral("/localservice.sqlite-wal")));
    }

    void mediaTypesArePlainTokens() {
        const QByteArray crlf = "image/png\r\nSet-Cookie: taken=1";
        for (const QByteArray &type : {crlf, QByteArray("image/png\"x"), QByteArray("image/"), QByteArray("text/html")}) {
            const RawAnswer intent = rawRequest(
                "POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/intents")),
                QByteArray::fromStdString(json{{"content_type", type.toStdString()}, {"byte_size", 10}}.dump()),
                bearer(m_token));
            QVERIFY2(intent.status == 415, type.constData());
        }
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/intents")),
                            R"({"content_type":"video/mp4","byte_size":10})", bearer(m_token))
                     .status,
                 201);
    }

    void anUnknownEntityTypeIsRefusedAsInput() {
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/media?entity_type=trip&entity_id=x")), {},
                            bearer(m_token))
                     .status,
                 422);
    }

    // Announced videos count as stored until they are gone: the one that would pass the
    // account's five gigabytes is refused with the quota's own code.
    void theStorageQuotaHolds() {
        const QString token = signUp(m_svc, QStringLiteral("full@example.org"));
        int accepted = 0;
        RawAnswer last;
        for (int i = 0; i < 60; ++i) {
            last = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/intents")),
                              R"({"content_type":"video/mp4","byte_size":100000000})", bearer(token));
            if (last.status != 201) break;
            ++accepted;
        }
        QCOMPARE(accepted, 53);
        QCOMPARE(last.status, 413);
        const json detail = json::parse(last.body.constBegin(), last.body.constEnd(), nullptr, false);
        QCOMPARE(QString::fromStdString(detail["detail"].value("code", std::string())),
                 QStringLiteral("storage_quota_exceeded"));
        // What is left still takes a smaller one, once.
        const QByteArray smaller = R"({"content_type":"video/mp4","byte_size":60000000})";
        const QUrl intents(m_svc.baseUrl() + QStringLiteral("/media/intents"));
        QCOMPARE(rawRequest("POST", intents, smaller, bearer(token)).status, 201);
        QCOMPARE(rawRequest("POST", intents, smaller, bearer(token)).status, 413);
    }

    void aSecondServiceOnTheSameFolderSaysItIsInUse() {
        QProcess second;
        second.start(QStringLiteral(LOCALSERVICE_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_svc.dataDir()});
        QVERIFY(second.waitForFinished(15'000));
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("is in use by another running local service")), qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("Internal Server Error")));
        QVERIFY(m_svc.running());
    }

    void everyAnswerCarriesTheMarkOfTheRunningService() {
        QFile mark(m_svc.dataDir() + QStringLiteral("/instance"));
        QVERIFY(mark.open(QIODevice::ReadOnly));
        const QByteArray token = mark.readAll().trimmed();
        QVERIFY(token.size() >= 16);
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(m_svc.baseUrl() + QStringLiteral("/client/update"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->rawHeader("X-Local-Service-Instance"), token);
        delete reply;
        // A new start makes a new mark.
        m_svc.stop();
        QVERIFY(m_svc.start());
        QFile again(m_svc.dataDir() + QStringLiteral("/instance"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(again.readAll().trimmed() != token);
    }

    // Commits go to the write-ahead journal, which a killed process leaves whole; it is
    // synced at checkpoints (NORMAL), not on every commit.
    void commitsGoToTheJournalSyncedAtCheckpoints() {
        QTemporaryDir dir;
        localservice::Store store;
        QString error;
        QVERIFY2(store.open(dir.filePath(QStringLiteral("s.sqlite")), &error), qPrintable(error));
        QCOMPARE(store.value(QStringLiteral("PRAGMA synchronous")).toInt(), 1); // NORMAL
        QCOMPARE(store.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }

private:
    LocalService m_svc;
    QString m_token;
};

PELARVINDE_TEST(HardenedFilesTest)
#include "tst_hardenedfiles.moc"
