#include "accesstoken.h"
#include "api/json/jsonread.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

using namespace testing;

namespace {

const EndpointRuns &chatRuns() {
    static const EndpointRuns table{
        {"listChats",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             QStringList links;
             for (const auto &chat : co_await api.listChats(tok))
                 links << chat.linkId + QLatin1Char('/') + QString::number(chat.unread);
             co_return joined(links);
         }},
        {"listChatMessages",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             QStringList ids;
             for (const auto &m : co_await api.listChatMessages(tok, QStringLiteral("l 1")))
                 ids << m.id + QLatin1Char(':') + m.body;
             co_return joined(ids);
         }},
        {"sendChatMessage",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const ChatMessage m = co_await api.sendChatMessage(tok, QStringLiteral("Hoi!"),
                                                                QStringLiteral("g1"), QStringLiteral("l1"));
             co_return m.id + QLatin1Char(':') + (m.mine ? QStringLiteral("mine") : QStringLiteral("theirs"));
         }},
        {"sendChatMessage without group",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const ChatMessage m =
                 co_await api.sendChatMessage(tok, QStringLiteral("Hoi!"), QString(), QStringLiteral("l1"));
             co_return m.id;
         }},
        {"markChatRead",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return QString::number(co_await api.markChatRead(tok, QStringLiteral("l1")));
         }},
        {"chatUnreadTotal",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return QString::number(co_await api.chatUnreadTotal(tok));
         }},
    };
    return table;
}

const QByteArray message = "{\"id\":\"c1\",\"link_id\":\"l1\",\"body\":\"Hoi!\",\"mine\":true}";

} // namespace

class ChatEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        QTest::newRow("chats") << "listChats" << 200
                               << QByteArray("[{\"link_id\":\"l1\",\"unread\":2},\"x\",{\"link_id\":\"l2\"}]")
                               << "GET /me/chats"
                               << "l1/2,l2/0";
        QTest::newRow("chats refused")
            << "listChats" << 500 << QByteArray("[{\"link_id\":\"l1\"}]") << "GET /me/chats"
            << "";
        QTest::newRow("chats not a list") << "listChats" << 200 << QByteArray("{}") << "GET /me/chats"
                                          << "";
        QTest::newRow("messages") << "listChatMessages" << 200 << "[" + message + ",1]"
                                  << "GET /me/chats/l%201/messages"
                                  << "c1:Hoi!";
        QTest::newRow("send") << "sendChatMessage" << 201 << message
                              << "POST /me/chats/l1/messages {\"body\":\"Hoi!\",\"group_id\":\"g1\"}"
                              << "c1:mine";
        QTest::newRow("send without group") << "sendChatMessage without group" << 201 << message
                                            << "POST /me/chats/l1/messages {\"body\":\"Hoi!\"}"
                                            << "c1";
        QTest::newRow("mark read") << "markChatRead" << 200 << QByteArray("{\"marked\":4.0}")
                                   << "POST /me/chats/l1/read"
                                   << "4";
        QTest::newRow("mark read, none said")
            << "markChatRead" << 200 << QByteArray("{}") << "POST /me/chats/l1/read"
            << "0";
        QTest::newRow("mark read, not an object")
            << "markChatRead" << 200 << QByteArray("[5]") << "POST /me/chats/l1/read"
            << "0";
        QTest::newRow("mark read refused")
            << "markChatRead" << 404 << QByteArray("{\"marked\":4}") << "POST /me/chats/l1/read"
            << "0";
        QTest::newRow("unread total")
            << "chatUnreadTotal" << 200
            << QByteArray(
                   "[{\"unread\":2},{\"unread\":0},{\"unread\":-1},{\"unread\":1.5},{\"unread\":\"4\"},"
                   "{},7,{\"unread\":null}]")
            << "GET /me/chats"
            << "3";
        QTest::newRow("unread total refused")
            << "chatUnreadTotal" << 503 << QByteArray("[{\"unread\":2}]") << "GET /me/chats"
            << "0";
        QTest::newRow("unread total, not a list")
            << "chatUnreadTotal" << 200 << QByteArray("{\"unread\":2}") << "GET /me/chats"
            << "0";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        const EndpointOutcome out = runEndpoint(chatRuns(), op, FakeReply::json(status, answer));
        QVERIFY2(!out.failure, qPrintable(out.failure ? out.failure->message : QString()));
        QCOMPARE(out.requests.size(), 1);
        QCOMPARE(sentLine(out.requests.first()), sent);
        QCOMPARE(out.requests.first().hasHeader("Content-Type"), !out.requests.first().body.isEmpty());
        QCOMPARE(out.result, result);
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("messages 503") << "listChatMessages" << 503 << "errChatLoad";
        QTest::newRow("send 200") << "sendChatMessage" << 200 << "errChatSend";
        QTest::newRow("send 403") << "sendChatMessage" << 403 << "errChatSend";
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QString, key);
        const EndpointOutcome out = runEndpoint(chatRuns(), op, FakeReply::json(status, message));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->message, UiCopy::t(key));
        QVERIFY(!out.failure->statusCode);
    }

    void aBrokenMessageFailsTheList() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/chats/l1/messages", FakeReply::json(200, "[{\"id\":\"c1\"}]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listChatMessages(tok, QStringLiteral("l1"))));
    }

    void chatAvatarsAreThumbnails() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/chats",
                     FakeReply::json(200, "[{\"link_id\":\"a\",\"peer_avatar_media_id\":\"m1\"},"
                                          "{\"link_id\":\"b\",\"peer_avatar_media_id\":\"\"},"
                                          "{\"link_id\":\"c\",\"peer_avatar_media_id\":\"gone\"}]"));
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "JPEG", "image/jpeg"));
        f.fake.route("GET", "/media/gone/content", FakeReply::json(404, "{}"));
        const QList<ChatSummary> chats = await(f.api->listChats(tok));
        QCOMPARE(chats.size(), 3);
        QCOMPARE(chats[0].avatarBytes.value_or(QByteArray()), QByteArray("JPEG"));
        QVERIFY(!chats[1].avatarBytes);
        QVERIFY(!chats[2].avatarBytes);
        QCOMPARE(trail(f.fake),
                 (QStringList{"GET /me/chats", "GET /media/m1/content", "GET /media/gone/content"}));
    }

    void noRequestForAnEmptyLink() {
        ApiFixture f;
        signIn(f);
        QCOMPARE(apiFailure(f.api->listChatMessages(tok, QString()))->message,
                 UiCopy::t(QStringLiteral("errChatLoad")));
        QCOMPARE(apiFailure(f.api->sendChatMessage(tok, QStringLiteral("x"), QString(), QString()))->message,
                 UiCopy::t(QStringLiteral("errChatSend")));
        QCOMPARE(await(f.api->markChatRead(tok, QString())), 0);
        QVERIFY(f.fake.requests().isEmpty());
    }
};

PELARVINDE_TEST(ChatEndpointsTest)
#include "tst_chatendpoints.moc"
