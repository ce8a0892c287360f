import QtQuick
import Pelarvinde

// The trip field of the editor's main group, over the catalogue section's trip suggestions.
SuggestField {
    id: field
    required property DiveCatalogSection section
    objectName: "suggest-trip"
    model: section.tripField
    fieldKey: "dive-trip"
    label: Copy.t("trip")
    iconName: "place"
    // The field shows only texts set after it exists; a loaded name is there before.
    inputText: model.text
}
