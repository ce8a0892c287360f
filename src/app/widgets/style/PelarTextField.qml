import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's one-line text field: the theme's ink and selection, a hairline frame
// that turns into the accent's focus ring, the error colour while `error` holds. `label`
// is what a screen reader hears (the visible label sits beside the field, ignored).
// Surfaces: "clear" (over a sheet), "filled" (a chip's fill), "page" (the page colour).
TextField {
    id: field
    property string label: ""
    property bool error: false
    property bool dense: false
    property string surface: "clear"
    // The frame's least height; 0 lets the text and padding decide.
    property int frameHeight: dense ? AppTheme.denseFieldHeight : AppTheme.fieldHeight

    readonly property color frameColor: error ? AppTheme.colors.error
                                      : activeFocus ? AppTheme.surfaces.accent
                                      : surface === "clear" ? AppTheme.colors.outline
                                      : AppTheme.surfaces.panelBorder

    activeFocusOnTab: !readOnly
    selectByMouse: true
    font: AppTheme.bodyLarge
    color: AppTheme.colors.text
    placeholderTextColor: AppTheme.colors.inputHint
    selectionColor: AppTheme.surfaces.accent
    selectedTextColor: AppTheme.colors.onPrimary
    passwordCharacter: "•"
    Accessible.name: label !== "" ? label : placeholderText

    background: Rectangle {
        implicitHeight: field.frameHeight
        radius: AppTheme.controlRadius
        color: field.surface === "filled" ? AppTheme.surfaces.chipFill
             : field.surface === "page" ? AppTheme.colors.background
             : "transparent"
        border.width: field.activeFocus || field.error ? AppTheme.focusRing : AppTheme.hairline
        border.color: field.frameColor
        opacity: field.enabled ? 1 : AppTheme.disabledOpacity
    }
}
