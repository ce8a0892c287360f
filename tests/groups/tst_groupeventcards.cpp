// The event cards of a group's page in a window: what each viewer's menu holds, opened by
// keyboard and closed by Escape, the answer chips, the edit button, and a tap on the card
// that edits the event for who may manage it.
#include "../api/apifixture.h"
#include "features/groups/home/grouphomepagestate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using namespace testing;

namespace {

// u1 is the id in created_by of e1 and in the membership of the card, which is what makes e1 the
// viewer's own event.
Session eventCardsSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

// e1 is the viewer's own and has a site, e2 someone else's with a site, e3 someone else's
// without one.
const QByteArray eventCardsEvents = R"({"items":[
  {"id":"e1","title":"Own wreck","site_id":"s1","created_by":"u1"},
  {"id":"e2","title":"Reef","site_id":"s2","created_by":"u2"},
  {"id":"e3","title":"Talk","created_by":"u2"}]})";

// Pastes the role and both flags into the card; the two braces at the end close the membership and
// then the group. The flags are wrapped in QByteArray because two plain character pointers cannot
// be joined with "+".
QByteArray eventCardsCard(const char *role, bool muted, bool frozen) {
    return R"({"id":"g1","name":"Reef","frozen":)" + QByteArray(frozen ? "true" : "false") +
           R"(,"membership":{"user_id":"u1","role":")" + role + R"(","status":"active","muted":)" +
           QByteArray(muted ? "true" : "false") + "}}";
}

// The page's card and events; every other list empty.
void routeEventCards(ApiFixture &f, const QByteArray &card) {
    // The wildcard also fits the events path, so the route after it has to take that one path
    // over; otherwise the page would have no cards to look at.
    f.fake.route("GET", "/groups/g1/*", FakeReply::json(200, R"({"items":[],"total":0})"));
    f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, eventCardsEvents));
    f.fake.route("GET", "/groups/g1", FakeReply::json(200, card));
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
}

} // namespace

class GroupEventCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Per event, "-" for no menu button, else its items; "edit" when the edit button
    // shows and a tap edits.
    void whatEachViewerIsOffered_data() {
        // The items in menus are written in the order in which the test looks for them, horizon
        // before delete, because the joined text is compared as a whole.
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("menus"); // e1, e2, e3
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("chips");
        // Horizon needs a site, and delete needs the viewer to be the event's maker or an admin.
        // For a member e1 meets both, e2 has just the site, and e3 has neither, so its menu button
        // is left out instead of opening an empty menu.
        QTest::newRow("member") << eventCardsCard("member", false, false)
                                << QStringList{"horizon delete", "horizon", "-"} << QStringList{"e1"} << true;
        // An admin may delete and edit every event, but e3 has no site and so still lacks the
        // horizon item.
        QTest::newRow("admin") << eventCardsCard("admin", false, false)
                               << QStringList{"horizon delete", "horizon delete", "delete"} << QStringList{"e1", "e2", "e3"}
                               << true;
        // Being muted takes away the answer chips and nothing else: menus and edits are those of
        // the plain member.
        QTest::newRow("muted member") << eventCardsCard("member", true, false)
                                      << QStringList{"horizon delete", "horizon", "-"} << QStringList{"e1"} << false;
        // Freezing outranks the role: even an admin has no menu, no edit and no chips.
        QTest::newRow("frozen group") << eventCardsCard("admin", false, true) << QStringList{"-", "-", "-"}
                                      << QStringList{} << false;
    }
    void whatEachViewerIsOffered() {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, menus);
        QFETCH(QStringList, edits);
        QFETCH(bool, chips);
        ApiFixture f;
        routeEventCards(f, card);
        QStringList edited;
        GroupPageScreens screens;
        // Notes which event was to be edited and returns no draft, so nothing is saved and the
        // cards stay as loaded while the loop goes through them.
        screens.editEvent = [&](std::optional<GroupEvent> existing, std::optional<QByteArray>)
            -> QCoro::Task<std::optional<GroupEventDraft>> {
            if (existing) edited << existing->id;
            co_return std::nullopt;
        };
        GroupHomePageState state(f.api.get(), eventCardsSession, QStringLiteral("g1"), std::nullopt, screens);
        QmlHarness h(QSize(1280, 1600));
        QVERIFY(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        await(state.load());
        state.selectTab(QStringLiteral("events"));
        // e3 is the last event in the answer, so the checks start once its card is on view too.
        QVERIFY(h.waitForShown(QStringLiteral("group-event-e3")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        const QStringList ids{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3")};
        for (int i = 0; i < ids.size(); ++i) {
            const QString &id = ids[i];
            const QString menu = QStringLiteral("group-event-menu-") + id;
            QCOMPARE(h.isShown(QStringLiteral("group-event-rsvp-yes-") + id), chips);
            QCOMPARE(h.isShown(QStringLiteral("group-event-edit-") + id), edits.contains(id));
            // Shown in every row, the frozen group included: looking at the numbers is not tied to
            // the right to change the event.
            QVERIFY(h.isShown(QStringLiteral("group-event-stats-") + id));
            if (menus[i] == u"-") {
                QVERIFY2(!h.isShown(menu), qPrintable(id));
            } else {
                QVERIFY2(h.isShown(menu), qPrintable(id));
                // The menu is opened through focus and Space here; theMenuActs opens it with a
                // click.
                h.find(menu)->forceActiveFocus(Qt::TabFocusReason);
                h.press(Qt::Key_Space);
                QStringList items;
                QVERIFY(h.waitFor([&] {
                    // The condition is run again until it holds, so the list has to start empty
                    // each time; items found in an earlier try would otherwise be counted twice.
                    items.clear();
                    for (const char *item : {"horizon", "delete"})
                        if (h.isShown(QStringLiteral("group-event-%1-").arg(QLatin1String(item)) + id))
                            items << QString::fromLatin1(item);
                    return !items.isEmpty();
                }));
                QCOMPARE(items.join(u' '), menus[i]);
                h.press(Qt::Key_Escape);
                // Waits for both items to go, since an open menu could take the tap on the card
                // below.
                QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("group-event-horizon-") + id) &&
                                               !h.isShown(QStringLiteral("group-event-delete-") + id); }));
                // Escape must close the menu alone and not the page behind it.
                QVERIFY(h.isShown(QStringLiteral("group-home-page")));
            }
            // Every card is tapped, also one that may not be edited. Those taps must leave no
            // entry in edited.
            QVERIFY(h.click(QStringLiteral("group-event-") + id));
        }
        // Leaves time for a late edit that should not come. The comparison then covers the order
        // as well: for the admin e1, e2, e3, one entry for each tap.
        QTest::qWait(50);
        QCOMPARE(edited, edits);
        // The card that may be edited takes the keyboard too.
        if (edits.contains(QStringLiteral("e1"))) {
            h.find(QStringLiteral("group-event-e1"))->forceActiveFocus(Qt::TabFocusReason);
            h.press(Qt::Key_Return);
            // One more entry than the taps gave: two for a member, four for the admin.
            QTRY_COMPARE(edited.size(), edits.size() + 1);
        }
    }

    // A menu's delete still asks first; the horizon item sends the site on at once.
    void theMenuActs() {
        ApiFixture f;
        routeEventCards(f, eventCardsCard("member", false, false));
        f.fake.route("POST", "/groups/g1/events/e2/horizon", FakeReply::empty(204));
        QStringList asked;
        GroupPageScreens screens;
        // Notes the question and answers no, so the test can tell the asking from the deleting.
        screens.confirm = [&](QString title, QString body, QString) -> QCoro::Task<bool> {
            asked << title + u'|' + body;
            co_return false;
        };
        GroupHomePageState state(f.api.get(), eventCardsSession, QStringLiteral("g1"), std::nullopt, screens);
        QmlHarness h(QSize(1280, 1600));
        QVERIFY(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        await(state.load());
        state.selectTab(QStringLiteral("events"));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-menu-e2")));
        QVERIFY(h.click(QStringLiteral("group-event-menu-e2")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-horizon-e2")));
        QVERIFY(h.click(QStringLiteral("group-event-horizon-e2")));
        QTRY_COMPARE(f.fake.count("POST", "/groups/g1/events/e2/horizon"), 1);
        // The menu has to close by itself after the choice, before the next card's menu is opened.
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("group-event-horizon-e2")); }));
        QVERIFY(h.click(QStringLiteral("group-event-menu-e1")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-delete-e1")));
        QVERIFY(h.click(QStringLiteral("group-event-delete-e1")));
        // The comparison is with the whole list, so it also shows that the horizon item, used
        // earlier, asked nothing. The body of the question is the event's title.
        QTRY_COMPARE(asked, QStringList{l10n::t("groupDeleteEvent") + QStringLiteral("|Own wreck")});
        // The answer was no, so after a moment's wait there must still be no DELETE in the log.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("DELETE", "/groups/g1/events/e1"), 0);
    }
};

PELARVINDE_TEST(GroupEventCardsTest)
#include "tst_groupeventcards.moc"
