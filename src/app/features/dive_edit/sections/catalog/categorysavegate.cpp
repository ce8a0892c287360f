/*
 * Picks the category to send on save; the editing test comes first, so a stored dive keeps its
 * category at "basic".
 */
#include "features/dive_edit/sections/catalog/categorysavegate.h"

std::optional<QString> resolveCategoryIdForSave(const std::optional<QString> &categoryId,
                                                bool editingExisting, const QString &logLevel) {
    if (logLevel == u"professional" || editingExisting) return categoryId;
    if (logLevel == u"basic") return std::nullopt;
    return categoryId;
}
