/*
 * Links a buddy card to a person's account, by an e-mailed invitation or by a join code made for
 * that card, and lets the diver pick a second card to merge. Both ways of linking pass gate()
 * first, which demands a verified e-mail address. showBuddyLinkSheet() hands back the route's
 * answer as a bool, while pickBuddyToMerge() builds a candidate from two cards and leaves the
 * confirmation and the merge itself to proposeBuddyMerges().
 */
#include "features/buddies/linking/buddylinksheetstate.h"

#include "api/httppelarvindeapi.h"
#include "features/buddies/buddysheetroute.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "features/buddies/linking/buddylinking.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>
#include <QVariantMap>
#include <QPointer>

using l10n::t;

// The address field starts with the card's e-mail, read from m_buddy because the parameter has
// been moved from at that point.
BuddyLinkSheetState::BuddyLinkSheetState(HttpPelarvindeApi *api, Session session, BuddyFiche buddy, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_buddy(std::move(buddy))
    , m_email(m_buddy.email.value_or(QString())) {
    setFailureKey("errInviteSend");
}

QString BuddyLinkSheetState::title() const { return t("buddyLinkSheetTitle", {{QStringLiteral("name"), m_buddy.name}}); }

QString BuddyLinkSheetState::body() const { return t("buddyLinkSheetBody", {{QStringLiteral("name"), m_buddy.name}}); }

void BuddyLinkSheetState::setEmail(const QString &email) {
    if (email == m_email) return;
    m_email = email;
    Q_EMIT emailChanged();
}

// Puts up the error text itself, so callers only have to stop on false.
bool BuddyLinkSheetState::gate() {
    if (m_session.emailVerified) return true;
    setErrorText(t("moreInviteBuddyNeedEmail"));
    return false;
}

// A blank address or a running request returns without a word; only an unverified account gets an
// error text. The address is sent trimmed, while the field keeps what was typed.
QCoro::Task<> BuddyLinkSheetState::send() {
    const QString address = m_email.trimmed();
    if (!m_api || !m_session.accessToken || address.isEmpty() || busy()) co_return;
    if (!gate()) co_return;
    const std::optional<QString> buddyId = m_buddy.id;
    QCoro::Task<> inviting = m_api->inviteBuddy(*m_session.accessToken, address, buddyId);
    // Runs when the invitation went through. On a failure neither the snack bar nor sent()
    // happens, so the sheet stays open for another try.
    std::function<void()> done = [this] {
        showSnackBar(t("inviteSentIfKnown"));
        Q_EMIT sent();
    };
    const bool ok = co_await act(std::move(inviting), std::move(done));
    Q_UNUSED(ok);
}

void BuddyLinkSheetState::sendInvite() { runDetached(send(), "buddy invitation"); }

// The intent keeps its default "buddy", so the code lands in the owner's general buddy slot. The
// buddy id set here is what keeps it from being reused for another card.
QCoro::Task<> BuddyLinkSheetState::qrSheet() {
    JoinQrRequest request;
    request.buddyId = m_buddy.id;
    co_await showJoinQrSheet(m_api, m_session, request);
}

void BuddyLinkSheetState::showQr() {
    if (busy() || !gate()) return;
    // Set when the code sheet is asked for and not reset afterwards, because closeResult() reads
    // it when this sheet closes.
    m_qrShown = true;
    runDetached(qrSheet(), "join code for a buddy");
}

// The QPointer covers a state deleted together with its route. A route that completes without an
// answer gives an invalid QVariant, which toBool() reads as false.
QCoro::Task<bool> showBuddyLinkSheet(HttpPelarvindeApi *api, Session session, BuddyFiche buddy) {
    auto *state = new BuddyLinkSheetState(api, std::move(session), std::move(buddy));
    const QPointer<BuddyLinkSheetState> watched(state);
    RouteSpec routeSpec = buddySheetRoute(QStringLiteral("BuddyLinkSheet"), QStringLiteral("buddy-link-route"), state);
    routeSpec.maxHeightFactor = 0.8;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (watched) watched->closeSheet();
    co_return answer.toBool();
}

// `buddy` is the card that stays and becomes the merge's target; the picked card becomes its
// source.
QCoro::Task<bool> pickBuddyToMerge(HttpPelarvindeApi *api, Session session, QList<BuddyFiche> all,
                                   BuddyFiche buddy) {
    QVariantList rows;
    QList<BuddyFiche> choices;
    for (const BuddyFiche &b : all) {
        // Leaves out the card itself and cards already tied to an account, which either a linked
        // user id or the status "linked" shows. With nothing left the dialog still opens, with no
        // rows.
        if (b.id == buddy.id || b.linkedUserId.value_or(QString()).size() > 0 || b.linkStatus == u"linked") continue;
        choices << b;
        const QString email = b.email.value_or(QString());
        rows << QVariantMap{{QStringLiteral("id"), b.id},
                            {QStringLiteral("label"), email.isEmpty() ? b.name : b.name + QStringLiteral(" · ") + email}};
    }
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("BuddyMergePickDialog");
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("buddy-merge-pick-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    // The title names the person by account name if there is one, else by the name on the card.
    const QString shown = buddy.accountName.value_or(QString()).isEmpty() ? buddy.name : *buddy.accountName;
    routeSpec.properties.insert(QStringLiteral("title"), t("buddyMergePickTitle", {{QStringLiteral("name"), shown}}));
    routeSpec.properties.insert(QStringLiteral("rows"), rows);
    const QString picked = plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
    if (picked.isEmpty()) co_return false;
    BuddyMergeCandidate candidate;
    candidate.target = buddy;
    // The id is looked up among the offered cards, not in `all`, so a card filtered out above
    // cannot become the source. Without a match the source id stays empty and the result is false.
    for (const BuddyFiche &b : choices)
        if (b.id == picked) candidate.source = b;
    if (candidate.source.id.isEmpty()) co_return false;
    // Passing a list of one spares proposeBuddyMerges() its fetch. The diver still confirms in the
    // merge dialog, so picking a card and then choosing "later" gives false.
    const QList<BuddyMergeCandidate> one{candidate};
    const std::optional<QString> noBuddy;
    const int merged = co_await proposeBuddyMerges(api, std::move(session), noBuddy, one);
    co_return merged > 0;
}
