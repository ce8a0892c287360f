// Two linked divers share a group: the admin invites the friend from the group's page, the
// friend accepts from the logbook's groups tab, starts a discussion and comments in it,
// and the admin mutes, suspends and lifts both, then hands the group to the friend on
// leaving; all by keyboard from the logbook.
#include <algorithm>
#include "journey.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "taskwait.h"

#include <QTest>

using journeys::Journey;

namespace {

bool openGroupsTab(Journey &j) {
    if (!j.openLogbook()) return false;
    if (!j.press(QStringLiteral("logbook-tab-groups"))) return false;
    const bool shown = j.waitShown(QStringLiteral("group-new"));
    if (!shown) j.shoot(QStringLiteral("groups-tab-problem"));
    return shown;
}

// A control in a logbook row: the list takes the focus first and makes its first row the
// current one, then the control gets it.
bool pressInList(Journey &j, const QString &key) {
    if (!j.waitShown(key)) return false;
    j.shown(key)->forceActiveFocus(Qt::TabFocusReason);
    return j.press(key);
}

bool openGroup(Journey &j, const QString &groupId) {
    const QString row = QStringLiteral("group-row-") + groupId;
    if (!j.waitShown(row)) return false;
    if (!j.click(row)) return false;
    return j.waitShown(QStringLiteral("group-home-identity"));
}

bool closeGroup(Journey &j) {
    j.key(Qt::Key_Escape);
    return j.waitGone(QStringLiteral("group-home-page"));
}

} // namespace

class GroupsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inviteAcceptDiscussAndModerate() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString admin = QStringLiteral("groups.admin@example.org");
        const QString friendly = QStringLiteral("groups.friend@example.org");
        const QString adminToken = j.createAccount(admin);
        const QString friendToken = j.createAccount(friendly);
        QVERIFY2(!adminToken.isEmpty() && !friendToken.isEmpty(), j.why());
        const QString buddy = j.createBuddy(adminToken, QStringLiteral("Friend"));
        QVERIFY2(j.linkBuddy(adminToken, buddy, friendToken, friendly), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());

        // The admin creates the group from the logbook's groups tab, opens it and invites
        // the friend.
        QVERIFY2(j.signIn(admin), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-groups-empty")), j.why());
        j.shoot(QStringLiteral("groups-tab-empty"));
        QVERIFY2(pressInList(j, QStringLiteral("group-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("create-group-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-name"));
        j.typeText(QStringLiteral("Reef Club"));
        QVERIFY2(j.type(QStringLiteral("group-tagline"), QStringLiteral("Weekly dives")), j.why());
        j.shoot(QStringLiteral("groups-editor-create"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("create-group-sheet")), j.why());
        const QList<GroupCard> mine = testing::await(j.api().listMyGroups(adminToken)).items;
        QCOMPARE(mine.size(), 1);
        const GroupCard group = mine.first();
        QCOMPARE(group.visibility, QStringLiteral("private"));
        QCOMPARE(group.joinMode, QStringLiteral("invite"));
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-home-identity")).contains(QStringLiteral("Reef Club")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-members")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-member-invite")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-invite-sheet")), j.why());
        QVERIFY2(!j.shown(QStringLiteral("group-invite-send"))->isEnabled(), j.why());
        const QStringList peers = j.shownKeys(QStringLiteral("group-invite-peer-"));
        QCOMPARE(peers.size(), 1);
        QVERIFY2(j.press(peers.first()), j.why());
        j.shoot(QStringLiteral("groups-invite-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-invite-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-invite-sheet")), j.why());
        QVERIFY2(j.waitFor([&] {
                     const QSet<QString> ids = testing::await(j.api().listGroupMemberIds(adminToken, group.id));
                     return ids.size() == 2;
                 }),
                 "the invitation was not sent");
        j.shoot(QStringLiteral("groups-home-admin"));
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The friend accepts from the groups tab, then starts a discussion and comments.
        QVERIFY2(j.signIn(friendly), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-invite-row-") + group.id), j.why());
        j.shoot(QStringLiteral("groups-tab-invited"));
        QVERIFY2(pressInList(j, QStringLiteral("group-invite-accept-") + group.id), j.why());
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-discussions")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discussion-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-post-title"));
        j.typeText(QStringLiteral("Night dive?"));
        QVERIFY2(j.type(QStringLiteral("group-post-body"), QStringLiteral("Who joins on Friday?")), j.why());
        j.shoot(QStringLiteral("groups-post-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-post-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-post-sheet")), j.why());
        // The card's own controls share its prefix ("group-post-stats-<id>", ...); the card is the shortest key.
        const auto cardKey = [&] {
            QStringList keys = j.shownKeys(QStringLiteral("group-post-"));
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
            return keys.isEmpty() ? QString() : keys.first();
        };
        QVERIFY2(j.waitFor([&] { return j.shownText(cardKey()).contains(QStringLiteral("Night dive?")); }),
                 qPrintable(j.shownKeys(QStringLiteral("group-post-")).join(u' ')));
        const QString postKey = cardKey();
        QVERIFY2(j.shownText(postKey).contains(QStringLiteral("Night dive?")), qPrintable(j.shownText(postKey)));
        QVERIFY2(j.press(postKey), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-thread-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-comment-field"));
        // The close button shows beside the title, not at some other row's height.
        QQuickItem *closeButton = j.findIn(QStringLiteral("group-thread-sheet"), QStringLiteral("sheet-close"));
        QQuickItem *threadTitle = j.findIn(QStringLiteral("group-thread-sheet"), QStringLiteral("group-thread-title"));
        QVERIFY(closeButton && threadTitle && closeButton->isVisible());
        QVERIFY2(qAbs(closeButton->mapToScene({0, 0}).y() - threadTitle->mapToScene({0, 0}).y()) < threadTitle->height(),
                 "the close button is not beside the title");
        j.typeText(QStringLiteral("Count me in"));
        j.shoot(QStringLiteral("groups-thread-sheet"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("group-thread-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownText(postKey).contains(QStringLiteral("Count me in")); }),
                 qPrintable(j.shownText(postKey)));
        j.shoot(QStringLiteral("groups-home-member"));
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The admin mutes the friend, who then reads only; then unmutes.
        QVERIFY2(j.signIn(admin), j.why());
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-members")), j.why());
        const QString friendId = [&] {
            for (const GroupMembership &m : testing::await(j.api().listGroupMembers(adminToken, group.id)).items)
                if (!m.isAdmin()) return m.userId;
            return QString();
        }();
        QVERIFY(!friendId.isEmpty());
        QVERIFY2(j.press(QStringLiteral("group-member-mute-") + friendId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-member-muted-") + friendId), j.why());
        QCOMPARE(j.text(QStringLiteral("group-member-mute-") + friendId), l10n::t("groupUnmute"));
        const GroupCard muted = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(muted.membership && muted.membership->muted);
        QVERIFY2(j.press(QStringLiteral("group-member-mute-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-member-muted-") + friendId), j.why());
        QVERIFY(!testing::await(j.api().getGroup(friendToken, group.id)).membership->muted);

        // An event with its place found by look-up; deleting it asks first.
        QVERIFY2(j.press(QStringLiteral("group-home-tab-events")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-event-title"));
        j.typeText(QStringLiteral("Reef dive"));
        QVERIFY2(j.type(QStringLiteral("group-event-place"), QStringLiteral("Dahab")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-geo-0")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-geo-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-coords")), j.why());
        // Its start by keyboard: the day after the week ahead it opens on, at 18:30.
        const QDate weekAhead = QDateTime::currentDateTime().addSecs(7 * 24 * 3600).date();
        QVERIFY2(j.press(QStringLiteral("group-event-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-when-days")), j.why());
        QVERIFY(j.find(QStringLiteral("group-event-when-day-") + weekAhead.toString(Qt::ISODate))->property("cursor").toBool());
        j.shoot(QStringLiteral("groups-event-when-day"));
        j.key(Qt::Key_Right);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-event-when-hour")), j.why());
        QVERIFY2(j.retype(QStringLiteral("group-event-when-hour"), QStringLiteral("18")), j.why());
        QVERIFY2(j.retype(QStringLiteral("group-event-when-minute"), QStringLiteral("30")), j.why());
        j.shoot(QStringLiteral("groups-event-when-time"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("group-event-when-hour")), j.why());
        j.shoot(QStringLiteral("groups-event-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-event-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-event-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return testing::await(j.api().listGroupEvents(adminToken, group.id)).items.size() == 1; }),
                 "the event was not created");
        const QList<GroupEvent> events = testing::await(j.api().listGroupEvents(adminToken, group.id)).items;
        QCOMPARE(events.first().placeText, QStringLiteral("Dahab"));
        QVERIFY(events.first().latitude && qAbs(*events.first().latitude - 28.5) < 0.1);
        QCOMPARE(events.first().startsAt.toLocal().toDateTime(), QDateTime(weekAhead.addDays(1), QTime(18, 30)));
        const QString eventKey = QStringLiteral("group-event-") + events.first().id;
        QVERIFY2(j.waitShown(eventKey), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-delete-") + events.first().id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-confirm-dialog")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-confirm-dialog")), j.why());
        QVERIFY2(j.shown(eventKey), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-delete-") + events.first().id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-confirm-ok")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-confirm-ok")), j.why());
        QVERIFY2(j.waitGone(eventKey), j.why());
        QVERIFY(testing::await(j.api().listGroupEvents(adminToken, group.id)).items.isEmpty());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-members")), j.why());

        // A suspension of seven days ends seven days from now; lifted again, the tag goes.
        QVERIFY2(j.press(QStringLiteral("group-member-suspend-") + friendId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-suspend-dialog")), j.why());
        j.shoot(QStringLiteral("groups-suspend-dialog"));
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        QVERIFY2(j.press(QStringLiteral("group-suspend-days-7")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-member-suspended-") + friendId), j.why());
        const GroupCard suspended = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(suspended.isSuspended() && suspended.viewerSuspendedUntil);
        const qint64 ends = suspended.viewerSuspendedUntil->msecs() - asked.toMSecsSinceEpoch();
        QVERIFY2(qAbs(ends - 7LL * 24 * 3600 * 1000) < 60'000, qPrintable(QString::number(ends)));
        QVERIFY2(j.press(QStringLiteral("group-member-unsuspend-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-member-suspended-") + friendId), j.why());
        QVERIFY(!testing::await(j.api().getGroup(friendToken, group.id)).isSuspended());
        // Until a picked day: the picker opens a week on and ends the day at 23:59.
        QVERIFY2(j.press(QStringLiteral("group-member-suspend-") + friendId), j.why());
        QVERIFY2(j.press(QStringLiteral("group-suspend-date")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-suspend-date-days")), j.why());
        const QDate suspendFrom = QDateTime::currentDateTime().addSecs(7 * 24 * 3600).date();
        QVERIFY(j.find(QStringLiteral("group-suspend-date-day-") + suspendFrom.toString(Qt::ISODate))->property("cursor").toBool());
        j.shoot(QStringLiteral("groups-suspend-date"));
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-member-suspended-") + friendId), j.why());
        const GroupCard untilDay = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(untilDay.isSuspended() && untilDay.viewerSuspendedUntil);
        QCOMPARE(untilDay.viewerSuspendedUntil->toLocal().toDateTime(), QDateTime(suspendFrom.addDays(7), QTime(23, 59)));
        QVERIFY2(j.press(QStringLiteral("group-member-unsuspend-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-member-suspended-") + friendId), j.why());

        // The only admin leaves: the page offers the hand-over, which makes the friend
        // admin before the admin is gone.
        QVERIFY2(j.press(QStringLiteral("group-leave")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-last-admin-dialog")), j.why());
        QVERIFY2(j.shown(QStringLiteral("group-last-admin-delete")), j.why());
        j.shoot(QStringLiteral("groups-last-admin-dialog"));
        QVERIFY2(j.press(QStringLiteral("group-transfer-admin")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-transfer-pick")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-transfer-to-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-home-page")), j.why());
        const GroupCard handed = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(handed.membership && handed.membership->isAdmin());
        QCOMPARE(handed.membersCount, qint64(1));
    }

    // A diver finds a public group from the groups tab's discover link, searches it by
    // name and joins; an open group takes them at once, one that asks for approval holds
    // a request. All by keyboard.
    void discoverAndJoin() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString owner = QStringLiteral("groups.owner@example.org");
        const QString diver = QStringLiteral("groups.diver@example.org");
        const QString ownerToken = j.createAccount(owner);
        const QString diverToken = j.createAccount(diver);
        QVERIFY2(!ownerToken.isEmpty() && !diverToken.isEmpty(), j.why());
        const GroupCard open = testing::await(j.api().createGroup(ownerToken, QStringLiteral("open"), {},
                                                                  QStringLiteral("Walcheren Wreck Divers"),
                                                                  QStringLiteral("Wrecks"), QStringLiteral("public")));
        const GroupCard asking = testing::await(j.api().createGroup(ownerToken, QStringLiteral("request"), {},
                                                                    QStringLiteral("Walcheren Night Owls"),
                                                                    QString(), QStringLiteral("public")));
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(pressInList(j, QStringLiteral("group-discover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("discover-groups-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-discover-q"));
        QVERIFY2(j.waitShown(QStringLiteral("group-discover-") + open.id), j.why());
        j.typeText(QStringLiteral("wreck"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("group-discover-") + asking.id), j.why());
        QCOMPARE(j.text(QStringLiteral("group-discover-join-") + open.id), l10n::t("groupJoin"));
        j.shoot(QStringLiteral("groups-discover-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-discover-join-") + open.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("discover-groups-sheet")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-row-") + open.id), j.why());
        QVERIFY(testing::await(j.api().getGroup(diverToken, open.id)).isActive());

        QVERIFY2(pressInList(j, QStringLiteral("group-discover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-discover-join-") + asking.id), j.why());
        QCOMPARE(j.text(QStringLiteral("group-discover-join-") + asking.id), l10n::t("groupRequest"));
        QVERIFY2(j.shown(QStringLiteral("group-discover-open-") + open.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discover-join-") + asking.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("discover-groups-sheet")), j.why());
        QCOMPARE(testing::await(j.api().getGroup(diverToken, asking.id)).viewerStatus.value_or(QString()), QStringLiteral("requested"));
    }
};

PELARVINDE_TEST(GroupsJourney)
#include "tst_groups.moc"
