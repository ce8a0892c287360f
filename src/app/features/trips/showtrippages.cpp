// The trip screens' routes and dialogs.
#include "features/trips/tripdivepickerstate.h"
#include "features/trips/tripdossierpagestate.h"
#include "features/trips/tripmomentpagestate.h"
#include "features/trips/tripsurfaceeditorstate.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/location.h"
#include "platform/platformservices.h"
#include "platform/signalwait.h"
#include "root/keyedlistmodel.h"
#include "widgets/map/sitepinpicker.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/screens/openscreens.h"
#include "widgets/sheets/editorsheet.h"

#include <QPointer>
#include <memory>

TripDivePickerState::TripDivePickerState(QList<DiveListItem> candidates, QObject *parent)
    : QObject(parent)
    , m_candidates(std::move(candidates))
    , m_rows(new KeyedListModel("diveId", {"diveId", "title", "subtitle", "ticked"}, this)) {
    // Fills the model at once, so a view that binds to it finds the rows in place. The keys
    // written by rebuild must match the role names given to the model above.
    rebuild();
}

// The selection keeps the order of ticking, not the order of the list. Rows are rebuilt before the
// signal goes out, so a listener that reads the model sees the new tick.
void TripDivePickerState::toggle(const QString &diveId) {
    if (m_selection.contains(diveId))
        m_selection.removeAll(diveId);
    else
        m_selection << diveId;
    rebuild();
    Q_EMIT selectionChanged();
}

void TripDivePickerState::toggleRow(int row) {
    // Row numbers can index the candidates because rebuild writes one row per candidate in the
    // same order. A row outside the list, such as -1 for no current row, is ignored.
    if (row >= 0 && row < m_candidates.size()) toggle(m_candidates.at(row).id);
}

void TripDivePickerState::rebuild() {
    QList<QVariantMap> rows;
    for (const DiveListItem &d : m_candidates) {
        const QString site = d.siteName.value_or(QString()).trimmed();
        // The site name titles the row; a dive with none, or only blanks, is titled by its number.
        // When the number is absent too, the label is filled with an empty text and trimmed, so no
        // blank is left hanging at its end.
        const QString title =
            !site.isEmpty() ? site
                            : l10n::t("diveNumberLabel", {{QStringLiteral("number"),
                                                           d.number ? QString::number(*d.number) : QString()}})
                                  .trimmed();
        rows << QVariantMap{{QStringLiteral("diveId"), d.id},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("subtitle"), formatDate(QDateTime::fromMSecsSinceEpoch(d.startedAt.msecs()))},
                            {QStringLiteral("ticked"), m_selection.contains(d.id)}};
    }
    m_rows->setRows(rows);
}

namespace {

// Shared form of the dialogs below. Each passes its own key and the name of its QML type, and gets
// the same dimmed background.
RouteSpec tripDialogRouteSpec(QString typeName, QVariantMap properties, QString key) {
    RouteSpec routeSpec;
    routeSpec.typeName = std::move(typeName);
    routeSpec.properties = std::move(properties);
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = std::move(key);
    // The value is read as alpha, red, green, blue: black at 0x73 of 0xFF, about 45 percent
    // opaque.
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    return routeSpec;
}

// The name must be that of the property the QML type declares: "picker" for the dive picker,
// "state" for the pages.
QVariantMap tripStateProperty(const char *name, QObject *state) {
    QVariantMap out;
    out.insert(QString::fromLatin1(name), QVariant::fromValue(state));
    return out;
}

QVariantMap tripBuddyRows(const QList<TripBuddyPick> &candidates) {
    QVariantList rows;
    for (const TripBuddyPick &p : candidates)
        rows << QVariantMap{{QStringLiteral("userId"), p.userId}, {QStringLiteral("name"), p.name}};
    QVariantMap out;
    out.insert(QStringLiteral("buddies"), rows);
    return out;
}

// The state is handed to the route through ownedState and is not deleted here. An invalid or null
// result means that nothing was chosen and gives nullopt, while an empty list from the dialog is
// passed on as an answer.
QCoro::Task<std::optional<QStringList>> tripPickDivesDialog(QList<DiveListItem> candidates) {
    auto *state = new TripDivePickerState(std::move(candidates));
    RouteSpec routeSpec = tripDialogRouteSpec(QStringLiteral("TripDivePickerDialog"), tripStateProperty("picker", state),
                                    QStringLiteral("trip-assign-route"));
    routeSpec.ownedState = state;
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toStringList();
}

// The dialog answers with a user id, which is looked up in the candidates to return the whole pick
// with its name. A dismissed dialog reads as an empty id, and that or an id not in the list gives
// nullopt. The candidates are held by value, so they are still there after the wait.
QCoro::Task<std::optional<TripBuddyPick>> tripPickBuddyDialog(QList<TripBuddyPick> candidates) {
    RouteSpec routeSpec = tripDialogRouteSpec(QStringLiteral("TripBuddyPickDialog"), tripBuddyRows(candidates),
                                    QStringLiteral("trip-share-buddy-route"));
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    const QString chosen = result.toString();
    for (const TripBuddyPick &p : candidates)
        if (p.userId == chosen && !chosen.isEmpty()) co_return p;
    co_return std::nullopt;
}

QCoro::Task<QString> tripInviteDialog() {
    RouteSpec routeSpec = tripDialogRouteSpec(QStringLiteral("TripInviteDialog"), QVariantMap(), QStringLiteral("trip-invite-route"));
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // A dismissed dialog and a blank entry both come back as an empty string, so callers need only
    // one test.
    co_return result.toString().trimmed();
}

QCoro::Task<bool> tripDeleteSurfaceDialog() {
    RouteSpec routeSpec = tripDialogRouteSpec(QStringLiteral("TripDeleteSurfaceDialog"), QVariantMap(),
                                    QStringLiteral("trip-moment-delete-route"));
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // A dialog closed without an answer gives an invalid value, which reads as false: the deletion
    // needs an explicit yes.
    co_return result.toBool();
}

QCoro::Task<std::optional<std::pair<double, double>>> tripCurrentPosition() {
    platform::Location &location = platform::location();
    if (!location.isAvailable()) co_return std::nullopt;
    const platform::Location::Result r = co_await location.currentPosition(4000);
    // A result with another status is dropped, so its coordinates are not taken for a position.
    if (r.status != platform::Location::Status::Ok) co_return std::nullopt;
    co_return std::make_pair(r.latitude, r.longitude);
}

QCoro::Task<std::optional<std::pair<double, double>>> tripPickOnMap(bool placed, int zoom, double lat, double lon) {
    const auto pick = co_await showSitePinPicker(placed, l10n::t("tripMomentPickOnMap"), zoom, lat, lon);
    if (!pick) co_return std::nullopt;
    co_return std::make_pair(pick->latitude, pick->longitude);
}

QCoro::Task<QList<PickedImageFile>> tripPickPhotos(QPointer<QObject> context, int) {
    PickImagesOptions options;
    options.multiple = true;
    co_return co_await pickImages(context, options);
}

// The trip screens open one another through the same services.
TripServices tripServicesWithScreens(TripServices services) {
    // Only the empty slots are filled, so a caller that brings its own dialog or screen keeps it.
    if (!services.pickDives) services.pickDives = tripPickDivesDialog;
    if (!services.pickBuddy) services.pickBuddy = tripPickBuddyDialog;
    if (!services.askInviteEmail) services.askInviteEmail = tripInviteDialog;
    if (!services.confirmDeleteSurface) services.confirmDeleteSurface = tripDeleteSurfaceDialog;
    if (!services.openSurfaceEditor) {
        // Copied before the slot is set, so the closure holds the services as they were and not
        // itself. The copy also keeps them alive for as long as the opener can be called.
        const TripServices base = services;
        services.openSurfaceEditor = [base](TripSurfaceOpening opening) {
            return showTripSurfaceEditor(base, std::move(opening));
        };
    }
    if (!services.openMoment) {
        // This copy already has the surface editor opener but no openMoment. showTripMomentPage
        // passes it through tripServicesWithScreens again, which fills that slot for the next
        // page.
        const TripServices base = services;
        services.openMoment = [base](TripMoment moment, CatalogGroup trip) {
            return showTripMomentPage(base, std::move(moment), std::move(trip));
        };
    }
    return services;
}

} // namespace

QCoro::Task<> showTripDossierPage(TripServices services, CatalogGroup trip, QList<DiveListItem> dives,
                                  std::optional<QString> initialMomentId) {
    AppNavigator *navigator = AppNavigator::current();
    // Checked before the state is created, so an early return leaves nothing to clean up.
    if (!navigator || !services.api) co_return;
    auto *state = new TripDossierPageState(tripServicesWithScreens(std::move(services)), std::move(trip),
                                           std::move(dives), std::move(initialMomentId));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("TripDossierPage"), tripStateProperty("state", state),
                                           QStringLiteral("trip-dossier-route"));
    routeSpec.ownedState = state;
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) co_return;
    // The state can be gone before the closures below are called. The guard then reads as null,
    // and idOf reports no id instead of touching a deleted object.
    QPointer<TripDossierPageState> guard(state);
    // A notice about this trip reloads the open dossier instead of opening another.
    auto screen = std::make_shared<OpenScreen>();
    screen->kind = QStringLiteral("trip");
    screen->route = route;
    screen->idOf = [guard]() -> std::optional<QString> {
        return guard ? std::optional<QString>(guard->tripId()) : std::nullopt;
    };
    // A notice without a moment id is passed on as an empty string. focusOn gets the guard rather
    // than the state itself, so it can tell when the page has gone.
    screen->onNotice = [guard](OpenScreen::Payload payload) -> QCoro::Task<void> {
        return TripDossierPageState::focusOn(guard, payload.value(QStringLiteral("momentId")).value_or(QString()));
    };
    // Registered before the state starts, so a notice that comes in during the first load already
    // finds this dossier.
    OpenScreens::registerScreen(screen);
    state->start();
    (void)co_await platform::nextSignal(route, &NavigatorRoute::finished);
    // The function stays suspended until the route finishes, so the registration lasts as long as
    // the page is open and ends here.
    OpenScreens::unregisterScreen(screen);
}

QCoro::Task<bool> showTripMomentPage(TripServices services, TripMoment moment, CatalogGroup trip) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator || !services.api) co_return false;
    auto *state = new TripMomentPageState(tripServicesWithScreens(std::move(services)), std::move(moment),
                                          std::move(trip));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("TripMomentPage"), tripStateProperty("state", state),
                                           QStringLiteral("trip-moment-route"));
    routeSpec.ownedState = state;
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) co_return false;
    // The state gets its route before start, so its work can count on having one.
    state->setRoute(route);
    QPointer<TripMomentPageState> guard(state);
    auto screen = std::make_shared<OpenScreen>();
    screen->kind = QStringLiteral("trip-moment");
    screen->route = route;
    screen->idOf = [guard]() -> std::optional<QString> {
        return guard ? std::optional<QString>(guard->screenId()) : std::nullopt;
    };
    screen->onNotice = [guard](OpenScreen::Payload) -> QCoro::Task<void> {
        return TripMomentPageState::refreshOf(guard);
    };
    // An unsaved draft makes this answer no, so the page is not closed over it. Once the state has
    // gone there is no draft to lose, and closing is allowed.
    screen->canClose = [guard] { return !guard || !guard->hasDraft(); };
    OpenScreens::registerScreen(screen);
    state->start();
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    OpenScreens::unregisterScreen(screen);
    // True only when the route finished with a result that reads as true. A wait that ended
    // without the signal, or a page closed without a result, gives false.
    co_return emitted && plainRouteResult(std::get<0>(*emitted)).toBool();
}

QCoro::Task<std::optional<TripMoment>> showTripSurfaceEditor(TripServices services, TripSurfaceOpening opening) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator || !services.api) co_return std::nullopt;
    TripSurfaceHooks hooks;
    hooks.currentPosition = tripCurrentPosition;
    hooks.pickOnMap = tripPickOnMap;
    // Passes the cancel function on in the type the hook asks for, and reports nullopt when no
    // callback was registered.
    hooks.whenBackOnline = [](std::function<void()> callback) -> std::optional<std::function<void()>> {
        auto cancel = whenMediaBackOnline(std::move(callback));
        if (!cancel) return std::nullopt;
        return std::function<void()>(*cancel);
    };
    // Lives past its page while a save runs, so that the opener still hears of the moment.
    const TripSurfaceHooks noHooks;
    auto *state = new TripSurfaceEditorState(std::move(services), std::move(opening), noHooks);
    QPointer<TripSurfaceEditorState> guard(state);
    // Holds the guard and not the bare pointer: an editor that has gone gives the image picker a
    // null context.
    hooks.pickPhotos = [guard](int wanted) { return tripPickPhotos(QPointer<QObject>(guard.data()), wanted); };
    state->setHooks(hooks);
    // Unlike the other pages, ownedState is left unset: a route that owned the state would take it
    // along in the middle of a save. This function therefore looks after the state on each way
    // out.
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("TripSurfaceEditorPage"), tripStateProperty("state", state),
                                           QStringLiteral("trip-surface-route"));
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) {
        // No route has taken the state, so it is deleted here.
        delete state;
        co_return std::nullopt;
    }
    state->setRoute(route);
    state->start();
    // Waiting for a save can outlast the route, so the route is watched too and checked again
    // before it is used as a parent.
    const QPointer<NavigatorRoute> shown(route);
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    // Waits only when a save is under way; without one, saveEnded might not come and the opener
    // would be left hanging.
    if (guard && guard->saving()) (void)co_await platform::nextSignal(guard.data(), &TripSurfaceEditorState::saveEnded);
    Q_UNUSED(emitted)
    // Also after going back during a save that then landed: the moment is there, so the
    // opener reloads.
    std::optional<TripMoment> result;
    if (guard) {
        // Read before the state is handed on or marked for deletion. It stays empty when the state
        // has already gone, and the opener then gets nullopt.
        result = guard->savedMoment();
        // A route that has just finished still holds its page until it goes, later in this
        // turn of events: the state goes with it, after the page that reads it.
        if (shown) guard->setParent(shown.data());
        else guard->deleteLater();
    }
    co_return result;
}
