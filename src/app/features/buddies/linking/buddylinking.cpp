/*
 * Asks the diver about buddy cards that may be the same person and carries out the merges agreed
 * to. proposeBuddyMerges() takes its candidates one by one, shows a BuddyMergeDialogState for
 * each, and reads the dialog's answer as a string: "later", "dismiss", or "merge:" followed by the
 * name to keep. acceptBuddyInvite() accepts a link first and then runs the same walk for the buddy
 * it got back. Both remember the navigator before their first wait and check it afterwards.
 */
#include "features/buddies/linking/buddylinking.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QPointer>
#include <QSet>

using l10n::t;

// Both names are trimmed before comparing. A target called "Dive42" on the account "Dive42" yields
// the source's name, say "Tom"; a target without an account name keeps its own.
QString defaultMergeName(const BuddyMergeCandidate &candidate) {
    const QString account = candidate.target.accountName.value_or(QString()).trimmed();
    if (!account.isEmpty() && account == candidate.target.name.trimmed()) return candidate.source.name;
    return candidate.target.name;
}

// The kept name is derived from m_candidate, because the parameter has been moved from by then.
// This relies on m_candidate being declared before m_keptName.
BuddyMergeDialogState::BuddyMergeDialogState(BuddyMergeCandidate candidate, QObject *parent)
    : ScreenState(parent)
    , m_candidate(std::move(candidate))
    , m_keptName(defaultMergeName(m_candidate)) {}

QString BuddyMergeDialogState::accountLine() const {
    const QString account = m_candidate.target.accountName.value_or(QString());
    if (account.isEmpty()) return {};
    return t("buddyAccountSubtitle", {{QStringLiteral("name"), account}});
}

QString BuddyMergeDialogState::body() const {
    return t("buddyMergeBody", {{QStringLiteral("source"), m_candidate.source.name},
                                {QStringLiteral("target"), m_candidate.target.name},
                                {QStringLiteral("dives"), QString::number(m_candidate.dives)},
                                {QStringLiteral("signatures"), QString::number(m_candidate.signatures)}});
}

// Any reason other than "email" is told as a match by name.
QString BuddyMergeDialogState::reason() const {
    return m_candidate.reason == u"email" ? t("buddyMergeReasonEmail") : t("buddyMergeReasonName");
}

// An unchanged name emits nothing, so a text field bound both ways does not echo its own edits.
void BuddyMergeDialogState::setKeptName(const QString &name) {
    if (name == m_keptName) return;
    m_keptName = name;
    Q_EMIT keptNameChanged();
}

namespace {

// The navigator may have gone while a request ran; the message is then dropped.
void tell(const QPointer<AppNavigator> &navigator, const QString &text, const QString &key) {
    if (navigator) navigator->snackBars()->showFor(text, SnackBars::plainMs, key);
}

} // namespace

QCoro::Task<int> proposeBuddyMerges(HttpPelarvindeApi *api, Session session, std::optional<QString> buddyId,
                                    std::optional<QList<BuddyMergeCandidate>> candidates, bool onlyFor) {
    if (!api || !session.accessToken || session.accessToken->isEmpty()) co_return 0;
    const QString token = *session.accessToken;
    // Taken before the first wait, so that dialogs are refused and messages dropped once the
    // navigator the walk began on is gone.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    QList<BuddyMergeCandidate> list;
    if (candidates) {
        list = *candidates;
    } else {
        try {
            const std::optional<QString> only = onlyFor ? buddyId : std::nullopt;
            list = co_await api->listBuddyMergeCandidates(token, only);
        } catch (...) {
            // A list that cannot be fetched counts as nothing to propose, and the diver is not
            // told.
            co_return 0;
        }
    }
    QSet<QString> merged;
    int count = 0;
    for (const BuddyMergeCandidate &candidate : list) {
        if (!navigator) break;
        // After A was merged into B only A is in the set. A candidate pairing A with C is skipped,
        // as that card is gone, while one merging D into B is still asked about.
        if (merged.contains(candidate.source.id) || merged.contains(candidate.target.id)) continue;
        auto *state = new BuddyMergeDialogState(candidate);
        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("BuddyMergeDialog");
        routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
        routeSpec.look.kind = NavigatorRoute::Dialog;
        routeSpec.look.key = QStringLiteral("buddy-merge-route-") + candidate.source.id;
        routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
        routeSpec.ownedState = state;
        const QString choice = plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
        if (choice.isEmpty() || choice == u"later") break;
        try {
            if (choice == u"dismiss") {
                co_await api->dismissBuddyMerge(token, candidate.source.id, candidate.target.id);
                // A dismissal does not add to the count, and the walk goes on with the next
                // candidate.
                continue;
            }
            // "merge:Anna Berg" gives "Anna Berg". A name that is blank after trimming is sent as
            // none at all, not as an empty string.
            const QString name = choice.mid(QStringLiteral("merge:").size()).trimmed();
            const std::optional<QString> kept = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
            const BuddyFiche result = co_await api->mergeBuddy(token, kept, candidate.source.id, candidate.target.id);
            merged.insert(candidate.source.id);
            ++count;
            tell(navigator, t("buddyMergeDone", {{QStringLiteral("name"), result.name}}),
                 QStringLiteral("buddy-merge-done"));
        } catch (...) {
            // The first failure ends the walk, but merges already done still count: two done and a
            // failing third complete with 2. A failed dismissal ends up here as well.
            tell(navigator, describeFailure(std::current_exception(), "errBuddyMerge"),
                 QStringLiteral("buddy-merge-failed"));
            break;
        }
    }
    co_return count;
}

QCoro::Task<> acceptBuddyInvite(HttpPelarvindeApi *api, Session session, QString linkId) {
    if (!api || !session.accessToken || session.accessToken->isEmpty()) co_return;
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    const std::optional<QString> buddyId = co_await api->acceptBuddyLink(*session.accessToken, linkId);
    // The link is accepted by now; without a navigator there is only no place left to ask about
    // merges.
    if (!navigator) co_return;
    // When the service names no buddy for the link, the walk covers the whole candidate list
    // instead of one card's.
    const bool onlyFor = buddyId.has_value() && !buddyId->isEmpty();
    const int merged = co_await proposeBuddyMerges(api, std::move(session), buddyId, std::nullopt, onlyFor);
    Q_UNUSED(merged);
}
