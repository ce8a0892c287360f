#pragma once

#include "widgets/navigator/appnavigator.h"

#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

struct EditorSheetOptions {
    std::optional<double> maxWidth; // wins over the window rule
    bool squareOnPhone = false;     // a phone layout's choice; this layout takes no account of it
    QString key;
};

// The route of an editor sheet in a host this wide: a modal bottom sheet at 0.92 of the
// window's height, under a barrier of black at 45 % that closes it without a result.
RouteSpec editorSheetSpec(QString typeName, QVariantMap properties, double hostWidth,
                          EditorSheetOptions options);

// The route of a full-window trip page: it keeps the screen below visible under a
// barrier of 0x42000000 that a click does not close, and fades in and out.
RouteSpec overlayGlassRouteSpec(QString typeName, QVariantMap properties, QString key = QString());

// Opens an editor as a bottom sheet on the current navigator; completes with what the
// editor closes it with (the editors: whether they saved), nothing when dismissed.
[[nodiscard]] QCoro::Task<QVariant> showEditorBottomSheet(QString typeName, QVariantMap properties,
                                                          EditorSheetOptions options = {},
                                                          QObject *ownedState = nullptr);
