#pragma once

#include <QString>
#include <optional>

// A typed text as a record keeps it: trimmed, and none when nothing is left.
inline std::optional<QString> trimmedOrNone(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}
