/*
 * Builds the route descriptions for editor sheets and full-window overlay pages, and opens an
 * editor on the current navigator. The two spec builders only fill a RouteSpec from their
 * arguments and fixed values, so they work without a navigator; showEditorBottomSheet needs one,
 * both for the host width behind the sheet's width cap and to show the route and wait for its
 * result.
 */
#include "widgets/sheets/editorsheet.h"

#include "widgets/sheets/sheetlayout.h"

#include <QDebug>

RouteSpec editorSheetSpec(QString typeName, QVariantMap properties, double hostWidth,
                          EditorSheetOptions options) {
    RouteSpec routeSpec;
    routeSpec.typeName = std::move(typeName);
    routeSpec.properties = std::move(properties);
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = options.key.isEmpty() ? QStringLiteral("editor-sheet") : options.key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.barrierDismissible = true;
    routeSpec.look.maxWidth = sheetlayout::editorSheetMaxWidth(hostWidth, options.maxWidth);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = sheetlayout::editorHeightFactor;
    return routeSpec;
}

RouteSpec overlayGlassRouteSpec(QString typeName, QVariantMap properties, QString key) {
    RouteSpec routeSpec;
    routeSpec.typeName = std::move(typeName);
    routeSpec.properties = std::move(properties);
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = std::move(key);
    // The value is read as ARGB: alpha 0x42 is 66 of 255, so black at about 26 %.
    routeSpec.look.barrierColor = QColor::fromRgba(0x42000000);
    routeSpec.look.barrierDismissible = false;
    return routeSpec;
}

QCoro::Task<QVariant> showEditorBottomSheet(QString typeName, QVariantMap properties,
                                            EditorSheetOptions options, QObject *ownedState) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "no navigator for the editor" << typeName;
        // No route takes the state over on this path, so it is deleted here; the caller must not
        // touch it afterwards. Deleting null does nothing.
        delete ownedState;
        co_return QVariant();
    }
    RouteSpec routeSpec =
        editorSheetSpec(std::move(typeName), std::move(properties), navigator->hostWidth(), options);
    routeSpec.ownedState = ownedState;
    const QVariant result = co_await navigator->show(std::move(routeSpec));
    co_return result;
}
