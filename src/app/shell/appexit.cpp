/*
 * Asks before the application ends. Back actions and window close requests both reach
 * confirmAppExit, which shows one modal dialog and shares its answer through m_pending with
 * requests that arrive while it is open. Only an explicit true leads on to leaveApp. The outbox is
 * consulted twice: for the numbers in the dialog, and to decide whether a window close needs the
 * dialog at all.
 */
#include "shell/appexit.h"

#include "api/sharedtask.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/windowchannel.h"
#include "root/pelarvindeappstate.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <algorithm>

namespace {
// Takes its parameters by value so that they live in the coroutine's own frame, whatever becomes
// of the handler closure that called it.
[[nodiscard]] QCoro::Task<QVariant> windowCall(QPointer<AppExit> exit, QString method, QVariant arguments) {
    if (!exit) co_return QVariant();
    co_return co_await exit->handleWindowCall(std::move(method), std::move(arguments));
}
} // namespace

struct AppExit::Pending {
    SharedTask<bool> answer;
};

AppExit::AppExit(QObject *parent)
    : QObject(parent) {}

AppExit::~AppExit() = default;

AppExit &AppExit::instance() {
    // Created on the first call and parented to the application, so the QCoreApplication must
    // exist by then.
    static AppExit *exit = new AppExit(QCoreApplication::instance());
    return *exit;
}

AppExit *AppExit::create(QQmlEngine *, QJSEngine *) {
    AppExit *exit = &instance();
    // Without this the QML engine would take ownership of the object and could delete what C++
    // still uses.
    QQmlEngine::setObjectOwnership(exit, QQmlEngine::CppOwnership);
    return exit;
}

QCoro::Task<bool> AppExit::showDialog() {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator || !navigator->layer()) co_return false;
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ExitAppDialog");
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("exit-app-dialog");
    // Black with alpha 0x73, which is 115 of 255 or about 45 percent.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.look.barrierDismissible = false;
    // The dialog says what leaving keeps waiting: writes not sent yet, and refused ones.
    if (const OfflineEngine *engine = outbox()) {
        // Refused writes are taken out of the pending count: 5 pending with 2 refused shows as 3
        // waiting and 2 refused. The lower bound of 0 covers a moment when the counts disagree.
        const int refused = engine->hasFailed() ? int(engine->failedOps().size()) : 0;
        routeSpec.properties.insert(QStringLiteral("waiting"), std::max(0, engine->pendingCount() - refused));
        routeSpec.properties.insert(QStringLiteral("refused"), refused);
    }
    const QVariant shown = co_await navigator->show(std::move(routeSpec));
    const QVariant answer = plainRouteResult(shown);
    // The type is checked first because toBool would also turn numbers and strings into an answer.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

QCoro::Task<bool> AppExit::confirmAppExit() {
    if (m_pending) {
        // A copy, because m_pending is reset when the dialog closes, while this request may still
        // be waiting.
        const SharedTask<bool> open = m_pending->answer;
        co_return co_await open.wait();
    }
    QPointer<AppExit> self(this);
    SharedTask<bool> shared = SharedTask<bool>::start(showDialog(), [self] {
        if (!self || !self->m_pending) return;
        self->m_pending.reset();
        Q_EMIT self->dialogOpenChanged();
    });
    // Without a navigator showDialog finishes at once with false. Nothing is stored then, and
    // dialogOpen never changes.
    if (!shared.isDone()) {
        m_pending = std::make_shared<Pending>(Pending{shared});
        Q_EMIT dialogOpenChanged();
    }
    co_return co_await shared.wait();
}

void AppExit::leaveApp() {
    if (m_leave) {
        m_leave();
        return;
    }
    // Queued, so the quit runs from the event loop after the calling coroutine has unwound.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

QCoro::Task<> AppExit::back(std::function<QCoro::Task<bool>()> onBack) {
    QPointer<AppExit> self(this);
    if (onBack) {
        const bool handled = co_await onBack();
        // The object may have gone while onBack was running, so it is checked before any member is
        // used.
        if (handled || !self) co_return;
    }
    const bool leave = co_await confirmAppExit();
    if (leave && self) leaveApp();
}

void AppExit::requestBack() {
    runDetached(back({}), "exit confirmation");
}

void AppExit::bindWindowCloseGuard() {
    QPointer<AppExit> self(this);
    platform::windowChannel().setMethodCallHandler([self](QString method, QVariant arguments) {
        return windowCall(self, std::move(method), std::move(arguments));
    });
}

QCoro::Task<> AppExit::closeRequested() {
    AppNavigator *navigator = AppNavigator::current();
    // Before the navigator exists, or after its view went, the application stays.
    if (!navigator || !navigator->layer()) co_return;
    QPointer<AppExit> self(this);
    const bool leave = co_await confirmAppExit();
    if (leave && self) leaveApp();
}

QCoro::Task<QVariant> AppExit::handleWindowCall(QString method, QVariant) {
    if (method == QLatin1String("closeRequested")) co_await closeRequested();
    co_return QVariant();
}

// A replaced source decides alone, even when it returns null. A null result means that nothing is
// known to be waiting, so the window closes without a question.
const OfflineEngine *AppExit::outbox() const {
    if (m_outbox) return m_outbox();
    if (const PelarvindeAppState *root = PelarvindeAppState::current()) return &root->engine();
    return nullptr;
}

bool AppExit::closeNeedsConfirm() const {
    const OfflineEngine *engine = outbox();
    return engine && (engine->hasPending() || engine->hasFailed());
}

void AppExit::requestWindowClose() {
    runDetached(handleWindowCall(QStringLiteral("closeRequested"), QVariant()), "window close");
}
