#pragma once

// The full JSON library plus conversions between Qt values and JSON. Include from
// sources only, never from a header.
#include "api/json/json.h"
#include "data/instant.h"
#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <optional>

namespace json {

inline Json from(const QString &text) {
    return Json(text.toStdString());
}
inline Json from(const QStringList &list) {
    Json out = Json::array();
    for (const auto &s : list)
        out.push_back(s.toStdString());
    return out;
}
inline Json from(const Instant &instant) {
    return Json(instant.toIsoUtc().toStdString());
}
inline QString text(const Json &value) {
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// Puts the text under the key only when it is present and not empty.
inline void putNonEmpty(Json &object, const char *key, const QString &value) {
    if (!value.isEmpty()) object[key] = from(value);
}
inline void putNonEmpty(Json &object, const char *key, const std::optional<QString> &value) {
    if (value && !value->isEmpty()) object[key] = from(*value);
}

// Puts the value under the key only when it is present.
template <typename T> void putIf(Json &object, const char *key, const std::optional<T> &value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QStringList> || std::is_same_v<T, Instant>)
        object[key] = from(*value);
    else
        object[key] = *value;
}
// The value, or JSON null when it is absent.
template <typename T> Json orNull(const std::optional<T> &value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QStringList> || std::is_same_v<T, Instant>)
        return from(*value);
    else
        return Json(*value);
}

} // namespace json
