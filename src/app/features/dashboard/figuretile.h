#pragma once

#include <QString>
#include <QVariantMap>

// One figure tile of the dashboard and the statistics page, as their views read it.
inline QVariantMap figureTile(const char *key, const QString &value, const char *labelKey, const char *icon,
                              const char *accent) {
    return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("label_key"), QString::fromLatin1(labelKey)},
                       {QStringLiteral("icon"), QString::fromLatin1(icon)},
                       {QStringLiteral("accent"), QString::fromLatin1(accent)}};
}
