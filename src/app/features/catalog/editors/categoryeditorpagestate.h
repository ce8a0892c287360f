#pragma once

#include "features/catalog/editors/groupeditorbase.h"

#include <QtQml/qqmlregistration.h>

// Creates or renames a category and sets its flags; a new one starts unlocked, printed,
// shown on the globe and counted in the statistics.
class CategoryEditorPageState : public CatalogGroupEditorState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCategoryEditorPage")
    // "new-category-page" or "edit-category-page".
    Q_PROPERTY(QString frameKey READ frameKey CONSTANT)
public:
    CategoryEditorPageState(HttpPelarvindeApi *api, Session session, std::optional<CatalogGroup> existing,
                            QObject *parent = nullptr);

    QString frameKey() const;
};
