// The logbook's groups tab against a fake service, in a window: a group with a cover sits
// on its picture behind a cover tile, one without shows its letter and asks for nothing.
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "offline/revisioncounters.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QTest>

using namespace testing;

namespace {

QCoro::Task<> noGroupMade() {
    co_return;
}

// A page over the service's `groups`, its groups tab open and its first row shown; null
// when it does not get there.
std::unique_ptr<LogbookPageState> openGroupsTab(LogbookFixture &f, QmlHarness &h, const QByteArray &groups) {
    f.session.groups = true;
    f.fake.route("GET", "/me/groups", FakeReply::json(200, groups));
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
    auto page = f.makeState();
    if (!h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}) ||
        !h.click(QStringLiteral("logbook-tab-groups")) || !h.waitForShown(QStringLiteral("group-row-g1")))
        return nullptr;
    return page;
}

} // namespace

class LogbookGroupsTest : public QObject {
    Q_OBJECT
private slots:
    void aGroupsCoverShowsInItsRow() {
        LogbookFixture f;
        // Pictures stay on disk between runs; this one starts without any.
        f.api->mediaBytesCache().clear();
        f.session.groups = true;
        f.fake.route("GET", "/me/groups", FakeReply::json(200, R"({"items":[
          {"id":"g1","name":"Reef Club","cover_media_id":"c1","viewer_status":"active",
           "membership":{"user_id":"u1","role":"admin","status":"active"}},
          {"id":"g2","name":"  wreck owls","cover_media_id":"","viewer_status":"active",
           "membership":{"user_id":"u1","role":"member","status":"active"}}]})"));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/media/c1/content", FakeReply::text(200, pngBytes(24, 16, Qt::darkCyan), "image/png"));
        MediaViewsContext context;
        context.api = [&f] { return f.api.get(); };
        context.accessToken = [] { return QStringLiteral("tok"); };
        MediaViewsContextScope scope(context);
        AppNavigator navigator;
        AppNavigator *previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
        const auto page = f.makeState();
        QmlHarness h(QSize(1280, 900));
        QVERIFY(h.loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n"
                           "    property LogbookPageState pageState\n"
                           "    LogbookPage { anchors.fill: parent; state: pageState }\n}\n",
                           {{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                            {QStringLiteral("pageState"), QVariant::fromValue(page.get())}}));
        QVERIFY(h.click(QStringLiteral("logbook-tab-groups")));
        QVERIFY(h.waitForShown(QStringLiteral("group-row-g1")));
        QVERIFY(h.waitForShown(QStringLiteral("group-cover-crop-c1")));
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("library-media-thumb-c1"), "shows").toString() ==
                                       QLatin1String("picture"); }));
        QVERIFY(h.waitForShown(QStringLiteral("group-row-photo-g1")));
        // Without a cover: the letter after the spaces, on the glass panel.
        QVERIFY(h.isShown(QStringLiteral("group-cover-crop-  wreck owls")));
        QCOMPARE(h.text(QStringLiteral("group-cover-crop-  wreck owls-mark")), QStringLiteral("W"));
        QVERIFY(!h.isShown(QStringLiteral("group-cover-crop-c1-mark")));
        QVERIFY(!h.isShown(QStringLiteral("group-row-photo-g2")));
        QVERIFY(h.find(QStringLiteral("group-row-g2")));
        QStringList fetched;
        for (const FakeRequest &r : f.fake.requests())
            if (r.path.startsWith(QLatin1String("/media/"))) fetched << r.path;
        QVERIFY(!fetched.isEmpty());
        for (const QString &path : fetched) QCOMPARE(path, QStringLiteral("/media/c1/content"));
        AppNavigator::setCurrent(previous);
    }

    // The summary and the badge count the groups the search leaves that the diver belongs
    // to: one gives its own text, an invitation counts for nothing.
    void theSummaryCountsTheShownGroupsTheDiverBelongsTo_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addRow("all") << QString() << 2;
        QTest::addRow("one") << QStringLiteral("reef") << 1;
        QTest::addRow("only the invitation") << QStringLiteral("kelp") << 0;
    }
    void theSummaryCountsTheShownGroupsTheDiverBelongsTo() {
        QFETCH(QString, query);
        QFETCH(int, count);
        LogbookFixture f;
        // The page's state outlives the window that shows it.
        std::unique_ptr<LogbookPageState> page;
        QmlHarness h(QSize(1280, 900));
        page = openGroupsTab(f, h, R"({"items":[
          {"id":"g1","name":"Reef Club","viewer_status":"active",
           "membership":{"user_id":"u1","role":"admin","status":"active"}},
          {"id":"g2","name":"Wreck Owls","viewer_status":"active",
           "membership":{"user_id":"u1","role":"member","status":"active"}},
          {"id":"g3","name":"Kelp Crew","viewer_status":"invited",
           "membership":{"user_id":"u1","role":"member","status":"invited"}}]})");
        QVERIFY(page);
        page->setSearchText(query);
        const QString summary = count == 1 ? l10n::t("nGroupsOne")
                                           : l10n::t("nGroups", {{QStringLiteral("count"), QString::number(count)}});
        QVERIFY(h.waitFor([&] {
            return h.text(QStringLiteral("logbook-summary")) == summary &&
                   h.text(QStringLiteral("logbook-tab-groups-count")) == QString::number(count);
        }));
    }

    // The groups follow the logbook's one direction: A to Z, Z to A after the sort button.
    void theGroupsFollowTheSortButton() {
        LogbookFixture f;
        // The page's state outlives the window that shows it.
        std::unique_ptr<LogbookPageState> page;
        QmlHarness h(QSize(1280, 900));
        page = openGroupsTab(f, h, R"({"items":[
          {"id":"g1","name":"wreck Owls","viewer_status":"active",
           "membership":{"user_id":"u1","role":"member","status":"active"}},
          {"id":"g2","name":"Kelp Crew","viewer_status":"active",
           "membership":{"user_id":"u1","role":"member","status":"active"}},
          {"id":"g3","name":"Reef Club","viewer_status":"active",
           "membership":{"user_id":"u1","role":"admin","status":"active"}}]})");
        QVERIFY(page);
        const auto inOrder = [&](const QStringList &ids) {
            double last = -1;
            for (const QString &id : ids) {
                QQuickItem *row = h.find(QStringLiteral("group-row-") + id);
                if (!row || !h.isShown(QStringLiteral("group-row-") + id)) return false;
                const double y = row->mapToScene(QPointF()).y();
                if (y <= last) return false;
                last = y;
            }
            return true;
        };
        QVERIFY(h.waitFor([&] { return inOrder({"g2", "g3", "g1"}); }));
        QVERIFY2(h.isShown(QStringLiteral("logbook-sort")), "the groups tab offers the sort button");
        QCOMPARE(h.text(QStringLiteral("logbook-sort")), l10n::t("sortAZ"));
        QVERIFY(h.click(QStringLiteral("logbook-sort")));
        QCOMPARE(h.text(QStringLiteral("logbook-sort")), l10n::t("sortZA"));
        QVERIFY(h.waitFor([&] { return inOrder({"g1", "g3", "g2"}); }));
    }

    // A group made from the tab is announced to every screen; the tab still loads the
    // diver's groups once after its editor, not once more for the announcement.
    void aNewGroupLoadsTheGroupsOnce() {
        LogbookFixture f;
        f.session.groups = true;
        f.fake.route("GET", "/me/groups", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        LogbookGroupScreens screens;
        // As the group editor does once it saved.
        screens.create = [](QList<BuddyLinkItem>) -> QCoro::Task<> {
            noteGroupsChanged();
            co_return;
        };
        f.groupScreens = screens;
        const auto page = f.makeState();
        QmlHarness h(QSize(1280, 900));
        QVERIFY(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}}));
        QVERIFY(h.click(QStringLiteral("logbook-tab-groups")));
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("group-new"), "enabled").toBool() && h.isShown(QStringLiteral("group-new")); }));
        const int before = f.fake.count("GET", "/me/groups");
        QVERIFY(h.click(QStringLiteral("group-new")));
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/me/groups") == before + 1; }));
        QTest::qWait(300);
        QCOMPARE(f.fake.count("GET", "/me/groups"), before + 1);
    }

    // The buddies a new group is offered are those of the newest reload: an older reload's
    // links that answer last do not replace them.
    void aNewGroupIsOfferedTheNewestLinks() {
        LogbookFixture f;
        f.session.groups = true;
        f.fake.route("GET", "/me/groups", FakeReply::json(200, R"({"items":[]})"));
        FakeReply late =
            FakeReply::json(200, R"([{"id":"Lold","status":"accepted","peer_display_name":"Old"}])");
        const auto gate = std::make_shared<ReplyGate>();
        late.gate = gate;
        f.fake.routeSequence(
            "GET", "/buddy-links",
            {late, FakeReply::json(200, R"([{"id":"Lnew","status":"accepted","peer_display_name":"New"}])")});
        QStringList offered;
        LogbookGroupScreens screens;
        screens.create = [&offered](QList<BuddyLinkItem> links) {
            for (const BuddyLinkItem &link : links)
                offered << link.id;
            return noGroupMade();
        };
        f.groupScreens = screens;
        const auto page = f.makeState();
        QmlHarness h(QSize(1280, 900));
        QVERIFY(h.load(QStringLiteral("LogbookPage"),
                       {{QStringLiteral("state"), QVariant::fromValue(page.get())}}));
        QVERIFY(h.click(QStringLiteral("logbook-tab-groups")));
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/buddy-links") >= 1; }));
        const int lists = f.fake.count("GET", "/me/groups");
        noteGroupsChanged();
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/buddy-links") == 2; }));
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/me/groups") > lists; }));
        QTest::qWait(200);
        gate->open();
        QTest::qWait(200);
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("group-new"), "enabled").toBool() &&
                   h.isShown(QStringLiteral("group-new"));
        }));
        QVERIFY(h.click(QStringLiteral("group-new")));
        QVERIFY(h.waitFor([&] { return !offered.isEmpty(); }));
        QCOMPARE(offered, QStringList{QStringLiteral("Lnew")});
    }
};

PELARVINDE_TEST(LogbookGroupsTest)
#include "tst_logbookgroups.moc"
