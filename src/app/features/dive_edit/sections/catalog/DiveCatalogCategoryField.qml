import QtQuick
import Pelarvinde

// The category field of the editor's main group (Explorer only).
SuggestField {
    id: field
    required property DiveCatalogSection section
    objectName: "suggest-category"
    model: section.categoryField
    fieldKey: "dive-category"
    label: Copy.t("category")
    iconName: "search"
    inputText: model.text
}
