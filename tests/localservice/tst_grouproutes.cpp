// Groups through the real client against the local service: invitations only to linked
// buddies, the last administrator kept, muted members reading only, reactions taken back,
// private groups hidden, and requests that do not make sense refused without harm.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "storeddata.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace testing;

namespace {

// Group rules are played through by several accounts against one running service, mostly on the
// same private group. refusalOf makes a refusal something to check: it runs the call and hands
// back the ApiException, or nullopt if the call went through, so QVERIFY on it demands a refusal
// and QVERIFY with a leading ! demands success. Other exception types pass through it. The slots
// depend on their order: the friend joins in the first one, and later ones count on that
// membership and on the posts, roles and ids left behind.
template <typename F> std::optional<ApiException> refusalOf(F &&call) {
    try {
        call();
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

// Three accounts carry the story: the admin who creates the group, a friend linked as a buddy, and
// a stranger with no tie to either. A slot that takes the friend out or changes a role puts it
// back before it ends, because the next ones expect one admin and one plain member.
class GroupRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_admin = signUp(m_svc, QStringLiteral("groups.admin@example.org"));
        m_friend = signUp(m_svc, QStringLiteral("groups.friend@example.org"));
        m_stranger = signUp(m_svc, QStringLiteral("groups.stranger@example.org"));
        QVERIFY(!m_admin.isEmpty() && !m_friend.isEmpty() && !m_stranger.isEmpty());
        (void)await(m_api->inviteBuddy(m_admin, QStringLiteral("groups.friend@example.org"), std::nullopt));
        // The account is new, so the admin's invitation is the one link to accept.
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_friend)))
            await(m_api->acceptBuddyLink(m_friend, link.id));
        // Signing up yields a token but no user id, so the friend's id is read from the admin's
        // side of the link. The loop keeps the last one, which is right while there is a single
        // link.
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_admin)))
            m_friendId = link.peerUserId;
        // An account the admin has no link with.
        m_strangerId = QStringLiteral("0b6f3c1e-8a55-4d8e-9a51-3c5ad1e0f001");
        QVERIFY(!m_friendId.isEmpty());
        const GroupCard created = await(m_api->createGroup(m_admin, QStringLiteral("invite"), {},
                                                           QStringLiteral("Reef Club"), QStringLiteral("Weekly"),
                                                           QStringLiteral("private")));
        m_group = created.id;
        // The membership is optional and must be there before the admin's own id is read from it.
        QVERIFY(!m_group.isEmpty() && created.membership);
        m_adminId = created.membership->userId;
    }

    // Only a linked buddy can be invited; the invitee then sees the group and joins it.
    void invitationsGoToLinkedBuddiesOnly() {
        // m_strangerId is a fixed id set in initTestCase, not the id of the m_stranger account.
        const auto notLinked = refusalOf([&] { (void)await(m_api->inviteGroupMember(m_admin, m_group, m_strangerId)); });
        QVERIFY(notLinked);
        // The status and the code are what a program can act on; the message below is the
        // localized text shown to the user.
        QCOMPARE(notLinked->statusCode, 403);
        QCOMPARE(notLinked->code, QStringLiteral("group_invite_not_linked"));
        QCOMPARE(notLinked->message, l10n::t("groupInviteLinkedOnly"));
        // A private group stays hidden from who has no part in it.
        QVERIFY(refusalOf([&] { (void)await(m_api->getGroup(m_stranger, m_group)); }));
        (void)await(m_api->inviteGroupMember(m_admin, m_group, m_friendId));
        // An open invitation already counts: the friend has not accepted yet and still cannot be
        // invited a second time.
        const auto twice = refusalOf([&] { (void)await(m_api->inviteGroupMember(m_admin, m_group, m_friendId)); });
        QVERIFY(twice);
        QCOMPARE(twice->code, QStringLiteral("group_already_member"));
        QCOMPARE(await(m_api->getGroup(m_friend, m_group)).viewerStatus, QStringLiteral("invited"));
        // The notice must name this group; an invitation to another one would not do.
        bool inviteNotice = false;
        for (const AppNotification &n : await(m_api->listNotifications(m_friend, true)))
            inviteNotice = inviteNotice || (n.kind == u"group_invite" && n.groupId() == m_group);
        QVERIFY(inviteNotice);
        const GroupCard joined = await(m_api->acceptGroupInvite(m_friend, m_group));
        QVERIFY(joined.isActive());
        // The admin and the friend. Later slots rely on these two as the group's active members.
        QCOMPARE(joined.membersCount, 2);
    }

    // A message written in a group both belong to tells its notice the group; one naming
    // a group they do not share tells none.
    void aGroupChatNoticeNamesItsGroup() {
        QString linkId;
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_friend)))
            if (link.status == u"accepted") linkId = link.id;
        QVERIFY(!linkId.isEmpty());
        // Three outcomes are kept apart: a group id, a chat notice without a group, and no chat
        // notice at all. The first chat notice found decides, so this relies on the list giving
        // the newest one first.
        const auto noticeGroup = [&] {
            for (const AppNotification &n : await(m_api->listNotifications(m_admin, true)))
                if (n.kind == u"chat") return n.groupId().value_or(QStringLiteral("(none)"));
            return QStringLiteral("(no notice)");
        };
        (void)await(m_api->sendChatMessage(m_friend, QStringLiteral("Friday?"), m_group, linkId));
        QCOMPARE(noticeGroup(), m_group);
        // The group is public, yet neither the friend nor the admin belongs to it, and that is
        // what counts here.
        const QString elsewhere = await(m_api->createGroup(m_stranger, QStringLiteral("open"), {},
                                                           QStringLiteral("Elsewhere"), QString(),
                                                           QStringLiteral("public")))
                                      .id;
        (void)await(m_api->sendChatMessage(m_friend, QStringLiteral("Saturday?"), elsewhere, linkId));
        // Not the text for a missing notice: the message did arrive, only without the group.
        QCOMPARE(noticeGroup(), QStringLiteral("(none)"));
    }

    // The last active administrator can neither step down nor leave; with a second one, both can.
    void theLastAdminStays() {
        const QString adminId = m_adminId;
        // The admin tries to step down by changing their own role, which is refused while no other
        // active admin is there.
        const auto demote = refusalOf(
            [&] { (void)await(m_api->setGroupMemberRole(m_admin, m_group, QStringLiteral("member"), adminId)); });
        QVERIFY(demote);
        QCOMPARE(demote->code, QStringLiteral("group_last_admin"));
        // Leaving is the second way to lose the last admin and gives the same code as stepping
        // down.
        const auto leave = refusalOf([&] { await(m_api->leaveGroup(m_admin, m_group)); });
        QVERIFY(leave);
        QCOMPARE(leave->code, QStringLiteral("group_last_admin"));
        QCOMPARE(leave->message, l10n::t("errGroupLastAdmin"));
        (void)await(m_api->setGroupMemberRole(m_admin, m_group, QStringLiteral("admin"), m_friendId));
        (void)await(m_api->setGroupMemberRole(m_friend, m_group, QStringLiteral("member"), m_friendId));
        // The friend was made admin and then gave the role up again, which is allowed while the
        // other admin remains. That leaves the friend a plain member, as the slots below need.
        const auto members = await(m_api->listGroupMembers(m_admin, m_group)).items;
        // Still two, so the refused attempt to leave did not take the admin out.
        QCOMPARE(members.size(), 2);
        QVERIFY(members.first().isAdmin());
    }

    // A muted member reads but neither posts, comments nor reacts; unmuted, all again.
    void mutedMembersOnlyRead() {
        // Written before the mute, so the friend has a post to try a comment and a reaction on.
        const GroupPost post = await(m_api->createGroupPost(m_admin, QStringLiteral("Body"), m_group,
                                                            QStringLiteral("discussion"), std::nullopt,
                                                            QStringLiteral("Title")));
        const GroupMembership muted = await(
            m_api->moderateGroupMember(m_admin, QStringLiteral("mute"), m_group, std::nullopt, m_friendId));
        QVERIFY(muted.muted);
        // The friend's own view of the group has to show the mute too, not just the answer given
        // to the admin.
        QVERIFY(await(m_api->getGroup(m_friend, m_group)).membership->muted);
        // The three lambdas have different types, so std::function gives them one type to loop
        // over. They do nothing when listed here; each runs inside refusalOf in the loop body.
        for (const auto &write : std::initializer_list<std::function<void()>>{
                 [&] { (void)await(m_api->createGroupComment(m_friend, QStringLiteral("hi"), m_group, post.id)); },
                 [&] { (void)await(m_api->reactGroupPost(m_friend, m_group, QStringLiteral("thumb"), post.id)); },
                 [&] {
                     (void)await(m_api->createGroupPost(m_friend, QStringLiteral("b"), m_group,
                                                        QStringLiteral("discussion"), std::nullopt,
                                                        QStringLiteral("t")));
                 }}) {
            const auto refused = refusalOf(write);
            // Must come before the code is read, since an accepted write gives no exception to
            // look into.
            QVERIFY(refused);
            QCOMPARE(refused->code, QStringLiteral("group_member_muted"));
        }
        // Reading still works, and the single post is the admin's: the refused attempt to post
        // left nothing behind.
        QCOMPARE(await(m_api->listGroupPosts(m_friend, m_group, QStringLiteral("discussion"))).items.size(), 1);
        (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("unmute"), m_group, std::nullopt, m_friendId));
        const GroupPost liked = await(m_api->reactGroupPost(m_friend, m_group, QStringLiteral("thumb"), post.id));
        QCOMPARE(liked.reactions.value(QStringLiteral("thumb")), 1);
        QCOMPARE(liked.viewerReaction, QStringLiteral("thumb"));
        // No kind at all means taking the reaction back. The count falls to 0 and the viewer's own
        // reaction is unset.
        const GroupPost taken = await(m_api->reactGroupPost(m_friend, m_group, std::nullopt, post.id));
        QCOMPARE(taken.reactions.value(QStringLiteral("thumb")), 0);
        QVERIFY(!taken.viewerReaction);
        // An admin is never moderated; a suspension must end in the future.
        const QString adminId = m_adminId;
        // The friend is a plain member here and aims at the admin, so the caller has no moderating
        // role either.
        QCOMPARE(refusalOf([&] {
                     (void)await(m_api->moderateGroupMember(m_friend, QStringLiteral("mute"), m_group, std::nullopt,
                                                            adminId));
                 })->statusCode,
                 403);
        // The end lies 60000 ms, one minute, back. The friend is not suspended by this, and the
        // next slot has the friend posting again.
        const auto past = refusalOf([&] {
            (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("suspend"), m_group,
                                                   Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() - 60000),
                                                   m_friendId));
        });
        QVERIFY(past);
        QCOMPARE(past->code, QStringLiteral("group_suspend_past"));
    }

    // A locked discussion takes no comments; the lock is the admin's.
    void lockedThreadsTakeNoComments() {
        // The friend writes this post, so the refused lock below shows that being the author is
        // not enough.
        const GroupPost post = await(m_api->createGroupPost(m_friend, QStringLiteral("Body"), m_group,
                                                            QStringLiteral("discussion"), std::nullopt,
                                                            QStringLiteral("Lock me")));
        // Only the lock is set in the changes; title and body are left alone.
        GroupPostChanges lock;
        lock.locked = true;
        QVERIFY(refusalOf([&] { (void)await(m_api->patchGroupPost(m_friend, m_group, post.id, lock)); }));
        QVERIFY(await(m_api->patchGroupPost(m_admin, m_group, post.id, lock)).locked);
        // The lock holds for the author of the discussion as well.
        const auto refused =
            refusalOf([&] { (void)await(m_api->createGroupComment(m_friend, QStringLiteral("x"), m_group, post.id)); });
        QVERIFY(refused);
        QCOMPARE(refused->message, l10n::t("errGroupPostLocked"));
    }

    // A suspension with an end and one without both keep the member from writing until
    // lifted; a block takes the member out and keeps them out until unblocked.
    void suspensionsAndBlocksHold() {
        const GroupPost post = await(m_api->createGroupPost(m_admin, QStringLiteral("Body"), m_group,
                                                            QStringLiteral("discussion"), std::nullopt,
                                                            QStringLiteral("Suspended?")));
        // A day has 86,400,000 ms, so this is three days ahead.
        const Instant end = Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 3 * 86'400'000LL);
        // The empty second entry stands for a suspension without an end.
        const std::optional<Instant> ends[] = {end, std::nullopt};
        for (const std::optional<Instant> &until : ends) {
            const GroupMembership suspended =
                await(m_api->moderateGroupMember(m_admin, QStringLiteral("suspend"), m_group, until, m_friendId));
            QVERIFY(suspended.suspended);
            const GroupCard seen = await(m_api->getGroup(m_friend, m_group));
            QVERIFY(seen.isSuspended());
            // An end is shown exactly when one was given: the open suspension must not come back
            // with an invented date.
            QCOMPARE(seen.viewerSuspendedUntil.has_value(), until.has_value());
            // Compared in whole seconds, so a fraction lost on the way does not matter: 5999 ms
            // and 5000 ms both count as 5.
            if (until) QCOMPARE(seen.viewerSuspendedUntil->msecs() / 1000, until->msecs() / 1000);
            QVERIFY(refusalOf(
                [&] { (void)await(m_api->createGroupComment(m_friend, QStringLiteral("hi"), m_group, post.id)); }));
            (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("unsuspend"), m_group, std::nullopt,
                                                   m_friendId));
            // Lifted in each round, so the second suspension starts from a normal member and the
            // comment after the loop can go through.
            QVERIFY(!await(m_api->getGroup(m_friend, m_group)).isSuspended());
        }
        (void)await(m_api->createGroupComment(m_friend, QStringLiteral("back"), m_group, post.id));

        (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("block"), m_group, std::nullopt, m_friendId));
        // The block moves the friend to a list of its own, which the admin can read.
        const QList<GroupMembership> blocked = await(m_api->listGroupBlocked(m_admin, m_group));
        QCOMPARE(blocked.size(), 1);
        QCOMPARE(blocked.first().userId, m_friendId);
        // The group is private, so a blocked diver is shown no more of it than a stranger.
        QVERIFY(refusalOf([&] { (void)await(m_api->getGroup(m_friend, m_group)); }));
        // The buddy link was enough for the first invitation; a block stands above it.
        const auto reinvite = refusalOf([&] { (void)await(m_api->inviteGroupMember(m_admin, m_group, m_friendId)); });
        QVERIFY(reinvite);
        QCOMPARE(reinvite->statusCode, 403);
        (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("unblock"), m_group, std::nullopt, m_friendId));
        // Lifting the block does not bring the membership back. The friend has to be invited and
        // accept again, which also restores the two members the later slots count on.
        QVERIFY(await(m_api->listGroupBlocked(m_admin, m_group)).isEmpty());
        (void)await(m_api->inviteGroupMember(m_admin, m_group, m_friendId));
        (void)await(m_api->acceptGroupInvite(m_friend, m_group));
    }

    // A cover is a clean picture of the caller's own, set by who may change the group, post
    // or event; the group's members see it, a stranger to a private group does not, and a
    // deleted picture covers nothing.
    void coversAreOwnCleanPictures() {
        const QString hero = QStringLiteral("hero");
        // One picture belongs to the admin and one to the friend, so that ownership and the right
        // to change the target can be tested apart.
        const QString mine = await(m_api->uploadLibraryMedia(m_admin, pngBytes(16, 10, Qt::blue), QStringLiteral("image/png"),
                                                             QStringLiteral("reef.png"))).id;
        const QString friends = await(m_api->uploadLibraryMedia(m_friend, pngBytes(16, 10, Qt::red),
                                                                QStringLiteral("image/png"), QStringLiteral("f.png"))).id;
        // Gives the refusal or nothing, so a leading ! in the checks below means the cover was
        // accepted.
        const auto attach = [&](const QString &token, const QString &entityId, const char *type, const QString &media) {
            return refusalOf([&] { await(m_api->attachMedia(token, entityId, QString::fromLatin1(type), media, hero)); });
        };
        QVERIFY(!attach(m_admin, m_group, "group", mine));
        QCOMPARE(await(m_api->getGroup(m_friend, m_group)).coverMediaId, mine);
        // Asked of the service itself: the client keeps what it read, whoever asks.
        const auto content = [&](const QString &token, const QString &media) {
            // The status is enough here: it tells whether this account may read the picture at
            // all.
            return rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/media/") + media +
                                          QStringLiteral("/content?variant=card")),
                              {}, bearer(token))
                .status;
        };
        QCOMPARE(content(m_friend, mine), 200);
        // The answer is 404 rather than 403, which does not tell the stranger that the picture
        // exists.
        QCOMPARE(content(m_stranger, mine), 404);
        // Not an admin, and not the friend's own picture: both refused, the cover stays.
        QVERIFY(attach(m_friend, m_group, "group", friends));
        QVERIFY(attach(m_friend, m_group, "group", mine));
        // The two refused attempts must not have replaced or cleared the cover.
        QCOMPARE(await(m_api->getGroup(m_admin, m_group)).coverMediaId, mine);

        // A picture whose bytes have not arrived is not clean; nor is another role a cover.
        const RawAnswer intent = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/intents")),
                                            R"({"content_type":"image/jpeg","byte_size":100})", bearer(m_admin));
        QCOMPARE(intent.status, 201);
        // The intent only announces a type and a size. The test sends no bytes for it, so the
        // picture stays unfinished while its id is already known.
        const QString pending = QJsonDocument::fromJson(intent.body).object().value(QStringLiteral("id")).toString();
        QVERIFY(!pending.isEmpty());
        const auto unclean = attach(m_admin, m_group, "group", pending);
        QVERIFY(unclean);
        // Admin, group and picture are the ones that worked before; the role alone is different.
        QVERIFY(refusalOf([&] { await(m_api->attachMedia(m_admin, m_group, QStringLiteral("group"), mine,
                                                         QStringLiteral("gallery"))); }));

        // The friend's own post and an admin's event take covers from who may change them.
        const GroupPost post = await(m_api->createGroupPost(m_friend, QStringLiteral("Body"), m_group,
                                                            QStringLiteral("discussion"), std::nullopt,
                                                            QStringLiteral("With a photo")));
        // The friend is no admin but wrote the post, and so may set its cover.
        QVERIFY(!attach(m_friend, post.id, "group_post", friends));
        const GroupEvent event = await(m_api->createGroupEvent(m_admin, QString(), m_group, std::nullopt, std::nullopt,
                                                               QString(), Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 86'400'000LL),
                                                               QStringLiteral("Night dive")));
        // The picture is the friend's own, but the event is the admin's: owning the picture does
        // not give a right to the event.
        QVERIFY(attach(m_friend, event.id, "group_event", friends));
        QVERIFY(!attach(m_admin, event.id, "group_event", mine));
        // The stranger has neither a place in the private group nor this picture.
        QVERIFY(attach(m_stranger, post.id, "group_post", mine));
        const QList<GroupPost> posts = await(m_api->listGroupPosts(m_admin, m_group, QStringLiteral("discussion"))).items;
        // Looked up by id because earlier slots left other discussions in the group.
        const auto withPhoto = std::find_if(posts.cbegin(), posts.cend(), [&](const GroupPost &p) { return p.id == post.id; });
        QVERIFY(withPhoto != posts.cend());
        QCOMPARE(withPhoto->coverMediaId, friends);
        // The admin does not own this picture and can read it because it covers a post of the
        // group; the stranger outside still cannot.
        QCOMPARE(content(m_admin, friends), 200);
        QCOMPARE(content(m_stranger, friends), 404);
        // Taking the first item works because this is the group's only event at this point.
        QCOMPARE(await(m_api->listGroupEvents(m_friend, m_group)).items.first().coverMediaId, mine);

        // Taken off by who may change it, and only while it is the cover.
        const auto detach = [&](const QString &token, const QString &media) {
            return refusalOf([&] { await(m_api->detachMedia(token, event.id, QStringLiteral("group_event"), media)); });
        };
        // Refused for the friend, so the picture is still on the event when the admin takes it off
        // in the next line.
        QVERIFY(detach(m_friend, mine));
        QVERIFY(!detach(m_admin, mine));
        QVERIFY(!await(m_api->listGroupEvents(m_friend, m_group)).items.first().coverMediaId);
        // The same call that worked a moment ago: with the cover gone there is nothing left to
        // take off, and that is an error rather than a silent success.
        QVERIFY(detach(m_admin, mine));

        await(m_api->deleteMedia(m_admin, mine));
        // The group's cover was still this picture; taking it off the event had not touched that.
        // Deleting the picture is what clears it.
        QVERIFY(!await(m_api->getGroup(m_friend, m_group)).coverMediaId);
        // Removed so that later slots do not find this event in the group's list.
        await(m_api->deleteGroupEvent(m_admin, event.id, m_group));
    }

    // A cover is set by a change of the group and through the picture's route, back and
    // forth, and taken off either way: each time the group names the one picture that is
    // linked as its cover. An event made with a cover has it linked as well.
    void aCoverSetEitherWayIsLinkedOnce() {
        const QString a = await(m_api->uploadLibraryMedia(m_admin, pngBytes(12, 8, Qt::cyan), QStringLiteral("image/png"),
                                                          QStringLiteral("a.png"))).id;
        const QString b = await(m_api->uploadLibraryMedia(m_admin, pngBytes(12, 8, Qt::magenta),
                                                          QStringLiteral("image/png"), QStringLiteral("b.png"))).id;
        const QString groupUrl = m_svc.baseUrl() + QStringLiteral("/groups/") + m_group;
        // An empty media id is sent as a JSON null, which asks for the cover to be removed.
        // Leaving the field out would not say that.
        const auto patch = [&](const QString &media) {
            const QJsonValue cover = media.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(media);
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("cover_media_id"), cover}}).toJson();
            return rawRequest("PATCH", QUrl(groupUrl), body, bearer(m_admin)).status;
        };
        // The service keeps its database to itself while it runs.
        const auto linked = [&](const char *type, const QString &entity) {
            // The same port is used again because the client and groupUrl were built with the old
            // address.
            const quint16 port = m_svc.port();
            m_svc.stop();
            // Runs on leaving the lambda, whichever way. It is declared before data, so data is
            // destroyed first and the database is closed by the time the service starts again.
            const auto restart = qScopeGuard([&] { QVERIFY(m_svc.start(port)); });
            StoredData data(m_svc.dataDir());
            // All cover links of the entity are read, so an old link left beside the new one would
            // show as a second value.
            return data.column(QStringLiteral("SELECT media_id FROM media_links WHERE entity_type = ? AND entity_id = ?"
                                              " AND role = 'hero' ORDER BY media_id"),
                               {QString::fromLatin1(type), entity});
        };
        // In order the cover is a, b, a again, none, b and none. The two ways take turns, so each
        // has to replace or clear what the other one set.
        const struct {
            const char *how;
            QString media;
        } steps[] = {{"patch", a}, {"route", b}, {"patch", a}, {"patch", QString()}, {"route", b}, {"detach", b}};
        for (const auto &step : steps) {
            const QString how = QString::fromLatin1(step.how);
            if (how == u"patch")
                QCOMPARE(patch(step.media), 200);
            else if (how == u"route")
                await(m_api->attachMedia(m_admin, m_group, QStringLiteral("group"), step.media, QStringLiteral("hero")));
            else
                await(m_api->detachMedia(m_admin, m_group, QStringLiteral("group"), step.media));
            // After a detach nothing is left, though the step names the picture taken off. An
            // emptying patch already carries an empty media id.
            const QString cover = how == u"detach" ? QString() : step.media;
            QCOMPARE(await(m_api->getGroup(m_admin, m_group)).coverMediaId.value_or(QString()), cover);
            // The stored links must agree with what the group reports. If the second step left the
            // first picture linked, this would give both a and b instead of b alone.
            QCOMPARE(linked("group", m_group), cover.isEmpty() ? QVariantList() : QVariantList{cover});
        }
        // The cover is part of the event from the start, with no separate attach request.
        const QJsonObject eventBody{{QStringLiteral("title"), QStringLiteral("Drift")},
                                    {QStringLiteral("starts_at"), QStringLiteral("2031-05-01T09:00:00Z")},
                                    {QStringLiteral("cover_media_id"), a}};
        const RawAnswer made = rawRequest("POST", QUrl(groupUrl + QStringLiteral("/events")),
                                          QJsonDocument(eventBody).toJson(), bearer(m_admin));
        QCOMPARE(made.status, 201);
        const QString event = QJsonDocument::fromJson(made.body).object().value(QStringLiteral("id")).toString();
        // The steps above left the group without a cover, and this link is stored under the
        // event's own type and id.
        QCOMPARE(linked("group_event", event), QVariantList{a});
        await(m_api->deleteGroupEvent(m_admin, event, m_group));
    }

    // Nonsense is refused with a 4xx and the service goes on answering.
    void badRequestsAreRefused() {
        const QString base = m_svc.baseUrl() + QStringLiteral("/groups");
        // The admin sends these, so a refusal is about the content and not about rights. They
        // cover a body that is not JSON, values of a wrong type, words outside the known sets, a
        // link that is no web address, and ids of a picture, member or post that do not exist.
        const struct {
            QByteArray method;
            QString path;
            QByteArray body;
        } cases[] = {
            {"POST", QString(), "not json"},
            {"POST", QString(), R"({"name": 7})"},
            {"POST", QString(), R"({"name": "x", "visibility": "secret"})"},
            {"PATCH", QStringLiteral("/") + m_group, R"({"cover_media_id": "nope"})"},
            {"PATCH", QStringLiteral("/") + m_group, R"({"modules": [{"id": "chess"}]})"},
            {"POST", QStringLiteral("/") + m_group + QStringLiteral("/members/x/role"), R"({"role": "king"})"},
            {"POST", QStringLiteral("/") + m_group + QStringLiteral("/events"), R"({"title": "t", "starts_at": 3})"},
            {"POST", QStringLiteral("/") + m_group + QStringLiteral("/posts"), "{\"title\": \"t\", \"link_url\": \"ftp://x\"}"},
            {"PUT", QStringLiteral("/") + m_group + QStringLiteral("/posts/none/reactions"), R"({"kind": null})"},
        };
        // A real picture of the admin's own, so the attach requests below can fail only over what
        // they want to attach it to.
        const QString library = await(m_api->uploadLibraryMedia(m_admin, pngBytes(16, 10, Qt::green),
                                                                QStringLiteral("image/png"), QStringLiteral("g.png"))).id;
        const QString attach = m_svc.baseUrl() + QStringLiteral("/media/") + library + QStringLiteral("/attach");
        // In turn: an unknown group, an unknown post, an id that is a number, and no id at all.
        for (const QByteArray &body : {QByteArray(R"({"entity_type":"group","entity_id":"nope","role":"hero"})"),
                                       QByteArray(R"({"entity_type":"group_post","entity_id":"nope","role":"hero"})"),
                                       QByteArray(R"({"entity_type":"group_event","entity_id":7,"role":"hero"})"),
                                       QByteArray(R"({"entity_type":"group","role":"hero"})")}) {
            const RawAnswer a = rawRequest("POST", QUrl(attach), body, bearer(m_admin));
            // The exact code is left open, but a 5xx would mean the service tripped over the
            // input. The body is printed to show which case it was.
            QVERIFY2(a.status >= 400 && a.status < 500, body.constData());
        }
        for (const auto &c : cases) {
            const RawAnswer a = rawRequest(c.method, QUrl(base + c.path), c.body, bearer(m_admin));
            QVERIFY2(a.status >= 400 && a.status < 500, qPrintable(c.path + QStringLiteral(" ") + QString::number(a.status)));
        }
        // The group still answers and has kept its name, so the refused requests changed nothing
        // here.
        QCOMPARE(await(m_api->getGroup(m_admin, m_group)).name, QStringLiteral("Reef Club"));
    }

    // The invited and any diver on a public group read the events, news, discussions and
    // their comments the page asks for; a stranger to a private group reads nothing. The
    // invitation's notice says who invites, in the invitee's language, and names the group.
    void invitedAndPublicReadersSeeTheLists() {
        // A fourth account is needed because the friend is a member by now; this one stays at the
        // invited stage.
        const QString invitee = signUp(m_svc, QStringLiteral("groups.invitee@example.org"));
        QVERIFY(!invitee.isEmpty());
        await(m_api->inviteBuddy(m_admin, QStringLiteral("groups.invitee@example.org"), std::nullopt));
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(invitee)))
            if (link.status == u"pending") (void)await(m_api->acceptBuddyLink(invitee, link.id));
        QString inviteeId;
        // The admin has two accepted links by now, so the right one is picked by display name,
        // which here is the part of the address before the @.
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_admin, QStringLiteral("accepted"))))
            if (link.peerDisplayName == u"groups.invitee") inviteeId = link.peerUserId;
        QVERIFY(!inviteeId.isEmpty());
        const GroupCard open = await(m_api->createGroup(m_admin, QStringLiteral("request"), {},
                                                        QStringLiteral("Open Water"), QString(), QStringLiteral("public")));
        // The private and the public group get the same content, so the readers below can be
        // checked alike.
        for (const QString &group : {m_group, open.id}) {
            const GroupPost thread = await(m_api->createGroupPost(m_admin, QStringLiteral("Who comes?"), group,
                                                                  QStringLiteral("discussion"), std::nullopt,
                                                                  QStringLiteral("Sunday")));
            (void)await(m_api->createGroupComment(m_admin, QStringLiteral("Me"), group, thread.id));
            (void)await(m_api->createGroupPost(m_admin, QStringLiteral("Read this"), group, QStringLiteral("news"),
                                               std::nullopt, QStringLiteral("Season opens")));
            (void)await(m_api->createGroupEvent(m_admin, QString(), group, std::nullopt, std::nullopt, QString(),
                                                Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 86'400'000LL),
                                                QStringLiteral("Wreck day")));
        }
        (void)await(m_api->inviteGroupMember(m_admin, m_group, inviteeId));
        QCOMPARE(await(m_api->getGroup(invitee, m_group)).viewerStatus, QStringLiteral("invited"));
        // Each pair is a reader and a group: the invitee before accepting, then the stranger and
        // the invitee on a public group neither has joined.
        const QList<std::pair<QString, QString>> readers{{invitee, m_group}, {m_stranger, open.id}, {invitee, open.id}};
        for (const auto &[token, group] : readers) {
            QVERIFY(!await(m_api->listGroupEvents(token, group)).items.isEmpty());
            QVERIFY(!await(m_api->listGroupPosts(token, group, QStringLiteral("news"))).items.isEmpty());
            const QList<GroupPost> threads = await(m_api->listGroupPosts(token, group, QStringLiteral("discussion"))).items;
            QVERIFY(!threads.isEmpty());
            // Relies on the newest discussion being listed first: the one just written has a
            // comment, while the post with a photo from an earlier slot has none.
            QVERIFY(!await(m_api->listGroupComments(token, group, threads.first().id)).items.isEmpty());
        }
        // The same stranger who could read the public group gets nothing from the private one.
        QVERIFY(refusalOf([&] { (void)await(m_api->listGroupEvents(m_stranger, m_group)); }));
        QVERIFY(refusalOf([&] { (void)await(m_api->listGroupPosts(m_stranger, m_group, QStringLiteral("news"))); }));
        // Writing stays the members'.
        QVERIFY(refusalOf([&] {
            (void)await(m_api->createGroupPost(invitee, QStringLiteral("b"), m_group, QStringLiteral("discussion"),
                                               std::nullopt, QStringLiteral("t")));
        }));
        // Title and body of each invitation go into one list, so a second notice would make it
        // four entries long and fail the comparison.
        QStringList invitation;
        for (const AppNotification &n : await(m_api->listNotifications(invitee, true)))
            if (n.kind == u"group_invite") invitation << n.title << n.body;
        QCOMPARE(invitation, QStringList({QStringLiteral("groups.admin invites you to a group"),
                                          QStringLiteral("Reef Club")}));
        // Kept for membersHearOfNewsDiscussionsAndEvents. The invitation is deliberately left
        // unanswered until then.
        m_invitee = invitee;
        m_inviteeId = inviteeId;
    }

    // A join request asks every active administrator, each in its language; the first
    // answer settles it for all of them.
    void aJoinRequestReachesEveryAdminAndIsSettledOnce() {
        // The friend picks English here while the admin has picked nothing; both are expected to
        // get the English text.
        ProfileChanges english;
        english.locale = QStringLiteral("en");
        (void)await(m_api->patchProfile(m_friend, english));
        // Passing the friend's id invites them as the group is created, which is why the
        // invitation can be accepted right away.
        const GroupCard club = await(m_api->createGroup(m_admin, QStringLiteral("request"), {m_friendId},
                                                        QStringLiteral("Night Owls"), QString(), QStringLiteral("public")));
        m_requestGroup = club.id;
        (void)await(m_api->acceptGroupInvite(m_friend, club.id));
        (void)await(m_api->setGroupMemberRole(m_admin, club.id, QStringLiteral("admin"), m_friendId));
        // The group works by request, so joining leaves the stranger waiting and not active.
        QCOMPARE(await(m_api->joinGroup(m_stranger, club.id)).viewerStatus, QStringLiteral("requested"));
        // Flattens the join requests of this one group into title, body and asking member, so a
        // single comparison checks both the text and the number of notices.
        const auto request = [&](const QString &token) {
            QStringList out;
            for (const AppNotification &n : await(m_api->listNotifications(token, true)))
                if (n.kind == u"group_join_request" && n.groupId() == club.id)
                    out << n.title << n.body << n.memberUserId().value_or(QString());
            return out;
        };
        // The waiting membership already carries the account's real id, which m_strangerId does
        // not hold.
        const QString strangerId = await(m_api->getGroup(m_stranger, club.id)).membership->userId;
        QCOMPARE(request(m_admin), QStringList({QStringLiteral("groups.stranger asks to join your group"),
                                                QStringLiteral("Night Owls"), strangerId}));
        QCOMPARE(request(m_friend), QStringList({QStringLiteral("groups.stranger asks to join your group"),
                                                 QStringLiteral("Night Owls"), strangerId}));
        // The one who asks is not told about their own request.
        QVERIFY(request(m_stranger).isEmpty());
        (void)await(m_api->acceptGroupRequest(m_friend, club.id, strangerId));
        // The friend gave the answer, yet the request is gone from the admin's list too, so it
        // cannot be answered twice from there.
        QVERIFY(request(m_admin).isEmpty());
        QVERIFY(request(m_friend).isEmpty());
        QVERIFY(await(m_api->getGroup(m_stranger, club.id)).isActive());
    }

    // News, a discussion and an event tell every other active member, in its language (English
    // for an account that chose none).
    void membersHearOfNewsDiscussionsAndEvents() {
        // The group comes from the slot before. If that one stopped early, this fails here instead
        // of going on with an empty id.
        QVERIFY(!m_requestGroup.isEmpty());
        // The service lists the newest notice first; prepending turns that round into the order in
        // which things were written. Invitations and join requests from the slot before are
        // filtered out.
        const auto heard = [&](const QString &token) {
            QStringList out;
            for (const AppNotification &n : await(m_api->listNotifications(token, true)))
                if (n.groupId() == m_requestGroup && n.kind != u"group_join_request" && n.kind != u"group_invite")
                    out.prepend(n.kind + QStringLiteral(": ") + n.title + QStringLiteral(" / ") + n.body);
            return out;
        };
        (void)await(m_api->createGroupPost(m_admin, QStringLiteral("b"), m_requestGroup, QStringLiteral("news"),
                                           std::nullopt, QStringLiteral("Boat is full")));
        (void)await(m_api->createGroupPost(m_stranger, QStringLiteral("b"), m_requestGroup,
                                           QStringLiteral("discussion"), std::nullopt, QStringLiteral("Lamps?")));
        (void)await(m_api->createGroupEvent(m_friend, QString(), m_requestGroup, std::nullopt, std::nullopt, QString(),
                                            Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 86'400'000LL),
                                            QStringLiteral("Full moon")));
        // Three things were written by three members, so each hears of two: the admin wrote the
        // news and gets the discussion and the event.
        QCOMPARE(heard(m_admin), QStringList({QStringLiteral("group_discussion: New discussion in Night Owls / Lamps?"),
                                              QStringLiteral("group_event: New event in Night Owls / Full moon")}));
        // The friend made the event, so that one is missing here.
        QCOMPARE(heard(m_friend), QStringList({QStringLiteral("group_news: News in Night Owls / Boat is full"),
                                               QStringLiteral("group_discussion: New discussion in Night Owls / Lamps?")}));
        // The stranger became an active member in the slot before and is told like the others,
        // except about their own discussion.
        QCOMPARE(heard(m_stranger), QStringList({QStringLiteral("group_news: News in Night Owls / Boat is full"),
                                                 QStringLiteral("group_event: New event in Night Owls / Full moon")}));
        // An invited diver is not a member yet and hears nothing.
        QVERIFY(!m_invitee.isEmpty());
        // This account is still only invited to the first group, so nothing but the invitations
        // may show up.
        for (const AppNotification &n : await(m_api->listNotifications(m_invitee, true)))
            QVERIFY(n.kind == u"group_invite" || n.kind == u"buddy_invite");
    }

    // A reaction is one of the three the posts show.
    void reactionsAreTheThreeKinds() {
        const GroupPost post = await(m_api->createGroupPost(m_admin, QStringLiteral("b"), m_group,
                                                            QStringLiteral("discussion"), std::nullopt,
                                                            QStringLiteral("React")));
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/groups/") + m_group + QStringLiteral("/posts/") + post.id +
                       QStringLiteral("/reactions"));
        // An unknown word, an empty one, a known kind in capitals and markup: the kinds must match
        // exactly, letter case included.
        for (const QByteArray &body : {QByteArray(R"({"kind":"laugh"})"), QByteArray(R"({"kind":""})"),
                                      QByteArray(R"({"kind":"HEART"})"), QByteArray(R"({"kind":"<b>x</b>"})")})
            QCOMPARE(rawRequest("PUT", url, body, bearer(m_friend)).status, 422);
        // The friend reacts three times in a row, and each time the kind just sent has to stand at
        // 1.
        for (const char *kind : {"heart", "thumb", "wow"})
            QCOMPARE(await(m_api->reactGroupPost(m_friend, m_group, QString::fromLatin1(kind), post.id))
                         .reactions.value(QString::fromLatin1(kind)),
                     1);
        // After heart, thumb and wow one kind is left, so a new reaction replaces the one before
        // instead of adding to it. The first item is the post written above.
        QCOMPARE(await(m_api->listGroupPosts(m_admin, m_group, QStringLiteral("discussion"))).items.first().reactions.entries.size(),
                 1);
    }

    // A group of more than one page lists all its members, its administrators first.
    void aLargeGroupListsEveryMember() {
        const quint16 port = m_svc.port();
        // The service keeps the database to itself while it runs, so it is stopped before the rows
        // are written. The inner block closes the database again before the restart.
        m_svc.stop();
        {
            StoredData data(m_svc.dataDir());
            for (int i = 0; i < 61; ++i) {
                // The number is padded to twelve digits to keep the shape of a UUID: 60 becomes
                // 00000000-0000-4000-8000-000000000060.
                const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
                QVERIFY(data.exec(QStringLiteral("INSERT INTO users (id, email, display_name, created_at)"
                                                 " VALUES (?, ?, ?, 0)"),
                                  {id, QStringLiteral("crowd%1@example.org").arg(i), QStringLiteral("Crowd %1").arg(i)}));
                // The last of the 61 is made an admin and has the latest time, 1060. It can come
                // near the top only if the role counts before the time of joining.
                QVERIFY(data.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, role, status, muted,"
                                                 " created_at) VALUES (?, ?, ?, 'active', 0, ?)"),
                                  {m_group, id, i == 60 ? QStringLiteral("admin") : QStringLiteral("member"), 1000 + i}));
            }
        }
        QVERIFY(m_svc.start(port));
        const GroupMemberListPage all = await(m_api->listGroupMembers(m_admin, m_group));
        // The 61 added here plus the admin and the friend. The invitee has not accepted and is not
        // counted.
        QCOMPARE(all.total, qint64(63));
        // One call must bring them all, not just the first page, so the items are counted as well
        // as the stated total.
        QCOMPARE(all.items.size(), 63);
        QSet<QString> ids;
        int admins = 0;
        for (const GroupMembership &m : all.items) {
            ids.insert(m.userId);
            if (m.isAdmin()) ++admins;
        }
        // A member listed twice would keep the item count right but leave fewer than 63 different
        // ids.
        QCOMPARE(ids.size(), 63);
        // The group's creator and the last member added; the friend gave the role up in
        // theLastAdminStays.
        QCOMPARE(admins, 2);
        QVERIFY(all.items.at(0).isAdmin() && all.items.at(1).isAdmin());
    }

    // An event at a dive site carries it, and each member puts that site on their own
    // horizon once; an event without one has none to add.
    void anEventCarriesItsSiteToTheHorizon() {
        const Instant when = Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 2 * 86'400'000LL);
        // Coordinates and a place name are sent, but no site id; the service finds the catalogue
        // site from them.
        const GroupEvent atPier = await(m_api->createGroupEvent(m_admin, QString(), m_group, 12.0861, -68.2821,
                                                                QStringLiteral("Salt Pier"), when,
                                                                QStringLiteral("Pier dive")));
        QCOMPARE(atPier.siteId.value_or(QString()), QStringLiteral("cat-salt-pier"));
        const GroupEvent nowhere = await(m_api->createGroupEvent(m_admin, QString(), m_group, 0.5, 0.5, QString(), when,
                                                                 QStringLiteral("Open sea")));
        // No site is found for 0.5, 0.5 without a name, and the event is still created.
        QVERIFY(!nowhere.siteId);
        bool listed = false;
        // The group has other events too, so the one at the pier is searched for, and its site
        // must reach a member who did not create it.
        for (const GroupEvent &e : await(m_api->listGroupEvents(m_friend, m_group)).items)
            listed = listed || (e.id == atPier.id && e.siteId == QStringLiteral("cat-salt-pier"));
        QVERIFY(listed);
        // Adding it a second time must go through without an error, and the list below must still
        // hold the site once.
        for (int i = 0; i < 2; ++i)
            await(m_api->addGroupEventHorizon(m_friend, atPier.id, m_group));
        QStringList wished;
        for (const HorizonSiteView &site : await(m_api->getHorizon(m_friend)).sites)
            wished << site.siteId;
        QCOMPARE(wished, QStringList{QStringLiteral("cat-salt-pier")});
        // The horizon belongs to the member who added the site; having made the event does not put
        // it on the admin's.
        QVERIFY(await(m_api->getHorizon(m_admin)).sites.isEmpty());
        // The friend may read this event, so the refusal comes from its having no site.
        QVERIFY(refusalOf([&] { await(m_api->addGroupEventHorizon(m_friend, nowhere.id, m_group)); }));
        // Here the event has a site, but the stranger is not in the group.
        QVERIFY(refusalOf([&] { await(m_api->addGroupEventHorizon(m_stranger, atPier.id, m_group)); }));
    }

private:
    LocalService m_svc;
    // Keeps the service's address from initTestCase, so a slot that restarts the service has to
    // use the same port again.
    std::unique_ptr<HttpPelarvindeApi> m_api;
    // m_admin, m_friend and m_stranger hold tokens, which say who is calling. The names ending in
    // Id hold user ids, which say who a call is about; the two are not interchangeable.
    QString m_admin, m_friend, m_stranger, m_adminId, m_friendId, m_strangerId, m_group;
    // Set by later slots rather than by initTestCase, so they are empty until those slots have
    // run.
    QString m_invitee, m_inviteeId, m_requestGroup;
};

PELARVINDE_TEST(GroupRoutesTest)
#include "tst_grouproutes.moc"
