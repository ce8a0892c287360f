// A group's page in a window against a scripted service: a member chat asked for comes
// over the page once the window has drawn it; a group whose page is open gets that one page back in
// front, reloaded, with the chat asked for, instead of a second page; and the group's join
// code opens from the header for every administrator and from the invite sheet when
// nobody is left to invite.
#include "../buddies/buddiesfixture.h"
#include "../chat/chatfixture.h"
#include "../shellsheets/sheettask.h"
#include "features/groups/home/groupcrossscreens.h"
#include "features/groups/home/grouphomepagestate.h"
#include "l10n/uicopy.h"
#include "framewait.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <tuple>

using testing::BuddiesFixture;
using testing::FakeReply;

namespace {

// Builds the group's JSON by plain concatenation, so a role must need no escaping.
// groupCard("admin", true) gives "frozen":true and a membership of u1 with the role "admin"; the
// id g1 and the name Reef Club stay fixed, and the tests compare against them.
QByteArray groupCard(const char *role, bool frozen) {
    return QByteArray(R"({"id":"g1","name":"Reef Club","visibility":"private","frozen":)") +
           (frozen ? "true" : "false") + R"(,"membership":{"user_id":"u1","role":")" + role +
           R"(","status":"active"}})";
}

// Sets five routes, the number the reopening test waits for. It can be called again while a page
// is open: the new card then takes effect at the page's next load. A test that needs other members
// sets that route after this call, because this one puts back an empty list.
void serveGroupPage(testing::FakeService &fake, const QByteArray &card = groupCard("member", false)) {
    fake.route("GET", "/groups/g1", FakeReply::json(200, card));
    fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[],"total":0})"));
    fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[]})"));
    fake.route("GET", "/groups/g1/posts", FakeReply::json(200, R"({"items":[]})"));
    fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
}

// The fields are filled by position: L1 is read back as linkId and Bo as peerName, which is why
// the first test expects "L1/Bo/g1".
GroupChatTarget chatWithBo() {
    return GroupChatTarget{QStringLiteral("L1"), QStringLiteral("Bo"), QStringLiteral("u7"), QString()};
}

// Counts routes by key rather than looking for page items, so a page lying under a dialog or a
// sheet counts as well.
int groupPagesIn(const AppNavigator &navigator) {
    int pages = 0;
    for (const NavigatorRoute *route : navigator.routes())
        if (route->key() == QStringLiteral("group-home-route")) ++pages;
    return pages;
}

} // namespace

class GroupPageWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The join code test compares shown texts with l10n::t, so the language is bound before any
    // test runs.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }
    // Qt Test runs this after each test, also after one that a failed QVERIFY left early. The
    // installed screens hold lambdas that refer to locals of the test, so they are replaced before
    // the next test can reach them.
    void cleanup() { installGroupCrossScreens({}); }

    // The chat is asked for with its member and the group, after a frame with the page.
    void theChatComesOverThePageOnceItShows() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveGroupPage(f.fake);
        QStringList chats;
        bool pageDrawnFirst = false;
        testing::FrameCounter frames(f.harness.window());
        GroupCrossScreens cross;
        cross.chat = [&](Session, GroupChatTarget target, QString groupId) -> QCoro::Task<> {
            // Noted at the moment of the call: checked after the wait below, the page would be
            // there in either order and the test would prove nothing.
            pageDrawnFirst = f.harness.find(QStringLiteral("group-home-page")) && frames.count() > 0;
            chats << target.linkId + QLatin1Char('/') + target.peerName + QLatin1Char('/') + groupId;
            co_return;
        };
        installGroupCrossScreens(cross);
        // A copy, which the lambda below copies again, so the page can ask for the session at any
        // time without referring to a local.
        const Session session = f.session;
        auto page = testing::startViewTask(
            showGroupHomePage(f.api.get(), [session] { return session; }, QStringLiteral("g1"), chatWithBo()));
        QVERIFY(f.harness.waitFor([&] { return !chats.isEmpty(); }));
        QCOMPARE(chats, QStringList{QStringLiteral("L1/Bo/g1")});
        QVERIFY(pageDrawnFirst);
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-home-identity")));
        // The task lasts as long as the page. Closing the page and waiting for the end lets the
        // coroutine finish while the fixture and its api still exist.
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    // Open again while open, with a dialog over it: the dialog closes, the one page
    // reloads and opens the chat, and the call ends at once; without a chat it only
    // reloads. Once closed, the group opens a page again.
    void anOpenPageComesBackToTheFront() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveGroupPage(f.fake);
        QStringList chats;
        GroupCrossScreens cross;
        cross.chat = [&](Session, GroupChatTarget target, QString groupId) -> QCoro::Task<> {
            chats << target.peerName + QLatin1Char('/') + groupId;
            co_return;
        };
        installGroupCrossScreens(cross);
        const Session session = f.session;
        const auto current = [session] { return session; };
        auto first = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-home-identity")));
        // The five requests of the first load must be in before the count is taken; a late one
        // would otherwise pass for a reload.
        QVERIFY(f.fake.waitForRequests(5));
        // Later checks are relative to this count: with 1 load here, the call with a chat must
        // bring it to 2 and the one without to 3.
        const int loads = f.fake.count("GET", "/groups/g1");

        // Pushed straight onto the navigator, so the group's page is still open but no longer the
        // top route when it is asked for again.
        RouteSpec dialog;
        dialog.typeName = QStringLiteral("GroupConfirmDialog");
        dialog.properties.insert(QStringLiteral("question"), QStringLiteral("Sure?"));
        dialog.properties.insert(QStringLiteral("detail"), QString());
        dialog.properties.insert(QStringLiteral("confirmLabel"), QStringLiteral("Yes"));
        dialog.look.kind = NavigatorRoute::Dialog;
        dialog.look.key = QStringLiteral("test-dialog-route");
        QVERIFY(f.navigator.push(std::move(dialog)));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-confirm-dialog")));

        auto again = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1"), chatWithBo()));
        QVERIFY(f.harness.waitFor([&] { return *again.done; }));
        // The page still belongs to the first call: the second has ended, while the first ends
        // when the page closes.
        QVERIFY(!*first.done);
        QVERIFY(!f.harness.isShown(QStringLiteral("group-confirm-dialog")));
        QCOMPARE(groupPagesIn(f.navigator), 1);
        QVERIFY(f.navigator.top() && f.navigator.top()->key() == QStringLiteral("group-home-route"));
        QVERIFY(f.harness.waitFor([&] { return !chats.isEmpty(); }));
        QCOMPARE(chats, QStringList{QStringLiteral("Bo/g1")});
        // The second call may end before its reload reaches the service, so the count is waited
        // for.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/groups/g1") == loads + 1; }));

        auto plain = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitFor([&] { return *plain.done; }));
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("GET", "/groups/g1") == loads + 2; }));
        QCOMPARE(groupPagesIn(f.navigator), 1);
        // Still the one chat from before: a reload without a target must not open the earlier chat
        // again.
        QCOMPARE(chats.size(), 1);

        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *first.done; }));
        // With the page closed, this call must open a new one and stay pending, unlike the two
        // calls that found a page open.
        auto reopened = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-home-identity")));
        QCOMPARE(groupPagesIn(f.navigator), 1);
        QVERIFY(!*reopened.done);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *reopened.done; }));
    }

    // "Add members" offers the join code and the buddies; with nobody left to invite the
    // invite sheet's button opens the join code too. Frozen, the
    // group still shows its code to an administrator, from the header; a member sees no
    // code at all.
    void theJoinCodeOpensForAdministrators() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveGroupPage(f.fake, groupCard("admin", false));
        // The signed-in administrator is the sole member, and the buddy list from serveGroupPage
        // is empty, so the invite sheet further down has nobody to offer.
        f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[
          {"user_id":"u1","role":"admin","status":"active","display_name":"Ana"}],"total":1})"));
        QStringList codes;
        GroupCrossScreens cross;
        cross.showQr = [&codes](Session, QString groupId, QString groupName) -> QCoro::Task<> {
            codes << groupId + QLatin1Char('/') + groupName;
            co_return;
        };
        installGroupCrossScreens(cross);
        const Session session = f.session;
        const auto current = [session] { return session; };
        auto page = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-member-invite")));
        // The header's buttons read change cover, join code, edit.
        const auto sceneX = [&f](const char *key) {
            QQuickItem *item = f.harness.find(QString::fromLatin1(key));
            return item && item->isVisible() ? item->mapToScene(QPointF()).x() : -1.0;
        };
        QVERIFY(f.harness.waitFor([&] {
            const double cover = sceneX("group-cover");
            return cover >= 0 && cover < sceneX("group-qr") && sceneX("group-qr") < sceneX("group-edit");
        }));
        // "Add members" asks how: the join code at once, or the buddies to invite.
        QVERIFY(f.harness.click(QStringLiteral("group-member-invite")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-add-sheet")));
        QCOMPARE(f.harness.text(QStringLiteral("group-add-title")), l10n::t("groupAddMembers"));
        for (const auto &[key, title, hint] : {std::tuple{"group-add-buddy", "groupAddBuddy", "groupAddBuddyHint"},
                                               std::tuple{"group-add-qr", "groupAddQr", "groupAddQrHint"}}) {
            const QString shown = testing::shownTextUnder(f.harness.find(QString::fromLatin1(key)));
            QVERIFY2(shown.contains(l10n::t(title)) && shown.contains(l10n::t(hint)), qPrintable(shown));
        }
        // The keyboard path: focus starts on the first choice, Tab moves to the second and Return
        // takes it, without a click.
        QCOMPARE(f.harness.focusedKey(), QStringLiteral("group-add-buddy"));
        f.harness.press(Qt::Key_Tab);
        QCOMPARE(f.harness.focusedKey(), QStringLiteral("group-add-qr"));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitFor([&] { return !codes.isEmpty(); }));
        QCOMPARE(codes, QStringList{QStringLiteral("g1/Reef Club")});
        // Waits for the sheet to go, so that the next click reaches the header button and not a
        // sheet still lying over it.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("group-add-sheet")); }));
        QVERIFY(f.harness.click(QStringLiteral("group-member-invite")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-add-buddy")));
        QVERIFY(f.harness.click(QStringLiteral("group-add-buddy")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-invite-none-qr")));
        QVERIFY(f.harness.click(QStringLiteral("group-invite-none-qr")));
        QVERIFY(f.harness.waitFor([&] { return codes.size() == 2; }));
        // Checked without waiting: the invite sheet must already be gone by the time the code
        // opens.
        QVERIFY(!f.harness.isShown(QStringLiteral("group-invite-sheet")));

        // New answers alone change nothing on the open page. The call below finds that page, makes
        // it load again and ends at once, while the first task goes on.
        serveGroupPage(f.fake, groupCard("admin", true));
        auto again = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitFor([&] { return *again.done; }));
        // The edit button was visible before, so its going shows that the frozen card has arrived.
        // The checks after it then look at the new state and need no wait of their own.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("group-edit")); }));
        QVERIFY(!f.harness.isShown(QStringLiteral("group-member-invite")));
        QVERIFY(f.harness.click(QStringLiteral("group-qr")));
        QVERIFY(f.harness.waitFor([&] { return codes.size() == 3; }));

        serveGroupPage(f.fake, groupCard("member", false));
        auto member = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitFor([&] { return *member.done; }));
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("group-qr")); }));
        // The page itself is still shown, so the missing code button comes from the member's role
        // and not from a closed page.
        QVERIFY(f.harness.isShown(QStringLiteral("group-home-identity")));
        QCOMPARE(codes.size(), 3);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    void screenshots() {
        // Without the folder in the environment the test is skipped, so an ordinary run writes no
        // pictures.
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        // Two themes by two sizes give four pictures, such as group-add-members-900x700-dark.png.
        // Size and theme go to the fixture's constructor, hence a new fixture and page for each.
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                testing::ChatFixture f(size, dark);
                QVERIFY2(f.hosted, qPrintable(f.harness.error()));
                serveGroupPage(f.fake, groupCard("admin", false));
                const Session session = f.session;
                auto page = testing::startViewTask(
                    showGroupHomePage(f.api.get(), [session] { return session; }, QStringLiteral("g1")));
                QVERIFY(f.harness.waitForShown(QStringLiteral("group-member-invite")));
                QVERIFY(f.harness.click(QStringLiteral("group-member-invite")));
                QVERIFY(f.harness.waitForShown(QStringLiteral("group-add-qr")));
                QTest::qWait(400);
                f.harness.grab().save(QDir(folder).filePath(QStringLiteral("group-add-members-%1x%2-%3.png")
                                                                .arg(size.width())
                                                                .arg(size.height())
                                                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                // The first Escape closes the sheet and the second the page; the task ends with
                // the page.
                f.harness.press(Qt::Key_Escape);
                f.harness.press(Qt::Key_Escape);
                QVERIFY(f.harness.waitFor([&] { return *page.done; }));
            }
        }
    }

    // A group of more members than one page holds shows every one of them, and its second
    // administrator, beyond the first page, lets the first step down.
    void aLargeGroupShowsEveryMember() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        serveGroupPage(f.fake, groupCard("admin", false));
        // Replaces the empty member list with a handler that answers by offset. The pending and
        // blocked lists stay empty, so the 120 members do not turn up there too.
        f.fake.route("GET", "/groups/g1/members", [](const testing::FakeRequest &r) {
            if (r.query.hasQueryItem(QStringLiteral("pending")) || r.query.hasQueryItem(QStringLiteral("blocked")))
                return FakeReply::json(200, R"({"items":[],"total":0})");
            // A request without an offset gives an empty text, which toInt turns into 0: the first
            // page.
            const int offset = r.query.queryItemValue(QStringLiteral("offset")).toInt();
            QByteArray items;
            // Pages hold 50: offset 0 gives members 0 to 49, 50 gives 50 to 99, and 100 stops at
            // 119 with 20. An offset of 120 or more gives an empty list.
            for (int i = offset; i < std::min(offset + 50, 120); ++i) {
                if (!items.isEmpty()) items += ',';
                // The administrators are the very first and the very last member, so the second
                // one is not known until the third page has come.
                const QByteArray role = i == 0 || i == 119 ? "admin" : "member";
                items += "{\"user_id\":\"" + (i == 0 ? QByteArray("u1") : "m" + QByteArray::number(i)) +
                         "\",\"role\":\"" + role + "\",\"status\":\"active\",\"display_name\":\"Diver " +
                         QByteArray::number(i) + "\"}";
            }
            // The total is 120 on each page, whatever the page holds, which tells the client that
            // more is to come after the first 50.
            return FakeReply::json(200, "{\"items\":[" + items + "],\"total\":120}");
        });
        const Session session = f.session;
        const auto current = [session] { return session; };
        auto page = testing::startViewTask(showGroupHomePage(f.api.get(), current, QStringLiteral("g1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("group-member-invite")));
        // m119 is the last entry of the last page, so its card is the sign that the paging got to
        // the end.
        QVERIFY(f.harness.waitFor([&] { return f.harness.find(QStringLiteral("group-member-m119")) != nullptr; }));
        int cards = 0;
        for (int i = 1; i < 120; ++i)
            if (f.harness.find(QStringLiteral("group-member-m") + QString::number(i))) ++cards;
        // Counts m1 to m119; member 0 has the id u1 and is checked on its own below, which makes
        // 120.
        QCOMPARE(cards, 119);
        QVERIFY(f.harness.find(QStringLiteral("group-member-u1")));
        // The label offers to make u1 a plain member, and it must be enabled: with m119 as a
        // second administrator the group keeps one after u1 steps down.
        QCOMPARE(f.harness.property(QStringLiteral("group-member-u1"), "roleLabel").toString(), l10n::t("groupMakeMember"));
        QVERIFY(f.harness.property(QStringLiteral("group-member-u1"), "roleEnabled").toBool());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included here,
// after the class.
PELARVINDE_TEST(GroupPageWindowTest)
#include "tst_grouppagewindow.moc"
