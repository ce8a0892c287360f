import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's combo box: the theme's palette for the button, its list and the
// highlighted entry. `label` is what a screen reader hears; the chosen entry otherwise.
ComboBox {
    id: box
    property string label: ""

    focusPolicy: Qt.StrongFocus
    font: AppTheme.bodyMedium
    palette.button: AppTheme.surfaces.chipFill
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
}
