/*
 * Runs the follow-up dialogs once a dive is saved. afterWrite drives them in a fixed order, and
 * the longer waits go through whileOpen, whose empty result makes a coroutine end without touching
 * members again. The steps are tied together by members: inviteAdopt fills m_offeredPeers, which
 * maybeSendToBuddies filters by, and a dismissed question sets m_questionsEnded, which afterWrite
 * checks between steps. prepareWrite has to run before the write, because afterWrite uses up its
 * note on whether the dive existed. The set of buddies already offered comes from the signing
 * section when there is one.
 */
#include "features/dive_edit/aftersave/aftersavesection.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "features/dive_edit/aftersave/adoptinvitestate.h"
#include "features/dive_edit/aftersave/asksenddivestore.h"
#include "features/dive_edit/aftersave/signputoffstore.h"
#include "features/dive_edit/sections/people/buddyhits.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/pickers/buddysharepicker.h"

#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <memory>
#include <optional>

namespace {

// Any valid result counts as answered, even a false one; only a route that closed without a value
// gives false.
QCoro::Task<bool> showAdoptDialogOnNavigator(AdoptInviteDialogState *state) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("AdoptInviteDialog");
    routeSpec.properties.insert(QStringLiteral("inviteState"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("dive-adopt-invite-dialog");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    // With this off, a click beside the dialog does not close it, so it cannot end the remaining
    // questions.
    routeSpec.look.barrierDismissible = false;
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    co_return plainRouteResult(answer).isValid();
}

// Validity is tested before toBool because an invalid QVariant also converts to false: a dismissal
// would then be stored as a put-off signature.
QCoro::Task<std::optional<bool>> askSignOnNavigator(QString name, std::optional<QString> avatarMediaId) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("AfterSaveSignSheet");
    routeSpec.properties.insert(QStringLiteral("personName"), name);
    routeSpec.properties.insert(QStringLiteral("avatarMediaId"), avatarMediaId.value_or(QString()));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("dive-rirodur-dialog");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toBool();
}

// The service wrappers are free coroutines with by-value parameters, so token and ids are copied
// into the coroutine's frame and do not depend on the lambda that started the call. The api
// pointer is only borrowed.
QCoro::Task<> inviteOnService(HttpPelarvindeApi *api, QString token, QString diveId, QStringList ids,
                              bool allowMedia) {
    co_await api->inviteDiveAdopt(token, allowMedia, ids, diveId);
}

// Takes the dive id before the invitation id, while the client wants them the other way round.
// Both are QStrings, so a mix-up would still compile.
QCoro::Task<std::optional<DiveAdoptInvite>> resendOnService(HttpPelarvindeApi *api, QString token,
                                                            QString diveId, QString adoptId) {
    co_return co_await api->resendDiveAdopt(token, adoptId, diveId);
}

QCoro::Task<std::optional<DiveAdoptInvite>> withdrawOnService(HttpPelarvindeApi *api, QString token,
                                                              QString diveId, QString adoptId) {
    co_return co_await api->withdrawDiveAdopt(token, adoptId, diveId);
}

// The pointer is tested when the request runs, not when the callback was registered; with the
// section gone it completes without asking.
QCoro::Task<> inviteFromRequest(QPointer<DiveAfterSaveSection> prompts, QString diveId, QStringList ids) {
    if (prompts) co_await prompts->maybeInviteAdopt(diveId, ids);
}

} // namespace

DiveAfterSaveSection::DiveAfterSaveSection(DiveEditorServices services, DiveBuddySection *buddy,
                                           DivePartySection *party, DiveSigningSection *signing,
                                           QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_buddy(buddy)
    , m_party(party)
    , m_signing(signing) {
    // Defaults that setHooks replaces as a whole, so its caller has to fill every member: calling
    // an empty std::function throws.
    m_hooks.showAdoptDialog = showAdoptDialogOnNavigator;
    m_hooks.askSign = askSignOnNavigator;
    m_hooks.pickShareTargets = pickBuddyShareTargets;
    if (signing) {
        // A signing request for a buddy new on the dive offers the invitation too.
        QPointer<DiveAfterSaveSection> prompts(this);
        signing->setInviteAdopt(
            [prompts](QString diveId, QStringList ids) { return inviteFromRequest(prompts, diveId, ids); });
    }
}

std::optional<QString> DiveAfterSaveSection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

void DiveAfterSaveSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    Q_UNUSED(dive);
    m_context = context;
    if (context.diveId && !context.readOnly)
        runDetached(refreshSentAdopts(*context.diveId), "sent invitations");
}

QCoro::Task<> DiveAfterSaveSection::prepareWrite(DiveEditorContext context) {
    m_context = context;
    // Noted before the write because afterWrite replaces m_context with the context it is given.
    m_existedBeforeSave = context.stored || !context.isNew;
    co_return;
}

QCoro::Task<std::optional<QString>> DiveAfterSaveSection::afterWrite(DiveEditorContext context) {
    m_context = context;
    if (!context.diveId) co_return std::nullopt;
    const QString diveId = *context.diveId;
    // A dive opened from the logbook, or saved before in this editor, is no new dive.
    const bool existedBefore =
        m_existedBeforeSave || !context.isNew || m_savedOnce || (m_signing && m_signing->savedForRequest());
    // Changed only after existedBefore was computed: with m_savedOnce set earlier, the first save
    // of a new dive would count as existing and the share question would not come.
    m_existedBeforeSave = false;
    m_savedOnce = true;
    // inviteAdopt also runs for the header's action and for signing requests, so without this
    // reset a dialog dismissed there would silence the questions of this save.
    m_questionsEnded = false;
    m_offeredPeers.clear();

    QSet<QString> *offered = m_signing ? m_signing->adoptOffered() : &m_ownOffered;
    const QSet<QString> stored = m_party ? m_party->storedPartyIds() : QSet<QString>();
    QStringList inviteCandidates;
    // Keeps the first mention of each buddy who is neither stored on the dive nor offered before.
    // With b1 as the buddy and slots b1, b2 and b3, of which b2 is stored, b1 and b3 remain.
    const auto addCandidate = [&](const std::optional<QString> &id) {
        if (!id || id->isEmpty() || inviteCandidates.contains(*id)) return;
        if (stored.contains(*id) || offered->contains(*id)) return;
        inviteCandidates << *id;
    };
    if (m_buddy) addCandidate(m_buddy->buddyId());
    // Only slots with the buddy role are invited here; the signing candidates below come from
    // slots of every role.
    if (m_party)
        for (const PartySlot *partySlot : m_party->partySlots())
            if (partySlot->role == QLatin1String("buddy")) addCandidate(partySlot->buddyId);
    if (!inviteCandidates.isEmpty()) {
        QCoro::Task<bool> inviting = maybeInviteAdopt(diveId, inviteCandidates);
        const std::optional<bool> invited = co_await whileOpen(std::move(inviting));
        // The order of the tests matters: without a result the section may be gone, so the member
        // is read only once invited holds a value.
        if (!invited || m_questionsEnded) co_return std::nullopt;
    }

    // The order decides who is asked, since askToSign takes the first eligible candidate: the main
    // buddy comes before the party slots. A typed name wins over the fallback label.
    QList<SignCandidate> signCandidates;
    if (m_buddy && m_buddy->buddyId()) {
        const QString typed = m_buddy->buddyQuery().trimmed();
        signCandidates << SignCandidate{*m_buddy->buddyId(),
                                        typed.isEmpty() ? UiCopy::t(QStringLiteral("buddy")) : typed,
                                        QStringLiteral("buddy")};
    }
    if (m_party)
        for (const PartySlot *partySlot : m_party->partySlots())
            if (partySlot->buddyId && !partySlot->buddyId->isEmpty()) {
                const QString typed = partySlot->nameField.trimmed();
                signCandidates << SignCandidate{*partySlot->buddyId,
                                                typed.isEmpty() ? partySlot->label : typed, partySlot->role};
            }
    QCoro::Task<> asking = maybeAskToSign(diveId, signCandidates);
    if (!co_await whileOpen(std::move(asking)) || m_questionsEnded) co_return std::nullopt;

    if (!existedBefore && m_buddy && m_buddy->hasLinkedBuddies()) co_await maybeSendToBuddies(diveId);
    co_return std::nullopt;
}

// Runs inviteAdopt through act, so a failure becomes a snack bar text and shown stays false. True
// means that a dialog was up, also when it was dismissed.
QCoro::Task<bool> DiveAfterSaveSection::maybeInviteAdopt(QString diveId, QStringList candidates) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return false;
    bool shown = false;
    QCoro::Task<bool> inviting = inviteAdopt(*accessToken, diveId, candidates);
    std::function<void(bool)> keep = [&shown](bool dialog) { shown = dialog; };
    RunStyle toSnackBar{false, nullptr, [this](const QString &text) { Q_EMIT snack(text); }};
    (void)co_await act(std::move(inviting), std::move(keep), std::move(toSnackBar));
    co_return shown;
}

// Fetches all the dialog needs before opening it: the candidates with a linked account, then the
// invitations already sent. If nobody is linked or a wait is cut short, it returns false before
// anyone is recorded as offered.
QCoro::Task<bool> DiveAfterSaveSection::inviteAdopt(QString accessToken, QString diveId,
                                                    QStringList candidates) {
    HttpPelarvindeApi *api = m_services.api;
    QCoro::Task<QList<BuddyFiche>> listing = api->listBuddyFiches(accessToken, false);
    const std::optional<QList<BuddyFiche>> fiches = co_await whileOpen(std::move(listing));
    if (!fiches) co_return false;
    QList<AdoptInviteDialogState::Buddy> chosen;
    for (const BuddyFiche &fiche : *fiches)
        if (candidates.contains(fiche.id) && fiche.linkedUserId && !fiche.linkedUserId->trimmed().isEmpty())
            chosen << AdoptInviteDialogState::Buddy{fiche.id, fiche.name};
    if (chosen.isEmpty()) co_return false;
    QCoro::Task<QList<DiveAdoptInvite>> refreshing = refreshSentAdopts(diveId);
    const std::optional<QList<DiveAdoptInvite>> sent = co_await whileOpen(std::move(refreshing));
    if (!sent) co_return false;
    QSet<QString> *offered = m_signing ? m_signing->adoptOffered() : &m_ownOffered;
    // Recorded after both requests came back, so a failure leaves these buddies open for the next
    // save, but before the dialog opens, so dismissing it still counts as offered.
    for (const auto &buddy : chosen)
        offered->insert(buddy.first);
    // Turns buddy ids into account ids, which maybeSendToBuddies compares with peerUserId. It
    // covers the whole offered set and not just chosen, so a buddy recorded there earlier is left
    // out of the share question too.
    for (const BuddyFiche &fiche : *fiches)
        if (offered->contains(fiche.id) && fiche.linkedUserId) m_offeredPeers.insert(fiche.linkedUserId->trimmed());

    AdoptInviteDialogState::Actions actions;
    actions.invite = [api, accessToken, diveId](QStringList ids, bool allowMedia) {
        return inviteOnService(api, accessToken, diveId, ids, allowMedia);
    };
    actions.resend = [api, accessToken, diveId](QString adoptId) {
        return resendOnService(api, accessToken, diveId, adoptId);
    };
    actions.withdraw = [api, accessToken, diveId](QString adoptId) {
        return withdrawOnService(api, accessToken, diveId, adoptId);
    };
    auto *dialog = new AdoptInviteDialogState(chosen, *sent, std::move(actions));
    // The dialog's state goes once the dialog closed, whatever became of the section.
    const QPointer<AdoptInviteDialogState> asking(dialog);
    // Runs on every way out of the coroutine, an exception included. deleteLater keeps the state
    // alive until the event loop takes over again, and the QPointer covers a state that was
    // already deleted.
    const auto release = qScopeGuard([asking] {
        if (!asking) return;
        asking->closeDialog();
        asking->deleteLater();
    });
    QCoro::Task<bool> showing = m_hooks.showAdoptDialog(dialog);
    const std::optional<bool> answered = co_await whileOpen(std::move(showing));
    // The dialog did show, so the result is true even though the section can no longer be used.
    if (!answered) co_return true;
    if (!*answered) m_questionsEnded = true;
    // The dialog's actions may have changed the invitations, so the list is fetched again,
    // detached so that the next question does not wait for it.
    runDetached(refreshSentAdopts(diveId), "sent invitations");
    co_return true;
}

// The caller gets the list of the dive it asked about, while m_sentAdopts follows the dive in the
// editor. After a failure the cached list is returned if it still belongs to that dive.
QCoro::Task<QList<DiveAdoptInvite>> DiveAfterSaveSection::refreshSentAdopts(QString diveId) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api)
        co_return currentContext().diveId == diveId ? m_sentAdopts : QList<DiveAdoptInvite>();
    // Either outcome is told to this frame; neither when the section went.
    auto fresh = std::make_shared<std::optional<QList<DiveAdoptInvite>>>();
    auto ended = std::make_shared<bool>(false);
    QCoro::Task<QList<DiveAdoptInvite>> listed = m_services.api->listSentDiveAdopts(*accessToken, diveId);
    std::function<void(QList<DiveAdoptInvite>)> keep = [this, diveId, fresh, ended](QList<DiveAdoptInvite> list) {
        *ended = true;
        *fresh = list;
        // fresh is already set here: a reply for dive d1 that arrives when the editor shows d2
        // still reaches the caller, but leaves the cache alone and emits nothing.
        if (currentContext().diveId != diveId) return;
        m_sentAdopts = std::move(list);
        Q_EMIT changed();
    };
    RunStyle quiet{false, nullptr, [ended](const QString &) { *ended = true; }};
    const bool kept = co_await act(std::move(listed), std::move(keep), std::move(quiet));
    Q_UNUSED(kept);
    if (*fresh) co_return **fresh;
    // Has to come before the cache is read: if neither callback ran, the section may be gone and
    // its members with it.
    if (!*ended) co_return QList<DiveAdoptInvite>();
    co_return currentContext().diveId == diveId ? m_sentAdopts : QList<DiveAdoptInvite>();
}

// Gives up before any request when the session does not allow dive validation or nobody is listed.
// The party section is required because it supplies the signature states.
QCoro::Task<> DiveAfterSaveSection::maybeAskToSign(QString diveId, QList<SignCandidate> candidates) {
    if (!m_services.session || !m_services.session().diveValidation || candidates.isEmpty()) co_return;
    const auto accessToken = token();
    if (!accessToken || !m_services.api || !m_party) co_return;
    QCoro::Task<> asking = askToSign(*accessToken, diveId, candidates);
    std::function<void()> asked;
    // The dive is saved; a question that fails is dropped.
    RunStyle dropped{false, nullptr, [](const QString &) {}};
    (void)co_await act(std::move(asking), std::move(asked), std::move(dropped));
}

QCoro::Task<> DiveAfterSaveSection::askToSign(QString accessToken, QString diveId,
                                              QList<SignCandidate> candidates) {
    QCoro::Task<> reloading = m_party->reloadParty(diveId);
    // The QPointer can become null during a wait, so m_party is tested again after each one.
    if (!co_await whileOpen(std::move(reloading)) || !m_party) co_return;
    QCoro::Task<QList<BuddyFiche>> listing = m_services.api->listBuddyFiches(accessToken, false);
    const std::optional<QList<BuddyFiche>> fiches = co_await whileOpen(std::move(listing));
    if (!fiches || !m_party) co_return;
    const QList<BuddyLinkItem> links = m_buddy ? m_buddy->links() : QList<BuddyLinkItem>();
    QSet<QString> linked;
    QHash<QString, QString> avatars;
    for (const BuddyFiche &fiche : *fiches) {
        if (ficheIsLinked(fiche) || uniqueAcceptedPeerForFiche(fiche, links)) linked.insert(fiche.id);
        if (fiche.avatarMediaId && !fiche.avatarMediaId->isEmpty())
            avatars.insert(fiche.id, *fiche.avatarMediaId);
    }
    // Keyed by role and buddy, so a person is judged per role: a requested "buddy:b7" does not
    // block b7 in another role. Any other status leaves the question open.
    QSet<QString> asked;
    for (const PartyMember &member : m_party->partyMembers())
        if (member.validationStatus == QLatin1String("confirmed") ||
            member.validationStatus == QLatin1String("confirmed_guest") ||
            member.validationStatus == QLatin1String("requested"))
            asked.insert(member.role + QLatin1Char(':') + member.buddyId);
    const SignPutOffStore putOff(m_services.session ? m_services.session().userId : std::nullopt);
    std::optional<SignCandidate> pick;
    for (const SignCandidate &candidate : candidates)
        if (linked.contains(candidate.buddyId) &&
            !asked.contains(candidate.role + QLatin1Char(':') + candidate.buddyId) &&
            !putOff.contains(diveId, candidate.role, candidate.buddyId)) {
            // One question per save at most; later candidates get their turn at another save.
            pick = candidate;
            break;
        }
    if (!pick) co_return;
    std::optional<QString> avatar =
        avatars.contains(pick->buddyId) ? std::optional<QString>(avatars.value(pick->buddyId)) : std::nullopt;
    if (!avatar && m_signing) avatar = m_signing->linkedAvatarFor(pick->buddyId);
    QCoro::Task<std::optional<bool>> asking = m_hooks.askSign(pick->name, avatar);
    // The outer optional is empty when the wait was cut short, the inner one when the question was
    // dismissed. They are unpacked in that order, as only the second case may write to a member.
    const std::optional<std::optional<bool>> ask = co_await whileOpen(std::move(asking));
    if (!ask) co_return;
    if (!*ask) {
        m_questionsEnded = true;
        co_return;
    }
    // Only an explicit no is stored, so after a dismissal the same question can come again at the
    // next save.
    if (!**ask) {
        putOff.add(diveId, pick->role, pick->buddyId);
        co_return;
    }
    if (!m_signing) co_return;
    co_await m_signing->openValidate(pick->buddyId, diveId, pick->name, pick->role);
}

QCoro::Task<> DiveAfterSaveSection::maybeSendToBuddies(QString diveId) {
    const Session session = m_services.session ? m_services.session() : Session();
    const AskSendDiveStore store(session.userId);
    if (!store.load() || !m_buddy) co_return;
    // Starts as true because load() just returned true; if the switch is not touched, saving
    // writes the same choice back.
    auto remembered = std::make_shared<bool>(true);
    BuddyShareOptions options;
    options.afterSave = true;
    options.askAfterSave = true;
    options.onAskAfterSaveChanged = [remembered](bool ask) { *remembered = ask; };
    // A buddy just offered the copy of the dive answered for it already.
    QList<BuddyLinkItem> links = m_buddy->links();
    links.removeIf([this](const BuddyLinkItem &link) { return m_offeredPeers.contains(link.peerUserId); });
    // With nobody left the picker does not open and the stored choice stays as it is.
    if (links.isEmpty()) co_return;
    QCoro::Task<std::optional<QStringList>> picking = m_hooks.pickShareTargets(links, options);
    const std::optional<std::optional<QStringList>> picked = co_await whileOpen(std::move(picking));
    // The switch is stored whatever the picker answered, also when it was cancelled.
    store.save(*remembered);
    if (!picked || !*picked || (*picked)->isEmpty()) co_return;
    // Read only now, since the session may have changed while the picker was open.
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    const QStringList dives(diveId);
    const QStringList grantees = **picked;
    QCoro::Task<qint64> sharing = m_services.api->createShares(*accessToken, dives, grantees);
    std::function<void(qint64)> shared;
    RunStyle toSnackBar{false, nullptr, [this](const QString &text) { Q_EMIT snack(text); }};
    const bool done = co_await act(std::move(sharing), std::move(shared), std::move(toSnackBar));
    Q_UNUSED(done);
}

void DiveAfterSaveSection::shareToAdopt() {
    runDetached(shareToAdoptNow(), "invitation by hand");
}

// Unlike afterWrite, this does not skip buddies who are stored on the dive or were offered before,
// so a buddy can be invited again by hand.
QCoro::Task<> DiveAfterSaveSection::shareToAdoptNow() {
    const auto editorDive = currentContext().diveId;
    if (!token() || !editorDive || !m_party) co_return;
    const QString diveId = *editorDive;
    QCoro::Task<> reloading = m_party->reloadParty(diveId);
    if (!co_await whileOpen(std::move(reloading)) || !m_party) co_return;
    QStringList ids;
    for (const PartyMember &member : m_party->partyMembers())
        if (!member.buddyId.isEmpty() && !ids.contains(member.buddyId)) ids << member.buddyId;
    if (!ids.isEmpty()) {
        QCoro::Task<bool> inviting = maybeInviteAdopt(diveId, ids);
        const std::optional<bool> shown = co_await whileOpen(std::move(inviting));
        if (!shown || *shown) co_return;
    }
    Q_EMIT snack(UiCopy::t(QStringLiteral("shareToAdoptNoBuddy")));
}

// Does nothing while a save is running. The party is reloaded first, and the buddy data only if
// the section outlived that wait.
QCoro::Task<> DiveAfterSaveSection::focusFromNotice(bool saving) {
    const auto editorDive = currentContext().diveId;
    if (!editorDive || saving || !m_party) co_return;
    QCoro::Task<> reloading = m_party->reloadParty(*editorDive);
    if (!co_await whileOpen(std::move(reloading)) || !m_buddy) co_return;
    co_await m_buddy->refreshBuddyData();
}

// Counts in the cached list, so the number changes only when refreshSentAdopts stores a new one.
int DiveAfterSaveSection::openAdoptCount() const {
    int count = 0;
    for (const DiveAdoptInvite &invite : m_sentAdopts)
        if (invite.isOpen()) ++count;
    return count;
}
