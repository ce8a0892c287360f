// The slideshow's routes: the wizard, the shot picker and the player.
#include "features/slideshow/slideshowplayerstate.h"
#include "features/slideshow/slideshowshotsstate.h"
#include "features/slideshow/slideshowwizardstate.h"

#include "l10n/uicopy.h"
#include "platform/appearance.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "widgets/navigator/appnavigator.h"

#include <QVariant>

namespace {

// The state goes in twice: as the "state" property that the page binds to, and as ownedState,
// which ties the unparented object to the route.
RouteSpec slideshowPageSpec(QString typeName, QObject *state, QString key) {
    RouteSpec routeSpec;
    routeSpec.typeName = std::move(typeName);
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = std::move(key);
    return routeSpec;
}

} // namespace

QCoro::Task<> showSlideshowWizardPage(HttpPelarvindeApi *api, Session session, SlideshowOpening opening,
                                      SlideshowHooks hooks) {
    // The check comes before anything is allocated, so the early return leaves no state behind.
    if (!AppNavigator::current() || !api) co_return;
    SlideshowWizardState::Deps deps;
    deps.api = api;
    deps.session = session;
    deps.opening = std::move(opening);
    // The closure lives on inside the wizard state and may be called several times, so it captures
    // copies and hands each shots page its own session and hooks. That is also why deps.session is
    // copied above and not moved.
    deps.openShots = [api, session, hooks](SlideshowShotsInput input) {
        return showSlideshowShotsPage(api, session, std::move(input), hooks);
    };
    auto *state = new SlideshowWizardState(std::move(deps));
    RouteSpec routeSpec = slideshowPageSpec(QStringLiteral("SlideshowWizardPage"), state,
                                            QStringLiteral("slideshow-wizard-route"));
    // Loading starts detached before the route is awaited, because the await lasts until the page
    // closes. Awaiting load here instead would hold back the page until the data had arrived.
    runDetached(state->load(), "slideshow wizard");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}

QCoro::Task<> showSlideshowShotsPage(HttpPelarvindeApi *api, Session session, SlideshowShotsInput input,
                                     SlideshowHooks hooks) {
    if (!AppNavigator::current() || !api) co_return;
    SlideshowShotsState::Deps deps;
    deps.api = api;
    deps.session = std::move(session);
    deps.input = std::move(input);
    deps.openPlayer = [](QString language, SlideshowPlan plan) {
        return showSlideshowPlayerPage(std::move(language), std::move(plan));
    };
    // Nothing below reads hooks again, so its function can be moved out; the caller's closure
    // keeps its own copy.
    deps.fetchSatelliteStill = std::move(hooks.fetchSatelliteStill);
    deps.copyText = [](QString text) { platform::clipboard().setText(text); };
    // A function and not a value: the language is looked up at each call, so a change made while
    // the page is open is picked up.
    deps.language = [] { return UiCopy::boundLanguage(); };
    auto *state = new SlideshowShotsState(std::move(deps));
    RouteSpec routeSpec = slideshowPageSpec(QStringLiteral("SlideshowShotsPage"), state,
                                            QStringLiteral("slideshow-shots-route"));
    // The link and the thumbnails load as two separate detached tasks, so a slow one does not hold
    // up the other or the opening of the page.
    runDetached(state->loadLink(), "slideshow link");
    runDetached(state->loadThumbs(), "slideshow thumbnails");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}

QCoro::Task<> showSlideshowPlayerPage(QString language, SlideshowPlan plan) {
    if (!AppNavigator::current()) co_return;
    // The player gets a finished plan and loads nothing, hence no api check above. The reduced
    // motion setting is read once here and stays fixed for this showing.
    auto *state = new SlideshowPlayerState(std::move(plan), std::move(language), platform::clock(),
                                           platform::appearance().prefersReducedMotion());
    RouteSpec routeSpec = slideshowPageSpec(QStringLiteral("SlideshowPlayerPage"), state,
                                            QStringLiteral("slideshow-player-route"));
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
