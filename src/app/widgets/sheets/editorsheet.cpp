#include "widgets/sheets/editorsheet.h"

#include "widgets/sheets/sheetlayout.h"

#include <QDebug>

RouteSpec editorSheetSpec(QString typeName, QVariantMap properties, double hostWidth,
                          EditorSheetOptions options) {
    RouteSpec spec;
    spec.typeName = std::move(typeName);
    spec.properties = std::move(properties);
    spec.look.kind = NavigatorRoute::Sheet;
    spec.look.key = options.key.isEmpty() ? QStringLiteral("editor-sheet") : options.key;
    spec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    spec.look.barrierDismissible = true;
    spec.look.maxWidth = sheetlayout::editorSheetMaxWidth(hostWidth, options.maxWidth);
    spec.inKeyboardSheet = true;
    spec.heightFactor = sheetlayout::editorHeightFactor;
    return spec;
}

RouteSpec overlayGlassRouteSpec(QString typeName, QVariantMap properties, QString key) {
    RouteSpec spec;
    spec.typeName = std::move(typeName);
    spec.properties = std::move(properties);
    spec.look.kind = NavigatorRoute::Overlay;
    spec.look.key = std::move(key);
    spec.look.barrierColor = QColor::fromRgba(0x42000000);
    spec.look.barrierDismissible = false;
    return spec;
}

QCoro::Task<QVariant> showEditorBottomSheet(QString typeName, QVariantMap properties,
                                            EditorSheetOptions options, QObject *ownedState) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) {
        qWarning().noquote() << "no navigator for the editor" << typeName;
        delete ownedState;
        co_return QVariant();
    }
    RouteSpec spec =
        editorSheetSpec(std::move(typeName), std::move(properties), navigator->hostWidth(), options);
    spec.ownedState = ownedState;
    const QVariant result = co_await navigator->show(std::move(spec));
    co_return result;
}
