import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A text field of the signing sheets, framed in the theme's colours.
TextField {
    id: field
    font: AppTheme.bodyLarge
    color: AppTheme.colors.text
    placeholderTextColor: AppTheme.surfaces.textMuted
    selectByMouse: true
    background: Rectangle {
        radius: AppTheme.controlRadius
        color: AppTheme.surfaces.chipFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    }
}
