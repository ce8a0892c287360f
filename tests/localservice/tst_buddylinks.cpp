// Buddy links, join codes and merges through the real client against the local service:
// an invitation answered alike for any address, a code taken up by one account only, the
// merge candidates of one account and the merge and its dismissal, and the demo's buddy.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/incominglinks.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

nlohmann::json bodyOf(const RawAnswer &a) {
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

} // namespace

class BuddyLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_a = signUp(m_svc, QStringLiteral("links.a@example.org"));
        m_b = signUp(m_svc, QStringLiteral("links.b@example.org"));
        m_c = signUp(m_svc, QStringLiteral("links.c@example.org"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty() && !m_c.isEmpty());
    }

    // Whether or not an address has an account, the invitation is answered the same way.
    void anInvitationTellsNothingAboutTheAddress() {
        const QString base = m_svc.baseUrl();
        const RawAnswer known = rawRequest("POST", QUrl(base + QStringLiteral("/buddy-links")),
                                           R"({"email":"links.c@example.org"})", bearer(m_a));
        const RawAnswer unknown = rawRequest("POST", QUrl(base + QStringLiteral("/buddy-links")),
                                             R"({"email":"nobody.here@example.org"})", bearer(m_a));
        QCOMPARE(known.status, 201);
        QCOMPARE(unknown.status, 201);
        auto shape = [](nlohmann::json j) {
            for (const char *k : {"id", "created_at", "peer_display_name", "peer_email_masked"})
                j.erase(k);
            return j;
        };
        QCOMPARE(shape(bodyOf(known)).dump(), shape(bodyOf(unknown)).dump());
        // The invited account sees it, declines it, and it is gone from its list.
        const QList<BuddyLinkItem> inbound = await(m_api->listBuddyLinks(m_c));
        QCOMPARE(inbound.size(), 1);
        QVERIFY(inbound.first().isInbound());
        await(m_api->rejectBuddyLink(m_c, inbound.first().id));
        QCOMPARE(await(m_api->listBuddyLinks(m_c, QStringLiteral("pending"))).size(), 0);
        QVERIFY(apiFailure(m_api->acceptBuddyLink(m_c, inbound.first().id)));
    }

    // A code is taken up by one account: it may send it again, another is refused.
    void aJoinCodeIsTakenUpOnce() {
        const JoinMint code = await(m_api->mintJoin(m_a, {}, {}, {}, QStringLiteral("buddy"), {}));
        const QString token = joinTokenFromUri(QUrl(code.url));
        QVERIFY(!await(m_api->acceptJoin(m_b, token)).peerDisplayName.isEmpty());
        QVERIFY(!await(m_api->acceptJoin(m_b, token)).peerDisplayName.isEmpty());
        const auto refused = apiFailure(m_api->acceptJoin(m_c, token));
        QVERIFY(refused);
        QCOMPARE(refused->message, l10n::t("errJoinInvalid"));
        QCOMPARE(await(m_api->listBuddyLinks(m_c, QStringLiteral("accepted"))).size(), 0);
    }

    // Two cards of one person are proposed, the linked one kept; merging moves the dives,
    // keeps the chosen name and removes the source; a dismissed pair is not proposed again.
    void mergeCandidatesMergeAndDismiss() {
        // The previous test linked A and B: A's card for B is tied to B's account.
        const QList<BuddyFiche> cards = await(m_api->listBuddyFiches(m_a, false));
        QCOMPARE(cards.size(), 1);
        const BuddyFiche linked = cards.first();
        BuddyFields dup;
        dup.name = linked.name;
        const NamedEntity loose = await(m_api->createBuddy(m_a, dup));
        BuddyFields other;
        other.name = QStringLiteral("Somebody Else");
        const NamedEntity third = await(m_api->createBuddy(m_a, other));
        BuddyFields again;
        again.name = QStringLiteral("somebody else ");
        const NamedEntity fourth = await(m_api->createBuddy(m_a, again));
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'720'000'000'000);
        draft.durationS = 1800;
        draft.maxDepthM = 12.0;
        draft.logLevel = QStringLiteral("basic");
        draft.buddyIds = QStringList{loose.id};
        const DiveListItem dive = await(m_api->createDive(m_a, draft));

        const QList<BuddyMergeCandidate> all = await(m_api->listBuddyMergeCandidates(m_a, std::nullopt));
        QCOMPARE(all.size(), 2);
        const QList<BuddyMergeCandidate> mine = await(m_api->listBuddyMergeCandidates(m_a, linked.id));
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine.first().target.id, linked.id);
        QCOMPARE(mine.first().source.id, loose.id);
        QCOMPARE(mine.first().dives, qint64(1));
        QCOMPARE(mine.first().reason, QStringLiteral("name"));

        const BuddyFiche kept = await(m_api->mergeBuddy(m_a, QStringLiteral("Kept Name"), loose.id, linked.id));
        QCOMPARE(kept.id, linked.id);
        QCOMPARE(kept.name, QStringLiteral("Kept Name"));
        QVERIFY(kept.isLinked());
        QCOMPARE(await(m_api->getDive(m_a, dive.id)).buddyIds, QStringList{linked.id});
        QCOMPARE(await(m_api->listBuddyFiches(m_a, false)).size(), 3);

        await(m_api->dismissBuddyMerge(m_a, fourth.id, third.id));
        QVERIFY(await(m_api->listBuddyMergeCandidates(m_a, std::nullopt)).isEmpty());
        // Another account's cards cannot be merged or dismissed.
        QVERIFY(apiFailure(m_api->mergeBuddy(m_b, std::nullopt, fourth.id, third.id)));
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/buddies/") + third.id + QStringLiteral("/merge")),
                            R"({"source_id":7})", bearer(m_a))
                     .status,
                 422);
    }

    // The demo account comes with a second account linked to it, which sees what it shares.
    void theDemoHasALinkedBuddyAccount() {
        LocalService demo;
        QVERIFY(demo.start(0, {QStringLiteral("--seed-demo")}));
        const auto m = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)")).match(demo.output());
        QVERIFY(m.hasMatch());
        const auto b = QRegularExpression(QStringLiteral("linked buddy account: (\\S+)")).match(demo.output());
        QVERIFY(b.hasMatch());
        HttpPelarvindeApi::Options options;
        options.baseUrl = demo.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        const Session mara = await(api.login(m.captured(1), m.captured(2)));
        const QList<BuddyLinkItem> links = await(api.listBuddyLinks(*mara.accessToken));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().status, QStringLiteral("accepted"));
        const RawAnswer shares = rawRequest("GET", QUrl(demo.baseUrl() + QStringLiteral("/shares")), {}, bearer(*mara.accessToken));
        QCOMPARE(shares.status, 200);
        QVERIFY2(shares.body.contains("Lotte"), shares.body.constData());
        QCOMPARE(await(api.listShares(*mara.accessToken)).size(), 1);
        // Signed in one after the other: the client speaks for the newest session.
        const Session lotte = await(api.login(b.captured(1), m.captured(2)));
        DiveListQuery shared;
        shared.shared = true;
        QCOMPARE(await(api.listDives(*lotte.accessToken, shared)).total, qint64(2));
        demo.stop();
    }

    // A diver's profile photo reaches the buddies linked to it, which their chats show,
    // and no other account; it stops with the link.
    void aProfilePhotoReachesLinkedBuddiesOnly() {
        const ProfileMe me = await(m_api->uploadAvatar(m_a, pngBytes(300, 200), QStringLiteral("image/png"),
                                                       QStringLiteral("me.png")));
        QVERIFY(me.avatarMediaId && !me.avatarMediaId->isEmpty());
        const QString photo = m_svc.baseUrl() + QStringLiteral("/media/") + *me.avatarMediaId +
                              QStringLiteral("/content?variant=thumb");
        const RawAnswer chats = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me/chats")), {}, bearer(m_b));
        QVERIFY(chats.body.contains(me.avatarMediaId->toUtf8()));
        const QList<QPair<QString, int>> seen{{m_a, 200}, {m_b, 200}, {m_c, 404}};
        for (const auto &[token, status] : seen) {
            const RawAnswer got = rawRequest("GET", QUrl(photo), {}, bearer(token));
            QCOMPARE(got.status, status);
            if (status == 200) QCOMPARE(QImage::fromData(got.body).width(), 256);
        }
        for (const BuddyLinkItem &link : await(m_api->listBuddyLinks(m_b, QStringLiteral("accepted"))))
            await(m_api->deleteBuddyLink(m_b, link.id));
        QCOMPARE(rawRequest("GET", QUrl(photo), {}, bearer(m_b)).status, 404);
    }

    // A link made by an e-mail invitation gives each side a card of the other, named as the
    // other is seen (never the whole address), and once accepted it is ended by deleting it,
    // not refused: a refusal would hide the chat while both cards still say linked.
    void anEmailLinkGivesBothACardAndCannotBeRefused() {
        const QString d = signUp(m_svc, QStringLiteral("links.d@example.org"));
        const QString e = signUp(m_svc, QStringLiteral("links.e@example.org"));
        QVERIFY(!d.isEmpty() && !e.isEmpty());
        await(m_api->inviteBuddy(d, QStringLiteral("links.e@example.org"), std::nullopt));
        const QString link = await(m_api->listBuddyLinks(e)).first().id;
        QVERIFY(await(m_api->acceptBuddyLink(e, link)));
        for (const auto &[token, peer] : {std::pair{d, QStringLiteral("links.e")}, std::pair{e, QStringLiteral("links.d")}}) {
            const QList<BuddyFiche> cards = await(m_api->listBuddyFiches(token, false));
            QCOMPARE(cards.size(), 1);
            QVERIFY(cards.first().isLinked());
            QCOMPARE(cards.first().name, peer);
            QCOMPARE(cards.first().accountName.value_or(QString()), peer);
        }
        // The inviter's share list names the buddy as its card does.
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'721'000'000'000);
        draft.durationS = 2400;
        draft.maxDepthM = 14.0;
        draft.logLevel = QStringLiteral("basic");
        const QString dive = await(m_api->createDive(d, draft)).id;
        const QString eId = await(m_api->listBuddyLinks(d, QStringLiteral("accepted"))).first().peerUserId;
        QCOMPARE(await(m_api->createShares(d, {dive}, {eId})), qint64(1));
        const QList<ShareBuddyGroup> shares = await(m_api->listShares(d));
        QCOMPARE(shares.size(), 1);
        QCOMPARE(shares.first().name, QStringLiteral("links.e"));

        const RawAnswer refused = rawRequest(
            "POST", QUrl(m_svc.baseUrl() + QStringLiteral("/buddy-links/") + link + QStringLiteral("/reject")), "{}",
            bearer(e));
        QCOMPARE(refused.status, 409);
        QCOMPARE(await(m_api->listBuddyLinks(e, QStringLiteral("accepted"))).size(), 1);
        QCOMPARE(await(m_api->listChats(d)).size(), 1);
        QCOMPARE(await(m_api->listChats(e)).size(), 1);
        m_d = d;
        m_e = e;
        m_eId = eId;
        m_dDive = dive;
    }

    // Ending a link ends what the two shared: linked anew, the buddy sees nothing of before
    // until it is shared again.
    void endingALinkEndsWhatTheTwoShared() {
        QVERIFY(!m_d.isEmpty());
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Bonaire");
        const CatalogGroup trip = await(m_api->createCatalogGroup(m_d, group));
        await(m_api->addTripViewer(m_d, trip.id, m_eId));
        DiveListQuery shared;
        shared.shared = true;
        QCOMPARE(await(m_api->listDives(m_e, shared)).total, qint64(1));
        QCOMPARE(await(m_api->listSharedTrips(m_e)).size(), 1);

        const QString link = await(m_api->listBuddyLinks(m_e, QStringLiteral("accepted"))).first().id;
        await(m_api->deleteBuddyLink(m_e, link));
        QVERIFY(await(m_api->listShares(m_d)).isEmpty());
        QVERIFY(await(m_api->listTripViewers(m_d, trip.id)).isEmpty());

        const JoinMint code = await(m_api->mintJoin(m_d, {}, {}, {}, QStringLiteral("buddy"), {}));
        (void)await(m_api->acceptJoin(m_e, joinTokenFromUri(QUrl(code.url))));
        QCOMPARE(await(m_api->listBuddyLinks(m_e, QStringLiteral("accepted"))).size(), 1);
        QCOMPARE(await(m_api->listDives(m_e, shared)).total, qint64(0));
        QVERIFY(await(m_api->listSharedTrips(m_e)).isEmpty());
        QVERIFY(await(m_api->listShares(m_d)).isEmpty());
        QCOMPARE(await(m_api->createShares(m_d, {m_dDive}, {m_eId})), qint64(1));
        QCOMPARE(await(m_api->listDives(m_e, shared)).total, qint64(1));
    }

private:
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_a, m_b, m_c, m_d, m_e, m_eId, m_dDive;
};

PELARVINDE_TEST(BuddyLinksTest)
#include "tst_buddylinks.moc"
