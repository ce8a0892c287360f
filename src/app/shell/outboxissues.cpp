/*
 * Turns the engine's failed outbox operations into rows for a sheet, and hands the retry or
 * discard of a row back to the engine by operation id. Rows are not edited here: the engine's
 * changed signal leads to a fresh read of failedOps. The state belongs to the route that shows the
 * sheet.
 */
#include "shell/outboxissues.h"

#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "offline/outboxlabels.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QVariantMap>

OutboxIssuesState::OutboxIssuesState(OfflineEngine &engine, QObject *parent)
    : ScreenState(parent)
    , m_engine(engine) {
    connect(&engine, &OfflineEngine::changed, this, &OutboxIssuesState::changed);
}

OutboxIssuesState::~OutboxIssuesState() = default;

QVariantList OutboxIssuesState::issues() const {
    QVariantList rows;
    for (const OutboxOpRef &op : m_engine.failedOps()) {
        // A missing error and one of blanks only both come out empty here, so the row gets the
        // fallback text and not an empty reason.
        const QString reason = op->error.value_or(QString()).trimmed();
        rows << QVariantMap{
            {QStringLiteral("id"), op->id},
            {QStringLiteral("headline"),
             outboxKindLabel(op->kind) + QStringLiteral(" · ") + outboxSubjectLabel(*op, m_engine.store())},
            {QStringLiteral("reason"), reason.isEmpty() ? l10n::t("outboxNoReason") : reason},
            {QStringLiteral("createHint"), op->kind == OutboxKind::createDive},
        };
    }
    return rows;
}

void OutboxIssuesState::retry(const QString &opId) {
    // A QCoro task starts running at the call; an exception it meets stays in the task until the
    // task is awaited.
    QCoro::Task<> retrying = m_engine.retryFailed(opId);
    runDetached(perform(std::move(retrying)), "outbox retry");
}

void OutboxIssuesState::discard(const QString &opId) {
    QCoro::Task<> discarding = m_engine.discardFailed(opId);
    runDetached(perform(std::move(discarding)), "outbox discard");
}

QCoro::Task<> OutboxIssuesState::perform(QCoro::Task<> work) {
    // The rows follow the engine; only a failure is the sheet's to tell, in passing.
    std::function<void()> done;
    RunStyle style;
    style.showsBusy = false;
    style.failed = [](const QString &text) { showSnackBar(text); };
    (void)co_await act(std::move(work), std::move(done), std::move(style));
}

QCoro::Task<> showOutboxIssuesSheet(OfflineEngine *engine) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("OutboxIssuesSheet");
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("outbox-issues");
    // In ARGB order the alpha 0x73 is 115 of 255, so the barrier is black at about 45 percent.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.look.maxWidth = 640;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.85;
    auto *state = new OutboxIssuesState(*engine);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    // The route owns the state and may delete it before the await returns, hence the guarded
    // pointer for the close call.
    const QPointer<OutboxIssuesState> watched(state);
    (void)co_await showRoute(std::move(routeSpec));
    if (watched) watched->close();
}
