// An open chat's poll grows with the conversation and no faster, as the window's thread
// sees it: the service's answer read and compared with what is shown, with nothing new,
// with messages added at the end and with one message changed, at n and 10·n messages.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/chatrecords.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/chat/chatsheetstate.h"
#include "growthcheck.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "root/keyedlistmodel.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDateTime>
#include <memory>

using testing::FakeReply;

namespace {

// Message i depends on i alone, so conversation(n + 5) begins with exactly the messages of
// conversation(n). The poll with five new messages therefore differs from what is shown only at
// its end; a value that depended on count would turn it into a poll where everything changed.
QList<ChatMessage> conversation(int count) {
    static const char *bodies[] = {"Saw a :manta: at the cleaning station!", "Tomorrow again?",
                                   "The current was strong at the corner, we turned early",
                                   "Bring the torch for the :murene:", "Ok"};
    QList<ChatMessage> messages;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        // The index is padded to twelve digits, so 7 ends in 000000000007 and the ids sort as text
        // in the order of the conversation.
        m.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
        m.body = QString::fromUtf8(bodies[i % 5]);
        m.mine = i % 2 == 0;
        // Messages stand ten minutes apart: message 144 comes exactly one day after the first. The
        // index is widened before the multiplication, so the seconds are worked out in 64 bits.
        m.createdAt = Instant::fromDateTime(start.addSecs(qint64(i) * 600));
        if (!m.mine) m.readAt = m.createdAt;
        messages << m;
    }
    return messages;
}

// Writes the messages as the rows the service would send, in the order given. The read time reuses
// the text of the creation time, which holds because conversation sets both to the same instant;
// with any other read time a poll of the same messages would come back changed.
QByteArray answerOf(const QList<ChatMessage> &messages) {
    Json out = Json::array();
    for (const ChatMessage &m : messages) {
        const std::string at = m.createdAt.toIsoUtc().toStdString();
        Json row = {{"id", m.id.toStdString()},
                    {"link_id", "L1"},
                    {"sender_id", m.mine ? "u1" : "u2"},
                    {"body", m.body.toStdString()},
                    {"created_at", at},
                    {"mine", m.mine}};
        // A message without a read time leaves the key out altogether instead of sending null.
        if (m.readAt) row["read_at"] = at;
        out.push_back(std::move(row));
    }
    return QByteArray::fromStdString(out.dump());
}

enum class Poll { nothingNew, fiveAtTheEnd, oneChanged };

} // namespace

class ChatGrowthTest : public QObject {
    Q_OBJECT
    testing::FakePlatform platform;

private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void aPoll_data() {
        QTest::addColumn<int>("poll");
        QTest::newRow("nothing new") << int(Poll::nothingNew);
        QTest::newRow("five at the end") << int(Poll::fiveAtTheEnd);
        QTest::newRow("one changed") << int(Poll::oneChanged);
    }
    void aPoll() {
        QFETCH(int, poll);
        GROWTH_VERIFY(
            growth::measure(500,
                            [poll](int n) {
                                // Members are destroyed from the last to the first: the state goes
                                // first, then the client, and only then the outbox the client was
                                // given a pointer to. Keep this order when adding a member.
                                struct Chat {
                                    testing::FakeService fake;
                                    OfflineEngine outbox;
                                    std::unique_ptr<HttpPelarvindeApi> api;
                                    std::unique_ptr<ChatSheetState> state;
                                };
                                // The steps of the trial are separate closures that share this one
                                // object; the first step fills in the state that the second one
                                // polls into.
                                auto chat = std::make_shared<Chat>();
                                chat->fake.start();
                                HttpPelarvindeApi::Options options;
                                options.baseUrl = chat->fake.baseUrl().toString();
                                chat->api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &chat->outbox,
                                                                                options);
                                const QList<ChatMessage> shown = conversation(n);
                                QList<ChatMessage> polled = Poll(poll) == Poll::fiveAtTheEnd ? conversation(n + 5) : shown;
                                // The two lists may share their data up to here. Writing through
                                // the index detaches polled, so shown keeps the old text; at 500
                                // messages it is message 250 that differs.
                                if (Poll(poll) == Poll::oneChanged) polled[n / 2].body = QStringLiteral("Changed");
                                // The answer is turned into bytes while the trial is set up, so
                                // writing the JSON is no part of the steps below.
                                chat->fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, answerOf(polled)));
                                return growth::Trial{
                                    [chat, shown] {
                                        Session session; // no token: the state fetches nothing itself
                                        // A new state is made in this step, so that the poll meets
                                        // the thread as shown and not one an earlier poll has
                                        // already brought up to date.
                                        chat->state = std::make_unique<ChatSheetState>(
                                            nullptr, session, QStringLiteral("L1"), QStringLiteral("Lotte"),
                                            ChatSheetOptions{});
                                        chat->state->applyThread(shown, {});
                                    },
                                    [chat, n, poll] {
                                        // The wait for the answer belongs to the step: the
                                        // request, the reading of the JSON and the comparison with
                                        // the shown thread are taken together.
                                        const QList<ChatMessage> fetched = testing::await(
                                            chat->api->listChatMessages(QStringLiteral("tok"), QStringLiteral("L1")));
                                        chat->state->applyPoll(fetched);
                                        // From 500 messages, five new ones must give 505. A
                                        // changed message has to replace its row, so that case
                                        // must stay at 500 just like the poll with nothing new.
                                        QCOMPARE(chat->state->messages().size(), Poll(poll) == Poll::fiveAtTheEnd ? n + 5 : n);
                                    },
                                    [polled] {
                                        // The yardstick for the poll: one small map made per
                                        // message, work that plainly grows with their number.
                                        QList<QVariantMap> rows;
                                        for (const ChatMessage &m : polled)
                                            rows.append({{QStringLiteral("key"), m.id}, {QStringLiteral("body"), m.body}});
                                        QVERIFY(rows.size() == polled.size());
                                    }};
                            }),
            QStringLiteral("a poll"));
    }
};

PELARVINDE_TEST(ChatGrowthTest)
#include "tst_chatgrowth.moc"
