#include "features/media_library/mediaeditorpagestate.h"

#include "platform/signalwait.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/editorsheet.h"

#include <QQuickItem>

namespace {

constexpr double mediaEditorSheetWidth = 640;

} // namespace

QCoro::Task<bool> showMediaEditorPage(MediaEditorServices services, std::optional<LogbookMedia> existing,
                                      QList<LogbookMedia> stepItems) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) co_return false;
    int start = -1;
    if (existing)
        for (int i = 0; i < stepItems.size(); ++i)
            if (stepItems[i].id == existing->id) {
                start = i;
                break;
            }
    auto saved = std::make_shared<bool>(false);
    // The host's own copy of the list: a stepped save puts its title in.
    auto items = std::make_shared<QList<LogbookMedia>>(stepItems);
    EditorStepHost *host = nullptr;
    if (start >= 0 && stepItems.size() > 1) {
        QVariantList ids;
        for (const LogbookMedia &item : stepItems) ids << item.id;
        host = new EditorStepHost(ids, start, false);
    }
    std::function<void(LogbookMedia)> onStepSaved;
    if (host) {
        QPointer<EditorStepHost> hostGuard(host);
        onStepSaved = [items, hostGuard](LogbookMedia item) {
            if (!hostGuard) return;
            const int at = hostGuard->index();
            if (at >= 0 && at < items->size() && (*items)[at].id == item.id) (*items)[at] = std::move(item);
        };
    }
    auto *state = new MediaEditorPageState(services, existing, host, onStepSaved);
    EditorSheetOptions options;
    options.maxWidth = mediaEditorSheetWidth;
    options.key = QStringLiteral("media-editor-sheet");
    QVariantMap properties;
    properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    if (host) properties.insert(QStringLiteral("stepHost"), QVariant::fromValue(host));
    RouteSpec routeSpec = editorSheetSpec(QStringLiteral("MediaEditorPage"), properties, navigator->hostWidth(), options);
    routeSpec.ownedState = state;
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) {
        delete host;
        co_return false;
    }
    QPointer<NavigatorRoute> routeGuard(route);
    auto current = std::make_shared<QPointer<MediaEditorPageState>>(state);
    if (host) {
        host->setParent(route);
        QObject::connect(host, &EditorStepHost::saved, route, [saved] { *saved = true; });
        QObject::connect(host, &EditorStepHost::steppedTo, route, [=] {
            const LogbookMedia item = items->value(host->index());
            // Every step is a fresh editor for its item.
            auto *next = new MediaEditorPageState(services, item, host, onStepSaved, route);
            if (QQuickItem *view = route->item()) view->setProperty("state", QVariant::fromValue(next));
            if (*current) {
                (*current)->close();
                (*current)->deleteLater();
            }
            *current = next;
            next->start();
        });
    }
    state->start();
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    const QVariant result = emitted ? std::get<0>(*emitted) : QVariant();
    if (host && routeGuard) host->close();
    co_return result.toBool() || *saved;
}
