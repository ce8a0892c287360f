/*
 * Runs the confirmation for deleting a dive and then the deletion itself. showDiveDeleteDialog
 * builds a DiveDeleteDialogState, hands it to a dialog route and turns the route's result into an
 * optional answer. The state's load() asks the service which media would be freed, and
 * usageChanged then refreshes the label. deleteDiveWithChoice is a separate step that takes the
 * choice as a plain argument, so it needs nothing from the dialog state.
 */
#include "features/dive_edit/divedeletestate.h"

#include "api/httppelarvindeapi.h"
#include "features/dive_edit/divedeletedialog.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>

// Counts in decimal megabytes with one digit: 12'345'678 bytes give "12.3", and 40'000 bytes give
// "0.0". QString::number ignores the locale, so the separator is a point in every language.
QString formatMb(qint64 bytes) {
    return QString::number(double(bytes) / 1'000'000.0, 'f', 1);
}

DiveDeleteDialogState::DiveDeleteDialogState(HttpPelarvindeApi *api, QString accessToken, QString body,
                                             QString diveId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_body(std::move(body))
    , m_diveId(std::move(diveId)) {}

QString DiveDeleteDialogState::mediaLabel() const {
    if (!m_usage) return {};
    return l10n::t("deleteDiveAlsoMedia", {{QStringLiteral("count"), QString::number(m_usage->count)},
                                           {QStringLiteral("size"), formatMb(m_usage->bytes)}});
}

void DiveDeleteDialogState::setDeleteMedia(bool on) {
    if (on == m_deleteMedia) return;
    m_deleteMedia = on;
    emit deleteMediaChanged();
}

QCoro::Task<> DiveDeleteDialogState::load() {
    // The state can be destroyed while the request is pending, so members may be touched after the
    // await only once this pointer has been checked.
    const QPointer<DiveDeleteDialogState> self(this);
    DiveMediaUsage usage;
    try {
        usage = co_await m_api->diveExclusiveMedia(m_token, m_diveId);
    } catch (...) {
        // A failure still stores a usage and reaches usageChanged below, so nothing is thrown to
        // whoever runs the task.
        usage = DiveMediaUsage();
    }
    if (!self) co_return;
    m_usage = usage;
    emit usageChanged();
}

void DiveDeleteDialogState::start() {
    runDetached(load(), "exclusive media of a dive");
}

QCoro::Task<std::optional<bool>> showDiveDeleteDialog(HttpPelarvindeApi *api, QString accessToken,
                                                      QString body, QString diveId) {
    auto *state = new DiveDeleteDialogState(api, std::move(accessToken), std::move(body), std::move(diveId));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiveDeleteDialog");
    routeSpec.properties.insert(QStringLiteral("deleting"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("logbook-delete-confirm");
    // The value is read as alpha, red, green, blue: alpha 0x73 is 115 of 255, about 45 % black.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.ownedState = state;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // A route that closes without a value gives none, which callers must keep apart from an
    // answered false.
    if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<> deleteDiveWithChoice(HttpPelarvindeApi *api, QString accessToken, bool withMedia,
                                   QString diveId) {
    if (!withMedia) {
        co_await api->deleteDive(accessToken, diveId);
        co_return;
    }
    // Taken before the await and held weakly, since the navigator may be gone once the service
    // answers. A failed deletion throws to the caller, so the message below appears only after a
    // successful one.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    const DiveMediaUsage freed = co_await api->deleteDiveWithMedia(accessToken, diveId);
    if (!navigator || freed.count <= 0) co_return;
    navigator->snackBars()->showFor(
        l10n::t("diveMediaFreed", {{QStringLiteral("count"), QString::number(freed.count)},
                                   {QStringLiteral("size"), formatMb(freed.bytes)}}),
        4'000, QStringLiteral("dive-delete-freed"));
}
