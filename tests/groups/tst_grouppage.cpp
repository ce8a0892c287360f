// The group page's state against a scripted service: invitations that go on past a
// failure, reactions taken back, what a muted member is offered; and the post links.
#include "../api/apifixture.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/groups/post/grouplinks.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

const QByteArray groupPageCard = R"({"id":"g1","name":"Reef","visibility":"private","membership":
  {"user_id":"u1","role":"admin","status":"active"}})";

void routeGroupPage(ApiFixture &f, const QByteArray &card = groupPageCard, const QByteArray &threads = "[]") {
    f.fake.route("GET", "/groups/g1", FakeReply::json(200, card));
    f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[],"total":0})"));
    f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[]})"));
    f.fake.route("GET", "/groups/g1/posts", FakeReply::json(200, "{\"items\":" + threads + "}"));
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, R"([
      {"id":"l1","status":"accepted","peer_user_id":"b1","peer_display_name":"One"},
      {"id":"l2","status":"accepted","peer_user_id":"b2","peer_display_name":"Two"},
      {"id":"l3","status":"accepted","peer_user_id":"b3","peer_display_name":"Three"},
      {"id":"l4","status":"pending","peer_user_id":"b4","peer_display_name":"Four"}])"));
}

Session groupPageSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

} // namespace

class GroupPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void linkNormalisation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare host") << "example.org/dives" << "https://example.org/dives" << "https://example.org/dives";
        QTest::newRow("http kept as typed") << "HTTP://Example.org/A" << "HTTP://Example.org/A" << "http://example.org/A";
        QTest::newRow("spaces only") << "   " << "" << "";
        QTest::newRow("ftp kept, never opened") << "ftp://files.example.org" << "ftp://files.example.org" << "";
        QTest::newRow("host with port") << "example.org:8080/x" << "example.org:8080/x" << "";
        QTest::newRow("mailto") << "mailto:a@b.c" << "mailto:a@b.c" << "";
    }
    void linkNormalisation() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QCOMPARE(normalizeGroupLinkUrl(typed), stored);
        const std::optional<QUrl> url = groupHttpUri(typed);
        QCOMPARE(url ? url->toString() : QString(), opened);
    }

    // The second of three invitations fails: the others are sent, one snack bar tells the
    // failure, and the page loads again.
    void invitationsGoOnPastAFailure() {
        ApiFixture f;
        routeGroupPage(f);
        f.fake.route("POST", "/groups/g1/invites", FakeReply::json(201, groupPageCard));
        QStringList snacks;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        screens.pickInvitees = [](QList<BuddyLinkItem> candidates) -> QCoro::Task<std::optional<QStringList>> {
            QStringList ids;
            for (const BuddyLinkItem &c : candidates)
                ids << c.peerUserId;
            co_return ids;
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        QVERIFY(f.fake.waitForRequests(6));
        f.fake.clearLog();
        f.fake.route("POST", "/groups/g1/invites", [&](const FakeRequest &r) {
            if (r.body.contains("b2")) return FakeReply::json(403, R"({"detail":"group_invite_not_linked"})");
            return FakeReply::json(201, groupPageCard);
        });
        state.inviteBuddies();
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.count("GET", "/groups/g1"), 1, 8000);
        const QList<FakeRequest> invites = f.fake.requests("POST", "/groups/g1/invites");
        QCOMPARE(invites.size(), 3);
        QVERIFY(invites[0].body.contains("b1"));
        QVERIFY(invites[1].body.contains("b2"));
        QVERIFY(invites[2].body.contains("b3"));
        QCOMPARE(snacks, QStringList{l10n::t("groupInviteLinkedOnly")});
    }

    // A muted member gets no reactions and cannot start a discussion; tapping the selected
    // reaction sends null.
    void reactionsAndMuting() {
        const QByteArray thread =
            R"([{"id":"p1","kind":"discussion","title":"T","author_id":"u2","viewer_reaction":"thumb","reactions":{"thumb":1}}])";
        {
            ApiFixture f;
            routeGroupPage(f, groupPageCard, thread);
            f.fake.route("PUT", "/groups/g1/posts/p1/reactions", FakeReply::json(200, R"({"id":"p1"})"));
            GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, {});
            await(state.load());
            state.selectTab(QStringLiteral("discussions"));
            QCOMPARE(state.posts()->rows().size(), 1);
            QVERIFY(state.posts()->rows().first().value(QStringLiteral("canReact")).toBool());
            state.react(QStringLiteral("p1"), QStringLiteral("thumb"));
            QTRY_COMPARE(f.fake.count("PUT", "/groups/g1/posts/p1/reactions"), 1);
            QCOMPARE(f.fake.requests("PUT", "/groups/g1/posts/p1/reactions").first().body, QByteArray(R"({"kind":null})"));
        }
        ApiFixture f;
        routeGroupPage(f,
                       R"({"id":"g1","name":"Reef","membership":{"user_id":"u1","role":"member","status":"active","muted":true}})",
                       thread);
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, {});
        await(state.load());
        state.selectTab(QStringLiteral("discussions"));
        QVERIFY(state.mutedBanner());
        QVERIFY(!state.canWrite());
        QVERIFY(!state.posts()->rows().first().value(QStringLiteral("canReact")).toBool());
    }
};

PELARVINDE_TEST(GroupPageTest)
#include "tst_grouppage.moc"
