#include "fakeservice.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

using namespace testing;

class FakeServiceTest : public QObject {
    Q_OBJECT

    static QCoro::Task<QNetworkReply *> fetch(QNetworkAccessManager &nam, QNetworkRequest request,
                                              QByteArray verb = "GET", QByteArray body = {}) {
        QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
        co_await reply;
        co_return reply;
    }

private Q_SLOTS:
    void roundTripWithBearer() {
        FakeService fake;
        QVERIFY(fake.start());
        fake.route("POST", "/dives/{id}/media", [](const FakeRequest &r) {
            return FakeReply::json(201, R"({"id":")" + r.params.value("id").toUtf8() + R"("})");
        });
        QNetworkAccessManager nam;
        QUrl url = fake.baseUrl();
        url.setPath(QStringLiteral("/dives/a%2Fb/media"), QUrl::StrictMode);
        url.setQuery(QStringLiteral("kind=photo"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer tok-1");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(QCoro::waitFor(fetch(nam, request, "POST", R"({"x":1})")));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->readAll(), QByteArray(R"({"id":"a/b"})"));

        QCOMPARE(fake.requests().size(), 1);
        const FakeRequest &seen = fake.requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.rawPath, QByteArray("/dives/a%2Fb/media"));
        QCOMPARE(seen.query.queryItemValue("kind"), QStringLiteral("photo"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(seen.body, QByteArray(R"({"x":1})"));
    }

    void unmatchedSequenceAndDrop() {
        FakeService fake;
        QVERIFY(fake.start());
        fake.routeSequence("GET", "/ping", {FakeReply::json(500, "{}"), FakeReply::json(200, "[]")});
        fake.route("GET", "/gone", FakeReply::drop());
        QNetworkAccessManager nam;
        auto status = [&](const QString &path) {
            QUrl url = fake.baseUrl();
            url.setPath(path);
            std::unique_ptr<QNetworkReply> reply(QCoro::waitFor(fetch(nam, QNetworkRequest(url))));
            return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->error());
        };
        QCOMPARE(status("/ping").first, 500);
        QCOMPARE(status("/ping").first, 200);
        QCOMPARE(status("/ping").first, 200);
        QCOMPARE(status("/nothing").first, 404);
        const auto dropped = status("/gone");
        QCOMPARE(dropped.first, 0);
        QVERIFY(dropped.second != QNetworkReply::NoError);
        QCOMPARE(fake.count("GET", "/ping"), 3);
    }

    void unreachableRefusesThenRecovers() {
        FakeService fake;
        QVERIFY(fake.start());
        fake.route("GET", "/x", FakeReply::json(200, "{}"));
        QNetworkAccessManager nam;
        QUrl url = fake.baseUrl();
        url.setPath("/x");
        fake.setReachable(false);
        {
            std::unique_ptr<QNetworkReply> reply(QCoro::waitFor(fetch(nam, QNetworkRequest(url))));
            QVERIFY(reply->error() != QNetworkReply::NoError);
        }
        fake.setReachable(true);
        std::unique_ptr<QNetworkReply> reply(QCoro::waitFor(fetch(nam, QNetworkRequest(url))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }
};

PELARVINDE_TEST(FakeServiceTest)
#include "tst_fakeservice.moc"
