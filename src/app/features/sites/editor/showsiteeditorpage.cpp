#include "features/sites/editor/siteeditorpagestate.h"

#include "platform/signalwait.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/sheetlayout.h"

#include <QQuickItem>
#include <QTimer>

QCoro::Task<bool> showSiteEditorPage(SiteEditorServices services, std::optional<UserSite> existing,
                                     QList<UserSite> stepSites, bool focusPin) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) co_return false;
    int start = -1;
    if (existing)
        for (int i = 0; i < stepSites.size(); ++i)
            if (stepSites[i].id == existing->id) {
                start = i;
                break;
            }
    auto saved = std::make_shared<bool>(false);
    EditorStepHost *host = nullptr;
    if (start >= 0) {
        QVariantList ids;
        for (const UserSite &site : stepSites) ids << site.id;
        host = new EditorStepHost(ids, start, true);
    }
    auto *state = new SiteEditorPageState(services, existing, host);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SiteEditorPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    if (host) routeSpec.properties.insert(QStringLiteral("stepHost"), QVariant::fromValue(host));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("site-editor-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = sheetlayout::editorSheetMaxWidth(navigator->hostWidth(), std::nullopt);
    routeSpec.ownedState = state;
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) {
        delete host;
        co_return false;
    }
    QPointer<NavigatorRoute> routeGuard(route);
    auto current = std::make_shared<QPointer<SiteEditorPageState>>(state);
    if (host) {
        host->setParent(route);
        QObject::connect(host, &EditorStepHost::saved, route, [saved] { *saved = true; });
        QObject::connect(host, &EditorStepHost::steppedTo, route, [=] {
            const UserSite site = stepSites.value(host->index());
            auto *next = new SiteEditorPageState(services, site, host, route);
            if (QQuickItem *view = route->item()) view->setProperty("state", QVariant::fromValue(next));
            if (*current) (*current)->deleteLater();
            *current = next;
            next->start();
        });
    }
    state->start();
    // After the editor's first turn on screen, and only while it is still open.
    if (focusPin) QTimer::singleShot(0, state, [state] { state->openPinPicker(); });
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    const QVariant result = emitted ? std::get<0>(*emitted) : QVariant();
    if (host && routeGuard) host->close();
    co_return result.toBool() || *saved;
}
