// A group's join code through the real client against the local service: only an active
// administrator mints one, it lets in everyone it is shown to (whatever they were to the
// group before), it stops holding once its minter is no administrator any more, a frozen
// group and a blocked diver are refused, and malformed requests do no harm.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/incominglinks.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "storeddata.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

template <typename F> QString refusalText(F &&call) {
    try {
        call();
    } catch (const ApiException &e) {
        return e.message;
    }
    return QStringLiteral("(accepted)");
}

} // namespace

class GroupCodesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiCopy::bind(QStringLiteral("en"));
        QVERIFY(m_svc.start());
        connectClient();
        m_admin = signUp(m_svc, QStringLiteral("codes.admin@example.org"));
        m_member = signUp(m_svc, QStringLiteral("codes.member@example.org"));
        m_diver = signUp(m_svc, QStringLiteral("codes.diver@example.org"));
        m_other = signUp(m_svc, QStringLiteral("codes.other@example.org"));
        QVERIFY(!m_admin.isEmpty() && !m_member.isEmpty() && !m_diver.isEmpty() && !m_other.isEmpty());
        // A public group asking for approval, with one plain member besides its admin.
        m_group = await(m_api->createGroup(m_admin, QStringLiteral("request"), {}, QStringLiteral("Oosterschelde Club"),
                                           QString(), QStringLiteral("public")))
                      .id;
        QVERIFY(!m_group.isEmpty());
        (void)await(m_api->joinGroup(m_member, m_group));
        const GroupCard asked = await(m_api->getGroup(m_member, m_group));
        QVERIFY(asked.membership);
        m_memberId = asked.membership->userId;
        (void)await(m_api->acceptGroupRequest(m_admin, m_group, m_memberId));
    }

    // The admin's code names the group; a member's or an outsider's attempt finds no code
    // to mint, as does one for a private group the minter cannot see.
    void onlyAnAdministratorMintsIt() {
        const JoinMint mint = await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {}));
        QVERIFY(!mint.id.isEmpty());
        QVERIFY(!joinTokenFromUri(QUrl(mint.url)).isEmpty());
        QCOMPARE(refusalText([&] { (void)await(m_api->mintJoin(m_member, {}, {}, m_group, QStringLiteral("group"), {})); }),
                 l10n::t("errJoinMint404"));
        QCOMPARE(refusalText([&] { (void)await(m_api->mintJoin(m_diver, {}, {}, m_group, QStringLiteral("group"), {})); }),
                 l10n::t("errJoinMint404"));
        const QString hidden = await(m_api->createGroup(m_admin, QStringLiteral("invite"), {}, QStringLiteral("Hidden"),
                                                        QString(), QStringLiteral("private")))
                                   .id;
        QCOMPARE(refusalText([&] { (void)await(m_api->mintJoin(m_diver, {}, {}, hidden, QStringLiteral("group"), {})); }),
                 l10n::t("errJoinMint404"));
    }

    // One code lets in a newcomer, one who asked to join and one who was invited, each as
    // an active member; who is in already stays as they were, and the admin's own code is
    // refused to the admin.
    void oneCodeLetsEveryoneIn() {
        const QString token = tokenOf(await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {})));
        (void)await(m_api->joinGroup(m_other, m_group));
        QCOMPARE(await(m_api->getGroup(m_other, m_group)).viewerStatus.value_or(QString()), QStringLiteral("requested"));

        const JoinAccept joined = await(m_api->acceptJoin(m_diver, token));
        QCOMPARE(joined.groupId.value_or(QString()), m_group);
        QCOMPARE(joined.groupName.value_or(QString()), QStringLiteral("Oosterschelde Club"));
        QVERIFY(!joined.peerDisplayName.isEmpty());
        QVERIFY(await(m_api->getGroup(m_diver, m_group)).isActive());
        // The same diver again, and one who had asked: both in, neither refused.
        (void)await(m_api->acceptJoin(m_diver, token));
        (void)await(m_api->acceptJoin(m_other, token));
        const GroupCard other = await(m_api->getGroup(m_other, m_group));
        QVERIFY(other.isActive());
        QVERIFY(!other.isAdmin());
        QCOMPARE(await(m_api->getGroup(m_admin, m_group)).membersCount, 4);
        // A join code links nobody as buddies.
        QVERIFY(await(m_api->listBuddyLinks(m_diver)).isEmpty());

        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(m_admin, token)); }), l10n::t("errJoinSelf"));
        QVERIFY(await(m_api->getGroup(m_admin, m_group)).isAdmin());
    }

    // An invitation answered by the code: the invitee is in and the invitation notice read.
    void anInvitationIsAnsweredByTheCode() {
        const QString invitee = signUp(m_svc, QStringLiteral("codes.invitee@example.org"));
        (void)await(m_api->inviteBuddy(m_admin, QStringLiteral("codes.invitee@example.org"), std::nullopt));
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(invitee)))
            (void)await(m_api->acceptBuddyLink(invitee, link.id));
        QString inviteeId;
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_admin)))
            if (link.status == u"accepted") inviteeId = link.peerUserId;
        QVERIFY(!inviteeId.isEmpty());
        (void)await(m_api->inviteGroupMember(m_admin, m_group, inviteeId));
        QCOMPARE(await(m_api->getGroup(invitee, m_group)).viewerStatus.value_or(QString()), QStringLiteral("invited"));
        const QString token = tokenOf(await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {})));
        (void)await(m_api->acceptJoin(invitee, token));
        QVERIFY(await(m_api->getGroup(invitee, m_group)).isActive());
        for (const AppNotification &n : await(m_api->listNotifications(invitee, true)))
            QVERIFY2(n.kind != u"group_invite", "the invitation stayed unread");
    }

    // A blocked diver is not let back in by a code; a code whose minter is no longer an
    // administrator, a revoked one and one of a deleted group let nobody in.
    void blockedDiversAndVoidCodes() {
        const QString token = tokenOf(await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {})));
        (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("block"), m_group, std::nullopt, m_memberId));
        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(m_member, token)); }), l10n::t("errGroupBlocked"));
        QCOMPARE(await(m_api->listGroupBlocked(m_admin, m_group)).size(), 1);
        (void)await(m_api->moderateGroupMember(m_admin, QStringLiteral("unblock"), m_group, std::nullopt, m_memberId));

        // A second admin's code dies with their role.
        const QString diverId = await(m_api->getGroup(m_diver, m_group)).membership->userId;
        (void)await(m_api->setGroupMemberRole(m_admin, m_group, QStringLiteral("admin"), diverId));
        const QString stepped = tokenOf(await(m_api->mintJoin(m_diver, {}, {}, m_group, QStringLiteral("group"), {})));
        (void)await(m_api->setGroupMemberRole(m_admin, m_group, QStringLiteral("member"), diverId));
        const QString late = signUp(m_svc, QStringLiteral("codes.late@example.org"));
        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(late, stepped)); }), l10n::t("errJoinInvalid"));

        const JoinMint revoked = await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {}));
        await(m_api->revokeJoin(m_admin, revoked.id));
        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(late, tokenOf(revoked))); }), l10n::t("errJoinInvalid"));

        const QString gone = await(m_api->createGroup(m_admin, QStringLiteral("invite"), {}, QStringLiteral("Short-lived"),
                                                      QString(), QStringLiteral("private")))
                                 .id;
        const QString goneToken = tokenOf(await(m_api->mintJoin(m_admin, {}, {}, gone, QStringLiteral("group"), {})));
        await(m_api->deleteGroup(m_admin, gone));
        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(late, goneToken)); }), l10n::t("errJoinInvalid"));
        QVERIFY(await(m_api->listMyGroups(late)).items.isEmpty());
    }

    // Malformed mints are refused and leave the service answering.
    void malformedMintsAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no group") << QByteArray(R"({"intent":"group"})") << 422;
        QTest::newRow("group of a buddy code") << QByteArray(R"({"intent":"buddy","group_id":"x"})") << 422;
        QTest::newRow("dive beside the group") << QByteArray(R"({"intent":"group","group_id":"x","dive_id":"d"})") << 422;
        QTest::newRow("unknown group") << QByteArray(R"({"intent":"group","group_id":"no-such-group"})") << 404;
        QTest::newRow("group id not text") << QByteArray(R"({"intent":"group","group_id":7})") << 422;
        QTest::newRow("unknown intent") << QByteArray(R"({"intent":"club","group_id":"x"})") << 422;
    }
    void malformedMintsAreRefused() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const RawAnswer answer = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/me/join-codes")), body,
                                            bearer(m_admin));
        QCOMPARE(answer.status, status);
        QVERIFY(await(m_api->getGroup(m_admin, m_group)).isAdmin());
    }

    // Frozen, the group takes neither a new code nor anyone by an old one. Last: the
    // group stays frozen.
    void aFrozenGroupLetsNobodyIn() {
        const QString token = tokenOf(await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {})));
        const quint16 port = m_svc.port();
        m_svc.stop();
        {
            StoredData data(m_svc.dataDir());
            QVERIFY(data.exec(QStringLiteral("UPDATE groups SET frozen = 1 WHERE id = ?"), {m_group}));
        }
        QVERIFY(m_svc.start(port));
        connectClient();
        const QString newcomer = signUp(m_svc, QStringLiteral("codes.newcomer@example.org"));
        QCOMPARE(refusalText([&] { (void)await(m_api->acceptJoin(newcomer, token)); }), l10n::t("errGroupFrozen"));
        QCOMPARE(refusalText([&] { (void)await(m_api->mintJoin(m_admin, {}, {}, m_group, QStringLiteral("group"), {})); }),
                 l10n::t("errGroupFrozen"));
        QVERIFY(await(m_api->listMyGroups(newcomer)).items.isEmpty());
    }

private:
    void connectClient() {
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
    }
    static QString tokenOf(const JoinMint &mint) { return joinTokenFromUri(QUrl(mint.url)); }

    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_admin;
    QString m_member;
    QString m_memberId;
    QString m_diver;
    QString m_other;
    QString m_group;
};

PELARVINDE_TEST(GroupCodesTest)
#include "tst_groupcodes.moc"
