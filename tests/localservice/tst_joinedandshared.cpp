// Two accounts linked by a join code, through the real client against the local service:
// minting, revoking and accepting a code, a registration that carries one, and the dives
// one diver shares with the other in the other's list of shared dives.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/incominglinks.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// One password for both registerAccount and login in the registration test: the two calls must
// send the same text or the sign-in fails.
const QString joinPassword = QStringLiteral("coral-reef-2024!");

// Parses without exceptions: a body that is not JSON gives a discarded value instead of throwing
// here. The callers then look up keys with value() or [], which still need an object to work on.
nlohmann::json joinAnswerJson(const RawAnswer &a) {
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// Encodes a plain 640 by 400 JPEG in memory. It has to be a real picture, because the shared dives
// test decodes what the service serves back. A new QImage has uninitialised pixels, so fill()
// gives it definite content.
QByteArray photo() {
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Dives made here differ in nothing but their start, given in milliseconds since the epoch, so the
// order of a list follows from the argument alone. The site stays unset unless the caller fills it
// in.
DiveDraft sharedDiveAt(qint64 ms) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(ms);
    d.durationS = 2400;
    d.maxDepthM = 18.0;
    d.logLevel = QStringLiteral("basic");
    return d;
}

} // namespace

// The tests share one service and three accounts, and Qt Test runs the slots in the order they are
// declared, which matters here. The first test links host and guest, and the shared dives test
// relies on that link and deletes it at its end. The stranger must stay unlinked until the last
// test, since earlier ones check that this account sees nothing. A slot run by itself, or moved,
// may therefore fail.
class JoinedAndSharedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests; a failed check here keeps them from running. The client is built
    // after the service has started, with the address that service reports.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        // Each of these is the account's access token, passed to m_api with every call, so one
        // client can act for all three accounts.
        m_host = signUp(m_svc, QStringLiteral("host@example.org"));
        m_guest = signUp(m_svc, QStringLiteral("guest@example.org"));
        m_stranger = signUp(m_svc, QStringLiteral("stranger@example.org"));
        QVERIFY(!m_host.isEmpty() && !m_guest.isEmpty() && !m_stranger.isEmpty());
        // The name is set because later tests compare it as the peer's name on a link and as the
        // owner's name on a shared dive.
        QCOMPARE(rawRequest("PATCH", QUrl(m_svc.baseUrl() + QStringLiteral("/me/profile")),
                            R"({"display_name":"Hanna Host"})", bearer(m_host))
                     .status,
                 200);
        // The sign-up leaves just a token, so the account id is asked for separately. A missing id
        // falls back to an empty string, which the check below catches.
        m_hostId = QString::fromStdString(
            joinAnswerJson(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me")), {}, bearer(m_host)))
                .value("id", std::string()));
        QVERIFY(!m_hostId.isEmpty());
    }

    // Follows one code from minting to the link: the host mints it, its page is read, the host
    // fails to accept it, the guest accepts it twice, and then both sides are inspected.
    void aJoinCodeLinksTheDiverWhoEntersIt() {
        const JoinMint code = await(m_api->mintJoin(m_host, {}, {}, {}, QStringLiteral("buddy"), {}));
        QVERIFY(!code.id.isEmpty());
        // 10 * 60'000 is 600'000 ms, so a fresh code must have more than ten minutes left to run.
        QVERIFY(code.expiresAt.msecs() > QDateTime::currentMSecsSinceEpoch() + 10 * 60'000);
        const QString token = joinTokenFromUri(QUrl(code.url));
        // The token must be 8 to 256 letters, digits, underscores or hyphens, which can stand in a
        // link without escaping. An empty token, from a link that could not be taken apart, fails
        // here too.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_\\-]{8,256}$")).match(token).hasMatch(),
                 qPrintable(code.url));
        // Whoever opens the link in a browser is told what to do with it.
        const RawAnswer page = rawRequest("GET", QUrl(code.url));
        // The page was requested without a bearer token, so it has to answer someone who is not
        // signed in.
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(page.body.contains(token.toUtf8()));

        // The diver's own code is refused as such; the guest is linked, and again is harmless.
        const auto own = apiFailure(m_api->acceptJoin(m_host, token));
        // The result must hold a failure before its message is read; an accept that went through
        // would leave nothing to dereference.
        QVERIFY(own);
        QCOMPARE(own->message, l10n::t("errJoinSelf"));
        const JoinAccept joined = await(m_api->acceptJoin(m_guest, token));
        QCOMPARE(joined.peerDisplayName, QStringLiteral("Hanna Host"));
        QVERIFY(!joined.groupId);
        // The second accept must give the same answer as the first. The counts of one link and one
        // card further down show that it added nothing.
        QCOMPARE(await(m_api->acceptJoin(m_guest, token)).peerDisplayName, QStringLiteral("Hanna Host"));

        const QList<BuddyLinkItem> links = await(m_api->listBuddyLinks(m_guest));
        QCOMPARE(links.size(), 1);
        // No separate accept call was made: entering the code is enough to bring the link to this
        // state.
        QCOMPARE(links.first().status, QStringLiteral("accepted"));
        QCOMPARE(links.first().peerUserId, m_hostId);
        // Each side has a card for the other, tied to the other's account.
        for (const QString &who : {m_host, m_guest}) {
            const auto cards = joinAnswerJson(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/buddies")),
                                                 {}, bearer(who)))["items"];
            // Exactly one card each, even though the guest entered the code twice. The cast gives
            // both sides of the comparison the same type.
            QCOMPARE(int(cards.size()), 1);
            QCOMPARE(cards[0].value("link_status", std::string()), std::string("linked"));
        }
    }

    // Uses the stranger for every refusal, so that the empty list of links at the end proves that
    // no refused code left a link behind.
    void aCodeThatIsGoneOrMalformedIsRefused() {
        const JoinMint code = await(m_api->mintJoin(m_host, {}, {}, {}, QStringLiteral("buddy"), {}));
        await(m_api->revokeJoin(m_host, code.id));
        QVERIFY(apiFailure(m_api->revokeJoin(m_stranger, code.id)));
        // Three ways to be invalid: a real code that was revoked, one of a proper shape that was
        // not minted here, and one with spaces and a slash. All must end in the same message, so
        // the answer does not tell which case it was.
        for (const QString &token :
             {joinTokenFromUri(QUrl(code.url)), QStringLiteral("NoSuchCode123"), QStringLiteral("a b/c d e")}) {
            const auto refused = apiFailure(m_api->acceptJoin(m_stranger, token));
            QVERIFY2(refused, qPrintable(token));
            QCOMPARE(refused->message, l10n::t("errJoinInvalid"));
        }
        QVERIFY(await(m_api->listBuddyLinks(m_stranger)).isEmpty());
    }

    void aPendingAddressKeepsTheConfirmedOneAndAnUnknownGroupHasNoCode() {
        const QString base = m_svc.baseUrl();
        // The account is registered but its address is not verified in a step of its own; the
        // mailed sign-in link below is what confirms it.
        QCOMPARE(rawRequest("POST", QUrl(base + QStringLiteral("/auth/register")),
                            R"({"email":"fresh@example.org","password":"coral-reef-2024!","terms_version":1})")
                     .status,
                 201);
        // Signed in by a mailed link, then a move to an address not yet confirmed: the confirmed
        // address stays the account's, so its codes are still minted.
        const auto own = client();
        // The lambda is called on the spot while the arguments are evaluated, so the mail has been
        // requested and its code read before consumeMagicLink starts.
        const Session fresh = await(own->consumeMagicLink(std::nullopt, [&] {
            rawRequest("POST", QUrl(base + QStringLiteral("/auth/magic-link/request")),
                       R"({"email":"fresh@example.org"})");
            return m_svc.mailCode(QStringLiteral("fresh@example.org"), QStringLiteral("magic"));
        }()));
        // Asking for the move takes the current password as well as the token. The new address is
        // deliberately left unconfirmed.
        QCOMPARE(rawRequest("POST", QUrl(base + QStringLiteral("/me/email")),
                            R"({"email":"fresh2@example.org","current_password":"coral-reef-2024!"})",
                            bearer(*fresh.accessToken))
                     .status,
                 200);
        QVERIFY(await(own->mintJoin(*fresh.accessToken, {}, {}, {}, QStringLiteral("buddy"), {})).url.size() > 0);
        // A group nobody made has no code to mint.
        const auto group = apiFailure(m_api->mintJoin(m_host, {}, {}, QStringLiteral("g1"),
                                                      QStringLiteral("group"), {}));
        // As above, the failure must exist before its message is compared; that message belongs to
        // minting, not to accepting.
        QVERIFY(group);
        QCOMPARE(group->message, l10n::t("errJoinMint404"));
    }

    // The token travels with the registration, and no accept call is made before the links are
    // listed. The link found there can therefore come from nothing but the registration.
    void aRegistrationWithACodeIsLinkedOnceConfirmed() {
        const JoinMint code = await(m_api->mintJoin(m_host, {}, {}, {}, QStringLiteral("buddy"), {}));
        const QString token = joinTokenFromUri(QUrl(code.url));
        const QString email = QStringLiteral("newcomer@example.org");
        const auto own = client();
        await(own->registerAccount(email, joinPassword, token));
        // The order is fixed: the mailed code exists once the account is registered, and the
        // sign-in follows the confirmation.
        await(own->verifyEmail(m_svc.mailCode(email, QStringLiteral("verify"))));
        const Session session = await(own->login(email, joinPassword));
        const QList<BuddyLinkItem> links = await(own->listBuddyLinks(*session.accessToken));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().peerUserId, m_hostId);
        QCOMPARE(links.first().status, QStringLiteral("accepted"));
        // The application still holds the token after the sign-in; accepting it changes nothing.
        QCOMPARE(await(own->acceptJoin(*session.accessToken, token)).peerDisplayName,
                 QStringLiteral("Hanna Host"));
        // Still one link, so the repeated accept did not create a second.
        QCOMPARE(await(own->listBuddyLinks(*session.accessToken)).size(), 1);
    }

    // Builds three dives of the host, shares two with the guest, and checks each way to reach them
    // (list, photo, media, single dive) for the guest and for the stranger. It then deletes the
    // link and expects the guest's access to be gone.
    void theSharedDivesListHoldsWhatLinkedDiversShare() {
        // The first test linked the host and the guest.
        NewSite site;
        site.name = QStringLiteral("Blue Hole");
        const NamedEntity hole = await(m_api->createSite(m_host, site));
        // The starts lie 100'000'000 ms apart, nearly 28 hours, so the order newest first is
        // unambiguous. This oldest dive alone gets a site, a photo and a heart, which lets the
        // rows be told apart.
        DiveDraft older = sharedDiveAt(1'720'000'000'000);
        older.siteId = hole.id;
        const DiveListItem first = await(m_api->createDive(m_host, older));
        const DiveListItem second = await(m_api->createDive(m_host, sharedDiveAt(1'720'100'000'000)));
        // Not shared, and the newest of the three: if it leaked into the guest's list it would
        // come first and raise the total to 3.
        const DiveListItem kept = await(m_api->createDive(m_host, sharedDiveAt(1'720'200'000'000)));
        const QString guestId = QString::fromStdString(
            joinAnswerJson(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me")), {}, bearer(m_guest)))
                .value("id", std::string()));
        QVERIFY(!guestId.isEmpty());
        await(m_api->uploadDiveMedia(m_host, photo(), QStringLiteral("image/jpeg"), first.id,
                                     QStringLiteral("reef.jpg")));
        // Two dives for one diver count as 2 shares.
        QCOMPARE(await(m_api->createShares(m_host, {first.id, second.id}, {guestId})), 2);
        // A viewer gives a shared dive a heart; a stranger cannot.
        QCOMPARE(await(m_api->setDiveHeart(m_guest, first.id)).heartCount, qint64(1));
        QVERIFY(apiFailure(m_api->setDiveHeart(m_stranger, first.id)));

        DiveListQuery shared;
        shared.shared = true;
        const DiveListResult seen = await(m_api->listDives(m_guest, shared));
        QCOMPARE(seen.total, 2);
        QCOMPARE(seen.items.size(), 2);
        QCOMPARE(seen.items[0].id, second.id); // newest first
        QCOMPARE(seen.items[1].id, first.id);
        QCOMPARE(seen.items[1].siteName, std::optional<QString>(QStringLiteral("Blue Hole")));
        QCOMPARE(seen.items[1].ownerId, std::optional<QString>(m_hostId));
        QCOMPARE(seen.items[1].ownerName, std::optional<QString>(QStringLiteral("Hanna Host")));
        // The mark belongs to the viewer and the dive: the guest gave a heart to the older dive,
        // so the newer row must not show one.
        QVERIFY(seen.items[1].hearted);
        QVERIFY(!seen.items[0].hearted);
        // The row's photo loads for the guest, and for nobody else.
        QVERIFY(seen.items[1].photoUrl);
        const RawAnswer picture = rawRequest("GET", QUrl(*seen.items[1].photoUrl), {}, bearer(m_guest));
        QCOMPARE(picture.status, 200);
        QVERIFY(!QImage::fromData(picture.body).isNull());
        // The stranger is told 404, as if there were no such photo, rather than that access is
        // denied.
        QCOMPARE(rawRequest("GET", QUrl(*seen.items[1].photoUrl), {}, bearer(m_stranger)).status, 404);
        const QList<DiveMediaItem> media = await(m_api->listDiveMedia(m_guest, first.id));
        QCOMPARE(media.size(), 1);
        QVERIFY(media.first().previewBytes);
        QVERIFY(apiFailure(m_api->listDiveMedia(m_stranger, first.id)));
        // One row after skipping one: of the two shared dives the newer is passed over and the
        // older remains. The total must still be 2, because it counts the matches and not the rows
        // of the page.
        shared.limit = 1;
        shared.offset = 1;
        const DiveListResult page = await(m_api->listDives(m_guest, shared));
        QCOMPARE(page.total, 2);
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items[0].id, first.id);

        // A shared dive opens for the guest; one not shared, and any for a stranger, do not.
        QCOMPARE(await(m_api->getDive(m_guest, first.id)).id, first.id);
        QVERIFY(apiFailure(m_api->getDive(m_guest, kept.id)));
        QVERIFY(apiFailure(m_api->getDive(m_stranger, first.id)));
        // Starts from a fresh query to drop the limit and offset set above; with offset 1 a list
        // of one dive would look empty. The same query is used again after the link is deleted.
        shared = DiveListQuery{};
        shared.shared = true;
        QCOMPARE(await(m_api->listDives(m_stranger, shared)).total, 0);
        // The guest's own list stays the guest's own.
        QCOMPARE(await(m_api->listDives(m_guest, DiveListQuery{})).total, 0);

        // Ending the link ends what was shared over it.
        await(m_api->deleteBuddyLink(m_guest, links(m_guest).value(0).id));
        QCOMPARE(await(m_api->listDives(m_guest, shared)).total, 0);
        QVERIFY(apiFailure(m_api->getDive(m_guest, first.id)));
        // This is the address that worked before, so the right to see the photo must be checked at
        // each request and not rest on knowing the address.
        QCOMPARE(rawRequest("GET", QUrl(*seen.items[1].photoUrl), {}, bearer(m_guest)).status, 404);
    }

    // Comes last because it links the stranger. One accept must both make the dive visible and
    // leave the host's other dives hidden.
    void aDiveCodeSharesTheDiveWithWhoEntersIt() {
        const DiveListItem dive = await(m_api->createDive(m_host, sharedDiveAt(1'720'300'000'000)));
        const JoinMint code =
            await(m_api->mintJoin(m_host, {}, dive.id, {}, QStringLiteral("dive"), QStringLiteral("buddy")));
        // A code for a dive can be minted by its owner; the stranger, who does not own it, is
        // refused.
        QVERIFY(apiFailure(m_api->mintJoin(m_stranger, {}, dive.id, {}, QStringLiteral("dive"), {})));
        (void)await(m_api->acceptJoin(m_stranger, joinTokenFromUri(QUrl(code.url))));
        DiveListQuery shared;
        shared.shared = true;
        const DiveListResult seen = await(m_api->listDives(m_stranger, shared));
        // The host has four dives by now when all tests run, yet the total is 1: the code opens
        // the dive it was minted for and no other.
        QCOMPARE(seen.total, 1);
        QCOMPARE(seen.items.first().id, dive.id);
    }

private:
    // A client of its own for an account that signs in through it: a client follows the
    // session it holds.
    std::unique_ptr<HttpPelarvindeApi> client() const {
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        return std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }
    QList<BuddyLinkItem> links(const QString &token) { return await(m_api->listBuddyLinks(token)); }

    // Declared before m_api, so it is destroyed after it: members go in reverse order, and the
    // client is gone before the service object.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_host, m_guest, m_stranger;
    // Compared with the peer of a link and the owner of a shared dive.
    QString m_hostId;
};

PELARVINDE_TEST(JoinedAndSharedTest)
#include "tst_joinedandshared.moc"
