pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's combo box: the theme's palette for the button, its list and the
// highlighted entry. `label` is what a screen reader hears; the chosen entry otherwise.
// Surfaces: "filled" (a chip's fill), or "clear" (over a sheet, framed as a clear text
// field is, for a form whose chip fill would not show against the sheet).
ComboBox {
    id: box
    property string label: ""
    property string surface: "filled"

    focusPolicy: Qt.StrongFocus
    font: AppTheme.bodyMedium
    palette.button: surface === "clear" ? "transparent" : AppTheme.surfaces.chipFill
    palette.buttonText: AppTheme.surfaces.textStrong
    palette.window: AppTheme.colors.surface
    palette.windowText: AppTheme.colors.onSurface
    palette.base: AppTheme.colors.surface
    palette.text: AppTheme.colors.onSurface
    palette.highlight: AppTheme.colors.primary
    palette.highlightedText: AppTheme.colors.onPrimary
    palette.light: AppTheme.surfaces.panelBorder
    palette.mid: AppTheme.surfaces.panelBorder
    palette.dark: AppTheme.surfaces.textMuted
    Accessible.name: label !== "" ? label : displayText

    // The entries are often names people wrote: drawn as plain text, as the style's own
    // entry would read markup in them.
    delegate: ItemDelegate {
        id: entry
        required property var model
        required property int index
        width: ListView.view.width
        text: box.textRole ? (Array.isArray(box.model) ? entry.model.modelData[box.textRole] : entry.model[box.textRole])
                           : entry.model.modelData
        highlighted: box.highlightedIndex === entry.index
        hoverEnabled: box.hoverEnabled
        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            font.family: box.font.family
            font.pixelSize: box.font.pixelSize
            font.weight: box.currentIndex === entry.index ? Font.DemiBold : Font.Normal
            color: entry.highlighted ? box.palette.highlightedText : box.palette.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    Rectangle {
        visible: box.surface === "clear" && !box.visualFocus
        anchors.fill: parent
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: AppTheme.hairline
        border.color: AppTheme.colors.outline
    }
}
