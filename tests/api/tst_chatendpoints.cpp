/*
 * Checks the chat calls of HttpPelarvindeApi and the ChatThreadReader that saves work when a
 * thread is polled again. The table-driven slots look a call up by name, run it against one
 * scripted reply and compare request, result or failure. The thread tests hold the reader to the
 * outcome of a plain whole read and count how many messages it parsed. The remaining slots cover
 * avatars, broken messages and empty link ids on an ApiFixture of their own.
 */
#include "accesstoken.h"
#include "api/chatthread.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

using namespace testing;

namespace {

// Entries are found by the text in the op column of requests_data and refusals_data. Each returns
// its result as one string, so a single comparison fits all the calls.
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
             // The order is text, group, link. The link goes in the path and the group in the body
             // as group_id, which the entry below leaves out by passing a null string.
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

// A complete, valid message. refusals() sends it with the wrong status, so there it can only be
// the status that makes the call fail.
const QByteArray message = "{\"id\":\"c1\",\"link_id\":\"l1\",\"body\":\"Hoi!\",\"mine\":true}";

// The texts are pasted in without escaping, so they must not contain quotes or backslashes. A read
// mark adds read_at and thereby changes the message's bytes, which the reader tests rely on.
QByteArray chatMessage(const char *id, const char *body, bool read = false) {
    return QByteArray(R"({"id":")") + id + R"(","link_id":"l1","body":")" + body + R"(","mine":false)" +
           (read ? R"(,"read_at":"2024-05-01T10:00:00Z")" : "") + "}";
}

// What a read of the thread gives, in words: each message's id, body and read mark, or
// the failure's text.
template <typename Read> QString threadReadOf(Read read) {
    try {
        QStringList out;
        for (const ChatMessage &m : read())
            out << m.id + QLatin1Char(':') + m.body + (m.readAt ? QStringLiteral("/read") : QString());
        return out.join(QLatin1Char(','));
    } catch (const JsonReadError &e) {
        // Turning the failure into text lets two reads be compared for the same error as easily as
        // for the same messages. Other exceptions are not caught and fail the test.
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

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
        // The "x" is skipped, and the second chat, which states no unread count, is taken as 0.
        QTest::newRow("chats") << "listChats" << 200
                               << QByteArray("[{\"link_id\":\"l1\",\"unread\":2},\"x\",{\"link_id\":\"l2\"}]")
                               << "GET /me/chats"
                               << "l1/2,l2/0";
        // The status decides, not the body: this 500 holds a readable chat, yet the list is empty
        // and no failure is raised.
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
        // A whole number written as 4.0 is still read as 4.
        QTest::newRow("mark read") << "markChatRead" << 200 << QByteArray("{\"marked\":4.0}")
                                   << "POST /me/chats/l1/read"
                                   << "4";
        QTest::newRow("mark read, none said")
            << "markChatRead" << 200 << QByteArray("{}") << "POST /me/chats/l1/read"
            << "0";
        QTest::newRow("mark read, not an object")
            << "markChatRead" << 200 << QByteArray("[5]") << "POST /me/chats/l1/read"
            << "0";
        // The answer says 4, but with a 404 it is not believed and the result is 0.
        QTest::newRow("mark read refused")
            << "markChatRead" << 404 << QByteArray("{\"marked\":4}") << "POST /me/chats/l1/read"
            << "0";
        // The mix of whole, zero, negative, fractional, text, missing and null counts, plus an
        // element that is no object, must come to 3 without failing the call.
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
        // The content type goes out exactly when there is a body, so markChatRead, which posts
        // without one, must not send it.
        QCOMPARE(out.requests.first().hasHeader("Content-Type"), !out.requests.first().body.isEmpty());
        QCOMPARE(out.result, result);
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("messages 503") << "listChatMessages" << 503 << "errChatLoad";
        // Sending expects 201, so even a 200 with a complete message counts as not sent.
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
        // Chat failures carry the text alone, for the 403 as well as the 503.
        QVERIFY(!out.failure->statusCode);
    }

    // A thread read again after an earlier answer gives what a whole read of the new answer
    // gives, failures and their texts included, and parses only the messages whose bytes
    // were not in the earlier answer.
    void aThreadReadAgainParsesOnlyWhatChanged_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("parsed"); // -1: the answer is read whole or fails
        // Messages a, b and c are the units of comparison: a row's expected count is the number of
        // elements whose exact bytes do not occur in the earlier answer.
        const QByteArray a = chatMessage("a", "Hoi"), b = chatMessage("b", "Morgen?"), c = chatMessage("c", "Ja!");
        const QByteArray three = "[" + a + "," + b + "," + c + "]";
        QTest::newRow("the same") << three << three << 0;
        QTest::newRow("two at the end")
            << three << "[" + a + "," + b + "," + c + "," + chatMessage("d", "Top") + "," + chatMessage("e", "Tot dan") + "]"
            << 2;
        // The id is the same, but the added read mark changes b's bytes, so b is parsed again
        // while a and c are reused.
        QTest::newRow("one read meanwhile") << three << "[" + a + "," + chatMessage("b", "Morgen?", true) + "," + c + "]" << 1;
        QTest::newRow("the first gone") << three << "[" + b + "," + c + "]" << 0;
        // All three known messages have moved up one place and are still recognised, so the match
        // does not depend on position.
        QTest::newRow("one before the rest") << three << "[" + chatMessage("z", "Eerst") + "," + a + "," + b + "," + c + "]"
                                             << 1;
        // The byte order mark and the blanks around the elements are not part of a message's
        // bytes, so nothing is parsed again.
        QTest::newRow("other blanks and a mark at the start")
            << three << "\xEF\xBB\xBF \n[ " + a + " ,\t" + b + "\r\n, " + c + " ] \n" << 0;
        // Four elements are new: 1, "x", null and the list around b. The b inside that list does
        // not count as the known message, because the element as a whole has different bytes.
        QTest::newRow("elements that are not messages") << three << "[1," + a + ",\"x\",null,[" + b + "]," + c + "]" << 4;
        QTest::newRow("from nothing") << QByteArray("[]") << three << 3;
        QTest::newRow("to nothing") << three << QByteArray(" [ ] ") << 0;
        QTest::newRow("not a list") << three << QByteArray("{\"items\":[" + a + "]}") << -1;
        QTest::newRow("a new element not JSON") << three << "[" + a + ",{\"id\":\"d\",}]" << -1;
        // Two things are wrong here. A whole read parses the full text before it builds a message,
        // so the reader must not report the broken message in the middle first.
        QTest::newRow("a broken message and a text that is not JSON")
            << three << "[" + a + ",{\"id\":\"d\"}," + c + ",tru]" << -1;
        QTest::newRow("a broken message") << three << "[" + a + ",{\"id\":\"d\"}]" << -1;
        QTest::newRow("a comma too many") << three << "[" + a + ",]" << -1;
        QTest::newRow("text after the list") << three << "[" + a + "] x" << -1;
        QTest::newRow("a list never closed") << three << "[" + a + "," + b << -1;
        // The backslash escapes the second quote, so the string runs on over the closing bracket
        // and the list has no end.
        QTest::newRow("a quote never closed") << three << "[" + a + ",\"ab\\\"]" << -1;
        QTest::newRow("a bracket too many in a new element") << three << "[" + a + ",{\"id\":\"d\"}}]" << -1;
        // The thread's own list adds a level: 64 brackets make 65 levels, which is too deep, while
        // the 63 further down make 64, which is still read as one new element.
        QString deep = QString(64, QLatin1Char('['));
        deep += QString(64, QLatin1Char(']'));
        QTest::newRow("nested too deep") << three << "[" + a + "," + deep.toUtf8() + "]" << -1;
        QString deepEnough = QString(63, QLatin1Char('['));
        deepEnough += QString(63, QLatin1Char(']'));
        QTest::newRow("nested as deep as allowed") << three << "[" + a + "," + deepEnough.toUtf8() + "]" << 1;
    }
    void aThreadReadAgainParsesOnlyWhatChanged() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, answer);
        QFETCH(int, parsed);
        ChatThreadReader reader;
        (void)reader.read(before);
        // The yardstick: the same answer read in full, without a reader that remembers anything.
        const QString whole = threadReadOf([&] { return json::recordsOf<ChatMessage>(json::parse(answer)); });
        QCOMPARE(threadReadOf([&] { return reader.read(answer); }), whole);
        // Rows marked -1 promise just the same outcome, so the count is not checked for them.
        if (parsed >= 0) QCOMPARE(reader.parsedLastTime(), qsizetype(parsed));
        // What failed leaves the earlier answer to compare with; either way a third read agrees.
        QCOMPARE(threadReadOf([&] { return reader.read(answer); }), whole);
        // After a successful read this very answer is what the reader compares with, so reading it
        // again parses nothing.
        if (!whole.startsWith(u"failed")) QCOMPARE(reader.parsedLastTime(), qsizetype(0));
    }

    // The client's polls of one thread: the second answer's unchanged messages are not
    // parsed again, and another thread's answer does not disturb what the first kept.
    void pollsOfAThreadReuseWhatTheyRead() {
        ApiFixture f;
        signIn(f);
        const QByteArray a = chatMessage("a", "Hoi"), b = chatMessage("b", "Morgen?");
        f.fake.route("GET", "/me/chats/l1/messages", FakeReply::json(200, "[" + a + "]"));
        f.fake.route("GET", "/me/chats/l2/messages", FakeReply::json(200, "[" + b + "]"));
        QCOMPARE(await(f.api->listChatMessages(tok, QStringLiteral("l1"))).size(), 1);
        QCOMPARE(await(f.api->listChatMessages(tok, QStringLiteral("l2"))).size(), 1);
        // Replaces the first answer for l1: a is unchanged and b is new to this thread.
        f.fake.route("GET", "/me/chats/l1/messages", FakeReply::json(200, "[" + a + "," + b + "]"));
        // The counter covers all parsing so far, so just the difference across the poll says
        // anything.
        const quint64 parsesBefore = jsonParseCount();
        const QList<ChatMessage> polled = await(f.api->listChatMessages(tok, QStringLiteral("l1")));
        QCOMPARE(polled.size(), 2);
        QCOMPARE(polled[0].id, QStringLiteral("a"));
        QCOMPARE(polled[1].body, QStringLiteral("Morgen?"));
        // The one parse is for b. Its bytes were already read in l2's answer, so the count also
        // shows that threads do not share what they keep.
        QCOMPARE(jsonParseCount() - parsesBefore, quint64(1));
    }

    // An object that is not a complete message fails the whole list, whereas an element that is no
    // object, such as the 1 in the "messages" row, is skipped.
    void aBrokenMessageFailsTheList() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/chats/l1/messages", FakeReply::json(200, "[{\"id\":\"c1\"}]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listChatMessages(tok, QStringLiteral("l1"))));
    }

    // An empty media id counts as none and causes no request. The 404 for the last one leaves its
    // chat in the list without a picture.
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
        // Two media requests for three chats, in the order of the list. The extra parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        QCOMPARE(trail(f.fake),
                 (QStringList{"GET /me/chats", "GET /media/m1/content", "GET /media/gone/content"}));
    }

    // Loading and sending fail with their usual texts when the link is empty, while markChatRead
    // gives 0 as it does when refused. None of the three may reach the service.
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
