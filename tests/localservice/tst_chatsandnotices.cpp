// Chats and notices through the real client against the local service: what another
// account's invitation and messages raise, the messages in order with their read marks,
// marking read one and all, refusals of bad input and of strangers, and the demo's chat.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "storeddata.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QTest>

using namespace testing;

namespace {

QStringList kindsOf(const QList<AppNotification> &notices) {
    QStringList kinds;
    for (const AppNotification &n : notices) kinds << n.kind;
    return kinds;
}

} // namespace

class ChatsAndNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_a = signUp(m_svc, QStringLiteral("chats.a@example.org"));
        m_b = signUp(m_svc, QStringLiteral("chats.b@example.org"));
        m_c = signUp(m_svc, QStringLiteral("chats.c@example.org"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty() && !m_c.isEmpty());
    }

    // An invitation raises a notice for the invited account, which the answer settles;
    // then the two chat: messages in order, one unread notice for the thread however many
    // came, and reading the chat marks the messages and settles the notice.
    void invitationThenAChatInOrder() {
        BuddyFields card;
        card.name = QStringLiteral("Bea");
        const QString cardId = await(m_api->createBuddy(m_a, card)).id;
        await(m_api->inviteBuddy(m_a, QStringLiteral("chats.b@example.org"), cardId));
        QCOMPARE(kindsOf(await(m_api->listNotifications(m_b, true))), QStringList{QStringLiteral("buddy_invite")});
        const QList<BuddyLinkItem> inbound = await(m_api->listBuddyLinks(m_b));
        QCOMPARE(inbound.size(), 1);
        await(m_api->acceptBuddyLink(m_b, inbound.first().id));
        QVERIFY(await(m_api->listNotifications(m_b, true)).isEmpty());

        const QList<ChatSummary> chats = await(m_api->listChats(m_a));
        QCOMPARE(chats.size(), 1);
        m_link = chats.first().linkId;
        for (const char *body : {"one", "  two  ", "three :manta:"})
            await(m_api->sendChatMessage(m_a, QString::fromUtf8(body), QString(), m_link));
        QStringList bodies;
        for (const ChatMessage &m : await(m_api->listChatMessages(m_b, m_link))) {
            QVERIFY(!m.mine && !m.readAt);
            bodies << m.body;
        }
        QCOMPARE(bodies, (QStringList{"one", "two", "three :manta:"}));
        const QList<ChatSummary> theirs = await(m_api->listChats(m_b));
        QCOMPARE(theirs.first().unread, qint64(3));
        QCOMPARE(*theirs.first().lastBody, QStringLiteral("three :manta:"));
        const QList<AppNotification> unread = await(m_api->listNotifications(m_b, true));
        QCOMPARE(kindsOf(unread), QStringList{QStringLiteral("chat")});
        QCOMPARE(*unread.first().linkId(), m_link);

        QCOMPARE(await(m_api->markChatRead(m_b, m_link)), qint64(3));
        QVERIFY(await(m_api->listNotifications(m_b, true)).isEmpty());
        QCOMPARE(await(m_api->listChats(m_b)).first().unread, qint64(0));
        for (const ChatMessage &m : await(m_api->listChatMessages(m_a, m_link))) QVERIFY(m.mine && m.readAt);
    }

    // Marking all read leaves what waits for an answer; marking one is for its owner only.
    void markingReadOneAndAll() {
        await(m_api->sendChatMessage(m_a, QStringLiteral("again"), QString(), m_link));
        await(m_api->inviteBuddy(m_c, QStringLiteral("chats.b@example.org"), QString()));
        QList<AppNotification> unread = await(m_api->listNotifications(m_b, true));
        QCOMPARE(unread.size(), 2);
        QVERIFY(await(m_api->markAllNotificationsRead(m_b)) >= 1);
        unread = await(m_api->listNotifications(m_b, true));
        QCOMPARE(kindsOf(unread), QStringList{QStringLiteral("buddy_invite")});
        const QUrl readIt(m_svc.baseUrl() + QStringLiteral("/me/notifications/") + unread.first().id + QStringLiteral("/read"));
        QCOMPARE(rawRequest("POST", readIt, {}, bearer(m_a)).status, 404);
        QCOMPARE(kindsOf(await(m_api->listNotifications(m_b, true))), QStringList{QStringLiteral("buddy_invite")});
        await(m_api->markNotificationRead(m_b, unread.first().id));
        QVERIFY(await(m_api->listNotifications(m_b, true)).isEmpty());
        // Read ones stay listed: two invitations and a notice for each round of messages.
        QCOMPARE(await(m_api->listNotifications(m_b)).size(), 4);
    }

    // Blank and overlong messages are refused, and so is a stranger to the link.
    void badMessagesAndStrangersAreRefused() {
        const QString base = m_svc.baseUrl() + QStringLiteral("/me/chats/") + m_link + QStringLiteral("/messages");
        const struct {
            const char *name;
            QByteArray body;
            QString token;
        } cases[] = {
            {"blank", R"({"body":"   "})", m_a},
            {"missing", R"({})", m_a},
            {"too long", "{\"body\":\"" + QByteArray(4001, 'x') + "\"}", m_a},
            {"not json", "body=hi", m_a},
            {"stranger", R"({"body":"hi"})", m_c},
        };
        for (const auto &c : cases) {
            const RawAnswer a = rawRequest("POST", QUrl(base), c.body, bearer(c.token));
            QVERIFY2(a.status >= 400 && a.status < 500, c.name);
        }
        QVERIFY(rawRequest("GET", QUrl(base), {}, bearer(m_c)).status >= 400);
        QVERIFY(rawRequest("POST", QUrl(base), "{\"body\":\"" + QByteArray(4000, 'y') + "\"}", bearer(m_a)).status == 201);
    }

    // An account sends at most 30 messages a minute, over all its chats; the next is refused
    // with 429 and the wait, which the client words, while the other side still sends.
    void aSenderIsHeldToItsRate() {
        for (int i = 0; i < 30; ++i)
            (void)await(m_api->sendChatMessage(m_b, QStringLiteral("flood %1").arg(i), QString(), m_link));
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/me/chats/") + m_link + QStringLiteral("/messages"));
        const RawAnswer held = rawRequest("POST", url, R"({"body":"one more"})", bearer(m_b));
        QCOMPARE(held.status, 429);
        QVERIFY2(held.body.contains("\"retry_after_s\":"), held.body.constData());
        const auto refused = apiFailure(m_api->sendChatMessage(m_b, QStringLiteral("and more"), QString(), m_link));
        QVERIFY(refused);
        QCOMPARE(refused->statusCode, std::optional<int>(429));
        QVERIFY2(refused->message.startsWith(UiCopy::t(QStringLiteral("chatSendTooFast")).section(QLatin1Char('{'), 0, 0)),
                 qPrintable(refused->message));
        QVERIFY(!refused->message.contains(QLatin1Char('{')));
        (void)await(m_api->sendChatMessage(m_a, QStringLiteral("still here"), QString(), m_link));
        int flood = 0;
        for (const ChatMessage &m : await(m_api->listChatMessages(m_a, m_link)))
            if (m.body.startsWith(QLatin1String("flood")) || m.body.contains(QLatin1String("more"))) ++flood;
        QCOMPARE(flood, 30);
    }

    // A long thread is read as its newest 200 messages, oldest of them first.
    void aLongThreadIsReadAsItsNewestMessages() {
        const quint16 port = m_svc.port();
        m_svc.stop();
        {
            StoredData data(m_svc.dataDir());
            const QString sender = data.column(QStringLiteral("SELECT from_user FROM buddy_links WHERE id = ?"), {m_link})
                                       .value(0)
                                       .toString();
            for (int i = 0; i < 5000; ++i)
                QVERIFY(data.exec(QStringLiteral("INSERT INTO chat_messages (id, link_id, sender_id, body, created_at)"
                                                 " VALUES (?, ?, ?, ?, ?)"),
                                  {QStringLiteral("old-%1").arg(i), m_link, sender, QStringLiteral("old %1").arg(i),
                                   1'600'000'000'000LL + i}));
        }
        QVERIFY(m_svc.start(port));
        (void)await(m_api->sendChatMessage(m_a, QStringLiteral("newest"), QString(), m_link));
        const QList<ChatMessage> read = await(m_api->listChatMessages(m_b, m_link));
        QCOMPARE(read.size(), 200);
        QCOMPARE(read.last().body, QStringLiteral("newest"));
        QStringList bodies;
        for (qsizetype i = 0; i < read.size(); ++i) {
            bodies << read.at(i).body;
            if (i > 0) QVERIFY(read.at(i - 1).createdAt.msecs() <= read.at(i).createdAt.msecs());
        }
        QVERIFY(bodies.contains(QStringLiteral("old 4999")));
        QVERIFY(!bodies.contains(QStringLiteral("old 0")));
    }

    // The demo account has a short chat with its linked buddy and unread notices.
    void theDemoHasAChatAndUnreadNotices() {
        LocalService demo;
        QVERIFY(demo.start(0, {QStringLiteral("--seed-demo")}));
        const auto m = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)")).match(demo.output());
        QVERIFY(m.hasMatch());
        HttpPelarvindeApi::Options options;
        options.baseUrl = demo.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        const Session mara = await(api.login(m.captured(1), m.captured(2)));
        const QList<ChatSummary> chats = await(api.listChats(*mara.accessToken));
        QCOMPARE(chats.size(), 1);
        QVERIFY(chats.first().unread > 0);
        QVERIFY(await(api.listChatMessages(*mara.accessToken, chats.first().linkId)).size() >= 3);
        QVERIFY(kindsOf(await(api.listNotifications(*mara.accessToken, true))).contains(QStringLiteral("chat")));
        demo.stop();
    }

private:
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_a, m_b, m_c;
    QString m_link;
};

PELARVINDE_TEST(ChatsAndNoticesTest)
#include "tst_chatsandnotices.moc"
