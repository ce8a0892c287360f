// The chat sheet against a fake service, in a window: what a load shows and marks, a
// message on its way, its failure and retry, what a failed one leaves for the next
// opening, the order of quick sends, the poll in the background, the glyphs, the shares
// and their "seen", revoking and unlinking.
#include "accessibilitywalk.h"
#include "chatfixture.h"
#include "features/chat/chatsheetstate.h"
#include "root/keyedlistmodel.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/pushstreams.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using testing::ChatFixture;
using testing::FakeReply;

namespace {

// The times matter: m1 at 09:00 and m2 at 09:05 leave room for share d1 of 09:02 between them. The
// poll tests add messages by replacing "]", and replace changes every match, so no body here may
// hold that character.
const QByteArray kMessages = R"([
  {"id":"m1","link_id":"L1","sender_id":"u2","body":"Saw a :manta: today","created_at":"2025-06-01T09:00:00Z","mine":false,"read_at":"2025-06-01T09:01:00Z"},
  {"id":"m2","link_id":"L1","sender_id":"u1","body":":Manta: is not a token","created_at":"2025-06-01T09:05:00Z","mine":true}])";

// Shares of the dossier: a fresh one of the peer, and others the sheet must leave out.
const QByteArray kShares = R"([
  {"id":"d1","kind":"medical","audience":"doctor","expires_at":"2099-01-01T00:00:00Z","owner_name":"Lotte","owner_user_id":"u2",
   "created_at":"2025-06-01T09:02:00Z","medical":{"blood_type":"A","rhesus":"+","allergies":"Penicillin"}},
  {"id":"d2","kind":"certification","audience":"instructor","expires_at":"2099-01-01T00:00:00Z","owner_user_id":"u2","seen_at":"2025-06-02T00:00:00Z"},
  {"id":"d3","kind":"certification","audience":"instructor","expires_at":"2099-01-01T00:00:00Z","owner_user_id":"u2","revoked_at":"2025-06-02T00:00:00Z"},
  {"id":"d4","kind":"certification","audience":"instructor","expires_at":"2001-01-01T00:00:00Z","owner_user_id":"u2"},
  {"id":"d5","kind":"certification","audience":"school","expires_at":"2099-01-01T00:00:00Z","owner_user_id":"u9"}])";

// The three answers an opening sheet with a link asks for: messages, read mark and shares. Sending
// is not served here, so a test that sends adds that route. A test that needs another answer sets
// the route again after this call.
void serveChat(testing::FakeService &fake) {
    fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, kMessages));
    fake.route("POST", "/me/chats/L1/read", FakeReply::json(200, R"({"marked":1})"));
    fake.route("GET", "/me/personal/disclosures/incoming", FakeReply::json(200, kShares));
}

// u2 owns the shares d1 to d4, so with these options the owner rules out only d5; the others must
// fall away for reasons of their own.
ChatSheetOptions peer() {
    ChatSheetOptions options;
    options.peerUserId = QStringLiteral("u2");
    return options;
}

// The answer of the service to a sent message. The body goes into the JSON as it is, so it must
// not hold quotes, backslashes or line breaks. Passing both values to one arg call keeps a "%2"
// inside the id from being replaced.
QByteArray sent(const QString &id, const QString &body) {
    return QStringLiteral(R"({"id":"%1","link_id":"L1","body":"%2","created_at":"2025-06-01T10:00:00Z","mine":true})")
        .arg(id, body)
        .toUtf8();
}

// False means the text could not be typed. True does not mean that a message went out: blank text
// is typed, Enter is pressed, and nothing is sent. Typing adds to what the input already holds.
bool typeAndSend(testing::QmlHarness &h, const QString &text) {
    if (!h.type(QStringLiteral("chat-input"), text)) return false;
    h.press(Qt::Key_Return);
    return true;
}

} // namespace

// Two tests of the poll hold a ChatSheetState directly, to read its flags and the signals of its
// model. The others open the sheet in the window of the fixture, drive it with keys and clicks,
// and find its parts by their keys.
class ChatSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test begins a session of its own: nothing typed in another is kept.
    void init() { ChatDrafts::instance().clear(); }

    // Opening shows the messages and the one share that is the peer's, fresh and unseen,
    // marks the chat read once and bumps the chat activity; the glyph draws only for the
    // exact token.
    void openingShowsMessagesAndMatchingShares() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // Read before the sheet opens, and compared later with "greater than", because the counter
        // may already stand above zero from earlier tests.
        const qint64 activity = chatActivity().value();
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        // m2 is the last row of the thread, so once it shows, the checks below can look at once
        // without waiting.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(f.harness.isShown(QStringLiteral("chat-msg-m1")));
        QVERIFY(f.harness.isShown(QStringLiteral("chat-share-d1")));
        // Each of these fails on one point: d2 was seen, d3 revoked, d4 expired and d5 belongs to
        // another owner. Looking with find, and not with isShown, demands that they do not exist
        // even hidden.
        for (const char *gone : {"chat-share-d2", "chat-share-d3", "chat-share-d4", "chat-share-d5"})
            QVERIFY2(!f.harness.find(QString::fromLatin1(gone)), gone);
        QVERIFY(f.harness.find(QStringLiteral("chat-share-medical-d1")));
        QVERIFY(f.harness.find(QStringLiteral("chat-glyph-manta")));
        QCOMPARE(f.fake.count("POST", "/me/chats/L1/read"), 1);
        QVERIFY(chatActivity().value() > activity);
        QCOMPARE(f.harness.text(QStringLiteral("chat-subtitle")), l10n::t("onlyYouTwoSee"));
        // A screen reader hears who wrote each message and the creature by name, once: the
        // body inside the bubble is not exposed again.
        const auto said = [](const QString &who, const QString &message) {
            // Builds the expected name from the same template as the sheet, so the test holds in
            // any language.
            return l10n::t("chatMessageBy", {{QStringLiteral("who"), who}, {QStringLiteral("message"), message}});
        };
        QCOMPARE(testing::nameAScreenReaderHears(f.harness.find(QStringLiteral("chat-msg-m1"))),
                 said(QStringLiteral("Lotte"), QStringLiteral("Saw a ") + l10n::t("chatPickManta") + QStringLiteral(" today")));
        QCOMPARE(testing::nameAScreenReaderHears(f.harness.find(QStringLiteral("chat-msg-m2"))),
                 said(l10n::t("chatYou"), QStringLiteral(":Manta: is not a token")));
        // Only m1 has the word "today", so a single match means that its bubble speaks and the
        // text inside it does not.
        QCOMPARE(testing::accessibleNames(f.harness.window()).filter(QStringLiteral("today")).size(), 1);
        // Escape closes.
        f.harness.press(Qt::Key_Escape);
        // The task must end while the api and the session of the fixture still live, so each test
        // that opens a sheet waits for this before it returns.
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A typed message shows at once as "local-0", becomes the service's message on 201;
    // the next one turns red on 500, and a tap sends it again.
    void sendingRetryingAndTheLocalIds() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // Holds back the first answer, so that the message can be seen on its way; an answer at
        // once could replace the pending row before it is checked.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply held = FakeReply::json(201, sent(QStringLiteral("m3"), QStringLiteral("Hello")));
        held.gate = gate;
        // The answers are used up in order: "Hello" gets the held 201, "Again" the 500, and its
        // retry the last 201. The blank input must not use up one of them.
        f.fake.routeSequence("POST", "/me/chats/L1/messages",
                             {held, FakeReply::json(500, "{}"), FakeReply::json(201, sent(QStringLiteral("m4"), QStringLiteral("Again")))});
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        // Blank input sends nothing and stays.
        QVERIFY(typeAndSend(f.harness, QStringLiteral("   ")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QStringLiteral("   "));
        // The blanks are still in the input and typing adds to it, so they are selected and
        // deleted first; otherwise "Hello" would go out with spaces before it.
        QVERIFY(f.harness.click(QStringLiteral("chat-input")));
        f.harness.press(Qt::Key_A, Qt::ControlModifier);
        f.harness.press(Qt::Key_Backspace);
        QVERIFY(typeAndSend(f.harness, QStringLiteral("Hello")));
        // The blank try took no number: the first message really sent is local-0.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-pending-local-0")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-pending-status-local-0")), l10n::t("chatSending"));
        // The input is emptied when the message leaves and not when the answer comes, so the next
        // one can be typed meanwhile.
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QString());
        gate->open();
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m3")));
        // The pending row has to go when m3 arrives, or the message would stand in the thread
        // twice.
        QVERIFY(!f.harness.find(QStringLiteral("chat-pending-local-0")));

        QVERIFY(typeAndSend(f.harness, QStringLiteral("Again")));
        // Numbers are not used again: local-0 is gone by now and the next message still becomes
        // local-1.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-1")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-pending-status-local-1")), l10n::t("chatSendFailedRetry"));
        // An ordinary failure is told on the row itself; the error line stays empty, unlike in the
        // test of sending too fast.
        QVERIFY(f.harness.text(QStringLiteral("chat-error")).isEmpty());
        QVERIFY(f.harness.click(QStringLiteral("chat-retry-local-1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m4")));
        const auto posts = f.fake.requests("POST", "/me/chats/L1/messages");
        QCOMPARE(posts.size(), 3);
        // posts[0] is "Hello", posts[1] the failed "Again" and posts[2] its retry, which must
        // carry the very same body.
        QCOMPARE(posts[1].body, posts[2].body);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A message the service holds back because too many came at once turns red, and the
    // error line says why and how long to wait; a later send that goes through clears it.
    void sendingTooFastSaysSo() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // Three answers in the order of use: the refusal for "Fast", m5 for "Later", and m6 for
        // the retry of "Fast".
        f.fake.routeSequence("POST", "/me/chats/L1/messages",
                             {FakeReply::json(429, R"({"detail":"You are sending messages too fast","retry_after_s":42})"),
                              FakeReply::json(201, sent(QStringLiteral("m5"), QStringLiteral("Later"))),
                              FakeReply::json(201, sent(QStringLiteral("m6"), QStringLiteral("Fast")))});
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(typeAndSend(f.harness, QStringLiteral("Fast")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
        // The 42 comes from retry_after_s in the answer. The text is put together in two steps,
        // the seconds first and then the sentence around them, and does not repeat the English
        // detail of the service.
        const QString wait = l10n::t("waitSeconds", {{QStringLiteral("count"), QStringLiteral("42")}});
        // The red row and the error line need not appear in the same moment, so this waits for the
        // line.
        QVERIFY(f.harness.waitFor([&] { return f.harness.isShown(QStringLiteral("chat-error")); }));
        QCOMPARE(f.harness.text(QStringLiteral("chat-error")), l10n::t("chatSendTooFast", {{QStringLiteral("wait"), wait}}));
        QCOMPARE(f.harness.text(QStringLiteral("chat-pending-status-local-0")), l10n::t("chatSendFailedRetry"));
        // The new message goes out while the failed one still stands in the thread. Its success
        // clears the error line but leaves the failed row, which is sent again below.
        QVERIFY(typeAndSend(f.harness, QStringLiteral("Later")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m5")));
        QVERIFY(f.harness.text(QStringLiteral("chat-error")).isEmpty());
        QVERIFY(f.harness.click(QStringLiteral("chat-retry-local-0")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m6")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A message whose send failed is kept when the sheet closes, with what was left in
    // the input; the chat opened again offers both.
    void nothingTypedIsLost() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        f.fake.route("POST", "/me/chats/L1/messages", FakeReply::json(500, "{}"));
        auto first = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(typeAndSend(f.harness, QStringLiteral("Lost?")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
        // Typed after the failure and never sent, so two things remain at closing: a failed
        // message and a draft.
        QVERIFY(f.harness.type(QStringLiteral("chat-input"), QStringLiteral("half a")));
        QVERIFY(f.harness.click(QStringLiteral("chat-close")));
        QVERIFY(f.harness.waitFor([&] { return *first.done; }));

        // Takes the place of the route that answered each send with 500, so the retry in the
        // reopened sheet succeeds.
        f.fake.route("POST", "/me/chats/L1/messages", FakeReply::json(201, sent(QStringLiteral("m9"), QStringLiteral("Lost?"))));
        // The retry is delivered while the thread is still loading; it stays.
        auto loading = std::make_shared<testing::ReplyGate>();
        // Holding the shares alone is enough to keep the load unfinished, though the messages are
        // answered.
        FakeReply heldShares = FakeReply::json(200, R"({"items":[]})");
        heldShares.gate = loading;
        f.fake.route("GET", "/me/personal/disclosures/incoming", heldShares);
        auto again = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        // Shows while the shares are still held back, so the kept message does not depend on the
        // load.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QStringLiteral("half a"));
        QVERIFY(f.harness.click(QStringLiteral("chat-retry-local-0")));
        // Two posts: the failed one of the first sheet and this retry. Waiting for it makes sure
        // that the load ends only after the retry has reached the service.
        QVERIFY(f.harness.waitFor([&] { return f.fake.requests("POST", "/me/chats/L1/messages").size() == 2; }));
        loading->open();
        // The served list still holds only m1 and m2. A load that simply put that list in place of
        // the thread would drop m9 again.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m9")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *again.done; }));
    }

    // What one account typed and could not send stays its own: the other diver of the link,
    // signed in on this computer, opens the same chat and finds no draft and nothing to send
    // again, while the first account still finds both.
    void draftsBelongToTheAccount() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        f.fake.route("POST", "/me/chats/L1/messages", FakeReply::json(500, "{}"));
        auto mine = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        // Leaves a failed message, and the next text a draft, under the user of the fixture's
        // session.
        QVERIFY(typeAndSend(f.harness, QStringLiteral("Mine alone")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
        QVERIFY(f.harness.type(QStringLiteral("chat-input"), QStringLiteral("still mine")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *mine.done; }));

        // A copy of the session with the user changed. The link stays L1, so drafts kept by link
        // alone would turn up in the wrong account.
        Session other = f.session;
        other.userId = QStringLiteral("u2");
        other.firstName = QStringLiteral("Lotte");
        // Seen from the other side the peer is u1.
        ChatSheetOptions toMara;
        toMara.peerUserId = QStringLiteral("u1");
        auto theirs = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Mara"), other, toMara));
        // The thread must be there before the absence of the failed row means anything.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(!f.harness.find(QStringLiteral("chat-retry-local-0")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QString());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *theirs.done; }));

        // Opening the chat as another user must not have cleared what the first one left, so the
        // first account looks once more.
        auto again = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QStringLiteral("still mine"));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *again.done; }));
    }

    // Two quick sends reach the service in the order they were typed, the second only
    // after the first was answered.
    void quickSendsKeepTheirOrder() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // While this gate is shut the first message has no answer, and the second must wait for
        // it.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply slow = FakeReply::json(201, sent(QStringLiteral("m5"), QStringLiteral("one")));
        slow.gate = gate;
        f.fake.routeSequence("POST", "/me/chats/L1/messages",
                             {slow, FakeReply::json(201, sent(QStringLiteral("m6"), QStringLiteral("two")))});
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(typeAndSend(f.harness, QStringLiteral("one")));
        QVERIFY(typeAndSend(f.harness, QStringLiteral("two")));
        // The second message is already in the thread as pending, although nothing of it has been
        // sent.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-pending-local-1")));
        // That nothing happens cannot be waited for, so a second post that comes too early gets
        // 200 ms of real time to arrive and spoil the count.
        QTest::qWait(200);
        QCOMPARE(f.fake.count("POST", "/me/chats/L1/messages"), 1);
        gate->open();
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m6")));
        // The requests come back in the order of their arrival, so the index gives the order in
        // which the service saw them.
        const auto posts = f.fake.requests("POST", "/me/chats/L1/messages");
        QVERIFY(posts[0].body.contains("one"));
        QVERIFY(posts[1].body.contains("two"));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The 7-second poll runs only in the foreground; the return refreshes at once; a
    // poll that brings a message from the peer marks the chat read again.
    void thePollStopsInTheBackground() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        auto *state = new ChatSheetState(f.api.get(), f.session, QStringLiteral("L1"), QStringLiteral("Lotte"), peer());
        // Declared after the fixture and so destroyed before it, also when a check returns early;
        // the state uses the fixture's api. The plain pointer serves the checks and the unique_ptr
        // owns.
        std::unique_ptr<ChatSheetState> owner(state);
        state->start();
        // The three requests of an opening: messages, shares and the read mark.
        QVERIFY(f.fake.waitForRequests(3));
        QTRY_COMPARE(state->messages().size(), 2);
        QVERIFY(state->polling());
        // The counts below are taken relative to this, as the opening has already fetched the
        // messages.
        const int reads = f.fake.count("GET", "/me/chats/L1/messages");
        f.platform.lifecycle.pause();
        QVERIFY(!state->polling());
        // The clock belongs to the fixture, so three poll periods pass without real waiting. The
        // wait after it is real, for a request sent by mistake to arrive.
        f.platform.clock.advanceMs(3 * ChatSheetState::pollMs);
        QTest::qWait(100);
        QCOMPARE(f.fake.count("GET", "/me/chats/L1/messages"), reads);
        // Adds m7 at the end of the list by replacing its closing bracket. It is not our own
        // message, which is what calls for a new read mark.
        f.fake.route("GET", "/me/chats/L1/messages",
                     FakeReply::json(200, QByteArray(kMessages).replace(
                                              "]", R"(,{"id":"m7","link_id":"L1","body":"news","created_at":"2025-06-01T11:00:00Z","mine":false}])")));
        f.platform.lifecycle.resume();
        QVERIFY(state->polling());
        QTRY_COMPARE(state->messages().size(), 3);
        // One mark from the opening and one for m7.
        QTRY_COMPARE(f.fake.count("POST", "/me/chats/L1/read"), 2);
        // Lets the refresh of the return finish first, so that the next tick starts from rest and
        // the count after it is exact.
        QTRY_VERIFY(!state->refreshing());
        f.platform.clock.advanceMs(ChatSheetState::pollMs);
        // Two more than before the pause: one for the return and one for the tick. The periods
        // spent in the background are not made up for.
        QTRY_COMPARE(f.fake.count("GET", "/me/chats/L1/messages"), reads + 2);
        // A push of this chat refreshes; of another it does not.
        platform::PushStreams::instance().deliver({{QStringLiteral("kind"), QStringLiteral("chat")},
                                                   {QStringLiteral("link_id"), QStringLiteral("L9")}});
        QTest::qWait(100);
        QCOMPARE(f.fake.count("GET", "/me/chats/L1/messages"), reads + 2);
        platform::PushStreams::instance().deliver({{QStringLiteral("kind"), QStringLiteral("chat")},
                                                   {QStringLiteral("link_id"), QStringLiteral("L1")}});
        QTRY_COMPARE(f.fake.count("GET", "/me/chats/L1/messages"), reads + 3);
    }

    // A poll that brings newer messages adds their rows after the last one and touches no
    // other row; one that brings a message older than the last row orders all of them again.
    void aPollAddsNewerMessagesAtTheEnd() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        auto *state = new ChatSheetState(f.api.get(), f.session, QStringLiteral("L1"), QStringLiteral("Lotte"), peer());
        std::unique_ptr<ChatSheetState> owner(state);
        state->start();
        QTRY_COMPARE(state->messages().size(), 2);
        QTRY_VERIFY(!state->refreshing());
        // Gives the keys of the rows in their order, without the "chat-" in front, so that the
        // expected lists stay short.
        const auto keys = [state] {
            QStringList out;
            for (const QVariantMap &row : state->thread()->rows())
                out << row.value(QStringLiteral("key")).toString().remove(QStringLiteral("chat-"));
            return out;
        };
        // Messages and shares form one thread by time: m1 at 09:00, d1 at 09:02, m2 at 09:05.
        QCOMPARE(keys(), (QStringList{"msg-m1", "share-d1", "msg-m2"}));
        // The spies start after the first load has settled, so they see only what the polls
        // change.
        QSignalSpy inserted(state->thread(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(state->thread(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(state->thread(), &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(state->thread(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(state->thread(), &QAbstractItemModel::modelReset);
        QByteArray list = kMessages;
        // Both new messages are later than m2, the last row, so they can simply be added behind
        // it.
        list.replace("]", R"(,{"id":"m3","link_id":"L1","body":"a :murene: here","created_at":"2025-06-01T09:10:00Z","mine":false},)"
                          R"({"id":"m4","link_id":"L1","body":"and here","created_at":"2025-06-01T09:11:00Z","mine":false}])");
        f.fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, list));
        f.platform.clock.advanceMs(ChatSheetState::pollMs);
        QTRY_COMPARE(state->messages().size(), 4);
        QTRY_VERIFY(!state->refreshing());
        QCOMPARE(keys(), (QStringList{"msg-m1", "share-d1", "msg-m2", "msg-m3", "msg-m4"}));
        // Both rows must come in a single insertion. Arguments 1 and 2 of rowsInserted are the
        // first and last new row: with three rows before, these are 3 and 4.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 3);
        QCOMPARE(inserted.first().at(2).toInt(), 4);
        // A moved, changed or reset row would make the view rebuild or shift what the reader is
        // looking at.
        QVERIFY(removed.isEmpty() && moved.isEmpty() && changed.isEmpty() && reset.isEmpty());
        // Row 3 is m3, whose body holds :murene:, so added rows get their glyph flag just like
        // loaded ones.
        QCOMPARE(state->thread()->rows().at(3).value(QStringLiteral("hasGlyphs")).toBool(), true);

        // After the first change "}]" still occurs once, at the end of the list. m5 is served last
        // but dates from 09:03.
        list.replace("}]", R"(},{"id":"m5","link_id":"L1","body":"late","created_at":"2025-06-01T09:03:00Z","mine":true}])");
        f.fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, list));
        f.platform.clock.advanceMs(ChatSheetState::pollMs);
        QTRY_COMPARE(state->messages().size(), 5);
        // m5 goes between d1 of 09:02 and m2 of 09:05: its time decides, not its place in the
        // answer.
        QCOMPARE(keys(), (QStringList{"msg-m1", "share-d1", "msg-m5", "msg-m2", "msg-m3", "msg-m4"}));
    }

    // Without a link: the matching shares only, no menu, input or poll.
    void aSheetWithoutALinkShowsSharesOnly() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // No peer is given, only the id of one share. That id lets d5 through, and d1, though
        // fresh and unseen, stays out.
        ChatSheetOptions options;
        options.disclosureId = QStringLiteral("d5");
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QString(), QStringLiteral("School"), f.session, options));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-share-d5")));
        QVERIFY(!f.harness.find(QStringLiteral("chat-share-d1")));
        // Asks whether the menu and the input are shown, since they may exist hidden in a sheet
        // without a link.
        QVERIFY(!f.harness.isShown(QStringLiteral("chat-menu")));
        QVERIFY(!f.harness.isShown(QStringLiteral("chat-input")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-subtitle")), l10n::t("sharedItemInChat"));
        // There is no chat to load, so the messages must not be asked for at all.
        QCOMPARE(f.fake.count("GET", "/me/chats/L1/messages"), 0);
        // "seen" acknowledges the share, which goes.
        f.fake.route("POST", "/me/personal/disclosures/d5/seen", FakeReply::empty(204));
        QVERIFY(f.harness.click(QStringLiteral("chat-share-seen-d5")));
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("chat-share-d5")); }));
        // d5 was the only row, so the sheet falls back to its text for an empty thread.
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-empty")));
        QCOMPARE(f.harness.text(QStringLiteral("chat-empty")), l10n::t("noOpenShares"));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // "revoke" with two shared dives and one site sends exactly three DELETEs and says
    // so; with nothing shared it says that.
    void revokingEverythingSharedWithThePeer() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        // The list of shares is asked for again at each revoke: the first answer holds items for
        // u2, the second nothing. u3 has a dive of its own, which must be left alone.
        f.fake.routeSequence("GET", "/shares",
                             {FakeReply::json(200, R"({"items":[{"user_id":"u2","dives":[{"id":"a"},{"id":"b"}],"sites":[{"id":"s"}]},
                                                          {"user_id":"u3","dives":[{"id":"c"}],"sites":[]}]})"),
                              FakeReply::json(200, R"({"items":[]})")});
        // The route takes any dive and any user, so a wrong DELETE is answered too and then shows
        // up in the list of paths below.
        f.fake.route("DELETE", "/shares/dives/{dive}/{user}", FakeReply::empty(204));
        f.fake.route("DELETE", "/shares/sites/{site}/{user}", FakeReply::empty(204));
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(f.harness.click(QStringLiteral("chat-menu")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-revoke")));
        QVERIFY(f.harness.click(QStringLiteral("chat-revoke")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-revoke-confirm")));
        QVERIFY(f.harness.text(QStringLiteral("chat-revoke-confirm-body")).contains(QStringLiteral("Lotte")));
        QVERIFY(f.harness.click(QStringLiteral("chat-revoke-confirm-yes")));
        QVERIFY(f.harness.waitFor([&] { return f.navigator.snackBars()->shown(); }));
        QCOMPARE(f.navigator.snackBars()->key(), QStringLiteral("chat-revoke-done"));
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("sharesRevoked"));
        // Collects the DELETE paths of all routes in order of sending. This catches a request too
        // many as well as one missing; dive c of u3 would appear here.
        QStringList deletes;
        for (const auto &r : f.fake.requests())
            if (r.method == "DELETE") deletes << r.path;
        QCOMPARE(deletes, (QStringList{"/shares/dives/a/u2", "/shares/dives/b/u2", "/shares/sites/s/u2"}));
        // Clears the first message from the screen before the second round through the menu.
        f.navigator.snackBars()->dismiss();
        QVERIFY(f.harness.click(QStringLiteral("chat-menu")));
        QVERIFY(f.harness.click(QStringLiteral("chat-revoke")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-revoke-confirm-yes")));
        QVERIFY(f.harness.click(QStringLiteral("chat-revoke-confirm-yes")));
        // Waits for the text and not only for a snack bar, so that a message left from the first
        // round cannot pass for the new one.
        QVERIFY(f.harness.waitFor([&] { return f.navigator.snackBars()->text() == l10n::t("nothingToRevoke"); }));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // While the thread still loads, the menu's actions cannot be pressed (they would do
    // nothing); once it has loaded, unlinking asks as ever.
    void menuWaitsForTheLoad() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        auto loading = std::make_shared<testing::ReplyGate>();
        FakeReply heldShares = FakeReply::json(200, kShares);
        heldShares.gate = loading;
        // Replaces the answer from serveChat with a held one, so the load cannot finish before the
        // gate opens.
        f.fake.route("GET", "/me/personal/disclosures/incoming", heldShares);
        f.fake.route("DELETE", "/buddy-links/L1", FakeReply::empty(204));
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        // Once the request has arrived the load is surely under way, and the menu is opened in the
        // middle of it.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/personal/disclosures/incoming") == 1; }));
        QVERIFY(f.harness.click(QStringLiteral("chat-menu")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-unlink")));
        // The entries are visible but disabled, so the test looks at the enabled flag and not at
        // whether they show.
        for (const char *key : {"chat-unlink", "chat-revoke"})
            QVERIFY2(!f.harness.find(QString::fromLatin1(key))->isEnabled(), key);
        loading->open();
        // The menu is still open: its entries must become enabled in place, without closing and
        // opening it again.
        QVERIFY(f.harness.waitFor([&] { return f.harness.find(QStringLiteral("chat-unlink"))->isEnabled(); }));
        QVERIFY(f.harness.find(QStringLiteral("chat-revoke"))->isEnabled());
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-unlink-confirm-yes")));
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink-confirm-yes")));
        // Confirming ends the sheet itself; no Escape is pressed here.
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
        QCOMPARE(f.fake.count("DELETE", "/buddy-links/L1"), 1);
    }

    // Unlink asks first; cancelling sends nothing, confirming deletes the link and closes.
    void unlinkAsksThenCloses() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        f.fake.route("DELETE", "/buddy-links/L1", FakeReply::empty(204));
        // These options name no peer, so there is nobody to revoke shares from, and the menu below
        // must leave that entry out.
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, ChatSheetOptions{}));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(f.harness.click(QStringLiteral("chat-menu")));
        QVERIFY(!f.harness.isShown(QStringLiteral("chat-revoke")));
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-unlink-cancel")));
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink-cancel")));
        // The dialog must be gone before the count of zero says anything about the cancel.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("chat-unlink-confirm")); }));
        QCOMPARE(f.fake.count("DELETE", "/buddy-links/L1"), 0);
        // The menu has closed after the first choice and is opened again. The second round shows
        // that cancelling leaves unlinking possible.
        QVERIFY(f.harness.click(QStringLiteral("chat-menu")));
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-unlink-confirm-yes")));
        QVERIFY(f.harness.click(QStringLiteral("chat-unlink-confirm-yes")));
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
        QCOMPARE(f.fake.count("DELETE", "/buddy-links/L1"), 1);
    }

    // The panel's picks go into the input where the cursor is; Shift+Enter breaks the
    // line and Enter sends.
    void thePanelAndTheKeys() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveChat(f.fake);
        f.fake.route("POST", "/me/chats/L1/messages", FakeReply::json(201, sent(QStringLiteral("m8"), QStringLiteral("x"))));
        auto sheet = testing::startViewTask(showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        QVERIFY(f.harness.type(QStringLiteral("chat-input"), QStringLiteral("a")));
        // With Shift the key only breaks the line; had it sent, the "a" would be missing from the
        // text checked below.
        f.harness.press(Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(f.harness.type(QStringLiteral("chat-input"), QStringLiteral("b")));
        QVERIFY(f.harness.click(QStringLiteral("chat-emoji")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-dive-manta")));
        QVERIFY(f.harness.click(QStringLiteral("chat-dive-manta")));
        // The panel stays open after a pick, so several can follow one another.
        QVERIFY(f.harness.isShown(QStringLiteral("chat-dive-manta")));
        // The cursor stands behind the "b", so the token lands there. The input holds the token as
        // text; the drawing appears only in the thread.
        QCOMPARE(f.harness.text(QStringLiteral("chat-input")), QStringLiteral("a\nb:manta:"));
        QVERIFY(f.harness.click(QStringLiteral("chat-send")));
        // Three requests of the opening and the post as the fourth.
        QVERIFY(f.fake.waitForRequests(4));
        QTRY_COMPARE(f.fake.count("POST", "/me/chats/L1/messages"), 1);
        // The body is JSON, where a line break is written as a backslash and an "n"; hence the
        // doubled backslash here.
        QVERIFY(f.fake.requests("POST", "/me/chats/L1/messages").first().body.contains("a\\nb:manta:"));
        // Sending closes the panel, while a pick did not.
        QVERIFY(!f.harness.isShown(QStringLiteral("chat-dive-manta")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // Pictures for looking at the sheet: PELARVINDE_SHOTS names the folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        // An ordinary run has no folder set and skips here, so it writes no pictures.
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        // Two themes and two sizes give four pictures, each from a fixture of its own.
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                ChatFixture f(size, dark);
                QVERIFY2(f.hosted, qPrintable(f.harness.error()));
                serveChat(f.fake);
                // Sending fails on purpose, so the picture also shows a red message with a glyph
                // in it.
                f.fake.route("POST", "/me/chats/L1/messages", FakeReply::json(500, "{}"));
                auto sheet = testing::startViewTask(
                    showChatSheet(f.api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), f.session, peer()));
                QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
                QVERIFY(typeAndSend(f.harness, QStringLiteral("Lost on the way :murene:")));
                QVERIFY(f.harness.waitForShown(QStringLiteral("chat-retry-local-0")));
                QVERIFY(f.harness.click(QStringLiteral("chat-emoji")));
                // Real time for the opened panel to settle before the picture is taken.
                QTest::qWait(400);
                // Size and theme are part of the name, as in chat-sheet-1600x1000-light.png, so
                // the four do not overwrite each other.
                f.harness.grab().save(QDir(folder).filePath(QStringLiteral("chat-sheet-%1x%2-%3.png")
                                                                .arg(size.width())
                                                                .arg(size.height())
                                                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                f.harness.press(Qt::Key_Escape);
                QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
            }
        }
    }
};

PELARVINDE_TEST(ChatSheetTest)
#include "tst_chatsheet.moc"
