/*
 * Backs the question before a dive is deleted and carries out the answer. showDiveDeleteDialog
 * creates the state, starts its load of the media used by this dive alone, and waits for the
 * route's answer without waiting for that load. deleteDiveWithChoice is separate: the caller
 * passes the answer on to it.
 */
#include "features/dive_edit/delete/divedeletestate.h"

#include "api/httppelarvindeapi.h"
#include "features/dive_edit/delete/divedeletedialog.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>
#include <functional>

// One decimal is kept at any size, so 40,000 bytes read "0.0".
QString formatMb(qint64 bytes) {
    return QString::number(double(bytes) / 1'000'000.0, 'f', 1);
}

DiveDeleteDialogState::DiveDeleteDialogState(HttpPelarvindeApi *api, QString accessToken, QString body,
                                             QString diveId, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_body(std::move(body))
    , m_diveId(std::move(diveId)) {}

// Empty until setUsage has run, so the text appears only once the load has ended.
QString DiveDeleteDialogState::mediaLabel() const {
    if (!m_usage) return {};
    return l10n::t("deleteDiveAlsoMedia", {{QStringLiteral("count"), QString::number(m_usage->count)},
                                           {QStringLiteral("size"), formatMb(m_usage->bytes)}});
}

void DiveDeleteDialogState::setDeleteMedia(bool on) {
    // Setting the same value again emits nothing, so a two-way binding cannot keep triggering
    // itself.
    if (on == m_deleteMedia) return;
    m_deleteMedia = on;
    emit deleteMediaChanged();
}

void DiveDeleteDialogState::setUsage(DiveMediaUsage usage) {
    m_usage = usage;
    emit usageChanged();
}

QCoro::Task<> DiveDeleteDialogState::load() {
    QCoro::Task<DiveMediaUsage> question = m_api->diveExclusiveMedia(m_token, m_diveId);
    std::function<void(DiveMediaUsage)> apply = [this](DiveMediaUsage usage) { setUsage(usage); };
    // The dialog still offers the plain delete: a failed question only hides the box.
    RunStyle style{false, nullptr, [this](const QString &) { setUsage(DiveMediaUsage()); }};
    // Qualified to reach the base class's load, which takes the request and both outcomes, and not
    // this function again.
    const bool applied = co_await ScreenState::load(std::move(question), std::move(apply), std::move(style));
    Q_UNUSED(applied);
}

QCoro::Task<std::optional<bool>> showDiveDeleteDialog(HttpPelarvindeApi *api, QString accessToken,
                                                      QString body, QString diveId) {
    auto *state = new DiveDeleteDialogState(api, std::move(accessToken), std::move(body), std::move(diveId));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiveDeleteDialog");
    routeSpec.properties.insert(QStringLiteral("deleting"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("logbook-delete-confirm");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    // The route takes the state over, so it is not deleted here.
    routeSpec.ownedState = state;
    runDetached(state->load(), "exclusive media of a dive");
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Checked before toBool, which would turn a cancelled dialog into false and so into deleting
    // the dive alone.
    if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<> deleteDiveWithChoice(HttpPelarvindeApi *api, QString accessToken, bool withMedia,
                                   QString diveId) {
    if (!withMedia) {
        co_await api->deleteDive(accessToken, diveId);
        co_return;
    }
    // Taken before the request and held as a QPointer, because the navigator may be destroyed
    // while the service works. The deletion does not depend on it; only the message is skipped.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    const DiveMediaUsage freed = co_await api->deleteDiveWithMedia(accessToken, diveId);
    if (!navigator || freed.count <= 0) co_return;
    navigator->snackBars()->showFor(
        l10n::t("diveMediaFreed", {{QStringLiteral("count"), QString::number(freed.count)},
                                   {QStringLiteral("size"), formatMb(freed.bytes)}}),
        4'000, QStringLiteral("dive-delete-freed"));
}
