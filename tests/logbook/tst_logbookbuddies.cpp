// The logbook's buddies tab against a fake service, in a window: the link-state chip and
// the actions each state allows, the rows above the buddies, and the actions' requests.
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using namespace testing;

namespace {

// The four buddies stand for the link states the rows can show. b1 is linked and names the user
// behind it, b2 is invited, b3 carries no link_status at all, and b4 is linked but names no user.
// Other tests lean on details here: the search for "malm" has to match b3's city alone, and
// drawsTheTab replaces the exact text of Olle's name.
const QByteArray kBuddies = R"({"items":[
  {"id":"b1","name":"Lin","linked_user_id":"u7","link_status":"linked","account_name":"Lin K"},
  {"id":"b2","name":"Ivo","link_status":"invited","email":"ivo@example.org"},
  {"id":"b3","name":"Olle","city":"Malmö"},
  {"id":"b4","name":"Stan","link_status":"linked"}]})";

// The links are matched to kBuddies by id. L1's peer u7 is b1's linked user, L2 names b2 and so
// belongs to that row, and L3 names a buddy that is not in the list, which leaves it a row of its
// own above the buddies. L4 is the only inbound one, a request waiting for an answer.
const QByteArray kLinks = R"([
  {"id":"L1","direction":"outbound","status":"accepted","peer_user_id":"u7","peer_display_name":"Lin K"},
  {"id":"L2","direction":"outbound","status":"pending","peer_display_name":"ivo","buddy_id":"b2"},
  {"id":"L3","direction":"outbound","status":"pending","peer_display_name":"zed","buddy_id":"gone"},
  {"id":"L4","direction":"inbound","status":"pending","peer_user_id":"u9","peer_display_name":"Mo"}])";

// One proposed pair, b3 into b1, which is enough for the merge banner. The merge action of a row
// does not depend on it: b4 is in no pair and is still expected to offer merge.
const QByteArray kCandidates = R"([{"target":{"id":"b1","name":"Lin"},"source":{"id":"b3","name":"Olle"}}])";

// The logbook page on a navigator of its own, which shows the sheets and the snack bar.
struct OnNavigator {
    // Declared first and therefore destroyed last, after the window and the page state that may
    // still refer to it.
    AppNavigator navigator;
    // The initializer runs before the constructor's body, so it reads the navigator that was
    // current before this one took its place. The destructor puts that one back, and a test leaves
    // nothing of its own behind for the next.
    AppNavigator *previous = AppNavigator::current();
    // Goes after the window that shows it.
    std::unique_ptr<LogbookPageState> page;
    QmlHarness harness{QSize(1280, 900)};

    OnNavigator() { AppNavigator::setCurrent(&navigator); }
    ~OnNavigator() { AppNavigator::setCurrent(previous); }
    // Takes over the page state and keeps it for as long as the window lives. The result is false
    // when the QML does not load; the callers then print the harness's error.
    bool open(std::unique_ptr<LogbookPageState> state) {
        // The move has to come before the property map below is built, because the map takes its
        // pointer from the member. After the move the parameter is null.
        page = std::move(state);
        return harness.loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n"
                                "    property LogbookPageState pageState\n"
                                "    LogbookPage { anchors.fill: parent; state: pageState }\n}\n",
                                {{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                                 {QStringLiteral("pageState"), QVariant::fromValue(page.get())}});
    }
};

} // namespace

// Every test builds its own fixture and window, so routes, request counts and picks never carry
// over from one to the next. The usual course is to set the routes, make the page state, load the
// window, open the buddies tab and wait for a row before touching it.
class LogbookBuddiesTest : public QObject {
    Q_OBJECT
private slots:
    // A binding that reads a value it cannot use fails only with this warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError"))); }

    // Wide, each action is a button of the row; compact, the same actions in the same
    // order are the entries of the row's overflow menu.
    void linkStatesAndTheirActions_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The actions expected in every state. They are appended to each row's own list below, so
        // a new action that all buddies have is added here once.
        const QStringList always{"icard", "edit", "delete"};
        // Four buddies in two layouts give eight rows. The layout goes into the row's name to keep
        // the names distinct.
        for (const bool compact : {false, true}) {
            const char *layout = compact ? "compact: " : "wide: ";
            QTest::addRow("%slinked with a link", layout)
                << compact << "b1" << "linked" << (QStringList{"merge", "unlink", "chat"} + always)
                << QStringList{"link", "revoke"};
            // An invited buddy keeps the link action beside revoke; there it means inviting again,
            // which the label check at the end of the test confirms.
            QTest::addRow("%sinvited", layout) << compact << "b2" << "invited" << (QStringList{"link", "revoke"} + always)
                                               << QStringList{"merge", "unlink", "chat"};
            QTest::addRow("%slog only", layout) << compact << "b3" << "none" << (QStringList{"link"} + always)
                                                << QStringList{"revoke", "merge", "unlink", "chat"};
            // Without a linked user there is nothing to unlink, so b4 differs from b1 in that one
            // action. Chat is still offered; theChatActionFindsTheBuddysChat covers what it does
            // for such a buddy.
            QTest::addRow("%slinked without a user", layout)
                << compact << "b4" << "linked" << (QStringList{"merge", "chat"} + always)
                << QStringList{"link", "unlink"};
        }
    }
    void linkStatesAndTheirActions() {
        QFETCH(bool, compact);
        QFETCH(QString, id);
        QFETCH(QString, state);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, kCandidates));
        f.fake.route("DELETE", "/buddies/" + id.toUtf8(), FakeReply::empty(204));
        // Declared before the harness so that the window is destroyed first. The QML holds a plain
        // pointer to this state, and its bindings must not outlive it.
        auto page = f.makeState();
        QmlHarness h(compact ? QSize(640, 900) : QSize(1280, 900));
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-") + id));
        // The chip's object name carries both the id and the state, so finding it checks the state
        // as well. For b3, whose record has no link_status, the name is buddy-status-b3-none.
        QVERIFY(h.isShown(QStringLiteral("buddy-status-%1-%2").arg(id, state)));
        const QString more = QStringLiteral("logbook-buddy-more-") + id;
        QCOMPARE(h.isShown(more), compact);
        // Wide, a linked buddy's merge and unlink are the entries of the teal link's menu.
        const QString linkMenu = QStringLiteral("logbook-buddy-linkmenu-") + id;
        QCOMPARE(h.isShown(linkMenu), !compact && state == u"linked");
        if (compact) {
            // The menu's entries use the same object names as the wide row's buttons. Their
            // absence has to be checked before the menu opens, since afterwards the same lookup
            // finds the entry.
            QVERIFY(!h.isShown(QStringLiteral("logbook-buddy-edit-") + id));
            QVERIFY(h.click(more));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-delete-") + id));
        } else if (state == u"linked") {
            QCOMPARE(testing::nameAScreenReaderHears(h.find(linkMenu)), l10n::t("buddyStatusLinked"));
            // Checked before the click, so that merge appearing afterwards is known to come from
            // the menu. The menu then stays open through both loops below, because merge and
            // unlink are expected among the shown actions.
            QVERIFY(!h.isShown(QStringLiteral("logbook-buddy-merge-") + id));
            QVERIFY(h.click(linkMenu));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-merge-") + id));
        }
        for (const QString &action : shown)
            QVERIFY2(h.isShown(QStringLiteral("logbook-buddy-%1-%2").arg(action, id)), qPrintable(action));
        for (const QString &action : hidden)
            QVERIFY2(!h.isShown(QStringLiteral("logbook-buddy-%1-%2").arg(action, id)), qPrintable(action));
        // The link's menu is closed before the row's own delete button is used. In the compact
        // layout the menu stays open, since delete is one of its entries.
        if (!compact && state == u"linked") {
            h.press(Qt::Key_Escape);
            QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-buddy-merge-") + id); }));
        }
        const QString link = QStringLiteral("logbook-buddy-link-") + id;
        // The wording sits in a different property in each layout: an entry of the menu has it as
        // its text, a button of the row as its tip.
        const char *label = compact ? "text" : "tip";
        if (state == u"invited") QCOMPARE(h.property(link, label).toString(), l10n::t("buddyInviteAgain"));
        if (state == u"none") QCOMPARE(h.property(link, label).toString(), l10n::t("buddyLinkWithPelarvinde"));
        // The last entry does what the row's button does: it asks before deleting.
        QVERIFY(h.click(QStringLiteral("logbook-buddy-delete-") + id));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-delete-yes")));
        QVERIFY(h.click(QStringLiteral("logbook-buddy-delete-yes")));
        // The request goes out after the click has returned, so the count is polled. For b3 the
        // path is /buddies/b3, and exactly one request is expected.
        QVERIFY(h.waitFor([&] { return f.fake.count("DELETE", "/buddies/" + id.toUtf8()) == 1; }));
    }

    // The summary and the badge count the buddies the search leaves. A tap picks and tints
    // the buddy, then opens its editor; closing the editor keeps the pick, and picking
    // another buddy moves it.
    void theShownBuddiesCountAndATapPicksOne() {
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, "[]"));
        OnNavigator shown;
        QmlHarness &h = shown.harness;
        QVERIFY2(shown.open(f.makeState()), qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-b3")));
        // Both places have to agree at the same moment. With n = 4 the summary must be the
        // nBuddies text for 4 and the badge must read "4"; a summary that has changed while the
        // badge has not still gives false, and the caller goes on polling.
        const auto counted = [&](int n) {
            return h.text(QStringLiteral("logbook-summary")) ==
                       l10n::t("nBuddies", {{QStringLiteral("count"), QString::number(n)}}) &&
                   h.text(QStringLiteral("logbook-tab-buddies-count")) == QString::number(n);
        };
        QVERIFY(h.waitFor([&] { return counted(4); }));
        // Part of a word in another case is enough: "malm" is found in Malmö, b3's city, and in
        // none of the other three buddies.
        shown.page->setSearchText(QStringLiteral("malm"));
        QVERIFY(h.waitFor([&] { return counted(1); }));
        shown.page->clearSearch();
        QVERIFY(h.waitFor([&] { return counted(4); }));

        // Establishes that the row starts untinted; otherwise the check after the editor closes
        // could pass without the tap having done anything.
        QVERIFY(!h.property(QStringLiteral("logbook-buddy-b3"), "picked").toBool());
        QVERIFY(h.click(QStringLiteral("logbook-buddy-b3")));
        QVERIFY(h.waitForShown(QStringLiteral("buddy-editor-page")));
        // A pick is the row's kind and its id joined by a colon, the same two parts pickRow takes
        // separately below.
        QCOMPARE(shown.page->picked(), QStringLiteral("buddy:b3"));
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("buddy-editor-page")); }));
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("logbook-buddy-b3"), "picked").toBool(); }));
        QVERIFY(!h.property(QStringLiteral("logbook-buddy-b2"), "picked").toBool());
        // Moves the pick through the state instead of with a tap, which would open the editor
        // again and cover the list.
        shown.page->pickRow(QStringLiteral("buddy"), QStringLiteral("b2"));
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("logbook-buddy-b2"), "picked").toBool(); }));
        QVERIFY(!h.property(QStringLiteral("logbook-buddy-b3"), "picked").toBool());
    }

    // Only makes pictures of the open link menu, so without a folder there is nothing to test and
    // it is reported as skipped. Two themes and two sizes give four pictures, each from a fixture
    // and window of its own.
    void linkMenuScreenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                LogbookFixture f;
                f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
                f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
                f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, "[]"));
                auto page = f.makeState();
                QmlHarness h(size, dark);
                QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}),
                         qPrintable(h.error()));
                QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
                QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-b1")));
                // Asks the page which layout it chose rather than deriving it from the width.
                // Either menu holds b1's unlink entry, so the wait below serves both.
                const QString opener = h.isShown(QStringLiteral("logbook-buddy-linkmenu-b1"))
                                           ? QStringLiteral("logbook-buddy-linkmenu-b1")
                                           : QStringLiteral("logbook-buddy-more-b1");
                QVERIFY(h.click(opener));
                QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-unlink-b1")));
                // An entry counts as shown before the menu has necessarily finished appearing. The
                // pause keeps a half-drawn menu out of the picture.
                QTest::qWait(400);
                h.grab().save(QDir(folder).filePath(QStringLiteral("logbook-buddy-link-menu-%1x%2-%3.png")
                                                        .arg(size.width())
                                                        .arg(size.height())
                                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
    }

    // The actions keep their order in both layouts: link, withdraw, merge and unlink (wide,
    // in the link's menu), then slideshow, chat, contact card, edit and delete.
    void theActionsKeepTheirOrder_data() {
        QTest::addColumn<bool>("compact");
        QTest::addRow("wide") << false;
        QTest::addRow("compact") << true;
    }
    void theActionsKeepTheirOrder() {
        QFETCH(bool, compact);
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, "[]"));
        auto page = f.makeState();
        QmlHarness h(compact ? QSize(640, 900) : QSize(1280, 900));
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-b1")));
        if (compact) {
            QVERIFY(h.click(QStringLiteral("logbook-buddy-more-b1")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-delete-b1")));
        }
        // Positions are compared next, so nothing may still be moving when they are read.
        h.settle();
        // Returns an empty string when the controls of b1 follow one another, or else a sentence
        // naming the first one that is hidden or misplaced. The comparison is strict, so two
        // controls at the same position count as out of order. Starting from -1 lets the first
        // control sit at 0.
        const auto inOrder = [&h](const QStringList &order, bool downwards) -> QString {
            QPointF previous(-1, -1);
            for (const QString &action : order) {
                QQuickItem *control = h.find(QStringLiteral("logbook-buddy-%1-b1").arg(action));
                if (!control || !control->isVisible()) return action + QStringLiteral(" is not shown");
                // The controls can have different parents, and their own x and y would then not be
                // comparable. Scene coordinates put them all on one scale.
                const QPointF at = control->mapToScene(QPointF(0, 0));
                if (downwards ? at.y() <= previous.y() : at.x() <= previous.x()) return action + QStringLiteral(" is out of order");
                previous = at;
            }
            return QString();
        };
        // b1 is linked, so link and revoke appear in neither list. The compact menu is read from
        // top to bottom with seven entries. The wide row is read from left to right with six
        // controls, where linkmenu stands in the place of merge and unlink.
        const QString problem = compact ? inOrder({"merge", "unlink", "slideshow", "chat", "icard", "edit", "delete"}, true)
                                        : inOrder({"linkmenu", "slideshow", "chat", "icard", "edit", "delete"}, false);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (!compact) {
            // The link's menu holds merge, then unlink.
            QVERIFY(h.click(QStringLiteral("logbook-buddy-linkmenu-b1")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-unlink-b1")));
            h.settle();
            const QString menu = inOrder({"merge", "unlink"}, true);
            QVERIFY2(menu.isEmpty(), qPrintable(menu));
        }
    }

    // A linked buddy's chat is the account's chat with that person: without an account on
    // the other side nothing is asked, without a chat the notice says so.
    void theChatActionFindsTheBuddysChat() {
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, "[]"));
        // The first read of the chats holds only a chat with u8, the second one with u7, who is
        // b1's linked user. The same button pressed twice therefore meets first a missing chat and
        // then an existing one.
        f.fake.routeSequence("GET", "/me/chats",
                             {FakeReply::json(200, R"([{"link_id":"L9","peer_user_id":"u8"}])"),
                              FakeReply::json(200, R"([{"link_id":"L1","peer_user_id":"u7","peer_display_name":"Lin K"}])")});
        f.fake.route("GET", "/me/chats/L1/messages", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("POST", "/me/chats/L1/read", FakeReply::json(200, R"({"marked":0})"));
        OnNavigator shown;
        QmlHarness &h = shown.harness;
        QVERIFY2(shown.open(f.makeState()), qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-chat-b4")));
        QVERIFY(h.click(QStringLiteral("logbook-buddy-chat-b4")));
        // A check that nothing was sent needs time for a wrong request to arrive first. It also
        // shows that loading the page did not read the chats, which would have used up the first
        // answer of the sequence.
        h.settle();
        QCOMPARE(f.fake.count("GET", "/me/chats"), 0);
        QVERIFY(h.click(QStringLiteral("logbook-buddy-chat-b1")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("chatNeedsLink"); }));
        QVERIFY(!h.find(QStringLiteral("chat-sheet")));
        QVERIFY(h.click(QStringLiteral("logbook-buddy-chat-b1")));
        QVERIFY(h.waitForShown(QStringLiteral("chat-sheet")));
        // "Lin K" is the name the chat gives its peer; the buddy itself is called "Lin" in the
        // log.
        QCOMPARE(h.text(QStringLiteral("chat-peer-name")), QStringLiteral("Lin K"));
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("chat-sheet")); }));
    }

    // An answer to a request that the service refuses says so in the snack bar; the lists
    // are read again all the same, to show what the service holds now.
    void aRefusedAnswerSaysSoAndReadsTheListsAgain() {
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/buddy-links/L4/reject", FakeReply::json(500, "{}"));
        OnNavigator shown;
        QmlHarness &h = shown.harness;
        QVERIFY2(shown.open(f.makeState()), qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-decline-L4")));
        // Counted just before the click, so the test does not depend on how often the page read
        // the list while it loaded.
        const int loads = f.fake.count("GET", "/buddies");
        QVERIFY(h.click(QStringLiteral("logbook-buddy-decline-L4")));
        QVERIFY(h.waitFor([&] {
            return h.text(QStringLiteral("snack-bar-text")) == QStringLiteral("Invite could not be declined.");
        }));
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/buddies") == loads + 1; }));
        // The fake service still lists L4 after refusing, and the reload has to leave the request
        // in view to be answered again.
        QVERIFY(h.isShown(QStringLiteral("logbook-buddy-inbound-L4")));
    }

    // Above the buddies: the merge banner, the request, and only the invitation that
    // belongs to no buddy; declining reloads, deleting asks first.
    void theHeaderAndItsActions() {
        LogbookFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, kBuddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, kCandidates));
        f.fake.route("POST", "/buddy-links/L4/reject", FakeReply::empty(204));
        // The deletion is refused with 409, so b3 has to be in the list still when the test ends.
        f.fake.route("DELETE", "/buddies/b3", FakeReply::json(409, "{}"));
        auto page = f.makeState();
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-merge-banner")));
        QVERIFY(h.isShown(QStringLiteral("logbook-buddy-inbound-L4")));
        // L3 and L2 are both pending invitations. L3 names a buddy that does not exist and gets a
        // row here, while L2 is already told by b2's own row and must not appear twice.
        QVERIFY(h.isShown(QStringLiteral("logbook-buddy-outbound-L3")));
        QVERIFY(!h.find(QStringLiteral("logbook-buddy-outbound-L2")));
        const int loads = f.fake.count("GET", "/buddies");
        QVERIFY(h.click(QStringLiteral("logbook-buddy-decline-L4")));
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/buddies") == loads + 1; }));
        QCOMPARE(f.fake.count("POST", "/buddy-links/L4/reject"), 1);
        QVERIFY(h.click(QStringLiteral("logbook-buddy-delete-b3")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-delete-yes")));
        // Opening the question must not send anything; only the click on yes does.
        QCOMPARE(f.fake.count("DELETE", "/buddies/b3"), 0);
        QVERIFY(h.click(QStringLiteral("logbook-buddy-delete-yes")));
        QVERIFY(h.waitFor([&] { return f.fake.count("DELETE", "/buddies/b3") == 1; }));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-b3")));
    }

    // The tab drawn large and small, light and dark, with every control named and a
    // buddy's photo in its avatar; with PELARVINDE_SHOTS_DIR set the pictures are written
    // there to be looked at.
    void drawsTheTab_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1600x1000 light") << QSize(1600, 1000) << false;
        QTest::newRow("1600x1000 dark") << QSize(1600, 1000) << true;
        QTest::newRow("900x700 light") << QSize(900, 700) << false;
        QTest::newRow("900x700 dark") << QSize(900, 700) << true;
    }
    void drawsTheTab() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        UiCopy::bind(QStringLiteral("en"));
        LogbookFixture f;
        // Empties the cache so that the photo of av3 has to be fetched from the route set below.
        f.api->mediaBytesCache().clear();
        QByteArray buddies = kBuddies;
        // Works on a copy, since kBuddies is shared by the other tests. The text must match the
        // record exactly: if Olle's entry is reworded, nothing is replaced and the wait for his
        // avatar below fails.
        buddies.replace(R"("name":"Olle",)", R"("name":"Olle","avatar_media_id":"av3",)");
        f.fake.route("GET", "/buddies", FakeReply::json(200, buddies));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, kLinks));
        f.fake.route("GET", "/buddies/merge-candidates", FakeReply::json(200, kCandidates));
        f.fake.route("GET", "/media/av3/content", FakeReply::text(200, pngBytes(32, 32, Qt::darkMagenta), "image/png"));
        auto page = f.makeState();
        QmlHarness h(size, dark);
        QQuickItem *root = h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}});
        QVERIFY2(root, qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-buddy-b3")));
        // The photo comes with a request of its own, after the row is already there, so this waits
        // for it. Ivo has no photo, and his avatar must not offer to open one.
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("logbook-buddy-avatar-b3"), "opens").toBool(); }));
        QVERIFY(!h.property(QStringLiteral("logbook-buddy-avatar-b2"), "opens").toBool());
        // Puts a tinted row into the picture without opening the editor over it.
        page->pickRow(QStringLiteral("buddy"), QStringLiteral("b2"));
        h.settle();
        QVERIFY_ACCESSIBLE_NAMES(root);
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        // Returns rather than skips, because the checks above have already run and count as a pass
        // without any picture being written.
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QVERIFY(h.grab().save(QDir(folder).filePath(QStringLiteral("buddies-%1x%2-%3.png")
                                                         .arg(size.width())
                                                         .arg(size.height())
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
};

PELARVINDE_TEST(LogbookBuddiesTest)
#include "tst_logbookbuddies.moc"
