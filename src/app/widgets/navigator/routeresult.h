#pragma once

#include <QJSValue>
#include <QVariant>

// A route's result as plain values: QML hands arrays and objects over as script values.
inline QVariant plainRouteResult(const QVariant &result) {
    if (result.metaType() == QMetaType::fromType<QJSValue>()) return result.value<QJSValue>().toVariant();
    return result;
}
