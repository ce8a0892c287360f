// Two linked divers share a group: the admin invites the friend from the group's page, the
// friend accepts from the logbook's groups tab, starts a discussion and comments in it,
// and the admin mutes, suspends and lifts both, then hands the group to the friend on
// leaving; all by keyboard from the logbook. Divers join by the group's code, typed or as
// a link, and a member's message opens the page with its chat. An invited diver reads the
// page the invitation's banner opens, adds an event's site to the horizon, asks to join
// another group, which its admin grants from the banner, and hears of the group's news.
#include <algorithm>
#include "journey.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "taskwait.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// Each step waits on the one before, and the first that fails ends the helper with false, which
// callers report with j.why(). The tab counts as open once its new-group button shows, which holds
// for a diver with no groups as well as for one with some. A failure at that last step also leaves
// a picture of the screen.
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
    // Waiting first is what allows the next line to use j.shown(key) without a null check: a
    // control that does not appear ends the helper here with false.
    if (!j.waitShown(key)) return false;
    j.shown(key)->forceActiveFocus(Qt::TabFocusReason);
    return j.press(key);
}

// By keyboard: the list takes the focus, the arrows go up to its first row and down to
// the row, which comes into view and is the current one.
bool moveToRow(Journey &j, const QString &row) {
    // The row must exist before the keys start, since the search below gives up after a fixed
    // number of steps and does not wait for rows still loading.
    if (!j.waitShown(row)) return false;
    QQuickItem *list = j.shown(QStringLiteral("logbook-list"));
    if (!list) return false;
    list->forceActiveFocus(Qt::TabFocusReason);
    // The list's current item is a wrapper, and the row itself sits in the wrapper's "item"
    // property, so the name is compared one level down. Either pointer may be null while nothing
    // is current or loaded, and that counts as not being on the row.
    const auto onRow = [&] {
        auto *current = list->property("currentItem").value<QQuickItem *>();
        auto *shown = current ? current->property("item").value<QQuickItem *>() : nullptr;
        return shown && shown->objectName() == row;
    };
    // Starting from the first row means the walk down passes the wanted row wherever the list
    // stood before. With the list at index 5 and the row at index 2, five Ups reach 0 and two
    // Downs reach the row. The limit of 30 ends the loop if the index stops moving.
    for (int step = 0; step < 30 && list->property("currentIndex").toInt() > 0; ++step)
        j.key(Qt::Key_Up);
    // The row is checked before each key, so the walk stops on it without passing it. At most 30
    // Downs are sent, so from index 0 a row beyond index 30 is not reached.
    for (int step = 0; step < 30 && !onRow(); ++step)
        j.key(Qt::Key_Down);
    // The loop may have ended on its limit instead of on the row, so the position is asked once
    // more for the result.
    return onRow();
}

// The group's row made the current one by keyboard, and Return opens it.
bool openGroup(Journey &j, const QString &groupId) {
    // The logbook's groups tab has to be open already, because the row is looked for in the
    // logbook's list. Rows are named after the group's id, so two groups with the same name would
    // still be told apart.
    if (!moveToRow(j, QStringLiteral("group-row-") + groupId)) return false;
    j.key(Qt::Key_Return);
    return j.waitShown(QStringLiteral("group-home-identity"));
}

// A single Escape is sent, so nothing may lie over the page: with a chat or a sheet open, the key
// closes that and the page stays, and the wait then fails.
bool closeGroup(Journey &j) {
    j.key(Qt::Key_Escape);
    return j.waitGone(QStringLiteral("group-home-page"));
}

// The other way to a diver's groups, through the buddies sheet instead of the logbook. The scan
// button stands for the tab being ready, and the join journey presses it next.
bool openBuddiesGroupsTab(Journey &j) {
    if (!j.openMore()) return false;
    if (!j.press(QStringLiteral("more-buddies"))) return false;
    if (!j.waitShown(QStringLiteral("buddies-sheet"))) return false;
    if (!j.press(QStringLiteral("buddies-tab-groups"))) return false;
    return j.waitShown(QStringLiteral("group-scan-qr"));
}

// The pictures are taken at a second, smaller size when asked for.
QSize shotSize() {
    // An unset variable, or one that is not a number, reads as 0, so the large size is the default
    // and just the value 1 picks the small one. The covers journey does not use this: it starts
    // large and resizes its window to take both sizes in one run.
    return qEnvironmentVariableIntValue("PELARVINDE_SHOTS_SMALL") == 1 ? QSize(900, 700) : QSize(1600, 1000);
}

// Takes what follows "/j/" and cuts it at the first question mark: a link ending in "/j/abc?k=1"
// first gives "abc?k=1" and then "abc". A link without "/j/" gives an empty string.
QString tokenOfLink(const QString &link) {
    return link.section(QStringLiteral("/j/"), 1).section(QLatin1Char('?'), 0, 0);
}

// An item of an event card's menu, the menu opened by keyboard.
bool pressEventMenuItem(Journey &j, const QString &eventId, const char *item) {
    // The menu's button and its items carry the event's id in their keys, so with several events
    // on the page the right card's menu opens. The id is appended after arg() has run, which keeps
    // its text out of the placeholder replacement. For the item "delete" the key becomes
    // "group-event-delete-" and the id.
    if (!j.press(QStringLiteral("group-event-menu-") + eventId)) return false;
    const QString key = QStringLiteral("group-event-%1-").arg(QLatin1String(item)) + eventId;
    return j.waitShown(key) && j.press(key);
}

// From a cover's opener, through the source sheet, to the library's picture.
bool pickCoverFromLibrary(Journey &j, const QString &opener, const QString &mediaId) {
    if (!j.press(opener) || !j.waitShown(QStringLiteral("group-cover-source-sheet"))) return false;
    // Return goes to whatever has the focus, so the helper first makes sure that it rests on the
    // logbook's choice. Otherwise the key could pick another source, and the failure would show up
    // later and be harder to place.
    if (j.focusedKey() != u"group-cover-logbook") return false;
    j.key(Qt::Key_Return);
    const QString row = QStringLiteral("group-library-media-") + mediaId;
    if (!j.waitShown(row) || !j.press(row)) return false;
    // Picking a picture closes the library. Waiting for that keeps the caller's next keys from
    // landing in a sheet that is on its way out.
    return j.waitGone(QStringLiteral("group-library-cover-sheet"));
}

// A photo file in the folder; empty when it could not be written.
QString groupJourneyPhoto(const QTemporaryDir &folder, const char *name, Qt::GlobalColor colour) {
    // The file lives as long as the temporary folder does, so the caller has to keep the folder
    // until the picture has been read.
    const QString path = folder.filePath(QString::fromLatin1(name));
    // Water over sand with a few bubbles, so that a shot tells a picture from a fill.
    QImage picture(640, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The gradient runs from 0 to 400 to match the picture's height, with the last quarter, from
    // row 300 down, turning from water to sand.
    QLinearGradient water(0, 0, 0, 400);
    water.setColorAt(0, QColor(colour).lighter(160));
    water.setColorAt(0.75, QColor(colour));
    water.setColorAt(1, QColor(0xD8, 0xC8, 0x98));
    painter.fillRect(picture.rect(), water);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 180), 4));
    // The bubbles rise to the right and grow: the first is centred at 120, 300 with a radius of
    // 10, the sixth at 520, 100 with a radius of 25. All of them stay inside the 640 by 400
    // picture.
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPointF(120 + 80 * i, 300 - 40 * i), 10 + 3 * i, 10 + 3 * i);
    // The painter has to let go of the image before it is saved, so that the drawing is finished
    // and the image is no longer being painted on.
    painter.end();
    return picture.save(path, "JPEG") ? path : QString();
}

} // namespace

// Qt Test runs each private slot as a test. Every slot here makes its own Journey, starts the
// service and creates its own accounts, so none relies on what another left behind and they can
// run alone. A failed check returns from its slot at once, which lets later lines take the earlier
// steps as done.
class GroupsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One long chain on a single group: each part needs the state the part before it left, such as
    // the friend's membership or the lifted mute. The divers take turns in one window, so every
    // change of role is a sign-out and a sign-in, with the group page closed first.
    void inviteAcceptDiscussAndModerate() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString admin = QStringLiteral("groups.admin@example.org");
        const QString friendly = QStringLiteral("groups.friend@example.org");
        // The tokens let the test ask the service as either diver while the other one is signed in
        // to the window. What the screen shows can so be held against what was stored.
        const QString adminToken = j.createAccount(admin);
        const QString friendToken = j.createAccount(friendly);
        QVERIFY2(!adminToken.isEmpty() && !friendToken.isEmpty(), j.why());
        const QString buddy = j.createBuddy(adminToken, QStringLiteral("Friend"));
        // The link is what puts the friend among the people the admin can invite. The invitation
        // sheet is later expected to list exactly this one peer.
        QVERIFY2(j.linkBuddy(adminToken, buddy, friendToken, friendly), j.why());
        QVERIFY2(j.launch(shotSize()), j.why());

        // The admin creates the group from the logbook's groups tab, opens it and invites
        // the friend.
        QVERIFY2(j.signIn(admin), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-groups-empty")), j.why());
        j.shoot(QStringLiteral("groups-tab-empty"));
        // The row that creates a group, current, rings its button alone.
        QVERIFY2(moveToRow(j, QStringLiteral("logbook-groups-new-row")), j.why());
        j.shoot(QStringLiteral("groups-tab-new-current"));
        QQuickItem *ring = j.shown(QStringLiteral("logbook-groups-new-row-ring"));
        QQuickItem *newButton = j.shown(QStringLiteral("group-new"));
        QVERIFY(ring && newButton);
        // The border is an object of its own behind the ring's property, so its width is read in
        // two steps. The check that it is above zero matters: with a line of 0 the two comparisons
        // below would also hold for a ring that draws nothing.
        const qreal line = ring->property("border").value<QObject *>()->property("width").toReal();
        QVERIFY(line > 0);
        // The ring lies just outside the button, one line's width on either side. A button 120
        // wide with a line of 2 needs a ring of 124.
        QCOMPARE(ring->width(), newButton->width() + 2 * line);
        // The point just inside the ring's top left corner has to be the button's own corner. The
        // two items may have different parents, so both points are turned into scene coordinates
        // before they are compared.
        QCOMPARE(ring->mapToScene(QPointF(line, line)), newButton->mapToScene(QPointF()));
        QVERIFY2(pressInList(j, QStringLiteral("group-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("create-group-sheet")), j.why());
        // The sheet opens with the cursor in the name, which is why the next text can be typed
        // without going to a field first.
        QCOMPARE(j.focusedKey(), QStringLiteral("group-name"));
        QVERIFY2(j.accessible(QStringLiteral("group-create")), j.why());
        j.typeText(QStringLiteral("Reef Club"));
        QVERIFY2(j.type(QStringLiteral("group-tagline"), QStringLiteral("Weekly dives")), j.why());
        j.shoot(QStringLiteral("groups-editor-create"));
        // Return is pressed with the focus in the tagline, the last field typed in, and it creates
        // the group from there without a trip to the button.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("create-group-sheet")), j.why());
        j.acknowledgeMilestones();
        // The group was made in the window, so its id is not known yet. It is read back from the
        // service, because the rows and many later calls are addressed by it.
        const QList<GroupCard> mine = testing::await(j.api().listMyGroups(adminToken)).items;
        QCOMPARE(mine.size(), 1);
        const GroupCard group = mine.first();
        // Just a name and a tagline were filled in, so these two values are what the sheet gives a
        // new group when nothing else is chosen: private, and joined by invitation.
        QCOMPARE(group.visibility, QStringLiteral("private"));
        QCOMPARE(group.joinMode, QStringLiteral("invite"));
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-home-identity")).contains(QStringLiteral("Reef Club")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-members")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-member-invite")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-add-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-add-buddy")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-invite-sheet")), j.why());
        // With no one picked there is nobody to send to, so the button has to be off until the
        // peer below is chosen.
        QVERIFY2(!j.shown(QStringLiteral("group-invite-send"))->isEnabled(), j.why());
        const QStringList peers = j.shownKeys(QStringLiteral("group-invite-peer-"));
        QCOMPARE(peers.size(), 1);
        QVERIFY2(j.press(peers.first()), j.why());
        j.shoot(QStringLiteral("groups-invite-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-invite-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-invite-sheet")), j.why());
        // An invited diver counts among the member ids before answering, so the admin and the
        // friend make 2 here although the friend has not accepted yet.
        QVERIFY2(j.waitFor([&] {
                     const QSet<QString> ids = testing::await(j.api().listGroupMemberIds(adminToken, group.id));
                     return ids.size() == 2;
                 }),
                 "the invitation was not sent");
        j.shoot(QStringLiteral("groups-home-admin"));
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The friend accepts from the groups tab, then starts a discussion and comments.
        // The invitation's banner, answered on the tab instead, goes with it.
        QVERIFY2(j.signIn(friendly), j.why());
        j.acknowledgeMilestones();
        // The banner counts just when it names this group. The same test serves for its coming and
        // its going, and another notice that takes its place is not mistaken for the invitation.
        const auto inviteBanner = [&] {
            return j.isShown(QStringLiteral("notice-banner")) &&
                   j.shownText(QStringLiteral("notice-banner")).contains(QStringLiteral("Reef Club"));
        };
        QVERIFY2(j.waitFor(inviteBanner), qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-invite-row-") + group.id), j.why());
        j.shoot(QStringLiteral("groups-tab-invited"));
        QVERIFY2(pressInList(j, QStringLiteral("group-invite-accept-") + group.id), j.why());
        QVERIFY2(j.waitFor([&] { return !inviteBanner(); }), qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        j.shoot(QStringLiteral("groups-tab-answered"));
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-discussions")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discussion-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-post-title"));
        j.typeText(QStringLiteral("Night dive?"));
        QVERIFY2(j.type(QStringLiteral("group-post-body"), QStringLiteral("Who joins on Friday?")), j.why());
        // Labelled above, the text does not say so a second time on its frame.
        QVERIFY(!j.isShown(QStringLiteral("group-post-body-floating-label")));
        j.shoot(QStringLiteral("groups-post-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-post-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-post-sheet")), j.why());
        // The card's own controls share its prefix ("group-post-stats-<id>", ...); the card is the shortest key.
        const auto cardKey = [&] {
            // The list may still be without the post when this runs, and an empty key is then
            // returned. The wait below calls the lambda afresh at each try, so the card is found
            // once it appears.
            QStringList keys = j.shownKeys(QStringLiteral("group-post-"));
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
            return keys.isEmpty() ? QString() : keys.first();
        };
        QVERIFY2(j.waitFor([&] { return j.shownText(cardKey()).contains(QStringLiteral("Night dive?")); }),
                 qPrintable(j.shownKeys(QStringLiteral("group-post-")).join(u' ')));
        // Taken once the card is known to show and kept from here on. The later check for the
        // comment reads this same card, whatever other keys with the prefix have come up
        // meanwhile.
        const QString postKey = cardKey();
        QVERIFY2(j.shownText(postKey).contains(QStringLiteral("Night dive?")), qPrintable(j.shownText(postKey)));
        QVERIFY2(j.press(postKey), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-thread-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-comment-field"));
        // The close button shows beside the title, not at some other row's height.
        QQuickItem *closeButton = j.findIn(QStringLiteral("group-thread-sheet"), QStringLiteral("sheet-close"));
        QQuickItem *threadTitle = j.findIn(QStringLiteral("group-thread-sheet"), QStringLiteral("group-thread-title"));
        QVERIFY(closeButton && threadTitle && closeButton->isVisible());
        // The tops of the two items are compared in scene coordinates and may differ by less than
        // the title's height. For a title 24 high, tops 6 apart pass and tops 40 apart fail.
        QVERIFY2(qAbs(closeButton->mapToScene({0, 0}).y() - threadTitle->mapToScene({0, 0}).y()) < threadTitle->height(),
                 "the close button is not beside the title");
        j.typeText(QStringLiteral("Count me in"));
        j.shoot(QStringLiteral("groups-thread-sheet"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("group-thread-sheet")), j.why());
        // The thread closes once the comment is sent, and the comment is then looked for on the
        // card itself, which has to refresh without the page being reopened.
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
        // The group has two members by now, so the first who is not an admin is the friend. An
        // empty id means no such member was found, and the check below stops there before keys are
        // built from it.
        const QString friendId = [&] {
            for (const GroupMembership &m : testing::await(j.api().listGroupMembers(adminToken, group.id)).items)
                if (!m.isAdmin()) return m.userId;
            return QString();
        }();
        QVERIFY(!friendId.isEmpty());
        QVERIFY2(j.press(QStringLiteral("group-member-mute-") + friendId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-member-muted-") + friendId), j.why());
        // One button with one key does both: its text turns to the opposite action once the friend
        // is muted, and the same key pressed again below lifts the mute.
        QCOMPARE(j.text(QStringLiteral("group-member-mute-") + friendId), l10n::t("groupUnmute"));
        // The card's membership describes the diver who asks, so the mute is read with the
        // friend's token. Asked with the admin's token, the answer would be about the admin.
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
        QVERIFY2(j.type(QStringLiteral("group-event-body"), QStringLiteral("Shore entry at the lighthouse")), j.why());
        QVERIFY2(j.type(QStringLiteral("group-event-place"), QStringLiteral("Dahab")), j.why());
        // Filled in, each field still says what it holds.
        const struct {
            const char *field, *label;
        } filled[] = {{"group-event-title", "groupName"}, {"group-event-body", "groupAbout"},
                      {"group-event-place", "groupPlace"}};
        // Each label has a key made of its field's key and "-floating-label". The event's title is
        // labelled with the same copy as a group's name, which is why the pair reads "groupName".
        for (const auto &[field, label] : filled)
            QCOMPARE(j.shownText(QLatin1String(field) + QStringLiteral("-floating-label")), l10n::t(label));
        // The look-up answers after the place has been typed, so the first suggestion is waited
        // for. Choosing it is what gives the event coordinates as well as text, and the
        // coordinates line confirms that.
        QVERIFY2(j.waitShown(QStringLiteral("group-event-geo-0")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-geo-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-coords")), j.why());
        // Its start by keyboard: the day after the week ahead it opens on, at 18:30.
        const QDate weekAhead = QDateTime::currentDateTime().addSecs(7 * 24 * 3600).date();
        QVERIFY2(j.press(QStringLiteral("group-event-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-when-days")), j.why());
        // The cursor is the day the arrow keys start from. It is checked before any key, because
        // the expected start time further down is counted from this day.
        QVERIFY(j.find(QStringLiteral("group-event-when-day-") + weekAhead.toString(Qt::ISODate))->property("cursor").toBool());
        j.shoot(QStringLiteral("groups-event-when-day"));
        // One step right is one day on, and Return takes the day and moves to the hour. If the
        // picker opens on the 10th, the event is set for the 11th.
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
        // The sheet closing tells what the window did; the service is asked until it has the
        // event, with the count of 1 also ruling out a double save.
        QVERIFY2(j.waitFor([&] { return testing::await(j.api().listGroupEvents(adminToken, group.id)).items.size() == 1; }),
                 "the event was not created");
        const QList<GroupEvent> events = testing::await(j.api().listGroupEvents(adminToken, group.id)).items;
        QCOMPARE(events.first().placeText, QStringLiteral("Dahab"));
        // The latitude is optional, so its presence is tested before it is read. Anything strictly
        // between 28.4 and 28.6 passes, which checks that the place was found without tying the
        // test to exact coordinates.
        QVERIFY(events.first().latitude && qAbs(*events.first().latitude - 28.5) < 0.1);
        // The stored start is turned into local time before the comparison, as 18:30 was typed as
        // a local time. The day is one past the week ahead, for the single step right in the
        // picker.
        QCOMPARE(events.first().startsAt.toLocal().toDateTime(), QDateTime(weekAhead.addDays(1), QTime(18, 30)));
        const QString eventKey = QStringLiteral("group-event-") + events.first().id;
        QVERIFY2(j.waitShown(eventKey), j.why());
        QVERIFY2(pressEventMenuItem(j, events.first().id, "delete"), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-confirm-dialog")), j.why());
        // Escape answers the question with no, and the card has to be there still. The same path
        // is then taken again and confirmed, so both answers are covered on one event.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-confirm-dialog")), j.why());
        QVERIFY2(j.shown(eventKey), j.why());
        QVERIFY2(pressEventMenuItem(j, events.first().id, "delete"), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-confirm-ok")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-confirm-ok")), j.why());
        QVERIFY2(j.waitGone(eventKey), j.why());
        QVERIFY(testing::await(j.api().listGroupEvents(adminToken, group.id)).items.isEmpty());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-members")), j.why());

        // A suspension of seven days ends seven days from now; lifted again, the tag goes.
        QVERIFY2(j.press(QStringLiteral("group-member-suspend-") + friendId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-suspend-dialog")), j.why());
        j.shoot(QStringLiteral("groups-suspend-dialog"));
        // Noted just before the choice is made, so that the length of the suspension can be
        // measured from it. The time spent in the dialog beforehand does not count.
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        QVERIFY2(j.press(QStringLiteral("group-suspend-days-7")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-member-suspended-") + friendId), j.why());
        const GroupCard suspended = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(suspended.isSuspended() && suspended.viewerSuspendedUntil);
        const qint64 ends = suspended.viewerSuspendedUntil->msecs() - asked.toMSecsSinceEpoch();
        // Seven days are 604,800,000 milliseconds, and the end may be up to a minute off either
        // way. That leaves room for the time between the note above and the service's own
        // reckoning. The measured value is printed if the check fails.
        QVERIFY2(qAbs(ends - 7LL * 24 * 3600 * 1000) < 60'000, qPrintable(QString::number(ends)));
        QVERIFY2(j.press(QStringLiteral("group-member-unsuspend-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-member-suspended-") + friendId), j.why());
        QVERIFY(!testing::await(j.api().getGroup(friendToken, group.id)).isSuspended());
        // Until a picked day: the picker opens a week on and ends the day at 23:59.
        QVERIFY2(j.press(QStringLiteral("group-member-suspend-") + friendId), j.why());
        QVERIFY2(j.press(QStringLiteral("group-suspend-date")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-suspend-date-days")), j.why());
        const QDate suspendFrom = QDateTime::currentDateTime().addSecs(7 * 24 * 3600).date();
        // As with the event's picker, the starting day is checked before the arrow is pressed,
        // since the expected end is counted from it.
        QVERIFY(j.find(QStringLiteral("group-suspend-date-day-") + suspendFrom.toString(Qt::ISODate))->property("cursor").toBool());
        j.shoot(QStringLiteral("groups-suspend-date"));
        // Down moves a whole row, which is seven days, so the picked day lies two weeks from
        // today: one for where the picker opens and one for the key. No time is asked for; Return
        // on the day is enough to suspend.
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-member-suspended-") + friendId), j.why());
        const GroupCard untilDay = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(untilDay.isSuspended() && untilDay.viewerSuspendedUntil);
        // Compared in local time, as the day ends by the diver's clock. With the cursor first on
        // the 10th, the suspension has to run to the 17th at 23:59.
        QCOMPARE(untilDay.viewerSuspendedUntil->toLocal().toDateTime(), QDateTime(suspendFrom.addDays(7), QTime(23, 59)));
        QVERIFY2(j.press(QStringLiteral("group-member-unsuspend-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-member-suspended-") + friendId), j.why());

        // The only admin leaves: the page offers the hand-over, which makes the friend
        // admin before the admin is gone.
        QVERIFY2(j.press(QStringLiteral("group-leave")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-last-admin-dialog")), j.why());
        // Deleting the group has to be on offer too, though the test takes the other way and hands
        // it over.
        QVERIFY2(j.shown(QStringLiteral("group-last-admin-delete")), j.why());
        j.shoot(QStringLiteral("groups-last-admin-dialog"));
        QVERIFY2(j.press(QStringLiteral("group-transfer-admin")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-transfer-pick")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-transfer-to-") + friendId), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-home-page")), j.why());
        // Asked with the friend's token, because the card then tells the friend's own role. A
        // count of 1 shows that the former admin has left and did not stay on as a plain member.
        const GroupCard handed = testing::await(j.api().getGroup(friendToken, group.id));
        QVERIFY(handed.membership && handed.membership->isAdmin());
        // The expected number is written as a qint64 because QCOMPARE wants both sides to be of
        // one type.
        QCOMPARE(handed.membersCount, qint64(1));
    }

    // An admin shows the group's join code; a diver with no tie to anyone types it into
    // the buddies sheet's groups tab and lands on the group's page as a member, and the
    // tab then lists the group. Another takes a join link opened from outside and lands
    // there too. A member's message written in the group opens the page with the chat
    // over it. All by keyboard; at the small size when the shots ask for it.
    void joinByCodeAndOpenTheMemberChat() {
        // Four accounts play the admin, a member who is already in, a diver who types the code and
        // one who follows a link. The group and the first membership are made through the service,
        // so that the keyboard steps start at the part this journey is about.
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString admin = QStringLiteral("joins.admin@example.org");
        const QString member = QStringLiteral("joins.member@example.org");
        const QString newcomer = QStringLiteral("joins.newcomer@example.org");
        const QString linked = QStringLiteral("joins.linked@example.org");
        const QString adminToken = j.createAccount(admin);
        const QString memberToken = j.createAccount(member);
        const QString newcomerToken = j.createAccount(newcomer);
        const QString linkedToken = j.createAccount(linked);
        QVERIFY2(!adminToken.isEmpty() && !memberToken.isEmpty() && !newcomerToken.isEmpty() && !linkedToken.isEmpty(),
                 j.why());
        const QString card = j.createBuddy(adminToken, QStringLiteral("Mara"));
        QVERIFY2(j.linkBuddy(adminToken, card, memberToken, member), j.why());
        const GroupCard group = testing::await(j.api().createGroup(adminToken, QStringLiteral("invite"), {},
                                                                   QStringLiteral("Walcheren Reef"),
                                                                   QStringLiteral("Shore dives"),
                                                                   QStringLiteral("private")));
        QString memberId;
        // The member's user id is needed for the invitation, and the admin's accepted buddy link
        // carries it as the peer. Creating the account gave a token and not an id.
        for (const BuddyLinkItem &link : testing::await(j.api().listBuddyLinks(adminToken)))
            if (link.status == u"accepted") memberId = link.peerUserId;
        (void)testing::await(j.api().inviteGroupMember(adminToken, group.id, memberId));
        (void)testing::await(j.api().acceptGroupInvite(memberToken, group.id));
        QVERIFY2(j.launch(shotSize()), j.why());

        // The admin's page shows the code, which the admin copies to hand it out.
        QVERIFY2(j.signIn(admin), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(openGroup(j, group.id), j.why());
        j.shoot(QStringLiteral("groups-home-admin-header"));
        QVERIFY2(j.press(QStringLiteral("group-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-url")), j.why());
        QCOMPARE(j.text(QStringLiteral("join-qr-title")),
                 l10n::t("groupQrInviteTitle", {{QStringLiteral("group"), QStringLiteral("Walcheren Reef")}}));
        // The link is read from the sheet and typed in later by the newcomer, so the text a diver
        // sees is the text that gets tested. Copying is pressed as well, but the journey does not
        // depend on the clipboard.
        const QString link = j.text(QStringLiteral("join-qr-url"));
        QVERIFY2(link.contains(QStringLiteral("/j/")), qPrintable(link));
        QVERIFY2(j.press(QStringLiteral("join-qr-copy")), j.why());
        j.shoot(QStringLiteral("groups-join-code"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The newcomer types it into the buddies sheet's groups tab and lands on the page.
        QVERIFY2(j.signIn(newcomer), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openBuddiesGroupsTab(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("groups-tab-empty")), j.why());
        QCOMPARE(j.shownText(QStringLiteral("groups-tab-empty")), l10n::t("groupEmpty"));
        j.shoot(QStringLiteral("buddies-groups-empty"));
        QVERIFY2(j.press(QStringLiteral("group-scan-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-scan-code-field")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("buddy-scan-code-field"));
        // The whole link is typed, not just its last part, so the field has to cope with what an
        // admin would hand out. Return joins at once and leads to the page.
        j.typeText(link);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-home-identity")).contains(QStringLiteral("Walcheren Reef")), j.why());
        // The leave button shows that the page treats the newcomer as a member, and the missing
        // code button shows that it does not treat them as an admin. The service is then asked for
        // the same two facts.
        QVERIFY2(j.waitShown(QStringLiteral("group-leave")), j.why());
        QVERIFY2(!j.isShown(QStringLiteral("group-qr")), j.why());
        const GroupCard joined = testing::await(j.api().getGroup(newcomerToken, group.id));
        QVERIFY(joined.isActive() && !joined.isAdmin());
        j.shoot(QStringLiteral("groups-home-joined"));
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-row-") + group.id), j.why());
        QVERIFY2(!j.isShown(QStringLiteral("groups-tab-empty")), j.why());
        j.shoot(QStringLiteral("buddies-groups-tab"));
        // The group opens from the tab by keyboard, and the tab is back once it closes.
        j.find(QStringLiteral("group-row-") + group.id)->forceActiveFocus(Qt::TabFocusReason);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-row-") + group.id), j.why());
        // Focus goes back to the row the group opened from, where Escape closes the sheet.
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("group-row-") + group.id; }), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // A join link opened from outside asks first, then opens the group's page.
        const JoinMint minted =
            testing::await(j.api().mintJoin(adminToken, {}, {}, group.id, QStringLiteral("group"), {}));
        QVERIFY2(j.signIn(linked), j.why());
        j.acknowledgeMilestones();
        // Just the token is taken from the minted link and set behind the app's own address, so
        // the host the service put in its link plays no part. The link is handed over as the
        // platform would do it, with the diver signed in.
        j.platform.appLinks.deliver(QUrl(QStringLiteral("https://pelarvinde.app/j/") + tokenOfLink(minted.url)));
        QVERIFY2(j.press(QStringLiteral("join-link-accept")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY(testing::await(j.api().getGroup(linkedToken, group.id)).isActive());
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The member writes to the admin from the group; the admin's notice opens the
        // group's page with that chat over it.
        QString linkId;
        // This is the link as the member's side lists it, needed to address the chat. The member's
        // accepted link is the one with the admin, and the message below carries it together with
        // the group's id.
        for (const BuddyLinkItem &l : testing::await(j.api().listBuddyLinks(memberToken)))
            if (l.status == u"accepted") linkId = l.id;
        (void)testing::await(j.api().sendChatMessage(memberToken, QStringLiteral("Shore dive on Sunday?"), group.id, linkId));
        QVERIFY2(j.signIn(admin), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.waitShown(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.press(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        // The chat can be open before its messages have loaded, so the journey waits for at least
        // one to show before the picture is taken.
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("chat-msg-")).isEmpty(); }), j.why());
        j.shoot(QStringLiteral("groups-member-chat"));
        // The first Escape is for the chat alone. The group's page must still be there afterwards,
        // and closeGroup then sends the second.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.isShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY2(closeGroup(j), j.why());
    }

    // The admin gives the group a cover from the library, an event a cover and a post a
    // photo from this computer, opens an event's menu by keyboard and edits the event with
    // a tap on its card; the member then sees the pictures. In both window sizes.
    void coversEventsAndPhotos() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString admin = QStringLiteral("covers.admin@example.org");
        const QString member = QStringLiteral("covers.member@example.org");
        const QString adminToken = j.createAccount(admin);
        const QString memberToken = j.createAccount(member);
        QVERIFY2(!adminToken.isEmpty() && !memberToken.isEmpty(), j.why());
        const QString buddy = j.createBuddy(adminToken, QStringLiteral("Member"));
        QVERIFY2(j.linkBuddy(adminToken, buddy, memberToken, member), j.why());
        // The folder is removed with its files when this object goes, so it is held for the whole
        // slot: the third picture is read from it much later, when the post is saved.
        QTemporaryDir folder;
        const QString reef = groupJourneyPhoto(folder, "reef.jpg", Qt::darkCyan);
        const QString wreck = groupJourneyPhoto(folder, "wreck.jpg", Qt::darkYellow);
        const QString night = groupJourneyPhoto(folder, "night.jpg", Qt::darkBlue);
        QVERIFY(!reef.isEmpty() && !wreck.isEmpty() && !night.isEmpty());
        // Gives the id of the stored picture, or an empty one if the file cannot be opened. The
        // file is sent as the admin, which is why it turns up in the admin's library.
        const auto upload = [&](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return QString();
            return testing::await(j.api().uploadLibraryMedia(adminToken, file.readAll(), QStringLiteral("image/jpeg"),
                                                             QFileInfo(path).fileName()))
                .id;
        };
        // The order matters: the reef goes up before the wreck, and the library lists the newest
        // first, so the wreck is on top when it opens. The night picture is left out here, because
        // it is to come from the computer later on.
        const QString reefId = upload(reef);
        const QString wreckId = upload(wreck);
        QVERIFY(!reefId.isEmpty() && !wreckId.isEmpty());
        const GroupCard group = testing::await(j.api().createGroup(adminToken, QStringLiteral("invite"), {},
                                                                   QStringLiteral("Reef Club"),
                                                                   QStringLiteral("Weekly dives"),
                                                                   QStringLiteral("private")));
        QString memberId;
        // No check of the status is needed, since the admin has a single link in this journey and
        // it was made just above.
        for (const BuddyLinkItem &link : testing::await(j.api().listBuddyLinks(adminToken)))
            memberId = link.peerUserId;
        (void)testing::await(j.api().inviteGroupMember(adminToken, group.id, memberId));
        (void)testing::await(j.api().acceptGroupInvite(memberToken, group.id));
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(admin), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(openGroup(j, group.id), j.why());

        // The group's cover, from the library.
        QVERIFY2(j.shown(QStringLiteral("group-home-mark")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-cover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-cover-source-sheet")), j.why());
        j.shoot(QStringLiteral("groups-cover-source"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-cover-source-sheet")), j.why());
        // The button is looked up anew at each try and has to be there and enabled before it is
        // pressed again. The source sheet being gone does not by itself say that its opener is
        // ready.
        QVERIFY2(j.waitFor([&] { return j.shown(QStringLiteral("group-cover")) &&
                                        j.shown(QStringLiteral("group-cover"))->isEnabled(); }), j.why());
        QVERIFY2(j.press(QStringLiteral("group-cover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-cover-source-sheet")), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-library-media-") + reefId), j.why());
        QVERIFY2(j.shown(QStringLiteral("group-library-media-") + wreckId), j.why());
        j.shoot(QStringLiteral("groups-cover-library"));
        // Newest first: the wreck, then the reef, by the arrow keys.
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("group-library-media-") + wreckId; }),
                 qPrintable(j.focusedKey()));
        j.key(Qt::Key_Down);
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("group-library-media-") + reefId; }),
                 qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-home-cover-picture")), j.why());
        // The reef was the second picture, reached by one step down. Its id on the stored group
        // shows that the keyboard's choice was saved, and not simply the first picture in the
        // list.
        QCOMPARE(testing::await(j.api().getGroup(adminToken, group.id)).coverMediaId, reefId);
        QVERIFY2(!j.shown(QStringLiteral("group-home-mark")), j.why());
        j.shoot(QStringLiteral("groups-home-cover-admin"));

        // An event with a cover from the library.
        QVERIFY2(j.press(QStringLiteral("group-home-tab-events")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-sheet")), j.why());
        j.typeText(QStringLiteral("Wreck dive"));
        QVERIFY2(pickCoverFromLibrary(j, QStringLiteral("group-event-photo"), wreckId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-photo-preview-") + wreckId), j.why());
        QVERIFY2(!j.isShown(QStringLiteral("group-event-gps")), "the position button shows without a location service");
        j.shoot(QStringLiteral("groups-event-sheet-cover"));
        QVERIFY2(j.press(QStringLiteral("group-event-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-event-sheet")), j.why());
        QString eventId;
        // Waits until the one event also has the wreck as its cover, and just then notes the
        // event's id. The keys for its card, menu and pictures below are built from that id.
        QVERIFY2(j.waitFor([&] {
                     const QList<GroupEvent> events = testing::await(j.api().listGroupEvents(adminToken, group.id)).items;
                     if (events.size() != 1 || events.first().coverMediaId != wreckId) return false;
                     eventId = events.first().id;
                     return true;
                 }),
                 "the event did not get its cover");
        QVERIFY2(j.waitShown(QStringLiteral("group-event-cover-") + eventId + QStringLiteral("-picture")), j.why());

        // Its menu by keyboard, closed by Escape; then a tap on the card edits the event.
        QVERIFY2(j.press(QStringLiteral("group-event-menu-") + eventId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-delete-") + eventId), j.why());
        // This event was saved with a title and a cover and no place, so there is no site that
        // could go on the horizon.
        QVERIFY2(!j.isShown(QStringLiteral("group-event-horizon-") + eventId), "an event without a site offers the horizon");
        j.shoot(QStringLiteral("groups-event-menu"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-event-delete-") + eventId), j.why());
        QVERIFY2(j.shown(QStringLiteral("group-home-page")), "Escape closed more than the menu");
        // The one step here that is a click and not a key: the card's body opens the event for
        // editing, apart from the menu tried before it.
        QVERIFY2(j.click(QStringLiteral("group-event-") + eventId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-sheet")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-event-sheet")).contains(l10n::t("groupEditEvent")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-photo-preview-") + wreckId), j.why());
        QVERIFY2(j.retype(QStringLiteral("group-event-title"), QStringLiteral("Wreck at dawn")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-event-sheet")), j.why());
        // Only the title was changed in the sheet, so the cover has to survive the save. Both are
        // checked in one look at the event, together with there still being one.
        QVERIFY2(j.waitFor([&] {
                     const QList<GroupEvent> events = testing::await(j.api().listGroupEvents(adminToken, group.id)).items;
                     return events.size() == 1 && events.first().title == u"Wreck at dawn" &&
                            events.first().coverMediaId == wreckId;
                 }),
                 "the edit was not stored, or it lost the cover");

        // A discussion with a photo from this computer.
        QVERIFY2(j.press(QStringLiteral("group-home-tab-discussions")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discussion-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-sheet")), j.why());
        j.typeText(QStringLiteral("Night dive"));
        QVERIFY2(j.type(QStringLiteral("group-post-body"), QStringLiteral("Lights on at eight.")), j.why());
        // The answer the file dialog will give has to be in place before the button that opens it
        // is pressed.
        j.platform.fileDialogs.nextOpen << QStringList{night};
        QVERIFY2(j.press(QStringLiteral("group-post-photo")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-cover-device")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-cover-device")), j.why());
        // The picture has no media id until it is uploaded, so its preview's key ends in "device".
        // Once the post is stored, the same preview goes by the id, as the edit further down
        // shows.
        QVERIFY2(j.waitShown(QStringLiteral("group-post-photo-preview-device")), j.why());
        j.shoot(QStringLiteral("groups-post-sheet-photo"));
        QVERIFY2(j.press(QStringLiteral("group-post-save")), j.why());
        // The photo goes up before the post; a loaded machine takes its time over both.
        QVERIFY2(j.waitGone(QStringLiteral("group-post-sheet"), 90'000), j.why());
        QString postId, photoId;
        // The post counts as done when it is the one discussion and has a cover. Its optional
        // cover id is tested before it is read, and both ids are kept for the pictures and the
        // edit below.
        QVERIFY2(j.waitFor([&] {
                     const QList<GroupPost> posts =
                         testing::await(j.api().listGroupPosts(adminToken, group.id, QStringLiteral("discussion"))).items;
                     if (posts.size() != 1 || !posts.first().coverMediaId) return false;
                     postId = posts.first().id;
                     photoId = *posts.first().coverMediaId;
                     return true;
                 }),
                 "the post did not get its photo");
        // The photo from the computer must have become a picture of its own, not one of the two
        // already in the library.
        QVERIFY(photoId != reefId && photoId != wreckId);
        QVERIFY2(j.waitShown(QStringLiteral("group-post-cover-") + postId + QStringLiteral("-picture")), j.why());
        j.shoot(QStringLiteral("groups-home-photos-admin"));
        // The launch size is kept so that the window can go back to it after the small pictures,
        // and the rest of the journey runs at the size it began with.
        const QSize launched = j.window()->size();
        j.window()->resize(QSize(900, 700));
        // A short pause gives the layout time to follow the new size before the picture is taken.
        j.wait(400);
        j.shoot(QStringLiteral("groups-home-photos-admin-small"));
        QVERIFY2(j.press(QStringLiteral("group-post-edit-") + postId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-photo-preview-") + photoId), j.why());
        j.shoot(QStringLiteral("groups-post-sheet-small"));
        QVERIFY2(j.press(QStringLiteral("group-post-photo")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-cover-source-sheet")), j.why());
        j.shoot(QStringLiteral("groups-cover-source-small"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("group-library-media-") + reefId), j.why());
        j.shoot(QStringLiteral("groups-cover-library-small"));
        // The library is left without a choice, so the post keeps its photo and the sheet under it
        // is back in front.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-library-cover-sheet")), j.why());
        // Any control whose key starts with "group-post" will do, since what matters is that the
        // focus is in the post's sheet again. The next Escape is meant for that sheet.
        QVERIFY2(j.waitFor([&] { return j.focusedKey().startsWith(QLatin1String("group-post")); }),
                 qPrintable(j.focusedKey()));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-post-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-events")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-event-edit-") + eventId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-photo-preview-") + wreckId), j.why());
        j.shoot(QStringLiteral("groups-event-sheet-small"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("group-event-sheet")), j.why());
        j.window()->resize(launched);
        j.wait(200);

        // The groups tab shows the cover.
        QVERIFY2(closeGroup(j), j.why());
        // The key ends in the picture's id, so this shows that the row has the cover chosen above
        // and not just some picture.
        QVERIFY2(j.waitShown(QStringLiteral("group-cover-crop-") + reefId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-row-photo-") + group.id), j.why());
        j.shoot(QStringLiteral("groups-tab-cover"));
        QVERIFY2(j.signOut(), j.why());

        // The member sees the pictures, and may not change the cover.
        QVERIFY2(j.signIn(member), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(openGroup(j, group.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-home-cover-picture")), j.why());
        QVERIFY2(!j.isShown(QStringLiteral("group-cover")), "a member may change the cover");
        QVERIFY2(j.press(QStringLiteral("group-home-tab-discussions")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-cover-") + postId + QStringLiteral("-picture")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-events")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-cover-") + eventId + QStringLiteral("-picture")), j.why());
        // The event has no site, so a plain member has nothing to do in its menu and the button is
        // missing. The event with a site in invitedReadsJoinsAndHearsTheNews does give a member
        // the menu.
        QVERIFY2(!j.isShown(QStringLiteral("group-event-menu-") + eventId), "a member sees the admin's menu");
        j.shoot(QStringLiteral("groups-home-cover-member"));
        j.window()->resize(QSize(900, 700));
        j.wait(400);
        j.shoot(QStringLiteral("groups-home-cover-member-small"));
    }

    // A diver finds a public group from the groups tab's discover link, searches it by
    // name and joins; an open group takes them at once, one that asks for approval holds
    // a request. All by keyboard.
    void discoverAndJoin() {
        // Both groups belong to an owner who does not sign in to the window; they are made through
        // the service before the launch. One takes members at once and the other on request, and
        // the two halves of this journey differ in that alone.
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString owner = QStringLiteral("groups.owner@example.org");
        const QString diver = QStringLiteral("groups.diver@example.org");
        const QString ownerToken = j.createAccount(owner);
        const QString diverToken = j.createAccount(diver);
        QVERIFY2(!ownerToken.isEmpty() && !diverToken.isEmpty(), j.why());
        // Both names begin with the same word, and "wreck" occurs in this group and not in the
        // other. The search below can therefore tell them apart, and it is typed in small letters
        // against a capital in the name.
        const GroupCard open = testing::await(j.api().createGroup(ownerToken, QStringLiteral("open"), {},
                                                                  QStringLiteral("Walcheren Wreck Divers"),
                                                                  QStringLiteral("Wrecks"), QStringLiteral("public")));
        const GroupCard asking = testing::await(j.api().createGroup(ownerToken, QStringLiteral("request"), {},
                                                                    QStringLiteral("Walcheren Night Owls"),
                                                                    QString(), QStringLiteral("public")));
        QVERIFY2(j.launch(shotSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(pressInList(j, QStringLiteral("group-discover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("discover-groups-sheet")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("group-discover-q"));
        QVERIFY2(j.waitShown(QStringLiteral("group-discover-") + open.id), j.why());
        j.typeText(QStringLiteral("wreck"));
        j.key(Qt::Key_Return);
        // The list showed before the search was typed, so the other group going away is the sign
        // that the filter has been applied.
        QVERIFY2(j.waitGone(QStringLiteral("group-discover-") + asking.id), j.why());
        QCOMPARE(j.text(QStringLiteral("group-discover-join-") + open.id), l10n::t("groupJoin"));
        j.shoot(QStringLiteral("groups-discover-sheet"));
        QVERIFY2(j.press(QStringLiteral("group-discover-join-") + open.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("discover-groups-sheet")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-row-") + open.id), j.why());
        QVERIFY(testing::await(j.api().getGroup(diverToken, open.id)).isActive());

        // The sheet is opened a second time with its search empty again, so the group the earlier
        // search had hidden can be found without typing.
        QVERIFY2(pressInList(j, QStringLiteral("group-discover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-discover-join-") + asking.id), j.why());
        QCOMPARE(j.text(QStringLiteral("group-discover-join-") + asking.id), l10n::t("groupRequest"));
        // The group joined above is still listed, but now with a button that opens it instead of
        // one that joins.
        QVERIFY2(j.shown(QStringLiteral("group-discover-open-") + open.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discover-join-") + asking.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("discover-groups-sheet")), j.why());
        // A request leaves the diver waiting, not active. The status is optional, and value_or
        // turns a missing one into an empty string, which then fails the comparison plainly.
        QCOMPARE(testing::await(j.api().getGroup(diverToken, asking.id)).viewerStatus.value_or(QString()), QStringLiteral("requested"));
    }

    // Three sign-ins follow one another, guest, keeper and guest again, and each begins with a
    // notice raised by what went before: the invitation, the request to join and the news. The
    // group, its first post and its event exist before the launch, so the guest has something to
    // read while still undecided.
    void invitedReadsJoinsAndHearsTheNews() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString keeper = QStringLiteral("groups.keeper@example.org");
        const QString guest = QStringLiteral("groups.guest@example.org");
        const QString keeperToken = j.createAccount(keeper);
        const QString guestToken = j.createAccount(guest);
        QVERIFY2(!keeperToken.isEmpty() && !guestToken.isEmpty(), j.why());
        const QString card = j.createBuddy(keeperToken, QStringLiteral("Guest"));
        QVERIFY2(j.linkBuddy(keeperToken, card, guestToken, guest), j.why());
        // The keeper has a single accepted link, made on the line above, and its peer is the
        // guest. The invitation below needs this user id.
        const QString guestId = testing::await(j.api().listBuddyLinks(keeperToken, QStringLiteral("accepted"))).first().peerUserId;
        HttpPelarvindeApi &api = j.api();
        const GroupCard club = testing::await(api.createGroup(keeperToken, QStringLiteral("invite"), {},
                                                              QStringLiteral("Reef Club"), QString(), QStringLiteral("private")));
        const GroupPost news = testing::await(api.createGroupPost(keeperToken, QStringLiteral("Bring a lamp."), club.id,
                                                                  QStringLiteral("news"), std::nullopt,
                                                                  QStringLiteral("Night season")));
        // The event is given coordinates and a place name but no site. It starts 432,000,000
        // milliseconds from now, which is five days, so it is still to come when the guest reads
        // the page.
        const GroupEvent pier = testing::await(api.createGroupEvent(
            keeperToken, QString(), club.id, 12.0861, -68.2821, QStringLiteral("Salt Pier"),
            Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 5 * 86'400'000LL), QStringLiteral("Pier dive")));
        // The service has matched the position to a dive site by itself. This is checked at once,
        // because the menu's horizon item and the search for the site on the guest's horizon both
        // rest on it.
        QCOMPARE(pier.siteId.value_or(QString()), QStringLiteral("cat-salt-pier"));
        (void)testing::await(api.inviteGroupMember(keeperToken, club.id, guestId));
        const GroupCard owls = testing::await(api.createGroup(keeperToken, QStringLiteral("request"), {},
                                                              QStringLiteral("Night Owls"), QString(), QStringLiteral("public")));
        QVERIFY2(j.launch(shotSize()), j.why());

        // The guest's banner says who invites to which group, and opens the page, which
        // reads the group's events and news before the guest has answered.
        QVERIFY2(j.signIn(guest), j.why());
        j.acknowledgeMilestones();
        // The notice's body has to be exactly the group's name, and the banner has to be showing.
        // Waiting for both keeps the later presses from acting on some other notice.
        QVERIFY2(j.waitFor([&] { return j.isShown(QStringLiteral("notice-banner")) && j.text(QStringLiteral("notice-body")) == u"Reef Club"; }),
                 qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        const QString invitation = j.text(QStringLiteral("notice-title"));
        // The title starts with the part of the keeper's address before the at sign. With its
        // space that is 14 characters, so a length above 20 asks for at least seven more, enough
        // to show that a sentence follows the name.
        QVERIFY2(invitation.startsWith(QStringLiteral("groups.keeper ")) && invitation.size() > 20, qPrintable(invitation));
        j.shoot(QStringLiteral("groups-invite-notice"));
        QVERIFY2(j.press(QStringLiteral("notice-open-group")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-invite-banner")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-event-") + pier.id), j.why());
        // An undecided guest could get the page but be refused its lists, so the error line must
        // be missing as well. The same is checked again after the news tab has loaded.
        QVERIFY2(!j.isShown(QStringLiteral("group-lists-error")), j.why());
        j.shoot(QStringLiteral("groups-invited-events"));
        QVERIFY2(j.press(QStringLiteral("group-home-tab-news")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-") + news.id), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-post-") + news.id).contains(QStringLiteral("Night season")), j.why());
        QVERIFY2(!j.isShown(QStringLiteral("group-lists-error")), j.why());

        // Accepted, the guest puts the event's dive site on the horizon from its menu.
        QVERIFY2(j.press(QStringLiteral("group-invite-accept")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-invite-banner")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-events")), j.why());
        // The guest is now a plain member and still gets this menu, as the event has a site that
        // can go on the horizon.
        QVERIFY2(j.waitShown(QStringLiteral("group-event-menu-") + pier.id), j.why());
        QVERIFY2(pressEventMenuItem(j, pier.id, "horizon"), j.why());
        // The horizon is read with the guest's token, as it belongs to the diver who chose the
        // item. It is asked repeatedly, because the window gives no sign that the site has been
        // stored.
        QVERIFY2(j.waitFor([&] {
                     for (const HorizonSiteView &site : testing::await(api.getHorizon(guestToken)).sites)
                         if (site.siteId == u"cat-salt-pier") return true;
                     return false;
                 }),
                 "the event's site did not reach the horizon");
        QVERIFY2(closeGroup(j), j.why());

        // The guest asks to join the other group.
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(pressInList(j, QStringLiteral("group-discover")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-discover-join-") + owls.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-discover-join-") + owls.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("discover-groups-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The keeper grants the request from the banner it raised.
        QVERIFY2(j.signIn(keeper), j.why());
        j.acknowledgeMilestones();
        // The notice about a request has an accept button, which the journey waits for together
        // with the name of the group asked for. The keeper runs both groups, so the name matters.
        QVERIFY2(j.waitFor([&] { return j.isShown(QStringLiteral("notice-accept")) && j.text(QStringLiteral("notice-body")) == u"Night Owls"; }),
                 qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        QVERIFY2(j.text(QStringLiteral("notice-title")).startsWith(QStringLiteral("groups.guest ")), j.why());
        j.shoot(QStringLiteral("groups-join-request-notice"));
        QVERIFY2(j.press(QStringLiteral("notice-accept")), j.why());
        // The guest's own view of the group has to turn active, which shows that the banner's
        // button really granted the request. Its button going away is a second, separate check on
        // the window.
        QVERIFY2(j.waitFor([&] { return testing::await(api.getGroup(guestToken, owls.id)).isActive(); }), j.why());
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("notice-accept")); }), j.why());

        // The keeper posts news in the first group.
        QVERIFY2(openGroupsTab(j), j.why());
        QVERIFY2(openGroup(j, club.id), j.why());
        QVERIFY2(j.press(QStringLiteral("group-home-tab-news")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-news-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-post-sheet")), j.why());
        QVERIFY2(j.type(QStringLiteral("group-post-title"), QStringLiteral("Boat is full")), j.why());
        QVERIFY2(j.type(QStringLiteral("group-post-body"), QStringLiteral("The dinghy leaves at eight.")), j.why());
        QVERIFY2(j.press(QStringLiteral("group-post-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("group-post-sheet")), j.why());
        QVERIFY2(closeGroup(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The guest hears of it on the banner, which opens the group's page.
        QVERIFY2(j.signIn(guest), j.why());
        j.acknowledgeMilestones();
        // For news the body is the post's title and the group's name stands in the title line, the
        // other way about from the invitation. The post made before the launch has another title,
        // so it cannot satisfy this.
        QVERIFY2(j.waitFor([&] { return j.isShown(QStringLiteral("notice-banner")) && j.text(QStringLiteral("notice-body")) == u"Boat is full"; }),
                 qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        QVERIFY2(j.text(QStringLiteral("notice-title")).contains(QStringLiteral("Reef Club")), j.why());
        j.shoot(QStringLiteral("groups-news-notice"));
        QVERIFY2(j.press(QStringLiteral("notice-open-group")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("group-home-identity")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("group-home-identity")).contains(QStringLiteral("Reef Club")), j.why());
        QVERIFY2(closeGroup(j), j.why());
    }
};

// Puts the class in the test registry, so that the runner finds it. The moc file is included below
// because a class with Q_OBJECT is defined here in a source file and not in a header.
PELARVINDE_TEST(GroupsJourney)
#include "tst_groups.moc"
