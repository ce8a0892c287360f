/*
 * Opens the catalog editors as sheets and tells the caller whether the edit was saved. Each show
 * function creates a state object, sets the sheet's options and hands both to catalogEditorSheet,
 * which pushes the route, waits for it to finish and reduces its result to a bool. Ownership of
 * the state moves to the route on the way. Only the operator editor has work to start once its
 * sheet is up.
 */
#include "features/catalog/editors/catalogeditors.h"
#include "features/catalog/editors/categoryeditorpagestate.h"
#include "features/catalog/editors/operatoreditorpagestate.h"
#include "features/catalog/editors/tripeditorpagestate.h"

#include "platform/signalwait.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/sheets/editorsheet.h"

#include <QDebug>
#include <QPointer>
#include <functional>

namespace {

// Pushes the editor's sheet, lets the state start once it is up, and completes with
// whether the sheet closed after a save; closed any other way it is false.
[[nodiscard]] QCoro::Task<bool> catalogEditorSheet(QString typeName, QObject *state, EditorSheetOptions options,
                                     std::function<void()> started) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "no navigator for the editor" << typeName;
        // No route will take over the state on this path, so it is deleted here.
        delete state;
        co_return false;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    RouteSpec routeSpec = editorSheetSpec(typeName, properties, navigator->hostWidth(), options);
    // From here the route is responsible for the state, which is why the later exits do not delete
    // it.
    routeSpec.ownedState = state;
    NavigatorRoute *route = navigator->push(std::move(routeSpec));
    if (!route) co_return false;
    // Calling an empty std::function throws, so editors without a start step are skipped by this
    // test.
    if (started) started();
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    // A wait that ends without the signal counts as not saved.
    if (!emitted) co_return false;
    const QVariant result = plainRouteResult(std::get<0>(*emitted));
    // The type is checked first because toBool also converts other types; a text "true" would
    // otherwise pass for a save.
    co_return result.metaType() == QMetaType::fromType<bool>() && result.toBool();
}

} // namespace

QCoro::Task<bool> showOperatorEditorPage(HttpPelarvindeApi *api, Session session, std::optional<DiveSchool> existing) {
    auto *state = new OperatorEditorPageState(api, std::move(session), std::move(existing));
    // The route owns the state once it is pushed. The guarded pointer turns null if the state is
    // destroyed, so the callback then does nothing.
    QPointer<OperatorEditorPageState> guard(state);
    EditorSheetOptions options;
    options.key = QStringLiteral("operator-editor-route");
    const std::function<void()> started = [guard] {
        if (guard) guard->start();
    };
    co_return co_await catalogEditorSheet(QStringLiteral("OperatorEditorPage"), state, options, started);
}

QCoro::Task<bool> showCategoryEditorPage(HttpPelarvindeApi *api, Session session,
                                         std::optional<CatalogGroup> existing) {
    auto *state = new CategoryEditorPageState(api, std::move(session), std::move(existing));
    EditorSheetOptions options;
    options.key = QStringLiteral("category-editor-route");
    // Left empty on purpose: this editor has nothing to start after the push.
    const std::function<void()> nothing;
    co_return co_await catalogEditorSheet(QStringLiteral("CategoryEditorPage"), state, options, nothing);
}

QCoro::Task<bool> showTripEditorPage(HttpPelarvindeApi *api, Session session, std::optional<CatalogGroup> existing) {
    auto *state = new TripEditorPageState(api, std::move(session), std::move(existing));
    EditorSheetOptions options;
    options.key = QStringLiteral("trip-editor-route");
    // The width depends on the host window, so without a navigator the option keeps its default;
    // catalogEditorSheet then gives up anyway.
    if (AppNavigator *navigator = AppNavigator::current())
        options.maxWidth = TripEditorPageState::sheetMaxWidth(navigator->hostWidth());
    const std::function<void()> nothing;
    co_return co_await catalogEditorSheet(QStringLiteral("TripEditorPage"), state, options, nothing);
}
