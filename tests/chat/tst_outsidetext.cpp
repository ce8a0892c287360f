// What other divers and the service wrote, on the screens that show it: a chat message, a
// group's name and its posts, a notice on the banner, and a buddy's name and last message
// in the buddies sheet show exactly as written, markup and all, and a picture named in
// such a text is never fetched.
#include "chatfixture.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/chat/chatsheetstate.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/notices/noticehoststate.h"
#include "l10n/uicopy.h"
#include "outsidetext.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using testing::ChatFixture;
using testing::CountingListener;
using testing::FakeReply;
using testing::writtenTexts;

namespace {

// A moment for a picture the screen might ask for to reach the listener.
bool nothingFetched(testing::QmlHarness &h, const CountingListener &listener) {
    // A pass waits out the full 1.5 seconds with no call on the listener, so each successful check
    // costs that time; a call ends the wait early and fails it. It has to run while the text is
    // still on screen.
    return !h.waitFor([&] { return listener.calls > 0; }, 1500) && listener.calls == 0;
}

QByteArray jsonOf(const QJsonArray &rows) {
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

QByteArray jsonOf(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each slot builds its own fixture and listener, so routes and call counts do not carry over.
// Routes are set before a view opens, since the view loads from them, and fetches are counted
// before it is closed. The % 3 rotations and the awaited ids ending in 2 rely on writtenTexts
// giving exactly three texts; a fourth would mean changing both.
class OutsideTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void aChatMessage() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        CountingListener listener;
        // A listener that is not up would count no calls, and nothingFetched would then pass
        // without proving anything.
        QVERIFY(listener.server.isListening());
        const QStringList written = writtenTexts(listener);
        QJsonArray messages;
        // Messages m0 to m2 carry one text each, stamped 09:00, 09:01 and 09:02. Only m1 is marked
        // mine, so the diver's own messages are covered as well as the peer's.
        for (int i = 0; i < written.size(); ++i)
            messages.append(QJsonObject{{"id", QStringLiteral("m%1").arg(i)}, {"link_id", "L1"}, {"sender_id", "u2"},
                                        {"body", written.at(i)}, {"mine", i == 1},
                                        {"created_at", QStringLiteral("2025-06-01T09:0%1:00Z").arg(i)}});
        f.fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, jsonOf(messages)));
        f.fake.route("POST", "/me/chats/L1/read", FakeReply::json(200, R"({"marked":1})"));
        f.fake.route("GET", "/me/personal/disclosures/incoming", FakeReply::json(200, "[]"));
        auto sheet = testing::startViewTask(
            showChatSheet(f.api.get(), QStringLiteral("L1"), written.first(), f.session, ChatSheetOptions()));
        QVERIFY(f.harness.waitForShown(QStringLiteral("chat-msg-m2")));
        for (const QString &text : written) QVERIFY_DRAWN_AS_WRITTEN(f.harness.root(), text);
        QCOMPARE(f.harness.text(QStringLiteral("chat-peer-name")), written.first());
        QVERIFY(nothingFetched(f.harness, listener));
        f.harness.press(Qt::Key_Escape);
        // The sheet was given a raw pointer to the fixture's api, so its task has to end before f
        // is destroyed at the end of the slot.
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The group's name, and its posts' titles, bodies and last comments.
    void aGroupAndItsPosts() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        CountingListener listener;
        const QStringList written = writtenTexts(listener);
        const QJsonObject card{{"id", "g1"}, {"name", written.at(2)}, {"visibility", "public"},
                               {"membership", QJsonObject{{"user_id", "u1"}, {"role", "member"}, {"status", "active"}}}};
        QJsonArray posts;
        // The texts rotate through the places: p0 has title 0, body 1, author 2; p1 has 1, 2, 0;
        // p2 has 2, 0, 1. Over the three posts each text stands once as title, once as body and
        // once as author.
        for (int i = 0; i < written.size(); ++i)
            posts.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"kind", "news"}, {"title", written.at(i)},
                                     {"body", written.at((i + 1) % 3)}, {"author_name", written.at((i + 2) % 3)},
                                     {"created_at", "2025-06-01T09:00:00Z"}, {"comments_count", 1},
                                     {"last_comment_author", "Bo"}, {"last_comment_body", written.at(i)}});
        f.fake.route("GET", "/groups/g1", FakeReply::json(200, jsonOf(card)));
        f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[],"total":0})"));
        f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/groups/g1/posts", FakeReply::json(200, jsonOf(QJsonObject{{"items", posts}})));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        const Session session = f.session;
        auto page = testing::startViewTask(
            showGroupHomePage(f.api.get(), [session] { return session; }, QStringLiteral("g1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-home-identity")));
        // The name is looked for inside the identity item, before the news tab is opened, because
        // text 2 is also the title of p2 and a wider search could find it there.
        QVERIFY_DRAWN_AS_WRITTEN(f.harness.find(QStringLiteral("group-home-identity")), written.at(2));
        QVERIFY(f.harness.click(QStringLiteral("group-home-tab-news")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-post-p2")));
        for (const QString &text : written) QVERIFY_DRAWN_AS_WRITTEN(f.harness.root(), text);
        QVERIFY(nothingFetched(f.harness, listener));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    // Each notice in turn: its title and body.
    void aNoticeOnTheBanner() {
        ChatFixture f;
        CountingListener listener;
        const QStringList written = writtenTexts(listener);
        QJsonArray notices;
        // Notice i has text i as title and the next one as body, so n2 pairs text 2 with text 0.
        // The times fall as i rises, 10:05, 10:04, 10:03, which makes n0 the newest. One payload
        // carries both a link_id and a dive_id, so it serves both kinds.
        for (int i = 0; i < written.size(); ++i)
            notices.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)}, {"kind", i == 0 ? "chat" : "dive_heart"},
                                       {"title", written.at(i)}, {"body", written.at((i + 1) % 3)},
                                       {"payload", QJsonObject{{"link_id", "L1"}, {"dive_id", "d1"}}},
                                       {"created_at", QStringLiteral("2026-12-17T10:0%1:00Z").arg(5 - i)}});
        f.fake.route("GET", "/me/notifications", FakeReply::json(200, jsonOf(notices)));
        f.fake.route("GET", "/me/validations", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/me/dive-adopts", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/me/notifications/{id}/read", FakeReply::empty(204));
        // Locals are destroyed in reverse order: first the banner view, then the host it points
        // to, then the fixture whose api and session the host uses. Keep the declarations in this
        // order.
        NoticeHostState host(f.api.get(), [&f] { return f.session; }, NoticeScreens());
        testing::QmlHarness bannerView(QSize(900, 500));
        QVERIFY2(bannerView.load(QStringLiteral("NoticeBanner"), {{QStringLiteral("host"), QVariant::fromValue(&host)}}),
                 qPrintable(bannerView.error()));
        host.start();
        QStringList shown;
        for (int i = 0; i < written.size(); ++i) {
            // The banner just dismissed may still be up, so the wait asks for an id not seen
            // before, not for just any banner.
            QVERIFY(bannerView.waitFor([&] { return host.bannerShown() && !shown.contains(host.bannerId()); }));
            shown << host.bannerId();
            // No order of arrival is assumed: the index is read back from the id, so "n2" gives 2,
            // and title 2 with body 0 is expected.
            const int at = shown.last().mid(1).toInt();
            QVERIFY(bannerView.waitForShown(QStringLiteral("notice-title")));
            bannerView.settle();
            QVERIFY_DRAWN_AS_WRITTEN(bannerView.find(QStringLiteral("notice-banner")), written.at(at));
            QVERIFY_DRAWN_AS_WRITTEN(bannerView.find(QStringLiteral("notice-banner")), written.at((at + 1) % 3));
            QVERIFY(nothingFetched(bannerView, listener));
            QVERIFY(bannerView.click(QStringLiteral("notice-dismiss")));
        }
    }

    // A buddy's name and the chat's last message in the buddies sheet.
    void aBuddyAndTheirLastMessage() {
        ChatFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        CountingListener listener;
        const QStringList written = writtenTexts(listener);
        QJsonArray links;
        QJsonArray chats;
        // A link and a chat with the same index share link id and peer, from L0 with u5 to L2 with
        // u7, so both lists speak of the same buddies. Name and last message take different texts:
        // L2 has text 2 as name and text 0 as message.
        for (int i = 0; i < written.size(); ++i) {
            links.append(QJsonObject{{"id", QStringLiteral("L%1").arg(i)}, {"direction", "outbound"}, {"status", "accepted"},
                                     {"peer_user_id", QStringLiteral("u%1").arg(i + 5)},
                                     {"peer_display_name", written.at(i)}});
            chats.append(QJsonObject{{"link_id", QStringLiteral("L%1").arg(i)},
                                     {"peer_user_id", QStringLiteral("u%1").arg(i + 5)},
                                     {"peer_display_name", written.at(i)}, {"last_body", written.at((i + 1) % 3)},
                                     {"last_at", "2025-06-01T09:00:00Z"}});
        }
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, jsonOf(links)));
        f.fake.route("GET", "/me/chats", FakeReply::json(200, jsonOf(chats)));
        f.fake.route("GET", "/shares", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/dives", FakeReply::json(200, R"({"items":[],"total":0})"));
        f.fake.route("GET", "/sites/mine", FakeReply::json(200, R"({"items":[]})"));
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-chat-row-L2")));
        for (int i = 0; i < written.size(); ++i) {
            // Each row is searched by itself, because every text is used twice in the sheet, as
            // one buddy's name and as another's last message.
            QQuickItem *row = f.harness.find(QStringLiteral("buddy-chat-row-L%1").arg(i));
            QVERIFY_DRAWN_AS_WRITTEN(row, written.at(i));
            QVERIFY_DRAWN_AS_WRITTEN(row, written.at((i + 1) % 3));
        }
        QVERIFY(nothingFetched(f.harness, listener));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included after it in the same file, as
// the next line does.
PELARVINDE_TEST(OutsideTextTest)
#include "tst_outsidetext.moc"
