/*
 * Sorts a dive's buddies into three groups by their latest known invitation, and sends, resends or
 * withdraws invitations through callbacks passed in by the creator. The groups are not stored: the
 * id lists are worked out from m_latest on each read, so replacing an entry there and emitting
 * changed() moves a buddy between groups. m_sending and m_rowAction keep the joint invitation and
 * the row actions from overlapping. A callback's failure clears its flag and sets the error text,
 * while a row action's success goes through applyRowAnswer().
 */
#include "features/dive_edit/aftersave/adoptinvitestate.h"

#include "api/errortexts.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"

#include <QVariantMap>

namespace {

enum class AdoptState { open, accepted, invitable };

// The order of the tests matters: an open invitation wins before its status is read. Whatever is
// neither open nor accepted, such as a declined one, falls through to invitable, as does a buddy
// without an invitation.
AdoptState adoptStateOf(const std::optional<DiveAdoptInvite> &invite) {
    if (!invite) return AdoptState::invitable;
    if (invite->isOpen()) return AdoptState::open;
    if (invite->status == QLatin1String("accepted")) return AdoptState::accepted;
    return AdoptState::invitable;
}

} // namespace

AdoptInviteDialogState::AdoptInviteDialogState(QList<Buddy> buddies, const QList<DiveAdoptInvite> &sent,
                                               Actions actions, QObject *parent)
    : ScreenState(parent)
    , m_buddies(std::move(buddies))
    , m_actions(std::move(actions)) {
    // The first invitation listed for a buddy decides the buddy's state.
    for (const DiveAdoptInvite &invite : sent)
        if (invite.buddyId && !m_latest.contains(*invite.buddyId)) m_latest.insert(*invite.buddyId, invite);
}

qint64 AdoptInviteDialogState::nowMs() const {
    return platform::clock().nowMs();
}

std::optional<DiveAdoptInvite> AdoptInviteDialogState::inviteFor(const QString &buddyId) const {
    const auto it = m_latest.constFind(buddyId);
    if (it == m_latest.constEnd()) return std::nullopt;
    return *it;
}

QString AdoptInviteDialogState::nameOf(const QString &buddyId) const {
    for (const Buddy &buddy : m_buddies)
        if (buddy.first == buddyId) return buddy.second;
    return {};
}

// The three id lists walk m_buddies, so they keep its order and leave out invitations to people
// who are not in it.
QStringList AdoptInviteDialogState::openIds() const {
    QStringList ids;
    for (const Buddy &buddy : m_buddies)
        if (adoptStateOf(inviteFor(buddy.first)) == AdoptState::open) ids << buddy.first;
    return ids;
}

QStringList AdoptInviteDialogState::acceptedIds() const {
    QStringList ids;
    for (const Buddy &buddy : m_buddies)
        if (adoptStateOf(inviteFor(buddy.first)) == AdoptState::accepted) ids << buddy.first;
    return ids;
}

QStringList AdoptInviteDialogState::invitableIds() const {
    QStringList ids;
    for (const Buddy &buddy : m_buddies)
        if (adoptStateOf(inviteFor(buddy.first)) == AdoptState::invitable) ids << buddy.first;
    return ids;
}

QVariantList AdoptInviteDialogState::openRows() const {
    QVariantList rows;
    for (const QString &id : openIds()) {
        // openIds() yields only buddies that have an invitation, so the optional holds a value
        // here.
        const DiveAdoptInvite invite = *inviteFor(id);
        const QString sent =
            invite.sentAt ? formatDateTime(invite.sentAt->toDateTime().toLocalTime()) : QStringLiteral("—");
        QString wait;
        // The wait text stays empty once the resend time is reached or when none is set.
        if (invite.resendAvailableAt && invite.resendAvailableAt->msecs() > nowMs())
            wait = UiCopy::t(
                QStringLiteral("adoptResendAfter"),
                {{QStringLiteral("time"), formatTime(invite.resendAvailableAt->toDateTime().toLocalTime())}});
        // An empty m_rowAction equals no id, so without a running action no row is busy.
        rows << QVariantMap{{QStringLiteral("buddyId"), id},
                            {QStringLiteral("name"), nameOf(id)},
                            {QStringLiteral("sentText"), UiCopy::t(QStringLiteral("adoptPendingSince"),
                                                                   {{QStringLiteral("name"), nameOf(id)},
                                                                    {QStringLiteral("date"), sent}})},
                            {QStringLiteral("waitText"), wait},
                            {QStringLiteral("busy"), m_rowAction == invite.id}};
    }
    return rows;
}

QVariantList AdoptInviteDialogState::acceptedRows() const {
    QVariantList rows;
    for (const QString &id : acceptedIds())
        rows << QVariantMap{{QStringLiteral("buddyId"), id},
                            {QStringLiteral("text"), UiCopy::t(QStringLiteral("adoptAcceptedBy"),
                                                               {{QStringLiteral("name"), nameOf(id)}})}};
    return rows;
}

QString AdoptInviteDialogState::inviteText() const {
    QStringList names;
    for (const QString &id : invitableIds())
        names << nameOf(id);
    if (names.isEmpty()) return {};
    return UiCopy::t(QStringLiteral("inviteToOwnLog"),
                     {{QStringLiteral("name"), names.join(QStringLiteral(", "))}});
}

QVariantList AdoptInviteDialogState::priorRows() const {
    QVariantList rows;
    for (const QString &id : invitableIds()) {
        const auto invite = inviteFor(id);
        // Invitable buddies never invited get no row, and neither do those whose invitation was
        // withdrawn: only declined or expired ones are explained.
        if (!invite) continue;
        const bool declined = invite->status == QLatin1String("declined");
        const bool expired = invite->status == QLatin1String("pending") && invite->expired;
        if (!declined && !expired) continue;
        rows << QVariantMap{
            {QStringLiteral("buddyId"), id},
            {QStringLiteral("text"), UiCopy::t(declined ? QStringLiteral("adoptDeclinedBefore")
                                                        : QStringLiteral("adoptExpiredBefore"),
                                               {{QStringLiteral("name"), nameOf(id)}})}};
    }
    return rows;
}

void AdoptInviteDialogState::setAllowMedia(bool allow) {
    // The choice is fixed while sending, because its value has already been handed to the invite
    // callback.
    if (m_sending || m_allowMedia == allow) return;
    m_allowMedia = allow;
    Q_EMIT changed();
}

void AdoptInviteDialogState::send() {
    runDetached(sendNow(), "adopt invitation");
}

QCoro::Task<> AdoptInviteDialogState::sendNow() {
    if (m_sending || m_rowAction || !hasInvitable() || !m_actions.invite) co_return;
    // Set before the callback runs, so a second call returns at the guard above. Only the error
    // path clears it: after a success it stays set and the dialog asks to be closed.
    m_sending = true;
    setErrorText(QString());
    Q_EMIT changed();
    QCoro::Task<> inviting = m_actions.invite(invitableIds(), m_allowMedia);
    std::function<void()> sent = [this] { Q_EMIT closeRequested(true); };
    RunStyle style{true, nullptr, [this](const QString &text) {
                       m_sending = false;
                       setErrorText(text);
                       Q_EMIT changed();
                   }};
    const bool done = co_await act(std::move(inviting), std::move(sent), std::move(style));
    Q_UNUSED(done);
}

void AdoptInviteDialogState::startRowAction(const QString &buddyId, bool resend) {
    runDetached(rowAction(buddyId, resend), "adopt invitation row");
}

// buddyId is taken by value because the coroutine can outlive the caller's string across co_await.
QCoro::Task<> AdoptInviteDialogState::rowAction(QString buddyId, bool resend) {
    if (m_sending || m_rowAction) co_return;
    const auto invite = inviteFor(buddyId);
    if (!invite) co_return;
    const auto &action = resend ? m_actions.resend : m_actions.withdraw;
    if (!action) co_return;
    // Holds the invitation's id, not the buddy's, since openRows() compares it with invite.id to
    // mark the busy row.
    m_rowAction = invite->id;
    setErrorText(QString());
    m_notice.clear();
    Q_EMIT changed();
    QCoro::Task<std::optional<DiveAdoptInvite>> asked = action(invite->id);
    std::function<void(std::optional<DiveAdoptInvite>)> apply =
        [this, buddyId, resend](std::optional<DiveAdoptInvite> answer) {
            applyRowAnswer(buddyId, resend, std::move(answer));
        };
    RunStyle style{true, nullptr, [this](const QString &text) {
                       m_rowAction.reset();
                       setErrorText(text);
                       Q_EMIT changed();
                   }};
    const bool done = co_await act(std::move(asked), std::move(apply), std::move(style));
    Q_UNUSED(done);
}

// Stores the answer under buddyId. If the callback succeeded without returning a record, the known
// invitation is copied and adjusted to match the action, so the rows change without a reload.
void AdoptInviteDialogState::applyRowAnswer(const QString &buddyId, bool resend,
                                            std::optional<DiveAdoptInvite> answer) {
    m_rowAction.reset();
    const auto invite = inviteFor(buddyId);
    if (!answer && invite) {
        DiveAdoptInvite local = *invite;
        local.buddyId = buddyId;
        // A leftover expired flag together with "pending" would read as an expired invitation in
        // priorRows().
        local.expired = false;
        if (resend) {
            local.status = QStringLiteral("pending");
            local.sentAt = Instant::fromMsecs(nowMs());
            // 600'000 ms is ten minutes: a resend at 14:00 makes openRows() show 14:10 as the time
            // to wait for.
            local.resendAvailableAt = Instant::fromMsecs(nowMs() + 600'000);
        } else {
            local.status = QStringLiteral("withdrawn");
            local.resendAvailableAt.reset();
        }
        answer = local;
    }
    if (answer) m_latest.insert(buddyId, *answer);
    m_notice = UiCopy::t(resend ? QStringLiteral("adoptResent") : QStringLiteral("adoptWithdrawn"),
                         {{QStringLiteral("name"), nameOf(buddyId)}});
    Q_EMIT changed();
}
