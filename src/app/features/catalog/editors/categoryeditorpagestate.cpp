/*
 * Fixes the shared group editor to the kind "category" and picks the frame key by whether an
 * existing group was given; editing and saving stay in the base.
 */
#include "features/catalog/editors/categoryeditorpagestate.h"

CategoryEditorPageState::CategoryEditorPageState(HttpPelarvindeApi *api, Session session,
                                                 std::optional<CatalogGroup> existing, QObject *parent)
    : CatalogGroupEditorState(api, std::move(session), QStringLiteral("category"), std::move(existing), parent) {}

QString CategoryEditorPageState::frameKey() const {
    return isNew() ? QStringLiteral("new-category-page") : QStringLiteral("edit-category-page");
}
