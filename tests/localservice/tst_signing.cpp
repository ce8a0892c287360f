// Two accounts against the local service: one asks a dive companion to sign a dive by its
// QR code and the other enters the code and signs, through the request, code-entry and
// confirm sheets' own state, or asks a linked buddy in the app; the switches an account
// has; and copies of a dive offered to a linked buddy.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/pastevalidationstate.h"
#include "features/dive_edit/signing/validaterequeststate.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

// The dives in these tests start at this moment or a whole number of days later, so the expected
// dates follow by adding days.
const qint64 july9 = 1'720'512'000'000; // 2024-07-09T08:00:00Z

// One account with its own client and session. The sheet states receive a raw pointer to the
// client, so a Diver has to outlive the states built from it. Tests check ok before using the
// session, because it stays empty when sign-up fails.
struct Diver {
    Diver(LocalService &svc, const QString &email) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = svc.baseUrl();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        ok = !signUp(svc, email).isEmpty();
        // The token from sign-up is only tested, not kept: the sheet states and the switches need
        // the whole Session that a login returns. The password here has to be the one signUp
        // registers, or the login is refused.
        if (ok) session = await(api->login(email, QStringLiteral("coral-reef-2024!")));
    }
    QString token() const { return session.accessToken.value_or(QString()); }
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    bool ok = false;
};

} // namespace

// All tests share one running service, but each signs up accounts under addresses of its own. That
// is what lets them count requests, links and offers exactly without depending on the order of the
// slots; a new test needs fresh addresses too.
class SigningTest : public QObject {
    Q_OBJECT

    template <typename T> static std::optional<ApiException> refusalOf(QCoro::Task<T> task) {
        // Turns a refused call into a value: await rethrows what the task threw, an ApiException
        // is returned, and an empty optional means the call succeeded. Exceptions of another type
        // pass through and fail the test.
        try {
            // The task can be moved but not copied, so it is handed on with std::move.
            await(std::move(task));
        } catch (const ApiException &e) {
            return e;
        }
        return std::nullopt;
    }

    // A dive of the diver with one companion card, as the party section has it.
    static std::pair<QString, QString> diveWithCompanion(Diver &d, qint64 at, const QString &name,
                                                         const QString &role = QStringLiteral("buddy")) {
        // Creates the card first because the dive refers to it by id. The pair returned is the
        // dive id followed by the card id, both plain strings, so callers must unpack them in that
        // order.
        BuddyFields card;
        card.name = name;
        const NamedEntity buddy = await(d.api->createBuddy(d.token(), card));
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(at);
        // 2700 s is the 45 minutes the signer is shown later.
        draft.durationS = 2700;
        draft.maxDepthM = 24.5;
        // The role decides where the card goes: "divemaster" fills the single divemaster field,
        // and any other role lands in the list of buddies.
        if (role == QLatin1String("divemaster"))
            draft.divemasterId = buddy.id;
        else
            draft.buddyIds = {buddy.id};
        return {await(d.api->createDive(d.token(), draft)).id, buddy.id};
    }

    // The date and role passed here have to match those given to diveWithCompanion, as both
    // describe the same dive and companion.
    static ValidateDiveSheetState::Inputs requestInputs(const QString &dive, const QString &buddy, qint64 at,
                                                        const QString &role = QStringLiteral("buddy")) {
        ValidateDiveSheetState::Inputs in;
        in.diveId = dive;
        in.buddyId = buddy;
        in.role = role;
        in.personName = QStringLiteral("Kim");
        in.diveDate = Instant::fromMsecs(at);
        return in;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_svc.start()); }

    // Follows one request from the diver's sheet to the companion's signature: the request sheet
    // opens it, the code-entry sheet turns link and PIN into a preview, and the confirm sheet
    // answers it. The refusals are tried on the way, while the request is still open.
    void aCompanionSignsByTheLiveCode() {
        Diver owner(m_svc, QStringLiteral("owner@example.org"));
        Diver signer(m_svc, QStringLiteral("signer@example.org"));
        QVERIFY(owner.ok && signer.ok);
        const auto [dive, buddy] = diveWithCompanion(owner, july9, QStringLiteral("Kim"));

        ValidateDiveSheetState request(owner.api.get(), owner.session, requestInputs(dive, buddy, july9));
        // Opening the sheet is enough to create the request and bring up the code; no separate
        // send step follows.
        await(request.open());
        QVERIFY(request.errorText().isEmpty());
        QVERIFY(request.validation());
        QCOMPARE(request.validation()->status, QStringLiteral("requested"));
        QVERIFY(request.codeShown());
        QCOMPARE(request.pin().size(), 6);
        QVERIFY(!request.liveToken().isEmpty());
        // Opening the sheet again takes up the open request.
        ValidateDiveSheetState reopened(owner.api.get(), owner.session, requestInputs(dive, buddy, july9));
        await(reopened.open());
        // The same id, together with a list that still holds one entry, shows that the second
        // sheet did not create a second request.
        QCOMPARE(reopened.validation()->id, request.validation()->id);
        QCOMPARE(await(owner.api->listDiveValidations(owner.token(), dive)).size(), 1);
        // Link and PIN are taken from the sheet opened last, and the first sheet is not used from
        // here on.
        const QString link = reopened.qrLink();
        const QString pin = reopened.pin();

        // The diver cannot sign their own dive.
        const RawAnswer own = rawRequest(
            "POST", QUrl(m_svc.baseUrl() + QStringLiteral("/validations/scan")),
            QStringLiteral("{\"token\":\"%1\",\"pin\":\"%2\"}").arg(reopened.liveToken(), pin).toUtf8(),
            bearer(owner.token()));
        // Token and PIN are both right, so the refusal can only be about who is asking. The
        // attempt must not use up the code either, since the companion enters the same one below.
        QCOMPARE(own.status, 403);

        // The companion types the link; without the right PIN it is not accepted.
        PasteValidationSheetState entry(signer.api.get(), signer.session);
        entry.setCodeText(link);
        await(entry.check());
        QCOMPARE(entry.errorText(), UiCopy::t("errPinRequired"));
        // Picks a PIN that is certain to be wrong: 000000, unless that happens to be the real one,
        // in which case 111111. A fixed value would fail the test on the rare run where it
        // matches.
        entry.setPinText(pin == QLatin1String("000000") ? QStringLiteral("111111")
                                                        : QStringLiteral("000000"));
        await(entry.check());
        QCOMPARE(entry.errorText(), UiCopy::t("errPinRequired"));
        // The same sheet is used on after two failed checks, so neither a missing nor a wrong PIN
        // may block the code or the sheet.
        entry.setPinText(pin);
        await(entry.check());
        QVERIFY2(entry.result(), qPrintable(entry.errorText()));
        QCOMPARE(entry.result()->startedOn, std::optional<QString>(QStringLiteral("2024-07-09")));
        // The preview shows whole minutes: 2700 s divided by 60 is 45.
        QCOMPARE(entry.result()->durationMin, std::optional<qint64>(45));

        // A used code does not open the request a second time.
        PasteValidationSheetState again(signer.api.get(), signer.session);
        // A new sheet starts without leftovers from the first. With the right link and PIN it now
        // reports an unknown code and not a PIN problem, because the successful check used the
        // code up.
        again.setCodeText(link);
        again.setPinText(pin);
        await(again.check());
        QCOMPARE(again.errorText(), UiCopy::t("errScanUnknown"));

        // The sheet works from the preview found by the code entry, which the check above has made
        // sure exists. A companion in the buddy role needs no credentials.
        ConfirmValidationSheetState confirm(signer.api.get(), signer.session, *entry.result());
        QVERIFY(!confirm.needsCredentials());
        confirm.setRemark(QStringLiteral("Nice dive"));
        // True signs the dive; the divemaster test passes false to decline it.
        await(confirm.submit(true));
        QVERIFY2(confirm.errorText().isEmpty(), qPrintable(confirm.errorText()));

        // The diver sees the dive signed.
        const QList<DiveValidation> mine = await(owner.api->listDiveValidations(owner.token(), dive));
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine[0].status, QStringLiteral("confirmed"));
        const DiveDetail detail = await(owner.api->getDive(owner.token(), dive));
        QCOMPARE(detail.party.size(), 1);
        // The signature shows in two places, on the request itself and on the companion's entry in
        // the dive's party.
        QCOMPARE(detail.party[0].validationStatus, QStringLiteral("confirmed"));
        // The signed request is answered; nothing more can be said to it.
        QVERIFY(refusalOf(signer.api->declineDiveValidation(signer.token(), {}, mine[0].id, {})));
    }

    void aDivemasterSignsWithCredentialsAndTheFactsAsSeen() {
        Diver owner(m_svc, QStringLiteral("owner2@example.org"));
        Diver pro(m_svc, QStringLiteral("pro@example.org"));
        QVERIFY(owner.ok && pro.ok);
        // One day on, which is 10 July at 08:00 UTC.
        const qint64 at = july9 + 86'400'000;
        const auto [dive, buddy] =
            diveWithCompanion(owner, at, QStringLiteral("Sam"), QStringLiteral("divemaster"));
        const auto inputs = requestInputs(dive, buddy, at, QStringLiteral("divemaster"));
        ValidateDiveSheetState request(owner.api.get(), owner.session, inputs);
        await(request.open());
        QVERIFY(request.codeShown());
        const ValidationPreview preview =
            await(pro.api->scanDiveValidation(pro.token(), request.pin(), request.liveToken()));
        // Keeps the dive as it was when scanned, including the hash of its facts. The later steps
        // depend on this copy not following the owner's edit.
        const DiveValidation seen = preview.toDiveValidation();

        ConfirmValidationSheetState confirm(pro.api.get(), pro.session, seen);
        // The divemaster role is what makes credentials necessary; submitting without them is
        // stopped with its own message, and the request stays open for the steps below.
        QVERIFY(confirm.needsCredentials());
        await(confirm.submit(true));
        QCOMPARE(confirm.errorText(), UiCopy::t("orgMemberRequired"));
        // The dive changed after the code was entered: the signer must look again.
        DiveDraft changed;
        // Start, duration and divemaster stay as they were and only the depth moves, from 24.5 to
        // 30.0 m. One changed fact is enough to make the scanned hash outdated.
        changed.startedAt = Instant::fromMsecs(at);
        changed.durationS = 2700;
        changed.maxDepthM = 30.0;
        changed.divemasterId = buddy;
        DivePatch patch;
        patch.draft = changed;
        await(owner.api->patchDive(owner.token(), dive, patch));
        // Agency and member number are filled in this time, so the refusal is about the old facts
        // hash and not about credentials.
        const auto stale =
            refusalOf(pro.api->confirmDiveValidation(pro.token(), QStringLiteral("PADI"), seen.factsHash,
                                                     QStringLiteral("DM-1"), std::nullopt, seen.id));
        QVERIFY(stale);
        QCOMPARE(stale->message, UiCopy::t("errFactsChanged"));
        // Declining needs neither credentials nor the facts.
        ConfirmValidationSheetState decline(pro.api.get(), pro.session, seen);
        // Uses the same outdated copy and gives no credentials, the two things that stopped the
        // signature above, and must still go through.
        await(decline.submit(false));
        QVERIFY2(decline.errorText().isEmpty(), qPrintable(decline.errorText()));
        QCOMPARE(await(owner.api->listDiveValidations(owner.token(), dive))[0].status,
                 QStringLiteral("declined"));
        // The signer finds the answered request under its status too, and the filter returns just
        // this one.
        QCOMPARE(await(pro.api->listMyValidations(pro.token(), QStringLiteral("declined"))).size(), 1);
    }

    // Every account has the switches of the features this service serves, so the editor's
    // signing, the operator directory and milestones are there.
    void anAccountHasTheSwitchesOfWhatIsServed() {
        Diver diver(m_svc, QStringLiteral("switches@example.org"));
        QVERIFY(diver.ok);
        // The switches are checked on the session from the login and on the one from a refresh,
        // because a refresh returns a new Session that has to carry them as well.
        for (const Session &s :
             {diver.session, await(diver.api->refresh(diver.session.refreshToken.value_or(QString())))}) {
            QVERIFY(s.diveValidation);
            QVERIFY(s.operatorsDirectory);
            QVERIFY(s.celebrations);
            QVERIFY(s.communityBoard);
            QVERIFY(s.printLogbook);
            QVERIFY(s.groups);
        }
    }

    // A buddy card tied to an account is asked in the app: the request waits in that
    // account's open requests, and the signer answers it from there.
    void aLinkedBuddyIsAskedInTheApp() {
        Diver owner(m_svc, QStringLiteral("inapp-owner@example.org"));
        Diver peer(m_svc, QStringLiteral("inapp-peer@example.org"));
        QVERIFY(owner.ok && peer.ok);
        BuddyFields card;
        card.name = QStringLiteral("Peer");
        const NamedEntity linked = await(owner.api->createBuddy(owner.token(), card));
        // The invitation names the card along with the address, which is what ties this card to
        // the peer's account once the peer accepts.
        await(owner.api->inviteBuddy(owner.token(), QStringLiteral("inapp-peer@example.org"), linked.id));
        const QList<BuddyLinkItem> incoming = await(peer.api->listBuddyLinks(peer.token()));
        QCOMPARE(incoming.size(), 1);
        QVERIFY(await(peer.api->acceptBuddyLink(peer.token(), incoming[0].id)));
        // The helper makes the dive with the unlinked card alone; the patch below puts both cards
        // on it, so linked and unlinked can be compared on one dive.
        const auto [dive, loose] =
            diveWithCompanion(owner, july9 + 9 * 86'400'000LL, QStringLiteral("Loose"));
        DiveDraft both;
        both.startedAt = Instant::fromMsecs(july9 + 9 * 86'400'000LL);
        both.durationS = 2700;
        both.maxDepthM = 24.5;
        // The order matters: the last check reads the party in this same order.
        both.buddyIds = {loose, linked.id};
        DivePatch patch;
        patch.draft = both;
        await(owner.api->patchDive(owner.token(), dive, patch));

        const QStringList inApp{QStringLiteral("in_app")};
        const Instant day = Instant::fromMsecs(july9 + 9 * 86'400'000LL);
        // Only a card tied to a linked account can be asked in the app.
        const auto unlinked = refusalOf(owner.api->requestDiveValidation(owner.token(), loose, inApp, dive,
                                                                         QStringLiteral("buddy"), day));
        QVERIFY(unlinked);
        QCOMPARE(unlinked->message, UiCopy::t("errValidationRequest"));
        // Takes the card before the dive, the reverse of the pair returned by diveWithCompanion.
        // The call is the one refused above, with only the card changed.
        const DiveValidation asked = await(owner.api->requestDiveValidation(
            owner.token(), linked.id, inApp, dive, QStringLiteral("buddy"), day));
        QCOMPARE(asked.status, QStringLiteral("requested"));

        // A request whose own status is "requested" is listed under "pending" for the person
        // asked, so the two words are not interchangeable.
        const QList<DiveValidation> open =
            await(peer.api->listMyValidations(peer.token(), QStringLiteral("pending")));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0].id, asked.id);
        // 9 July plus nine days is 18 July.
        QCOMPARE(open[0].startedOn, std::optional<QString>(QStringLiteral("2024-07-18")));
        // An entry from the list goes straight into the confirm sheet; no code or PIN is involved
        // on this path.
        ConfirmValidationSheetState confirm(peer.api.get(), peer.session, open[0]);
        await(confirm.submit(true));
        QVERIFY2(confirm.errorText().isEmpty(), qPrintable(confirm.errorText()));
        QVERIFY(await(peer.api->listMyValidations(peer.token(), QStringLiteral("pending"))).isEmpty());
        const DiveDetail detail = await(owner.api->getDive(owner.token(), dive));
        // Joins card id and status into one string per member, so a single comparison covers who
        // is in the party, their order and their state. Signing for one card must leave the other
        // at "none".
        QStringList states;
        for (const PartyMember &member : detail.party)
            states << member.buddyId + QLatin1Char('=') + member.validationStatus;
        QCOMPARE(states,
                 (QStringList{loose + QStringLiteral("=none"), linked.id + QStringLiteral("=confirmed")}));
    }

    // Takes an offered copy through its life: refused for a card not on the dive, sent, accepted
    // by the peer, and then closed to further steps by either side.
    void aLinkedBuddyAdoptsACopy() {
        Diver owner(m_svc, QStringLiteral("adopt-owner@example.org"));
        Diver peer(m_svc, QStringLiteral("adopt-peer@example.org"));
        QVERIFY(owner.ok && peer.ok);
        BuddyFields card;
        card.name = QStringLiteral("Peer");
        const NamedEntity buddy = await(owner.api->createBuddy(owner.token(), card));
        await(owner.api->inviteBuddy(owner.token(), QStringLiteral("adopt-peer@example.org"), buddy.id));
        const QList<BuddyLinkItem> incoming = await(peer.api->listBuddyLinks(peer.token()));
        QCOMPARE(incoming.size(), 1);
        QVERIFY(await(peer.api->acceptBuddyLink(peer.token(), incoming[0].id)));
        BuddyFields loose;
        loose.name = QStringLiteral("Not along");
        // A second card of the owner that is kept off the dive, to show that a copy can be offered
        // only to someone who was on it.
        const NamedEntity untagged = await(owner.api->createBuddy(owner.token(), loose));

        DiveDraft draft;
        // Five days on, which is 14 July.
        draft.startedAt = Instant::fromMsecs(july9 + 5 * 86'400'000LL);
        draft.durationS = 3000;
        draft.maxDepthM = 17.5;
        draft.buddyIds = {buddy.id};
        const QString dive = await(owner.api->createDive(owner.token(), draft)).id;

        const auto notTagged =
            refusalOf(owner.api->inviteDiveAdopt(owner.token(), true, {untagged.id}, dive));
        QVERIFY(notTagged);
        QCOMPARE(notTagged->message, UiCopy::t("errAdoptNotTagged"));
        // The same call as above with the card that is on the dive; one pending offer results.
        await(owner.api->inviteDiveAdopt(owner.token(), true, {buddy.id}, dive));
        const QList<DiveAdoptInvite> sent = await(owner.api->listSentDiveAdopts(owner.token(), dive));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].status, QStringLiteral("pending"));
        // Too soon to send again.
        QCOMPARE(refusalOf(owner.api->resendDiveAdopt(owner.token(), sent[0].id, dive))->message,
                 UiCopy::t("errAdoptResendSoon"));

        const QList<DiveAdoptInvite> offered = await(peer.api->listDiveAdopts(peer.token()));
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0].sourceDiveId, dive);
        // The offer is the peer's alone to answer.
        QCOMPARE(refusalOf(owner.api->acceptDiveAdopt(owner.token(), offered[0].id))->statusCode, 404);
        // Accepting returns the id of a new dive in the peer's own logbook, which the peer can
        // read with their own token.
        const QString copy = await(peer.api->acceptDiveAdopt(peer.token(), offered[0].id));
        const DiveDetail adopted = await(peer.api->getDive(peer.token(), copy));
        QCOMPARE(adopted.maxDepthM, std::optional<double>(17.5));
        // The buddy cards belong to the owner, so the copy takes over the facts of the dive but
        // not its list of buddies.
        QVERIFY(adopted.buddyIds.isEmpty());
        QVERIFY(await(peer.api->listDiveAdopts(peer.token())).isEmpty());
        QCOMPARE(await(owner.api->listSentDiveAdopts(owner.token(), dive))[0].status,
                 QStringLiteral("accepted"));
        // Once accepted, an offer is final. The peer is told it is gone, while the owner gets the
        // "already" message both for offering the copy again and for withdrawing it.
        QCOMPARE(refusalOf(peer.api->acceptDiveAdopt(peer.token(), offered[0].id))->message,
                 UiCopy::t("errAdoptGone"));
        QCOMPARE(refusalOf(owner.api->inviteDiveAdopt(owner.token(), false, {buddy.id}, dive))->message,
                 UiCopy::t("errAdoptAlready"));
        QCOMPARE(refusalOf(owner.api->withdrawDiveAdopt(owner.token(), sent[0].id, dive))->message,
                 UiCopy::t("errAdoptAlready"));
    }

private:
    // Started once before the first test and kept until the last one has run.
    LocalService m_svc;
};

PELARVINDE_TEST(SigningTest)
#include "tst_signing.moc"
