#pragma once

#include <QString>
#include <optional>

// The category a saved dive carries: a new dive logged at "basic" has none, since that
// level does not show the field; every other dive keeps what it has.
std::optional<QString> resolveCategoryIdForSave(const std::optional<QString> &categoryId,
                                                bool editingExisting, const QString &logLevel);
