/*
 * Opens the dive editor as a sheet and suspends until it closes, answering whether anything was
 * saved meanwhile. When the opened dive is in the caller's step list, each step builds a fresh
 * state from the new row, puts it into the same view and drops the old one. The route, the saved
 * flag and the pointer to the current editor outlast a single state, so notices, the close check
 * and the result follow whichever dive is showing.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "l10n/uicopy.h"
#include "platform/signalwait.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/screens/openscreens.h"

#include <QQuickItem>
#include <chrono>



// ---- Opening the page ----------------------------------------------------------------

namespace {

QCoro::Task<> noticeDone() {
    co_return;
}

NewDivePageOptions stepPageOptions(const ShowNewDivePageOptions &options, const DiveListItem &item) {
    NewDivePageOptions page;
    page.sites = options.page.sites;
    page.siteId = item.siteId;
    page.siteLabel = item.siteName;
    page.existingDiveId = item.id;
    page.seed = item;
    page.readOnly = options.stepReadOnly ? options.stepReadOnly(item) : options.page.readOnly;
    // The heart callback goes only to the dive the caller opened, as the id compared here stays
    // the first one through every step.
    if (options.page.existingDiveId && *options.page.existingDiveId == item.id)
        page.onHeart = options.page.onHeart;
    page.stepHost = options.page.stepHost;
    page.stepNewestFirst = options.page.stepNewestFirst;
    page.dayPeers = options.page.dayPeers;
    return page;
}

} // namespace

QCoro::Task<bool> showNewDivePage(DiveEditorServices services, ShowNewDivePageOptions options) {
    // Stays -1 without a step list or when the opened dive is not in it; then no host is made and
    // the page gets the caller's options as they are.
    int start = -1;
    if (options.stepDives && options.page.existingDiveId) {
        for (int i = 0; i < options.stepDives->size(); ++i)
            if ((*options.stepDives)[i].id == *options.page.existingDiveId) {
                start = i;
                break;
            }
    }
    if (!services.navigator) services.navigator = AppNavigator::current();
    if (!services.snackBars && services.navigator) services.snackBars = services.navigator->snackBars();
    auto saved = std::make_shared<bool>(false);
    EditorStepHost *host = nullptr;
    NewDivePageOptions first = options.page;
    if (start >= 0) {
        QVariantList ids;
        for (const auto &item : *options.stepDives)
            ids << item.id;
        host = new EditorStepHost(ids, start, options.page.stepNewestFirst);
        // Set before stepPageOptions reads it and before the step handler copies the options, so
        // later editors get the same host.
        options.page.stepHost = host;
        first = stepPageOptions(options, (*options.stepDives)[start]);
    }
    auto *state = new NewDivePageState(services, first);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("NewDivePage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    if (host) routeSpec.properties.insert(QStringLiteral("stepHost"), QVariant::fromValue(host));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("dive-editor-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.ownedState = state;
    NavigatorRoute *route = services.navigator ? services.navigator->push(std::move(routeSpec)) : nullptr;
    if (!route) {
        // The host gets its parent only once a route exists, so here it is deleted by hand.
        delete host;
        co_return false;
    }
    QPointer<NavigatorRoute> routeGuard(route);
    // Shared by the lambdas below, so that a step's replacement reaches them all; the inner
    // pointer turns null once the editor is destroyed.
    auto current = std::make_shared<QPointer<NewDivePageState>>(state);
    // A save the editor stays open after (a step's, or one whose follow-ups failed) wrote
    // the dive all the same: the opener hears of it when the editor closes.
    const auto followSaves = [route, saved](NewDivePageState *editor) {
        QObject::connect(editor, &NewDivePageState::saved, route, [saved] { *saved = true; });
    };
    followSaves(state);
    if (host) {
        host->setParent(route);
        QObject::connect(host, &EditorStepHost::saved, route, [saved] { *saved = true; });
        QObject::connect(host, &EditorStepHost::steppedTo, route, [=] {
            const DiveListItem item = options.stepDives->value(host->index());
            auto *next = new NewDivePageState(services, stepPageOptions(options, item), route);
            // The view gets the new state before the old one is released, and deleteLater keeps
            // the old one alive until control is back in the event loop.
            if (QQuickItem *view = route->item()) view->setProperty("state", QVariant::fromValue(next));
            if (*current) (*current)->deleteLater();
            *current = next;
            followSaves(next);
            next->scheduleHydration();
            if (options.onStepTo) options.onStepTo(item);
        });
    }
    // A notice about the open dive refreshes this editor instead of opening another.
    auto screen = std::make_shared<OpenScreen>();
    screen->kind = QStringLiteral("dive");
    screen->route = route;
    screen->idOf = [current]() -> std::optional<QString> {
        return *current ? (*current)->editorDiveId() : std::nullopt;
    };
    screen->onNotice = [current](OpenScreen::Payload) -> QCoro::Task<void> {
        return *current ? (*current)->focusFromNotice() : noticeDone();
    };
    screen->canClose = [current] { return !*current || !(*current)->hasUnsavedEdits(); };
    OpenScreens::registerScreen(screen);
    state->scheduleHydration();
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    OpenScreens::unregisterScreen(screen);
    const QVariant result = emitted ? std::get<0>(*emitted) : QVariant();
    // The host is the route's child, so a destroyed route has taken it along.
    if (host && routeGuard) host->close();
    // If one dive was saved and the next closed with a false result, the flag still makes the
    // answer true.
    co_return result.toBool() || *saved;
}
