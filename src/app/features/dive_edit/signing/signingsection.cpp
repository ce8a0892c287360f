/*
 * Offers a signing request for the main buddy and each party slot, and carries one out. A request
 * first makes sure that the dive is saved and the person is in its party, then either asks a
 * linked person in the app or opens the request sheet for anyone else. The rows are computed
 * afresh from the buddy and party sections, whose changes are passed on as this section's own. The
 * steps run as coroutines that stop when the editor closes during a wait, so each wait is checked
 * before the next step.
 */
#include "features/dive_edit/signing/signingsection.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "features/dive_edit/sections/people/buddyhits.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/people/partyslot.h"
#include "features/dive_edit/signing/validationcopy.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDate>
#include <QVariantMap>

namespace {

// The request sheet on the current navigator; the editor goes on once it closed.
QCoro::Task<> showRequestSheetOnNavigator(HttpPelarvindeApi *api, Session session,
                                          ValidateDiveSheetState::Inputs inputs,
                                          ValidateDiveSheetState::JoinCodeOpener joinCode) {
    // Looked up before the state is created, so that returning here leaves no state without an
    // owner.
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) co_return;
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiveSigningRequestSheet");
    auto *state = new ValidateDiveSheetState(api, std::move(session), std::move(inputs));
    state->setJoinCodeOpener(std::move(joinCode));
    // The snack bars are also the context object, so the connection ends with them and the
    // captured pointer isn't used after that.
    QObject::connect(state, &ValidateDiveSheetState::snack, navigator->snackBars(),
                     [snackBars = navigator->snackBars()](const QString &text) { snackBars->show(text); });
    routeSpec.properties.insert(QStringLiteral("requestState"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("validate-dive-sheet-route");
    // The alpha 0x73 is 115 of 255, about 0.45, the same dimming as the other signing sheets.
    // fromRgba is needed because a QColor built straight from the number would ignore its alpha.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.look.maxWidth = 640;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    // Started before the await below, which lasts until the sheet has closed.
    runDetached(state->open(), "validation request");
    co_await showRoute(std::move(routeSpec));
}

} // namespace

DiveSigningSection::DiveSigningSection(DiveEditorServices services, DiveBuddySection *buddy,
                                       DivePartySection *party, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_buddy(buddy)
    , m_party(party)
    , m_diveStart(Instant::fromMsecs(0)) {
    // The rows show names and ids held by these two sections, so a change there has to make this
    // section's rows be read again.
    if (buddy) connect(buddy, &DiveEditorSection::changed, this, &DiveEditorSection::changed);
    if (party) connect(party, &DiveEditorSection::changed, this, &DiveEditorSection::changed);
}

std::optional<QString> DiveSigningSection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

void DiveSigningSection::setContext(const DiveEditorContext &context) {
    m_context = context;
    Q_EMIT changed();
}

void DiveSigningSection::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    Q_EMIT changed();
}

// Nothing is read from the dive itself: the rows come from the buddy and party sections, and only
// the context is kept.
void DiveSigningSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    Q_UNUSED(dive);
    m_context = context;
    Q_EMIT changed();
}

bool DiveSigningSection::shown() const {
    return m_services.session && m_services.session().diveValidation;
}

// Row 0 stands for the main buddy and the party's slots count from 1, so a buddy and two slots
// give 0, 1 and 2. A name being typed wins over the fallback label.
QList<DiveSigningSection::Row> DiveSigningSection::allRows() const {
    QList<Row> rows;
    if (m_buddy) {
        const QString typed = m_buddy->buddyQuery().trimmed();
        rows << Row{0, QStringLiteral("buddy"), m_buddy->buddyId(),
                    typed.isEmpty() ? UiCopy::t(QStringLiteral("buddy")) : typed};
    }
    // The party's rows stand with the party's fields, which show above "basic" only.
    if (m_party && m_party->shown()) {
        // Starts at 1 even without a buddy section, because requestSign treats row 0 as the main
        // buddy.
        int index = 1;
        for (const PartySlot *partySlot : m_party->partySlots()) {
            const QString typed = partySlot->nameField.trimmed();
            rows << Row{index++, partySlot->role, partySlot->buddyId,
                        typed.isEmpty() ? partySlot->label : typed};
        }
    }
    return rows;
}

// Searches by index, not by list position, since the two differ when there is no buddy section. An
// unknown row comes back with index -1, which requestSign tests for.
DiveSigningSection::Row DiveSigningSection::rowAt(int row) const {
    for (const Row &candidate : allRows())
        if (candidate.index == row) return candidate;
    return Row{-1, QString(), std::nullopt, QString()};
}

QVariantList DiveSigningSection::rows() const {
    QVariantList out;
    if (!shown()) return out;
    const QList<PartyMember> members = m_party ? m_party->partyMembers() : QList<PartyMember>();
    for (const Row &row : allRows()) {
        QString chip;
        const QString id = row.buddyId.value_or(QString());
        if (!id.isEmpty()) {
            for (const PartyMember &member : members) {
                // Both id and role must match, so that a person listed under two roles gets the
                // status of the right one.
                if (member.buddyId != id || member.role != row.role) continue;
                // A member with no validation ends the search and leaves the chip empty.
                if (member.validationStatus == QLatin1String("none")) break;
                ValidationStatusFacts facts;
                facts.organisation = member.agency;
                facts.memberId = member.memberId;
                // The name given at signing comes first, then the member's name, and the row's
                // label when that is empty.
                facts.signerName =
                    member.signedName.value_or(member.name.isEmpty() ? row.label : member.name);
                facts.revocationReason = member.revokedReason;
                facts.role = member.role;
                facts.signedAt = member.validatedAt;
                facts.signerDeleted = member.signerDeleted;
                facts.status = member.validationStatus;
                chip = validationStatusLabel(facts);
                break;
            }
        }
        // The button's key must exist for a row without a person too, hence "none": an unfilled
        // instructor row gives "party-validate-instructor-none".
        out << QVariantMap{{QStringLiteral("row"), row.index},
                           {QStringLiteral("role"), row.role},
                           {QStringLiteral("buddyId"), id},
                           {QStringLiteral("label"), row.label},
                           {QStringLiteral("chip"), chip},
                           {QStringLiteral("chipKey"),
                            QStringLiteral("party-validation-chip-") + row.role + QLatin1Char('-') + id},
                           {QStringLiteral("buttonKey"), QStringLiteral("party-validate-") + row.role +
                                                             QLatin1Char('-') +
                                                             (id.isEmpty() ? QStringLiteral("none") : id)}};
    }
    return out;
}

void DiveSigningSection::requestSignRow(int row) {
    runDetached(requestSign(row), "signing request");
}

// Saves the dive with the editor left open and returns its id, or nothing when there is no save
// hook, the save gave no id or the editor closed meanwhile.
QCoro::Task<std::optional<QString>> DiveSigningSection::saveForRequest() {
    if (!m_hooks.saveKeepOpen) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> saving = m_hooks.saveKeepOpen();
    // Two optionals are nested here: the outer one is empty when the editor closed during the
    // save, the inner one when the save gave no id.
    const std::optional<std::optional<QString>> saved = co_await whileOpen(std::move(saving));
    if (!saved || !*saved) co_return std::nullopt;
    m_savedForRequest = true;
    co_return *saved;
}

// False means that the editor closed during the reload and the caller must stop. Without a party
// section there is nothing to reload and the caller goes on.
QCoro::Task<bool> DiveSigningSection::partyReloaded(QString diveId) {
    if (!m_party) co_return true;
    QCoro::Task<> reloading = m_party->reloadParty(diveId);
    co_return co_await whileOpen(std::move(reloading));
}

QCoro::Task<> DiveSigningSection::requestSign(int rowIndex) {
    if (m_saving) co_return;
    // A copy, because the saves and reloads below can change the rows while this coroutine waits.
    const Row row = rowAt(rowIndex);
    if (row.index < 0) co_return;
    std::optional<QString> diveId = currentContext().diveId;
    std::optional<QString> buddyId = row.buddyId;
    if (buddyId && buddyId->isEmpty()) buddyId.reset();
    // Only the main buddy's row can stand for a typed, not yet created person; a slot's
    // row asks only the person of that slot.
    const bool typedOnly =
        !buddyId && row.index == 0 && m_buddy && !m_buddy->buddyQuery().trimmed().isEmpty();
    // The save is what turns the typed name into a person with an id, so the buddy's id is read
    // again after it.
    if (typedOnly) {
        diveId = co_await saveForRequest();
        if (!diveId) co_return;
        buddyId = m_buddy ? m_buddy->buddyId() : std::nullopt;
        // A buddy still local goes on without a reload; openValidate then tells the user why
        // signing has to wait.
        if (buddyId && m_services.api && !m_services.api->isLocalBuddy(*buddyId)) {
            const bool open = co_await partyReloaded(*diveId);
            if (!open) co_return;
        }
    }
    // Reached for a row with nobody chosen, and when the save left the typed name without an id.
    if (!buddyId || buddyId->isEmpty()) {
        Q_EMIT message(UiCopy::t(QStringLiteral("pickBuddyFirst")));
        co_return;
    }
    // A typed buddy has just been saved, so this starts as true to avoid a second save below.
    bool inParty = typedOnly;
    if (!inParty && m_party)
        for (const PartyMember &member : m_party->partyMembers())
            if (member.buddyId == *buddyId && member.role == row.role) inParty = true;
    // Covers a dive without an id and a person or role not yet in the party. Someone moved from
    // one role to another counts as missing, since id and role are compared together.
    if (!diveId || !inParty) {
        diveId = co_await saveForRequest();
        if (!diveId) co_return;
        const bool open = co_await partyReloaded(*diveId);
        if (!open) co_return;
    }
    QCoro::Task<> validating = openValidate(*buddyId, *diveId, row.label, row.role);
    if (!co_await whileOpen(std::move(validating))) co_return;
    // The invitation is only for a signed-in user, and for a person who is neither among the
    // stored party ids nor already offered one. It comes last, once the request is done.
    const bool stored = m_party && m_party->storedPartyIds().contains(*buddyId);
    if (token() && !stored && !m_adoptOffered.contains(*buddyId) && m_hooks.inviteAdopt) {
        const QStringList invited(*buddyId);
        co_await m_hooks.inviteAdopt(*diveId, invited);
    }
}

// Chooses how the person is asked. Unsent changes or a local buddy stop it with a message, a
// linked person is asked in the app, and anyone else goes through the request sheet.
QCoro::Task<> DiveSigningSection::openValidate(QString buddyId, QString diveId, QString label, QString role) {
    const bool local = m_services.api && m_services.api->isLocalBuddy(buddyId);
    const bool unsent = m_services.engine && m_services.engine->hasUnsentChanges(diveId);
    if (unsent || local) {
        const bool offline = m_services.engine && m_services.engine->link() != OfflineLink::online;
        // A local buddy gets the offline text even when the link is up; unsent changes while
        // online get the one about syncing.
        Q_EMIT message(
            UiCopy::t((offline || local) ? QStringLiteral("signOffline") : QStringLiteral("signNeedsSync")));
        co_return;
    }
    bool linked = ficheLooksLinked(buddyId);
    // The buddy's record may not show the link, so a linked user id on the party member of the
    // same role counts as well.
    if (m_party)
        for (const PartyMember &member : m_party->partyMembers())
            if (member.buddyId == buddyId && member.role == role && member.linkedUserId &&
                !member.linkedUserId->isEmpty())
                linked = true;
    if (linked) {
        co_await requestLinkedSign(buddyId, diveId, label, role);
        co_return;
    }
    ValidateDiveSheetState::Inputs inputs;
    inputs.diveId = diveId;
    inputs.buddyId = buddyId;
    inputs.role = role;
    inputs.personName = label;
    if (m_buddy)
        if (const auto fiche = m_buddy->ficheFor(buddyId); fiche && fiche->avatarBytes)
            inputs.personPhoto = *fiche->avatarBytes;
    // Only the local calendar day is passed on: a dive at 14:30 on 3 May becomes the start of 3
    // May in local time.
    const QDate day = m_diveStart.toDateTime().toLocalTime().date();
    inputs.diveDate = Instant::fromDateTime(day.startOfDay());
    inputs.email = emailForBuddy(buddyId).value_or(QString());
    QCoro::Task<> requesting = showRequest(inputs);
    if (!co_await whileOpen(std::move(requesting))) co_return;
    // The sheet may have changed the validation's status, so the party is loaded again for the
    // chips to show it.
    const bool open = co_await partyReloaded(diveId);
    if (!open) co_return;
    if (m_buddy) co_await m_buddy->refreshBuddyData();
}

// The hook, when set, takes the place of the sheet. Without a hook, a client or a session this
// finishes at once and shows nothing.
QCoro::Task<> DiveSigningSection::showRequest(ValidateDiveSheetState::Inputs inputs) {
    if (m_hooks.showRequestSheet)
        co_await m_hooks.showRequestSheet(inputs);
    else if (m_services.api && m_services.session)
        co_await showRequestSheetOnNavigator(m_services.api, m_services.session(), inputs,
                                             m_services.showJoinCode);
}

QCoro::Task<> DiveSigningSection::requestLinkedSign(QString buddyId, QString diveId, QString label,
                                                    QString role) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    const QDate day = m_diveStart.toDateTime().toLocalTime().date();
    const QStringList channels(QStringLiteral("in_app"));
    const Instant startedOn = Instant::fromDateTime(day.startOfDay());
    QCoro::Task<DiveValidation> asking =
        m_services.api->requestDiveValidation(*accessToken, buddyId, channels, diveId, role, startedOn);
    // Left empty because the answer isn't used here: the party reload below brings the new status.
    std::function<void(DiveValidation)> asked;
    // A failure goes out through the message signal, and the steps after it are skipped.
    RunStyle toMessage{false, nullptr, [this](const QString &text) { Q_EMIT message(text); }};
    const bool requested = co_await act(std::move(asking), std::move(asked), std::move(toMessage));
    if (!requested) co_return;
    const bool open = co_await partyReloaded(diveId);
    if (!open) co_return;
    // Shown only after the reload, so the notice doesn't appear for an editor that closed
    // meanwhile.
    if (m_services.snackBars)
        m_services.snackBars->show(
            UiCopy::t(QStringLiteral("validationRequested"), {{QStringLiteral("who"), label}}));
}

// Asks three sources in turn: the main buddy's typed address, a slot's field, then the buddy's
// record. A text without an @ is passed over and the next source is tried, so a half-typed address
// doesn't hide a stored one.
std::optional<QString> DiveSigningSection::emailForBuddy(const QString &buddyId) const {
    if (m_buddy && m_buddy->buddyId() == buddyId) {
        const QString typed = m_buddy->buddyEmail().trimmed();
        if (typed.contains(QLatin1Char('@'))) return typed;
    }
    if (m_party)
        for (const PartySlot *partySlot : m_party->partySlots())
            if (partySlot->buddyId == buddyId && partySlot->emailField.trimmed().contains(QLatin1Char('@')))
                return partySlot->emailField.trimmed();
    if (m_buddy)
        if (const auto fiche = m_buddy->ficheFor(buddyId);
            fiche && fiche->email && fiche->email->contains(QLatin1Char('@')))
            return fiche->email;
    return std::nullopt;
}

bool DiveSigningSection::ficheLooksLinked(const QString &buddyId) const {
    if (buddyId.isEmpty() || !m_buddy) return false;
    const auto fiche = m_buddy->ficheFor(buddyId);
    if (!fiche) return false;
    // The leading :: is needed: inside the class the plain name finds this method and hides the
    // free function.
    return ::ficheLooksLinked(*fiche, m_buddy->links());
}

std::optional<QString> DiveSigningSection::linkedAvatarFor(const QString &buddyId) const {
    if (!m_buddy) return std::nullopt;
    // Links without a picture are skipped, so a later link to the same buddy can still supply one.
    for (const BuddyLinkItem &link : m_buddy->links())
        if (link.buddyId == buddyId && link.peerAvatarMediaId && !link.peerAvatarMediaId->isEmpty())
            return link.peerAvatarMediaId;
    return std::nullopt;
}
