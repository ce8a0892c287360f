/*
 * Shows the dialog for choosing buddies and turns its answer into peer ids or nothing. The state
 * filters the links once, when it is made; after that each accepted tick emits changed, which
 * refills the row model the dialog reads. The ask-again switch takes a path of its own, straight
 * to the caller's callback, and does not depend on how the dialog ends.
 */
#include "widgets/pickers/buddysharepicker.h"

#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QVariantMap>
#include <algorithm>

BuddySharePickerState::BuddySharePickerState(const QList<BuddyLinkItem> &links, bool afterSave,
                                             bool askAfterSave,
                                             std::function<void(bool)> onAskAfterSaveChanged, QObject *parent)
    : QObject(parent)
    , m_afterSave(afterSave)
    , m_askAfterSave(askAfterSave)
    , m_onAskAfterSaveChanged(std::move(onAskAfterSaveChanged))
    , m_rowModel(new KeyedListModel("peerUserId", {"peerUserId", "name", "ticked"}, this)) {
    for (const BuddyLinkItem &link : links)
        if (eligible(link)) m_links.append(link);
    const auto fill = [this] {
        QList<QVariantMap> rows;
        for (const QVariant &row : this->rows())
            rows.append(row.toMap());
        m_rowModel->setRows(std::move(rows));
    };
    // The first fill is made by hand, as no changed signal has come yet; later ones follow each
    // tick.
    fill();
    connect(this, &BuddySharePickerState::changed, this, fill);
}

bool BuddySharePickerState::eligible(const BuddyLinkItem &link) {
    // The peer id is both the row key and the result, so an accepted link without one cannot be
    // offered.
    return link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty();
}

QVariantList BuddySharePickerState::rows() const {
    QVariantList out;
    for (const BuddyLinkItem &link : m_links)
        out.append(QVariantMap{{QStringLiteral("peerUserId"), link.peerUserId},
                               {QStringLiteral("name"), link.peerDisplayName},
                               {QStringLiteral("ticked"), m_selected.contains(link.peerUserId)}});
    return out;
}

void BuddySharePickerState::setTicked(const QString &peerUserId, bool ticked) {
    const bool known = std::any_of(m_links.cbegin(), m_links.cend(),
                                   [&](const BuddyLinkItem &link) { return link.peerUserId == peerUserId; });
    // Unknown ids and repeated ticks stop here, so an id is held at most once. Ticking A and B,
    // then unticking and ticking A again, gives B, A.
    if (!known || m_selected.contains(peerUserId) == ticked) return;
    if (ticked)
        m_selected.append(peerUserId);
    else
        m_selected.removeAll(peerUserId);
    emit changed();
}

void BuddySharePickerState::setAskAfterSave(bool ask) {
    // Outside the after-save case the switch is inert and the callback is not called.
    if (!m_afterSave || ask == m_askAfterSave) return;
    m_askAfterSave = ask;
    emit askAfterSaveChanged();
    // At once: the editor keeps the value even when the dialog is then skipped.
    if (m_onAskAfterSaveChanged) m_onAskAfterSaveChanged(ask);
}

QCoro::Task<std::optional<QStringList>> pickBuddyShareTargets(QList<BuddyLinkItem> links,
                                                              BuddyShareOptions options) {
    auto *state = new BuddySharePickerState(links, options.afterSave, options.askAfterSave,
                                            std::move(options.onAskAfterSaveChanged));
    // Read before the state goes to the route as its owned state; nothing after the wait touches
    // the state.
    const bool any = state->hasEligible();
    RouteSpec routeSpec;
    routeSpec.typeName = any ? QStringLiteral("BuddyShareDialog") : QStringLiteral("NoLinkedBuddiesDialog");
    routeSpec.properties.insert(QStringLiteral("picker"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key =
        any ? QStringLiteral("dive-share-buddy-dialog") : QStringLiteral("no-linked-buddies-dialog");
    // Black at alpha 0x73, 115 of 255 or about 45 percent; fromRgba() is needed to keep the alpha.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.ownedState = state;
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    const QVariant result = plainRouteResult(answer);
    // The dialog without eligible buddies yields nothing, whatever it answers.
    if (!any || !result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toStringList();
}
