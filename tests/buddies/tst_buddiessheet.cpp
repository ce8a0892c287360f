// The buddies sheet against a fake service, in a window: its load in order, the link
// requests shown as soon as the links answer, the share tab's exact writes and every
// active share listed, and accepting a request with the merge walk after it.
#include "../shellsheets/sheettask.h"
#include "buddiesfixture.h"
#include "features/buddies/joining/joincodeentry.h"
#include "features/buddies/sheet/buddiessheetstate.h"
#include "features/chat/chatsheetstate.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using testing::BuddiesFixture;
using testing::FakeReply;
using testing::shownTextUnder;

namespace {

// L1 is a request waiting for an answer and L2 a buddy who can be chatted and shared with. L3 is
// accepted but has an empty user id, so no row may come from the link itself.
const QByteArray kLinks = R"([
  {"id":"L1","direction":"inbound","status":"pending","peer_user_id":"u7","peer_display_name":"Bo"},
  {"id":"L2","direction":"outbound","status":"accepted","peer_user_id":"u8","peer_display_name":"Cas"},
  {"id":"L3","direction":"outbound","status":"accepted","peer_user_id":"","peer_display_name":"Ghost"}])";

// Only d1 names a site. d2 is the dive that the share test picks.
const QByteArray kDives = R"({"items":[
  {"id":"d1","number":1,"started_at":"2025-06-01T09:00:00Z","site_name":"Blue Hole"},
  {"id":"d2","number":2,"started_at":"2025-06-02T09:00:00Z"}],"total":2})";

// The counts decide what the share tab offers: s1 with three dives is offered, s2 with one is not.
const QByteArray kSites = R"({"items":[
  {"id":"s1","name":"Blue Hole","dive_count":3},{"id":"s2","name":"Lone Rock","dive_count":1}]})";

// Cas already has d1 and the site s2. That s2 is not offered for sharing must not keep it out of
// the list of active shares.
const QByteArray kShares = R"({"items":[
  {"user_id":"u8","name":"Cas","dives":[{"id":"d1","number":1,"started_at":"2025-06-01T09:00:00Z","site_name":"Blue Hole"}],
   "sites":[{"id":"s2","name":"Lone Rock","dive_count":1}]}]})";

// Groups in every state the tab knows, and one it does not show.
const QByteArray kGroups = R"({"items":[
  {"id":"g1","name":"Reef","tagline":"","visibility":"public","viewer_status":"invited"},
  {"id":"g2","name":"Owls","tagline":"Night dives","viewer_status":"requested"},
  {"id":"g3","name":"Club","visibility":"public","members_count":7,"viewer_status":"active",
   "membership":{"user_id":"u1","role":"admin","status":"active"}},
  {"id":"g4","name":"Gone","viewer_status":"left"}]})";

// Answers the five reads that opening the sheet makes. A route set again later for the same path
// takes the place of the one here, which is how single tests hold or fail one answer.
void serveSheet(testing::FakeService &fake, QByteArray shares = kShares) {
    fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
    fake.route("GET", "/me/chats", FakeReply::json(200, "[]"));
    fake.route("GET", "/shares", FakeReply::json(200, shares));
    fake.route("GET", "/dives", FakeReply::json(200, kDives));
    fake.route("GET", "/sites/mine", FakeReply::json(200, kSites));
}

// The sheet with the groups of kGroups, whose invitation to g1 can be accepted.
void serveSheetWithGroups(testing::FakeService &fake) {
    serveSheet(fake);
    fake.route("GET", "/me/groups", FakeReply::json(200, kGroups));
    fake.route("POST", "/groups/g1/members/me/accept", FakeReply::json(200, R"({"id":"g1","name":"Reef"})"));
    fake.route("GET", "/me/notifications", FakeReply::json(200, "[]"));
}

// Clicks the control once it is enabled (the sheet's buttons wait while it loads).
bool clickEnabled(testing::QmlHarness &h, const QString &key) {
    // Needs the control both enabled and on screen before it clicks. Returns false when that does
    // not happen in time, so callers wrap it in QVERIFY.
    if (!h.waitFor([&] { return h.property(key, "enabled").toBool() && h.isShown(key); })) return false;
    return h.click(key);
}

// Leaves out writes, so a test can compare the order of the loads whatever was posted in between.
QStringList pathsOf(const testing::FakeService &fake) {
    QStringList out;
    for (const auto &r : fake.requests())
        if (r.method == "GET") out << r.path;
    return out;
}

// The chat sheet as the shell opens it from the sheet's rows.
QCoro::Task<> openChatSheet(HttpPelarvindeApi *api, Session session, BuddyChatOpening opening) {
    // The session and the opening are taken by value because the coroutine goes on after its
    // caller has returned. The api is a plain pointer and has to live until the chat is closed.
    ChatSheetOptions options;
    options.peerUserId = opening.peerUserId;
    options.disclosureId = opening.disclosureId;
    options.peerAvatar = opening.peerAvatar;
    options.peerAvatarMediaId = opening.peerAvatarMediaId;
    co_await showChatSheet(api, opening.linkId, opening.peerName, std::move(session), std::move(options));
}

// The sheet's lists over `links` and `chats`, its chat rows opening the chat sheet until
// the returned guard goes.
std::shared_ptr<void> chatRowsOpening(BuddiesFixture &f, const char *links, const char *chats) {
    // Sets the five routes of the sheet itself, so callers need no serveSheet. The shares are
    // empty because these tests look at the chat rows only.
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, links));
    f.fake.route("GET", "/me/chats", FakeReply::json(200, chats));
    f.fake.route("GET", "/shares", FakeReply::json(200, R"({"items":[]})"));
    f.fake.route("GET", "/dives", FakeReply::json(200, kDives));
    f.fake.route("GET", "/sites/mine", FakeReply::json(200, kSites));
    HttpPelarvindeApi *api = f.api.get();
    // The opener keeps a copy of the session as it is now; a change to f.session after this call
    // does not reach the chats it opens.
    const Session session = f.session;
    setBuddyChatOpener([api, session](BuddyChatOpening opening) { return openChatSheet(api, session, std::move(opening)); });
    // The pointer holds no object, but a shared_ptr made from nullptr with a deleter still runs it
    // when the last copy goes. Callers have to keep the result in a named variable, or the opener
    // would be removed at once. Declared after the fixture, that variable goes first, so the
    // opener does not outlive the api it uses.
    return std::shared_ptr<void>(nullptr, [](void *) { setBuddyChatOpener({}); });
}

} // namespace

// The tests share one course: make the fixture, set routes and session, and only then start the
// sheet, which is handed the session as it stands at that moment. They end with Escape and a wait
// for the sheet's task.
class BuddiesSheetTest : public QObject {
    Q_OBJECT
private slots:
    // A binding that reads a value it cannot use fails only with this warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError"))); }

    // Opening loads links, chats, shares, dives and sites in that order; the request
    // shows while the chats still wait; the accepted link without a user shows nowhere.
    void theLoadRunsInOrderAndShowsRequestsAtOnce() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // The chats reply is held back until the gate opens. What is checked before that is the
        // state in which only the links have answered.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply held = FakeReply::json(200, "[]");
        held.gate = gate;
        f.fake.route("GET", "/me/chats", held);
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-inbound-L1")));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-chat-L2")));
        QVERIFY(!f.harness.find(QStringLiteral("buddy-chat-L3")));
        // The chats have not answered yet, so no request for the shares may have gone out. This
        // shows that the reads run one after another, not side by side.
        QCOMPARE(f.fake.count("GET", "/shares"), 0);
        gate->open();
        QVERIFY(f.fake.waitForRequests(5));
        QCOMPARE(pathsOf(f.fake), (QStringList{QStringLiteral("/buddy-links"), QStringLiteral("/me/chats"),
                                               QStringLiteral("/shares"), QStringLiteral("/dives"),
                                               QStringLiteral("/sites/mine")}));
        // A request that has arrived is not yet an answer worked into the sheet, so the end of the
        // load is taken from the busy sign.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("buddies-busy"))->isVisible(); }));
        f.harness.press(Qt::Key_Escape);
        // The sheet works with the fixture's api, so its task has to end before the fixture goes
        // out of scope.
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A chats failure keeps the requests and the linked rows, with the error above them;
    // the next load that goes through clears it.
    void aChatsFailureKeepsTheRequests() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // Replaces the empty list set by serveSheet, so the links answer and the read right after
        // them fails.
        f.fake.route("GET", "/me/chats", FakeReply::drop());
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitFor([&] { return !f.harness.text(QStringLiteral("buddies-error")).isEmpty(); }, 15000));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-inbound-L1")));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-chat-L2")));
        // From here on the chats answer again. Declining L1 is what makes the sheet load once
        // more, as no other step in this test asks for it.
        f.fake.route("POST", "/buddy-links/L1/reject", FakeReply::empty(204));
        f.fake.route("GET", "/me/chats", FakeReply::json(200, "[]"));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("buddy-reject-L1")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-notice")) == l10n::t("inviteDeclined"); }));
        // Waited for separately, because the notice tells of the decline while the error goes only
        // with the new load.
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-error")).isEmpty(); }));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The share buttons send exactly what was chosen; all dives goes without dive or
    // site ids; after a share the check boxes clear and the buddy stays chosen.
    void theShareButtonsSendExactJson() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // The two replies are used in turn: granted 3 gives the notice with the number, granted 0
        // the one that all was shared already.
        f.fake.routeSequence("POST", "/shares", {FakeReply::json(200, R"({"granted":3})"),
                                                 FakeReply::json(200, R"({"granted":0})")});
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddies-tab-share")));
        QVERIFY(f.harness.click(QStringLiteral("buddies-tab-share")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("share-all-dives")));
        // Nobody is chosen yet, so this press must be refused. The error is compared right after
        // the click without a wait, and the count of two requests further down proves that nothing
        // was sent.
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-all-dives")));
        QCOMPARE(f.harness.text(QStringLiteral("buddies-error")), l10n::t("pickAtLeastOneBuddy"));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-buddy-u8")));
        // Now a buddy is chosen but nothing to share, which gives the other refusal.
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-selected")));
        QCOMPARE(f.harness.text(QStringLiteral("buddies-error")), l10n::t("pickDivesOrSitesOrAll"));
        // A site of one dive is not offered; a dive is.
        QVERIFY(!f.harness.find(QStringLiteral("share-site-s2")));
        // One dive and one site together, so that the first body has to carry both lists.
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-dive-d2")));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-site-s1")));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-selected")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-notice")) == QStringLiteral("3 share(s) set."); }));
        // Pressed without choosing Cas again: this works only because the buddy stays chosen after
        // the first share.
        QVERIFY(clickEnabled(f.harness, QStringLiteral("share-all-dives")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-notice")) == l10n::t("alreadyShared"); }));
        const auto sent = f.fake.requests("POST", "/shares");
        QCOMPARE(sent.size(), 2);
        // The bodies are compared as text, so the order of the keys and the missing spaces count
        // too. A choice of items says all_dives false outright.
        QCOMPARE(QString::fromUtf8(sent[0].body),
                 QStringLiteral(R"({"grantee_user_ids":["u8"],"dive_ids":["d2"],"site_ids":["s1"],"all_dives":false})"));
        // The id lists are left out here, not sent empty.
        QCOMPARE(QString::fromUtf8(sent[1].body), QStringLiteral(R"({"grantee_user_ids":["u8"],"all_dives":true})"));
        // The check box was set for the first share, so an unchecked one shows that the sheet
        // cleared it.
        QVERIFY(!f.harness.property(QStringLiteral("share-dive-d2"), "checked").toBool());
        QVERIFY(f.harness.property(QStringLiteral("share-buddy-u8"), "selected").toBool());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // Every active share shows under its grantee, a site of one dive too, and stops.
    void everyShareIsListedAndStops() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // The path names the kind, the item and then the grantee. Stopping the site succeeds and
        // stopping the dive fails, so one test sees both outcomes.
        f.fake.route("DELETE", "/shares/sites/s2/u8", FakeReply::empty(204));
        f.fake.route("DELETE", "/shares/dives/d1/u8", FakeReply::empty(500));
        // The 2 opens the sheet on its second tab, the share tab, so no tab has to be clicked.
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, 2));
        QVERIFY(f.harness.waitForShown(QStringLiteral("shared-site-s2-u8")));
        QVERIFY(f.harness.isShown(QStringLiteral("shared-dive-d1-u8")));
        const QStringList siteLines = shownTextUnder(f.harness.find(QStringLiteral("shared-site-s2-u8"))).split(QLatin1Char('\n'));
        QVERIFY(siteLines.contains(l10n::t("allDivesAtSite", {{QStringLiteral("site"), QStringLiteral("Lone Rock")}})));
        // s2 has a dive count of 1, so the line must use the singular.
        QVERIFY2(siteLines.contains(QStringLiteral("Stop 1 dive at once")), qPrintable(siteLines.join(u'|')));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("unshare-site-s2-u8")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-notice")) == l10n::t("siteNoLongerShared"); }));
        // The reply to this one is a 500, which has to show as an error in the sheet and not as
        // the notice.
        QVERIFY(clickEnabled(f.harness, QStringLiteral("unshare-dive-d1-u8")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-error")) == l10n::t("errShareStop"); }));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The peers' photos show beside their requests and their chats, fetched with the lists;
    // a peer without one shows the initial; a chat opened from a row shows the peer's photo.
    void thePeersPhotosShow() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        // The four peers cover the sources of a photo: Bo's and Dee's come with the link, Cas's m8
        // only with the chat, and Eva has none. The result has to stay in a variable so that rows
        // can open chats until the test ends.
        const auto uninstall = chatRowsOpening(f, R"([
  {"id":"L1","direction":"inbound","status":"pending","peer_user_id":"u7","peer_display_name":"Bo","peer_avatar_media_id":"m7"},
  {"id":"L2","direction":"outbound","status":"accepted","peer_user_id":"u8","peer_display_name":"Cas"},
  {"id":"L4","direction":"outbound","status":"accepted","peer_user_id":"u9","peer_display_name":"Dee","peer_avatar_media_id":"m9"},
  {"id":"L5","direction":"outbound","status":"accepted","peer_user_id":"u10","peer_display_name":"Eva"}])",
                                               R"([
  {"link_id":"L2","peer_user_id":"u8","peer_display_name":"Cas","peer_avatar_media_id":"m8","last_body":"Hoi"}])");
        // A real picture is encoded in memory, so the media routes serve bytes that can be decoded
        // as PNG.
        QImage face(16, 16, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && face.save(&buffer, "PNG"));
        for (const char *media : {"/media/m7/content", "/media/m8/content", "/media/m9/content"})
            f.fake.route("GET", QString::fromLatin1(media), FakeReply::text(200, png, "image/png"));
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        const auto photoShown = [&](const char *key) {
            return f.harness.property(QString::fromLatin1(key), "hasPhoto").toBool();
        };
        QVERIFY(f.harness.waitFor([&] { return photoShown("buddy-inbound-L1-avatar"); }));
        QVERIFY(f.harness.waitFor([&] { return photoShown("buddy-chat-row-L2-avatar"); }));
        // Checked without a wait of its own: it relies on Dee's photo being there once those of Bo
        // and Cas are.
        QVERIFY(photoShown("buddy-chat-L4-avatar"));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-chat-L5-avatar")));
        // The avatar itself is on screen, as the line above checks, but without a photo.
        QVERIFY(!photoShown("buddy-chat-L5-avatar"));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-chat-row-L2-avatar")));
        // The chat opened from a row, with a thread or without one yet, shows that photo.
        for (const char *row : {"buddy-chat-row-L2", "buddy-chat-L4"}) {
            // Cas's photo was known from the chat and Dee's from the link; both have to reach the
            // chat through the opening that the row hands over.
            QVERIFY(clickEnabled(f.harness, QString::fromLatin1(row)));
            QVERIFY2(f.harness.waitFor([&] { return photoShown("chat-peer-avatar"); }), row);
            f.harness.press(Qt::Key_Escape);
            // The chat has to be gone before the next round, or its avatar would satisfy the check
            // meant for the next peer.
            QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("chat-peer-avatar")); }));
        }
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A buddy's row opens the chat with them, with a thread or without one yet: clicked,
    // or reached with Tab and pressed with Enter or Space; the sheet reloads when it closes.
    void aBuddysRowOpensTheChat_data() {
        // A buddy with a thread has a row keyed buddy-chat-row-, one without a thread a row keyed
        // buddy-chat-, so the key also tells which kind of row is tried.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("peer");
        QTest::newRow("thread, clicked") << QStringLiteral("buddy-chat-row-L2") << QStringLiteral("click") << QStringLiteral("Cas");
        QTest::newRow("thread, Enter") << QStringLiteral("buddy-chat-row-L2") << QStringLiteral("enter") << QStringLiteral("Cas");
        QTest::newRow("no thread, clicked") << QStringLiteral("buddy-chat-L4") << QStringLiteral("click") << QStringLiteral("Dee");
        QTest::newRow("no thread, Space") << QStringLiteral("buddy-chat-L4") << QStringLiteral("space") << QStringLiteral("Dee");
    }
    void aBuddysRowOpensTheChat() {
        QFETCH(QString, row);
        QFETCH(QString, how);
        QFETCH(QString, peer);
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        const auto uninstall = chatRowsOpening(f, R"([
  {"id":"L2","direction":"outbound","status":"accepted","peer_user_id":"u8","peer_display_name":"Cas"},
  {"id":"L4","direction":"outbound","status":"accepted","peer_user_id":"u9","peer_display_name":"Dee"}])",
                                               R"([
  {"link_id":"L2","peer_user_id":"u8","peer_display_name":"Cas","last_body":"Hoi"}])");
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(row));
        // The sites are the last read of a load here. Reaching a count of 1 before the chat opens
        // gives the later count of 2 its meaning.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/sites/mine") == 1; }));
        if (how == u"click") {
            QVERIFY(f.harness.click(row));
        } else {
            // At most 20 presses, so a row that cannot take the focus fails the comparison below
            // and does not hang the test.
            for (int i = 0; i < 20 && f.harness.focusedKey() != row; ++i) f.harness.press(Qt::Key_Tab);
            QCOMPARE(f.harness.focusedKey(), row);
            f.harness.press(how == u"enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("chat-peer-name")) == peer; }));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("chat-sheet")); }));
        // The second read of the sites shows that the reload after the chat ran through to its
        // last step.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/sites/mine") == 2; }));
        QVERIFY(f.harness.isShown(row));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The third tab is there only with the session's groups; the tab asked for is kept
    // within the tabs shown.
    // A chat's last message shows the creatures' glyphs on its row, as its bubble does; a
    // message without a token, or with one in another case, keeps its words.
    void aChatsLastMessageShowsTheGlyphs() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        // L3 has no user in the links, but its chat names u9, so it does get a row here. Its token
        // differs from the known one only by the capital M.
        const auto opening = chatRowsOpening(f, kLinks, R"([
          {"link_id":"L2","peer_user_id":"u8","peer_display_name":"Cas","last_body":"A :murene: under the pier"},
          {"link_id":"L3","peer_user_id":"u9","peer_display_name":"Dee","last_body":"No :Murene: here"}])");
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-chat-row-L2-glyphs")));
        QQuickItem *glyphs = f.harness.find(QStringLiteral("buddy-chat-row-L2-glyphs"));
        // The token is murene while the glyph's key says moray, so the two names must not be
        // expected to match.
        QVERIFY(testing::findKeyedItem(glyphs, QStringLiteral("chat-glyph-moray")));
        // The glyph has to replace the token, not stand beside it.
        QVERIFY(!shownTextUnder(f.harness.find(QStringLiteral("buddy-chat-row-L2"))).contains(QStringLiteral(":murene:")));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-chat-row-L3")));
        QVERIFY(!f.harness.isShown(QStringLiteral("buddy-chat-row-L3-glyphs")));
        QVERIFY(shownTextUnder(f.harness.find(QStringLiteral("buddy-chat-row-L3"))).contains(QStringLiteral("No :Murene: here")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The column asked counts tabs from 1, and 0 stands for no wish. A number past the end falls
    // back to the last tab shown: 3 with groups off gives the share tab, 9 with groups on the
    // groups tab. The body is a control that tells which tab is open.
    void theTabsFollowTheGroupsSwitch_data() {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("body");
        QTest::newRow("groups off, third asked") << false << 3 << QStringLiteral("share-all-dives");
        QTest::newRow("groups off, none asked") << false << 0 << QStringLiteral("buddies-link-moved");
        QTest::newRow("groups on, third asked") << true << 3 << QStringLiteral("group-scan-qr");
        QTest::newRow("groups on, beyond the last") << true << 9 << QStringLiteral("group-scan-qr");
        QTest::newRow("groups on, first asked") << true << 1 << QStringLiteral("buddies-link-moved");
    }
    void theTabsFollowTheGroupsSwitch() {
        QFETCH(bool, groups);
        QFETCH(int, asked);
        QFETCH(QString, body);
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        f.fake.route("GET", "/me/groups", FakeReply::json(200, kGroups));
        // Set before the sheet starts, since the sheet is given the session in that call.
        f.session.groups = groups;
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, asked));
        QVERIFY(f.harness.waitForShown(body));
        QCOMPARE(f.harness.isShown(QStringLiteral("buddies-tab-groups")), groups);
        // The groups come last, after the sites.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/sites/mine") == 1; }));
        // With groups on there is a request to wait for; with groups off there is none, so only
        // the pause below can speak for it.
        if (groups) QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/groups") == 1; }));
        // Gives a groups request that should not come the time to arrive; without the pause a
        // count of 0 would prove little.
        QTest::qWait(100);
        QCOMPARE(f.fake.count("GET", "/me/groups"), groups ? 1 : 0);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // The groups tab shows invitations, requests and the diver's groups, loaded last; a
    // group opens by keyboard and the sheet loads again once its page closed, and an
    // answered invitation loads it again as well.
    void theGroupsTabShowsTheDiversGroups() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheetWithGroups(f.fake);
        f.session.groups = true;
        // Filled by the screen below through a reference, so it has to exist as long as that
        // screen is installed.
        QStringList opened;
        GroupsTabScreens screens;
        screens.open = [&opened](GroupCard card) -> QCoro::Task<> {
            // Notes which group was asked for and returns at once, which to the sheet is a page
            // that was opened and closed again.
            opened << card.id + QLatin1Char(':') + card.name;
            co_return;
        };
        setBuddiesGroupScreens(screens);
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, 3));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-row-g3")));
        QCOMPARE(pathsOf(f.fake).last(), QStringLiteral("/me/groups"));
        QVERIFY(f.harness.isShown(QStringLiteral("group-invite-row-g1")));
        QVERIFY(f.harness.isShown(QStringLiteral("group-request-row-g2")));
        // The diver has left g4, so it gets no row.
        QVERIFY(!f.harness.find(QStringLiteral("group-row-g4")));
        QVERIFY(f.harness.isShown(QStringLiteral("groups-tab-invites")));
        QVERIFY(f.harness.text(QStringLiteral("buddies-error")).isEmpty());
        QVERIFY(!f.harness.find(QStringLiteral("groups-tab-empty")));

        // The key press below does not wait as clickEnabled does, so the test first waits until
        // the tab's buttons are enabled.
        QVERIFY(f.harness.waitFor([&] { return f.harness.property(QStringLiteral("group-new"), "enabled").toBool(); }));
        // The focus is set directly; how many Tab presses lead to the row is not part of this
        // test.
        f.harness.find(QStringLiteral("group-row-g3"))->forceActiveFocus(Qt::TabFocusReason);
        f.harness.press(Qt::Key_Return);
        // The first count came from opening the sheet, the second can only come after the group's
        // page returned.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/groups") == 2; }));
        QCOMPARE(opened, QStringList{QStringLiteral("g3:Club")});

        QVERIFY(clickEnabled(f.harness, QStringLiteral("group-invite-accept-g1")));
        // At least three is enough here; that one change brings exactly one load is checked in
        // oneLoadFollowsEachChange.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/groups") >= 3; }));
        QCOMPARE(f.fake.count("POST", "/groups/g1/members/me/accept"), 1);
        // The installed screen refers to the local list of opened groups, so it is taken out
        // before that list goes.
        setBuddiesGroupScreens({});
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // What the sheet did that changes the groups (an invitation answered, a code entered on
    // either tab, a group made in its editor) is also announced to every screen; the sheet
    // still loads its groups once after it, not once more for the announcement.
    void oneLoadFollowsEachChange_data() {
        // Except for accept, the action is itself the key of the button to click.
        QTest::addColumn<QString>("action");
        QTest::newRow("invitation accepted") << "accept";
        QTest::newRow("code on the groups tab") << "group-scan-qr";
        QTest::newRow("code on the buddies tab") << "buddy-scan-qr";
        QTest::newRow("new group") << "group-new";
    }
    void oneLoadFollowsEachChange() {
        QFETCH(QString, action);
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheetWithGroups(f.fake);
        // The {token} part stands for whatever code is typed. The group_id in the reply is what
        // makes this the joining of a group.
        f.fake.route("POST", "/me/join/{token}/accept",
                     FakeReply::json(200, R"({"peer_display_name":"Ana","group_id":"g9","group_name":"Wreck Club"})"));
        f.session.groups = true;
        GroupsTabScreens screens;
        // As the group editor does once it saved.
        screens.create = [](QList<BuddyLinkItem>) -> QCoro::Task<> {
            noteGroupsChanged();
            co_return;
        };
        setBuddiesGroupScreens(screens);
        // Opens nothing and returns at once, so the load that follows the group's page is not held
        // up.
        setJoinedGroupOpener([](QString) -> QCoro::Task<> { co_return; });
        // The buddies' scan button is on the first tab, the other three controls are on the third.
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, action == u"buddy-scan-qr" ? 1 : 3));
        // Waits for the opening load, so that one more load after the action makes exactly two.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/groups") == 1; }));
        if (action == u"accept") {
            QVERIFY(clickEnabled(f.harness, QStringLiteral("group-invite-accept-g1")));
        } else {
            QVERIFY(clickEnabled(f.harness, action));
            // Both scan buttons lead to the same code field, whichever tab they are on.
            if (action.endsWith(u"scan-qr")) {
                QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-scan-code-field")));
                QVERIFY(f.harness.type(QStringLiteral("buddy-scan-code-field"), QStringLiteral("GROUPcode_1")));
                f.harness.press(Qt::Key_Return);
                QVERIFY(f.harness.waitForShown(QStringLiteral("scan-joined-group")));
            }
        }
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/groups") == 2; }));
        // The count has just reached 2; a needless third load would come a little later, so the
        // test stays long enough to see it.
        QTest::qWait(300);
        QCOMPARE(f.fake.count("GET", "/me/groups"), 2);
        // The chats are counted as well, because a load reads the whole sheet: two of them mean
        // that nothing beyond the groups was read again either.
        QCOMPARE(f.fake.count("GET", "/me/chats"), 2);
        setJoinedGroupOpener({});
        setBuddiesGroupScreens({});
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // A group's code typed in the groups tab joins the group and says so; with the
    // session's groups its page opens, and the sheet loads again once the page closed.
    // Without them nothing opens.
    void aGroupCodeOpensTheGroupsPage_data() {
        // With groups off there is no third tab, so that row has to use the scan button of the
        // first one.
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("scanKey");
        QTest::newRow("groups on") << true << 3 << QStringLiteral("group-scan-qr");
        QTest::newRow("groups off") << false << 1 << QStringLiteral("buddy-scan-qr");
    }
    void aGroupCodeOpensTheGroupsPage() {
        QFETCH(bool, groups);
        QFETCH(int, tab);
        QFETCH(QString, scanKey);
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        f.fake.route("GET", "/me/groups", FakeReply::json(200, kGroups));
        f.fake.route("POST", "/me/join/{token}/accept",
                     FakeReply::json(200, R"({"peer_display_name":"Ana","group_id":"g9","group_name":"Wreck Club"})"));
        f.session.groups = groups;
        QStringList opened;
        // Records the id and returns at once, as if the group's page had been closed straight
        // away.
        setJoinedGroupOpener([&opened](QString groupId) -> QCoro::Task<> {
            opened << groupId;
            co_return;
        });
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, tab));
        QVERIFY(clickEnabled(f.harness, scanKey));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-scan-code-field")));
        // The whole link is typed here, where oneLoadFollowsEachChange types the bare code. Only
        // the part after j may be sent, with its capitals kept, as the request path checked below
        // shows.
        QVERIFY(f.harness.type(QStringLiteral("buddy-scan-code-field"), QStringLiteral("https://pelarvinde.app/j/GROUPcode_1")));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("scan-joined-group")));
        QCOMPARE(f.fake.count("POST", "/me/join/GROUPcode_1/accept"), 1);
        // The reply is the same in both rows; only the session's groups switch decides whether g9
        // is opened.
        QCOMPARE(opened, groups ? QStringList{QStringLiteral("g9")} : QStringList());
        // Holds in both rows: the sheet loads again after the join even when no page was opened.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/me/chats") >= 2; }));
        // The opener refers to the local list, so it is removed before the test returns.
        setJoinedGroupOpener({});
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // Groups that do not load leave the tab with its empty text and no error.
    void groupsThatFailShowTheEmptyTab() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // The failure is set for the groups alone; links, chats, shares, dives and sites answer as
        // usual.
        f.fake.route("GET", "/me/groups", FakeReply::json(500, "{}"));
        f.session.groups = true;
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session, 3));
        QVERIFY(f.harness.waitForShown(QStringLiteral("groups-tab-empty")));
        QCOMPARE(shownTextUnder(f.harness.find(QStringLiteral("groups-tab-empty"))), l10n::t("groupEmpty"));
        // A failed read of the chats does show an error, so the groups are the quieter case and
        // must stay so.
        QVERIFY(f.harness.text(QStringLiteral("buddies-error")).isEmpty());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }

    // Accepting a request walks its merge candidates: merging the first skips the second
    // of the same source; "later" on the third ends the walk.
    void acceptingRunsTheMergeWalk() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveSheet(f.fake);
        // The buddy_id given here is the one the sheet has to ask merge candidates for.
        f.fake.route("POST", "/buddy-links/L1/accept", FakeReply::json(200, R"({"buddy_id":"b1"})"));
        // The first two pairs share the source b2, once into b1 and once into b3. After b2 is
        // merged into b1 it is used up, so the second pair must not be offered. The last two pairs
        // carry no reason and no dives, and the walk has to cope with that.
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, R"([
            {"target":{"id":"b1","name":"Bo"},"source":{"id":"b2","name":"Bo K"},"reason":"email","dives":4},
            {"target":{"id":"b3","name":"Bo"},"source":{"id":"b2","name":"Bo K"}},
            {"target":{"id":"b1","name":"Bo"},"source":{"id":"b4","name":"B."}}])"));
        f.fake.route("POST", "/buddies/b1/merge", FakeReply::json(200, R"({"id":"b1","name":"Bo Kramer"})"));
        auto sheet = testing::startViewTask(showBuddiesSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-accept-L1")));
        QVERIFY(clickEnabled(f.harness, QStringLiteral("buddy-accept-L1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-merge-dialog-b2")));
        QCOMPARE(f.fake.requests("GET", "/buddies/merge-candidates").first().query.queryItemValue(QStringLiteral("buddy_id")),
                 QStringLiteral("b1"));
        QVERIFY(f.harness.click(QStringLiteral("buddy-merge-yes")));
        // The dialog that follows is the one for b4, which shows that the pair of b2 and b3 was
        // passed over.
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-merge-dialog-b4")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-merge-later")));
        // The notice about the accepted link is waited for after the last dialog, with the walk
        // ended by a choice that merges nothing.
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddies-notice")) == l10n::t("linkAccepted"); }));
        const auto merged = f.fake.requests("POST", "/buddies/b1/merge");
        // Merging b4 would go to the same path, since its target is b1 too. A count of one
        // therefore also proves that "later" sent nothing.
        QCOMPARE(merged.size(), 1);
        QVERIFY(QString::fromUtf8(merged.first().body).contains(QStringLiteral("\"source_id\":\"b2\"")));
        // Together with the single merge above, this shows that b2 was sent once and for its first
        // target only.
        QCOMPARE(f.fake.count("POST", "/buddies/b3/merge"), 0);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *sheet.done; }));
    }
};

PELARVINDE_TEST(BuddiesSheetTest)
#include "tst_buddiessheet.moc"
