/*
 * Shows an editor sheet and waits for it to close, swapping in a new editor at each step. The
 * host's steppedTo signal drives the swap, and its saved signal sets a flag that joins the sheet's
 * own result at the end.
 */
#include "widgets/editing/steppingeditor.h"

#include "platform/signalwait.h"
#include "root/screenstate.h"
#include "widgets/editing/editorstephost.h"

#include <QQuickItem>
#include <memory>

QCoro::Task<bool> showSteppingEditor(SteppingEditor editor) {
    AppNavigator *navigator = AppNavigator::current();
    auto *first = qobject_cast<ScreenState *>(editor.route.ownedState);
    EditorStepHost *host = editor.host;
    // Nothing has taken ownership yet, so both objects are deleted here.
    if (!navigator || !first) {
        delete editor.route.ownedState;
        delete host;
        co_return false;
    }
    // Must precede the push, which moves the route away.
    if (host) editor.route.properties.insert(QStringLiteral("stepHost"), QVariant::fromValue(host));
    NavigatorRoute *route = navigator->push(std::move(editor.route));
    if (!route) {
        delete host;
        co_return false;
    }
    const QPointer<NavigatorRoute> routeGuard(route);
    // Shared with the signal handler, which the route may outlive or drop independently of this
    // coroutine.
    auto saved = std::make_shared<bool>(false);
    if (host) {
        host->setParent(route);
        auto current = std::make_shared<QPointer<ScreenState>>(first);
        QObject::connect(host, &EditorStepHost::saved, route, [saved] { *saved = true; });
        QObject::connect(host, &EditorStepHost::steppedTo, route,
                         [host, route, current, editorAt = editor.editorAt, start = editor.start] {
                             ScreenState *next = editorAt(host->index(), route);
                             if (!next) return;
                             // The view gets the new state before the old one closes and is
                             // deleted, so it is not left showing a dying editor.
                             if (QQuickItem *view = route->item()) view->setProperty("state", QVariant::fromValue(next));
                             if (*current) {
                                 (*current)->close();
                                 (*current)->deleteLater();
                             }
                             *current = next;
                             start(next);
                         });
    }
    editor.start(first);
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    const QVariant result = emitted ? std::get<0>(*emitted) : QVariant();
    // The host is the route's child, so it may be used only while the route still exists.
    if (host && routeGuard) host->close();
    co_return result.toBool() || *saved;
}
